// The table of 65,536 handlers, one per opcode word, that the execute loop dispatches through.
// Internal to m68k/.
#pragma once
#include <cstdint>

namespace m68k_core {

using handler = void (*)(uint32_t op);

extern handler table[65536];
extern bool table_built;

// Fills the table from the decoder's answer for every opcode word; once, at the first use.
void build_table();

}  // namespace m68k_core
