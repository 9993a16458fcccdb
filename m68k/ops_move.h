// Data movement handlers (ops_move.cpp).
#pragma once
#include "m68k/decode.h"
#include "m68k/handler_table.h"

namespace m68k_core {

// The handler for a data movement instruction, nullptr for any other.
handler pick_move(const m68k_decoded& d);

}  // namespace m68k_core
