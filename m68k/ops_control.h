// Control flow and system handlers (ops_control.cpp).
#pragma once
#include "m68k/decode.h"
#include "m68k/handler_table.h"

namespace m68k_core {

// The handler for a control flow or system instruction; op_illegal's for any other opcode.
handler pick_control(const m68k_decoded& d);

}  // namespace m68k_core
