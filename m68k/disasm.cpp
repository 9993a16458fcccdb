// Motorola-syntax disassembly on top of the decoder.
#include <cstdio>

#include "m68k/decode.h"
#include "m68k/interp.h"

unsigned interp_disassemble(char* buffer, uint32_t address, int) {
    uint16_t op = uint16_t(cb_read_disasm16(address & 0xFFFFFF));
    m68k_decoded d = m68k_decode(op);
    std::snprintf(buffer, 64, "%s", m68k_kind_name(d.kind));
    return d.length;
}
