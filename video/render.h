// Draws one visible line of sprites and fix layer into the frame buffer.
#pragma once
#include <cstdint>

// 1 when pixels go through the AVX2 path: set at start from the CPU; tests clear it to check the plain one.
extern int32_t render_simd;

void render_line(int line, uint32_t* row);
