#include "host/host.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "host/audio_out.h"
#include "host/host_state.h"
#include "host/record_pipe.h"
#include "host/signals.h"
#include "host/wav.h"
#include "host/window.h"

host_record host_state;

// A standard descriptor closed at start would be handed to the first file opened (the WAV file, say),
// and every later line on standard error would then be written into that file.
static void fill_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null_fd >= 0 && null_fd != fd) {
            dup2(null_fd, fd);
            close(null_fd);
        }
    }
}

void host_preinit() {
    fill_closed_standard_descriptors();
    install_signal_handlers();
}

int host_init(const char* title, int64_t scale, int fullscreen, int headless, const char* record_path) {
    host_state.headless = headless ? 1 : 0;
    if (record_path && record_start(record_path) != 0) {
        fprintf(stderr, "error: cannot start ffmpeg for --record\n");
        return -1;
    }
    if (host_state.headless) return 0;
    if (sdl_init(title, scale, fullscreen) != 0) {
        // The run ends here without a shutdown: take the window's leftovers and the encoder with it.
        sdl_shutdown();
        record_abort();
        return -1;
    }
    return 0;
}

void set_mute() { host_state.mute = 1; }

int host_present(const uint32_t* frame, input_state* input) {
    if (frame) record_write(frame);
    // A stop from outside ends the run as a closed window does.
    if (stop_requested()) return 0;
    if (host_state.headless) return 1;
    return sdl_frame(frame, input);
}

void host_audio(const audio_frame* frames, int n) {
    wav_append(frames, n);
    if (!host_state.headless && !host_state.mute) sdl_queue_audio(frames, n);
}

int host_shutdown() {
    int result = 0;
    if (record_finish() != 0) result = -1;
    if (wav_finish() != 0) result = -1;
    if (!host_state.headless) sdl_shutdown();
    // Back to the start state, so that a later run in the same process begins clean.
    host_state = host_record{};
    return result;
}

void host_abort() {
    record_abort();
    if (host_state.wav_file) fclose(host_state.wav_file);
    if (!host_state.headless) sdl_shutdown();
    host_state = host_record{};
}
