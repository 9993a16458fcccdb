// Placeholder: a bus that answers all ones.
#include "bus/slow_paths.h"

uint8_t slow_read8(uint32_t) { return 0xFF; }
uint16_t slow_read16(uint32_t) { return 0xFFFF; }
void slow_write8(uint32_t, uint8_t) {}
void slow_write16(uint32_t, uint16_t) {}
