// Our own test cartridge: its descriptor and its entry table (translated at build time, or empty).
#pragma once
#include <cstdint>
#include "bus/game_descriptor.h"
#include "recompiled/routine.h"

extern const game_descriptor demo_descriptor;
extern const entry_record* const demo_entry_table;
extern const uint64_t demo_entry_count;
extern const rom_checksums* const demo_rom_checksums;
