// Placeholder.
#include "video/render.h"

void render_line(int, uint32_t*) {}
