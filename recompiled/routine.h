// What every recompiled routine and the executor share: the entry table and the support functions.
#pragma once
#include <cstdint>
#include "bus/rom_checksums.h"
#include "m68k/decode.h"

using routine_fn = void (*)();

struct entry_record {
    uint32_t address;
    routine_fn routine;
};

// Beside every table: <prefix>_entry_table, <prefix>_entry_count and <prefix>_rom_checksums, the
// checksums of the ROM images its routines were translated from (null for an empty table).

[[noreturn]] void fatal_bad_entry(uint32_t pc);
void set_sr(uint16_t sr);
void raise_exception(uint32_t vector, uint32_t return_pc);

// STOP and RESET are left to the interpreter: no routine runs them, so no address of one gets a routine.
inline bool left_to_interpreter(m68k_kind kind) { return kind == m68k_stop || kind == m68k_reset; }
