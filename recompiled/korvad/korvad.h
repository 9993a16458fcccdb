// The compiled-in game: its descriptor and its recompiled routines.
#pragma once
#include <cstdint>
#include "bus/game_descriptor.h"
#include "recompiled/routine.h"

extern const game_descriptor korvad_descriptor;
extern const entry_record* const korvad_entry_table;
extern const uint64_t korvad_entry_count;
extern const rom_checksums* const korvad_rom_checksums;
