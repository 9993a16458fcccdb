// Placeholder.
#include "host/png.h"

int write_png(const char*, const uint32_t*, int, int) { return -1; }
