// The serial calendar chip on the main board (NEC uPD4990A command set), reading the host's local time.
#pragma once
#include <cstdint>
#include <ctime>

struct calendar_record {
    int32_t data_in;  // levels last written
    int32_t clk;
    int32_t stb;
    uint8_t command;         // 4-bit command shift register
    uint8_t mode;            // the command last latched by a strobe
    uint64_t shift;          // 48-bit time shift register, shifted out bit 0 first
    int64_t tp_half_period;  // 68000 cycles per half period of the time pulse
};

extern calendar_record calendar;

// The current local time as the 48-bit time word.
uint64_t calendar_now();
// The time word of a host time, converted to local time.
uint64_t calendar_word(std::time_t time);
void calendar_reset();
// A write of the control register: bit 0 DATA IN, bit 1 CLK, bit 2 STB.
void calendar_control(uint8_t value);
// Status A bits 6 (time pulse) and 7 (data output) at the cycle count given, in place.
uint8_t calendar_status_bits(int64_t cycles);
