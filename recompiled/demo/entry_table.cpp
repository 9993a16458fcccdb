// No recompiled routines yet: the cartridge runs in the interpreter.
#include "recompiled/demo/demo.h"

const entry_record* const demo_entry_table = nullptr;
const uint64_t demo_entry_count = 0;
const rom_checksums* const demo_rom_checksums = nullptr;
