// Shift, rotate, bit and BCD handlers (ops_shift_bit_bcd.cpp).
#pragma once
#include "m68k/decode.h"
#include "m68k/handler_table.h"

namespace m68k_core {

// The handler for a shift, rotate, bit or BCD instruction (or TAS), nullptr for any other.
handler pick_shift_bit_bcd(const m68k_decoded& d);

}  // namespace m68k_core
