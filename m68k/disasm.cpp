// Motorola-syntax disassembly on top of the decoder, reading through the disassembler callbacks.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "m68k/decode.h"
#include "m68k/interp.h"

namespace {

// Turns the instruction at an address into one line of Motorola syntax. interp_disassemble decodes
// the opcode, builds the mnemonic with its condition or size, then prints the operands into the
// caller's buffer through a bounded cursor. A second cursor, the address p, goes by reference
// through the helpers and moves on with each extension word read. Operands must therefore be
// printed in the order their words lie in memory: MOVEM's mask first, then source, then
// destination.
struct text {
    char* out;
    size_t left;
    void put(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
};

// Appends over the terminator of the text so far. vsnprintf returns the length it wanted, so the
// advance is clamped to what fitted: 10 characters with left at 8 write 7 and leave 1, after which
// further calls do nothing.
void text::put(const char* fmt, ...) {
    if (left <= 1) return;
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(out, left, fmt, args);
    va_end(args);
    if (n < 0) return;
    size_t used = size_t(n) < left ? size_t(n) : left - 1;
    out += used;
    left -= used;
}

// The read address is cut to the 24-bit bus, while p itself moves on unmasked.
uint32_t word_at(uint32_t& p) {
    uint32_t v = cb_read_disasm16(p & 0xFFFFFF) & 0xFFFF;
    p += 2;
    return v;
}
uint32_t long_at(uint32_t& p) {
    uint32_t v = cb_read_disasm32(p & 0xFFFFFF);
    p += 4;
    return v;
}

void signed_hex(text& t, int32_t v) {
    if (v < 0)
        t.put("-$%X", unsigned(-int64_t(v)));
    else
        t.put("$%X", unsigned(v));
}

// Closes the parenthesis its callers leave open. Bit 15 picks An or Dn, bits 14-12 the number, bit
// 11 long or word: 0x9800 gives ",a1.l)".
void index_suffix(text& t, uint32_t ext) {
    t.put(",%c%u.%c)", (ext & 0x8000) ? 'a' : 'd', (ext >> 12) & 7, (ext & 0x800) ? 'l' : 'w');
}

void operand(text& t, uint8_t opnd, unsigned reg, unsigned size, const m68k_decoded& d, uint32_t& p,
             uint32_t opcode) {
    switch (opnd) {
        case m68k_ea_dn:
            t.put("d%u", reg);
            break;
        case m68k_ea_an:
            t.put("a%u", reg);
            break;
        case m68k_ea_ind:
            t.put("(a%u)", reg);
            break;
        case m68k_ea_postinc:
            t.put("(a%u)+", reg);
            break;
        case m68k_ea_predec:
            t.put("-(a%u)", reg);
            break;
        case m68k_ea_disp:
            signed_hex(t, int16_t(word_at(p)));
            t.put("(a%u)", reg);
            break;
        case m68k_ea_index: {
            uint32_t ext = word_at(p);
            signed_hex(t, int8_t(ext));
            t.put("(a%u", reg);
            index_suffix(t, ext);
            break;
        }
        case m68k_ea_absw: {
            // Sign extension shows the full address the processor forms: 0x8000 prints as
            // $FFFF8000.
            int32_t a = int16_t(word_at(p));
            t.put("($%X).w", unsigned(a) & (a < 0 ? 0xFFFFFFFFu : 0xFFFFu));
            break;
        }
        case m68k_ea_absl:
            t.put("($%X).l", long_at(p));
            break;
        case m68k_ea_pcdisp: {
            // Taken before word_at moves p, since the displacement counts from the extension
            // word's own address: 0xFFFE at 0x1002 gives $001000.
            uint32_t base = p;
            uint32_t target = base + uint32_t(int32_t(int16_t(word_at(p))));
            t.put("$%06X(pc)", target & 0xFFFFFF);
            break;
        }
        case m68k_ea_pcindex: {
            uint32_t base = p;
            uint32_t ext = word_at(p);
            t.put("$%06X(pc", (base + uint32_t(int32_t(int8_t(ext)))) & 0xFFFFFF);
            index_suffix(t, ext);
            break;
        }
        case m68k_ea_imm: {
            // A byte immediate still occupies a whole word, with the value in its low half.
            uint32_t v = size == 4 ? long_at(p) : word_at(p);
            if (size == 1) v &= 0xFF;
            t.put("#$%X", v);
            break;
        }
        case m68k_opnd_quick:
            if (d.kind == m68k_moveq)
                t.put("#%d", int(d.quick));
            else
                t.put("#%d", int(uint8_t(d.quick)));
            break;
        case m68k_opnd_bitno:
            t.put("#$%X", word_at(p) & 0xFF);
            break;
        case m68k_opnd_sr:
            t.put("sr");
            break;
        case m68k_opnd_ccr:
            t.put("ccr");
            break;
        case m68k_opnd_usp:
            t.put("usp");
            break;
        case m68k_opnd_branch: {
            // Both forms count from the address after the opcode: 0x60FE at 0x1000 is -2 from
            // 0x1002 and prints $001000.
            uint32_t base = p;
            int32_t disp = d.size == 2 ? int16_t(word_at(p)) : int8_t(opcode);
            t.put("$%06X", (base + uint32_t(disp)) & 0xFFFFFF);
            break;
        }
        default:
            break;
    }
}

// Register list of MOVEM in the usual d0-d3/a0 form; for -(An) the mask is bit-reversed.
void reglist(text& t, uint32_t mask, bool reversed) {
    // In the reversed mask bit 0 stands for a7 and bit 15 for d0; the loop below expects d0 in bit
    // 0.
    if (reversed) {
        uint32_t m = 0;
        for (int i = 0; i < 16; ++i)
            if (mask & (1u << i)) m |= 1u << (15 - i);
        mask = m;
    }
    bool first = true;
    for (int i = 0; i < 16;) {
        if (!(mask & (1u << i))) {
            ++i;
            continue;
        }
        // A run stops at d7 so that data and address registers are not joined: 0x0180 gives d7/a0,
        // 0x0007 gives d0-d2.
        int j = i;
        while (j + 1 < 16 && (j + 1) / 8 == i / 8 && (mask & (1u << (j + 1)))) ++j;
        t.put("%s%c%d", first ? "" : "/", i < 8 ? 'd' : 'a', i & 7);
        if (j > i) t.put("-%c%d", j < 8 ? 'd' : 'a', j & 7);
        first = false;
        i = j + 1;
    }
    if (first) t.put("#0");
}

// A kind listed here needs a decoded size, as the caller prints anything but 1 or 2 as .l. Short
// branches get their .s there.
bool has_size_suffix(m68k_kind k) {
    switch (k) {
        case m68k_ori:
        case m68k_andi:
        case m68k_subi:
        case m68k_addi:
        case m68k_eori:
        case m68k_cmpi:
        case m68k_movep:
        case m68k_move:
        case m68k_movea:
        case m68k_negx:
        case m68k_clr:
        case m68k_neg:
        case m68k_not:
        case m68k_tst:
        case m68k_ext:
        case m68k_movem:
        case m68k_addq:
        case m68k_subq:
        case m68k_or:
        case m68k_and:
        case m68k_eor:
        case m68k_sub:
        case m68k_add:
        case m68k_cmp:
        case m68k_suba:
        case m68k_adda:
        case m68k_cmpa:
        case m68k_subx:
        case m68k_addx:
        case m68k_cmpm:
        case m68k_asl:
        case m68k_asr:
        case m68k_lsl:
        case m68k_lsr:
        case m68k_roxl:
        case m68k_roxr:
        case m68k_rol:
        case m68k_ror:
        case m68k_divu:
        case m68k_divs:
        case m68k_mulu:
        case m68k_muls:
        case m68k_chk:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The buffer must hold interp_disasm_max bytes. The result is the decoder's length, so a caller
// can step to the next instruction, even past a word printed as dc.w.
unsigned interp_disassemble(char* buffer, uint32_t address, int) {
    uint32_t p = address;
    uint32_t opcode = word_at(p);
    m68k_decoded d = m68k_decode(uint16_t(opcode));
    text t{buffer, interp_disasm_max};
    buffer[0] = 0;

    switch (d.kind) {
        case m68k_illegal:
            if (opcode == 0x4AFC)
                t.put("illegal");
            else
                t.put("dc.w    $%04X", opcode);
            return d.length;
        case m68k_line_a:
        case m68k_line_f:
            t.put("dc.w    $%04X", opcode);
            return d.length;
        default:
            break;
    }

    // Names must stay within 12 characters: strncat's count limits what is added, not the buffer,
    // and a size suffix takes 3 plus the terminator.
    char mnemonic[16];
    const char* name = m68k_kind_name(d.kind);
    if (d.kind == m68k_bcc || d.kind == m68k_scc)
        std::snprintf(mnemonic, sizeof mnemonic, "%s%s", name, m68k_cond_name(d.cond));
    else if (d.kind == m68k_dbcc)
        std::snprintf(mnemonic, sizeof mnemonic, "%s", d.cond == 1 ? "dbra" : "db");
    else
        std::snprintf(mnemonic, sizeof mnemonic, "%s", name);
    // Condition 1 is "false", which leaves only the counter to end the loop, hence dbra above; the
    // others append their condition, as in dbeq.
    if (d.kind == m68k_dbcc && d.cond != 1) std::strncat(mnemonic, m68k_cond_name(d.cond), 4);
    if (has_size_suffix(d.kind)) {
        const char* suffix = d.size == 1 ? ".b" : d.size == 2 ? ".w" : ".l";
        std::strncat(mnemonic, suffix, 3);
    } else if ((d.kind == m68k_bcc || d.kind == m68k_bra || d.kind == m68k_bsr) && d.size == 1) {
        std::strncat(mnemonic, ".s", 3);
    }
    t.put("%-8s", mnemonic);

    if (d.kind == m68k_movem) {
        // The mask precedes the address's extension words, so it is read before operand() runs,
        // even when it is printed last.
        uint32_t mask = word_at(p);
        if (d.src == m68k_opnd_reglist) {
            // Only a store to -(An) has the reversed mask; loads pass false.
            reglist(t, mask, d.dst == m68k_ea_predec);
            t.put(",");
            operand(t, d.dst, d.dst_reg, d.size, d, p, opcode);
        } else {
            operand(t, d.src, d.src_reg, d.size, d, p, opcode);
            t.put(",");
            reglist(t, mask, false);
        }
    } else {
        if (d.src != m68k_opnd_none) operand(t, d.src, d.src_reg, d.size, d, p, opcode);
        if (d.src != m68k_opnd_none && d.dst != m68k_opnd_none) t.put(",");
        if (d.dst != m68k_opnd_none)
            // LINK's displacement is a word.
            operand(t, d.dst, d.dst_reg, d.dst == m68k_ea_imm ? 2 : d.size, d, p, opcode);
    }
    // Trim the padding of a mnemonic without operands.
    size_t n = std::strlen(buffer);
    while (n > 0 && buffer[n - 1] == ' ') buffer[--n] = 0;
    return d.length;
}
