// Arithmetic and logic handlers (ops_arith.cpp).
#pragma once
#include "m68k/decode.h"
#include "m68k/handler_table.h"

namespace m68k_core {

// ADD, SUB, AND, OR, EOR, CMP: the kinds of the handlers that share one body.
enum alu_kind { alu_add, alu_sub, alu_and, alu_or, alu_eor, alu_cmp };

// The handler for an arithmetic or logic instruction, nullptr for any other.
handler pick_arith(const m68k_decoded& d);

}  // namespace m68k_core
