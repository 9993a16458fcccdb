// The handler table, built once from the decoder's answer by each group of handlers.
#include "m68k/handler_table.h"

#include "m68k/decode.h"
#include "m68k/ops_arith.h"
#include "m68k/ops_control.h"
#include "m68k/ops_move.h"
#include "m68k/ops_shift_bit_bcd.h"

namespace m68k_core {

handler table[65536];
bool table_built;

namespace {

handler pick(uint16_t opcode) {
    m68k_decoded d = m68k_decode(opcode);
    if (handler h = pick_arith(d)) return h;
    if (handler h = pick_shift_bit_bcd(d)) return h;
    if (handler h = pick_move(d)) return h;
    return pick_control(d);
}

}  // namespace

void build_table() {
    for (uint32_t op = 0; op < 65536; ++op) table[op] = pick(uint16_t(op));
    table_built = true;
}

}  // namespace m68k_core
