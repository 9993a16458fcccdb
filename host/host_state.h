// The one record of the host front end's state.
#pragma once
#include <SDL.h>
#include <cstdint>
#include <cstdio>
#include <sys/types.h>

struct host_record {
    int32_t mute;
    uint32_t wav_data_bytes;
    FILE* wav_file;
    int record_pipe = -1;  // write end of the encoder's standard input, -1 when not recording
    int32_t headless;
    int32_t window_trace_count;
    int32_t audio_stalls;
    int64_t largest_queued;
    int64_t audio_frames_fed;
    int32_t audio_trace;
    SDL_GameController* controllers[2];
    int32_t audio_started;
    SDL_AudioSpec audio_obtained;
    SDL_AudioStream* audio_stream;
    uint32_t audio_device;
    uint64_t next_deadline;
    int32_t fullscreen;
    SDL_Texture* texture;
    SDL_Renderer* renderer;
    SDL_Window* window;

    // Beyond the window and device: what shutdown needs to report failures.
    pid_t record_pid;       // the encoder, 0 when none
    int32_t record_failed;  // a frame could not be written to the encoder
    const char* record_path;
    const char* wav_path;
    int32_t wav_failed;   // a write to the WAV file failed; the rest is not appended
    int32_t wav_full;     // the 32-bit sizes are used up
    int32_t sdl_started;  // SDL_Init succeeded, so sdl_shutdown calls SDL_Quit

    // The newest audio put on the device, kept so that a trimmed queue can be refilled with it.
    uint8_t* audio_history;
    uint32_t audio_history_size;  // bytes, a whole number of device frames
    uint32_t audio_history_pos;   // next byte to overwrite
    uint32_t audio_history_fill;  // bytes held, up to the size
};

extern host_record host_state;
