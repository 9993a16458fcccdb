// Draws one visible line of sprites and fix layer into the frame buffer.
#pragma once
#include <cstdint>

void render_line(int line, uint32_t* row);
