// The video recording: raw frames piped to an ffmpeg child process.
#pragma once
#include <cstdint>

// Starts the encoder writing to path. 0, or -1 with nothing left behind (no child, no pipe).
int record_start(const char* path);
// Writes one 320 x 224 frame as it lies in memory (B, G, R, A per pixel).
void record_write(const uint32_t* frame);
// Closes the pipe and waits for the encoder. 0, or -1 after its "error: " line.
int record_finish();
// Ends an encoder whose run will never be finished (the window could not be opened).
void record_abort();
