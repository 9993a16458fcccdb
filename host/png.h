// Our own PNG writer: stored deflate blocks, no compression library.
#pragma once
#include <cstdint>

// Pixels are 0xAARRGGBB, row by row, top row first; the alpha byte is dropped.
// Returns 0, or -1 when the file cannot be created, written or closed (then no file is left).
int write_png(const char* path, const uint32_t* pixels, int width, int height);
