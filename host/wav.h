// The WAV file of the sound: 55,555 Hz, 16-bit stereo PCM. wav_open is in host.h.
#pragma once
#include "sound/audio_frame.h"

// Appends n frames (n <= 4096) and counts their bytes.
void wav_append(const audio_frame* frames, int n);
// Rewrites the header with the final sizes and closes the file. 0, or -1 after its "error: " line.
int wav_finish();
