// The output layer: window or headless, recording pipe, WAV file, mute.
#pragma once
#include <cstdint>
#include "core/input_state.h"
#include "sound/audio_frame.h"

// Before anything else: closed standard descriptors opened on /dev/null, SIGPIPE ignored, SIGINT, SIGTERM
// and SIGHUP turned into a stop (host_present answers 0).
void host_preinit();
int host_init(const char* title, int64_t scale, int fullscreen, int headless, const char* record_path);
void set_mute();
int wav_open(const char* path);
int host_present(const uint32_t* frame, input_state* input);
void host_audio(const audio_frame* frames, int n);
// 0, or -1 when the recording or the WAV file turned out incomplete (its error line is printed).
int host_shutdown();
// For a start-up that fails after host_init: ends the encoder without finishing its file,
// closes the WAV file as it stands and the window. Prints nothing.
void host_abort();
