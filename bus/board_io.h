// The main board's I/O registers and the calendar chip.
#pragma once
#include <cstdint>
#include "bus/calendar.h"
#include "core/input_state.h"

extern input_state board_inputs;  // the frame's controls; the registers show them inverted
extern int32_t board_type;        // status B bit 7

uint8_t board_io_read(uint32_t address);
void board_io_write(uint32_t address, uint8_t value);
void set_inputs(const input_state& input);
void board_io_reset(int board_type);
