/*
 * Converts 55,555 Hz stereo sound to whatever format the device granted and queues it there,
 * holding the delay within bounds. Each call feeds the SDL stream, trims a queue that has grown
 * too long, then moves the converted bytes to the device and copies them into a ring of recent
 * audio. That ring refills the queue after a trim. The device stays paused until enough is queued.
 * All state lives in host_state, and a zero audio_device means no sound, which turns queuing into
 * a no-op.
 */
#include "host/audio_out.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host_state.h"

static uint8_t audio_scratch[16384];

// The bounds are 0.15, 0.08 and 0.06 seconds of sound. At 48,000 Hz, 16-bit stereo, r is 192,000,
// which gives 28,800, 15,360 and 11,520 bytes. The start bound must stay below the trim bound, or
// playback might never begin.
uint32_t audio_trim_above(double r) { return uint32_t(0.15 * r); }
uint32_t audio_trim_to(double r) { return uint32_t(0.08 * r); }
uint32_t audio_start_at(double r) { return uint32_t(0.06 * r); }

static uint32_t device_frame_bytes() {
    return uint32_t(SDL_AUDIO_BITSIZE(host_state.audio_obtained.format) / 8) *
           host_state.audio_obtained.channels;
}

static double device_rate() { return double(host_state.audio_obtained.freq) * device_frame_bytes(); }

// audio_device is set only once both the stream and the history exist, so other code can take a
// nonzero device as proof of both.
void sdl_audio_use_device(SDL_AudioDeviceID dev) {
    const SDL_AudioSpec& got = host_state.audio_obtained;
    host_state.audio_stream = SDL_NewAudioStream(AUDIO_S16LSB, 2, 55555, got.format, got.channels, got.freq);
    uint32_t b = device_frame_bytes();
    // The history is as long as the trim target, rounded down to whole device frames, so a full
    // ring can supply a complete refill. The next line keeps at least one frame.
    uint32_t keep = b ? audio_trim_to(device_rate()) / b * b : 0;
    if (keep < b) keep = b;
    if (host_state.audio_stream && b) host_state.audio_history = static_cast<uint8_t*>(malloc(keep));
    if (!host_state.audio_stream || !host_state.audio_history) {
        fprintf(stderr, "warning: no sound: %s\n",
                host_state.audio_stream ? "out of memory" : SDL_GetError());
        if (host_state.audio_stream) SDL_FreeAudioStream(host_state.audio_stream);
        host_state.audio_stream = nullptr;
        SDL_CloseAudioDevice(dev);
        return;
    }
    host_state.audio_device = dev;
    host_state.audio_history_size = keep;
    host_state.audio_history_pos = 0;
    host_state.audio_history_fill = 0;
}

void sdl_audio_init() {
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = 55555;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    want.callback = nullptr;

    host_state.audio_device = 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        fprintf(stderr, "warning: no sound: %s\n", SDL_GetError());
    } else {
        SDL_AudioDeviceID dev =
            SDL_OpenAudioDevice(nullptr, 0, &want, &host_state.audio_obtained,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_FORMAT_CHANGE |
                                    SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
        if (dev == 0)
            fprintf(stderr, "warning: no sound: %s\n", SDL_GetError());
        else
            sdl_audio_use_device(dev);
    }

    host_state.audio_trace = getenv("VT_AUDIO_TRACE") != nullptr;
    if (host_state.audio_trace && host_state.audio_device) {
        const SDL_AudioSpec& got = host_state.audio_obtained;
        fprintf(stderr, "[audio-sdl] device %d Hz, %d ch, %d-bit, %u-sample chunks; source %d Hz stereo\n",
                got.freq, got.channels, int(SDL_AUDIO_BITSIZE(got.format)), unsigned(got.samples), 55555);
        fflush(stderr);
    }
}

// Appends to the ring, overwriting the oldest bytes. With size 15,360 and position 15,000, a push
// of 1,000 bytes puts 360 at the end and 640 at the start, leaving the position at 640.
static void history_push(const uint8_t* p, uint32_t n) {
    uint32_t size = host_state.audio_history_size;
    // A block at least as long as the ring replaces it whole; only its last bytes are kept.
    if (n >= size) {
        memcpy(host_state.audio_history, p + (n - size), size);
        host_state.audio_history_pos = 0;
        host_state.audio_history_fill = size;
        return;
    }
    uint32_t pos = host_state.audio_history_pos;
    uint32_t first = size - pos < n ? size - pos : n;
    memcpy(host_state.audio_history + pos, p, first);
    memcpy(host_state.audio_history, p + first, n - first);
    host_state.audio_history_pos = (pos + n) % size;
    uint32_t fill = host_state.audio_history_fill + n;
    host_state.audio_history_fill = fill > size ? size : fill;
}

// SDL_DequeueAudio does nothing on a playback device, so a long queue is cleared and the newest
// audio put back: the sound jumps forward and stays in step with the picture.
static void trim_queue(uint32_t target) {
    uint32_t b = device_frame_bytes();
    uint32_t keep = host_state.audio_history_fill < target ? host_state.audio_history_fill : target;
    // Cut to whole frames, so that the refill does not shift the channels.
    keep -= keep % b;
    SDL_ClearQueuedAudio(host_state.audio_device);
    uint32_t size = host_state.audio_history_size;
    // Steps back keep bytes from the write position; adding size first keeps the unsigned sum from
    // going below zero.
    uint32_t start = (host_state.audio_history_pos + size - keep) % size;
    uint32_t first = size - start < keep ? size - start : keep;
    if (first) SDL_QueueAudio(host_state.audio_device, host_state.audio_history + start, first);
    if (keep > first) SDL_QueueAudio(host_state.audio_device, host_state.audio_history, keep - first);
    host_state.audio_stalls++;
}

void sdl_queue_audio(const audio_frame* frames, int n) {
    if (host_state.audio_device == 0 || n <= 0 || !host_state.audio_stream) return;
    // The stream's input is 16-bit stereo, so a frame is 4 bytes.
    if (SDL_AudioStreamPut(host_state.audio_stream, frames, n * 4) != 0) return;
    host_state.audio_frames_fed += n;

    double r = device_rate();
    uint32_t q = SDL_GetQueuedAudioSize(host_state.audio_device);
    // Trimmed before the new audio is queued, so this call's sound follows the refill.
    if (q > audio_trim_above(r)) trim_queue(audio_trim_to(r));

    // SDL refuses a take that is not whole device frames (a 6-channel float frame is 24 bytes).
    const int take = int(sizeof audio_scratch / device_frame_bytes() * device_frame_bytes());
    while (SDL_AudioStreamAvailable(host_state.audio_stream) > 0) {
        int got = SDL_AudioStreamGet(host_state.audio_stream, audio_scratch, take);
        if (got <= 0) break;
        if (SDL_QueueAudio(host_state.audio_device, audio_scratch, uint32_t(got)) != 0) break;
        // Recorded only after the device took the bytes, so the history mirrors what was queued.
        history_push(audio_scratch, uint32_t(got));
    }

    if (!host_state.audio_started && SDL_GetQueuedAudioSize(host_state.audio_device) >= audio_start_at(r)) {
        SDL_PauseAudioDevice(host_state.audio_device, 0);
        host_state.audio_started = 1;
    }

    if (host_state.audio_trace) {
        uint32_t now = SDL_GetQueuedAudioSize(host_state.audio_device);
        if (int64_t(now) > host_state.largest_queued) host_state.largest_queued = now;
        // True on the call that passes a multiple of 55,555, so about once per second of sound:
        // going from 55,000 to 55,926 leaves 371, which is below n = 926.
        if (host_state.audio_frames_fed % 55555 < n) {
            double per_ms = double(host_state.audio_obtained.freq) * device_frame_bytes();
            fprintf(stderr, "[audio-sdl] fed %lld frames, queued %.1f ms, max %.1f ms, stalls %d\n",
                    (long long)host_state.audio_frames_fed, now * 1000.0 / per_ms,
                    double(host_state.largest_queued) * 1000.0 / per_ms, int(host_state.audio_stalls));
        }
    }
}

// Works after a failed or skipped start too, as each handle is tested, and cleared once released
// so that a repeated call does not free it twice.
void sdl_audio_shutdown() {
    if (host_state.audio_stream) SDL_FreeAudioStream(host_state.audio_stream);
    host_state.audio_stream = nullptr;
    if (host_state.audio_device) SDL_CloseAudioDevice(host_state.audio_device);
    host_state.audio_device = 0;
    free(host_state.audio_history);
    host_state.audio_history = nullptr;
    host_state.audio_history_size = 0;
    host_state.audio_history_fill = 0;
    host_state.audio_history_pos = 0;
}
