// The vector cases where our core deliberately differs from the recorded chip, by name.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/m68k/flat_ram.h"

struct ram_word {
    uint32_t address;
    uint16_t value;
};

struct cpu_snapshot {
    uint32_t reg[19];  // D0-D7, A0-A6, USP, SSP, SR, PC
    uint32_t prefetch[2];
    std::vector<ram_word> ram;
};

struct test_vector {
    std::string name;
    cpu_snapshot initial;
    cpu_snapshot final;
    uint32_t cycles;
    bool address_error;
};

struct excuse_result {
    bool cycles_excused = false;  // the chip's count is not ours: compare with our_cycles instead
    int our_cycles = -1;          // our documented count, where it is fixed; -1 when not checked
    uint32_t sr_ignore = 0;       // SR bits not compared
    uint32_t ram_ignore_address = 0xFFFFFFFF;
    uint32_t ram_ignore = 0;
    int reg_ignore_index = -1;  // register (0-18) whose bits reg_ignore are not compared
    uint32_t reg_ignore = 0;
};

// Adjusts `want` (the chip's final state) to what our rules give where they differ on purpose.
// `log` holds the bus accesses our core made for the vector.
excuse_result apply_excuses(const char* file, const test_vector& v, cpu_snapshot& want,
                            const std::vector<bus_event>& log);
