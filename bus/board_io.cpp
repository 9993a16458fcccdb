// Placeholder.
#include "bus/board_io.h"

uint8_t board_io_read(uint32_t) { return 0xFF; }
void board_io_write(uint32_t, uint8_t) {}
void set_inputs(const input_state&) {}
void board_io_reset(int) {}
uint64_t calendar_now() { return 0; }
