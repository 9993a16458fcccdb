// Empty until the translator is run over the game's ROM files (see docs/running.md).
#include "recompiled/korvad/korvad.h"

const entry_record* const korvad_entry_table = nullptr;
const uint64_t korvad_entry_count = 0;
const rom_checksums* const korvad_rom_checksums = nullptr;
