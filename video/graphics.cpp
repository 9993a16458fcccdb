// Placeholder.
#include "video/graphics.h"

int prepare_graphics(const uint8_t*, uint64_t, const uint8_t*, uint64_t, const uint8_t*, const uint8_t*, uint32_t) {
    return 0;
}
void select_fix_source(int) {}
void free_graphics() {}
