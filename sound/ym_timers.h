// The YM2610's two timers as the Z80 sees them, and the register mirror behind ports 4 to 7.
#pragma once
#include <cstdint>

struct ym_mirror_record {
    uint8_t address_latch[2];  // [0] low bank (port 4), [1] high bank (port 6)
    uint8_t registers[2][256];
    uint8_t ym_control;    // last value of low-bank register 0x27
    uint8_t timer_status;  // bit 0 timer A overflowed, bit 1 timer B; read at port 4
    int64_t timer_a_due;   // Z80 time of the next overflow, INT64_MAX while stopped
    int64_t timer_b_due;
};

extern ym_mirror_record ym_mirror;

// Both timers stopped, everything else 0.
void ym_mirror_reset();
// Z80 cycles per overflow, from the mirrored registers as they are now.
int64_t timer_a_period();
int64_t timer_b_period();
// A Z80 output to a port whose low four bits are 4 to 7, at the time sound_board.z80_time.
void ym_mirror_write(int port, uint8_t value);
// Brings both timers up to sound_board.z80_time.
void advance_ym_timers();
