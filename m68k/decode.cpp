/*
 * Turns a 68000 opcode word into an m68k_decoded record: the operation, its size, up to two
 * operands and the length in bytes, without reading the words that follow. m68k_decode picks a
 * function by the top four bits; it fills a builder, whose done() adds the length or returns the
 * illegal record when an operand mode was not allowed. No state is kept between calls. Several of
 * these functions test special encodings first, because those lie inside the bit patterns of more
 * general instructions.
 */
#include "m68k/decode.h"

namespace {

// Addressing-mode classes as bit sets over modes 0-11.
constexpr unsigned bit(unsigned m) { return 1u << m; }
constexpr unsigned all_modes = 0xFFF;
// An address register cannot be the operand of a data operation, so An is taken out here and in
// the sets built from alterable.
constexpr unsigned data_modes = all_modes & ~bit(m68k_ea_an);
constexpr unsigned alterable = 0x1FF;  // Dn, An, memory without PC-relative and immediate
constexpr unsigned data_alterable = alterable & ~bit(m68k_ea_an);
constexpr unsigned memory_alterable = data_alterable & ~bit(m68k_ea_dn);
// Modes that yield an address without changing a register. Postincrement and predecrement are left
// out; MOVEM adds back the one it needs.
constexpr unsigned control = bit(m68k_ea_ind) | bit(m68k_ea_disp) | bit(m68k_ea_index) | bit(m68k_ea_absw) |
                             bit(m68k_ea_absl) | bit(m68k_ea_pcdisp) | bit(m68k_ea_pcindex);
constexpr unsigned control_alterable = control & ~(bit(m68k_ea_pcdisp) | bit(m68k_ea_pcindex));

// The 6-bit mode/register field at bit 0 as a mode 0-11 (mode 7 spread by its register), or
// 12 for the unused mode 7 registers.
unsigned ea_mode(unsigned field) {
    // Field 0x39 (mode 7, register 1) gives 8, absolute long; 0x3C gives 11, immediate; 0x3D to
    // 0x3F give 12, which ea() refuses.
    unsigned m = (field >> 3) & 7;
    if (m < 7) return m;
    unsigned r = field & 7;
    return r <= 4 ? 7 + r : 12;
}

// Collects one instruction. A bad operand merely clears ok, so the line functions can set operands
// in a row without checks, and done() settles the result once.
struct builder {
    m68k_decoded d;
    bool ok = true;

    // Size 0 is for instructions without an operand size, such as JMP or NOP.
    explicit builder(m68k_kind kind, unsigned size = 0) {
        d = {};
        d.kind = kind;
        d.size = uint8_t(size);
        d.src = m68k_opnd_none;
        d.dst = m68k_opnd_none;
    }
    // Sets src or dst from a 6-bit field; fails when the mode is outside the allowed set.
    void ea(bool is_src, unsigned field, unsigned allowed) {
        // Only the low six bits of the field are looked at, so callers can pass the whole opcode.
        unsigned m = ea_mode(field);
        if (m > 11 || !(allowed & bit(m))) ok = false;
        // Address registers have no byte access. This turns ADD.B A0,D0 and ADDQ.B #1,A0 into
        // illegal instructions although the sets passed for them include An.
        if (d.size == 1 && m == m68k_ea_an) ok = false;
        set(is_src, uint8_t(m), field & 7);
    }
    // For operands that the opcode itself fixes; nothing is checked. Immediates are given register
    // 4, the number they have in a mode 7 field.
    void set(bool is_src, uint8_t operand, unsigned reg) {
        if (is_src) {
            d.src = operand;
            d.src_reg = uint8_t(reg);
        } else {
            d.dst = operand;
            d.dst_reg = uint8_t(reg);
        }
    }
    m68k_decoded done() {
        if (!ok) return illegal();
        // The opcode word plus the extension words of both operands: MOVE.L #imm,(xxx).L is 2 + 4
        // + 4 = 10 bytes.
        d.length = uint8_t(2 + m68k_operand_length(d.src, d.size) + m68k_operand_length(d.dst, d.size));
        return d;
    }
    // Starts from a fresh builder so that nothing of a half-filled record gets out. The length
    // covers the opcode word alone.
    static m68k_decoded illegal() {
        builder b(m68k_illegal);
        b.d.length = 2;
        return b.d;
    }
};

unsigned size_bits(unsigned op) {  // bits 7-6: 0 byte, 1 word, 2 long, 3 none
    static const unsigned sizes[4] = {1, 2, 4, 0};
    return sizes[(op >> 6) & 3];
}

// The six words matched first are ORI, ANDI and EORI with an immediate as destination field, which
// the general path below would refuse.
m68k_decoded line0(unsigned op) {
    switch (op) {
        case 0x003C: {
            builder b(m68k_ori_ccr, 1);
            b.set(true, m68k_ea_imm, 4);
            b.set(false, m68k_opnd_ccr, 0);
            return b.done();
        }
        case 0x007C: {
            builder b(m68k_ori_sr, 2);
            b.set(true, m68k_ea_imm, 4);
            b.set(false, m68k_opnd_sr, 0);
            return b.done();
        }
        case 0x023C: {
            builder b(m68k_andi_ccr, 1);
            b.set(true, m68k_ea_imm, 4);
            b.set(false, m68k_opnd_ccr, 0);
            return b.done();
        }
        case 0x027C: {
            builder b(m68k_andi_sr, 2);
            b.set(true, m68k_ea_imm, 4);
            b.set(false, m68k_opnd_sr, 0);
            return b.done();
        }
        case 0x0A3C: {
            builder b(m68k_eori_ccr, 1);
            b.set(true, m68k_ea_imm, 4);
            b.set(false, m68k_opnd_ccr, 0);
            return b.done();
        }
        case 0x0A7C: {
            builder b(m68k_eori_sr, 2);
            b.set(true, m68k_ea_imm, 4);
            b.set(false, m68k_opnd_sr, 0);
            return b.done();
        }
        default:
            break;
    }
    static const m68k_kind bit_kinds[4] = {m68k_btst, m68k_bchg, m68k_bclr, m68k_bset};
    // Bit 8 set means a bit operation with its number in Dn. Mode 1 would be An, which these
    // cannot address, so the encoding serves MOVEP.
    if (op & 0x100) {
        if (((op >> 3) & 7) == 1) {  // MOVEP
            builder b(m68k_movep, (op & 0x40) ? 4 : 2);
            // Bit 7 gives the direction, bit 6 the size: 0x01C8 is MOVEP.L D0,(d16,A0).
            if (op & 0x80) {
                b.set(true, m68k_ea_dn, (op >> 9) & 7);
                b.set(false, m68k_ea_disp, op & 7);
            } else {
                b.set(true, m68k_ea_disp, op & 7);
                b.set(false, m68k_ea_dn, (op >> 9) & 7);
            }
            return b.done();
        }
        unsigned type = (op >> 6) & 3;
        // Bits 7-6 choose the operation here, so the size follows from the destination: a data
        // register is handled as 32 bits, memory as one byte.
        bool to_reg = ((op >> 3) & 7) == 0;
        builder b(bit_kinds[type], to_reg ? 4 : 1);
        b.set(true, m68k_ea_dn, (op >> 9) & 7);
        // BTST only reads, so it may also take PC-relative and immediate operands; the three
        // others write back.
        b.ea(false, op, type == 0 ? data_modes : data_alterable);
        return b.done();
    }
    unsigned group = (op >> 9) & 7;
    if (group == 4) {  // static bit operation: the bit number is an immediate word
        unsigned type = (op >> 6) & 3;
        bool to_reg = ((op >> 3) & 7) == 0;
        builder b(bit_kinds[type], to_reg ? 4 : 1);
        b.set(true, m68k_opnd_bitno, 0);
        // With a static bit number BTST loses the immediate operand. 0x0839, BTST #n,(xxx).L,
        // comes to 2 + 2 + 4 = 8 bytes.
        b.ea(false, op, type == 0 ? (data_modes & ~bit(m68k_ea_imm)) : data_alterable);
        return b.done();
    }
    // Indexed by bits 11-9. Entry 4 was handled above as the static bit operations, and entry 7 is
    // no 68000 instruction.
    static const m68k_kind imm_kinds[8] = {m68k_ori,     m68k_andi, m68k_subi, m68k_addi,
                                           m68k_illegal, m68k_eori, m68k_cmpi, m68k_illegal};
    m68k_kind kind = imm_kinds[group];
    unsigned size = size_bits(op);
    if (kind == m68k_illegal || size == 0) return builder::illegal();
    builder b(kind, size);
    b.set(true, m68k_ea_imm, 4);
    // CMPI is held to the same set although it does not write; PC-relative operands for it belong
    // to later processors.
    b.ea(false, op, data_alterable);
    return b.done();
}

m68k_decoded line_move(unsigned op) {
    static const unsigned sizes[4] = {0, 1, 4, 2};
    unsigned size = sizes[op >> 12];
    // The destination has its register above its mode, so the halves are swapped into the usual
    // order. 0x23C0, MOVE.L D0,(xxx).L, gives 0x38 | 1 = 0x39.
    unsigned dst_field = ((op >> 3) & 0x38) | ((op >> 9) & 7);
    // MOVEA.B does not exist; ea() refuses it through its byte check.
    bool to_an = ((op >> 6) & 7) == 1;
    builder b(to_an ? m68k_movea : m68k_move, size);
    b.ea(true, op, all_modes);
    b.ea(false, dst_field, to_an ? bit(m68k_ea_an) : data_alterable);
    return b.done();
}

m68k_decoded line4(unsigned op) {
    unsigned size = size_bits(op);
    // The low six bits are masked off, so these cases fix the upper ten and leave the address
    // field to ea().
    switch (op & 0xFFC0) {
        case 0x40C0: {
            builder b(m68k_move_from_sr, 2);
            b.set(true, m68k_opnd_sr, 0);
            b.ea(false, op, data_alterable);
            return b.done();
        }
        case 0x44C0: {
            builder b(m68k_move_to_ccr, 2);
            b.ea(true, op, data_modes);
            b.set(false, m68k_opnd_ccr, 0);
            return b.done();
        }
        case 0x46C0: {
            builder b(m68k_move_to_sr, 2);
            b.ea(true, op, data_modes);
            b.set(false, m68k_opnd_sr, 0);
            return b.done();
        }
        case 0x4800: {
            builder b(m68k_nbcd, 1);
            b.ea(false, op, data_alterable);
            return b.done();
        }
        case 0x4840:
            // PEA has no use for a data register, so mode 0 is SWAP.
            if (((op >> 3) & 7) == 0) {
                builder b(m68k_swap, 4);
                b.set(false, m68k_ea_dn, op & 7);
                return b.done();
            } else {
                builder b(m68k_pea, 4);
                b.ea(true, op, control);
                return b.done();
            }
        case 0x4880:
        case 0x48C0: {
            unsigned sz = (op & 0x40) ? 4 : 2;
            // Mode 0 is EXT; the other modes store registers with MOVEM.
            if (((op >> 3) & 7) == 0) {
                builder b(m68k_ext, sz);
                b.set(false, m68k_ea_dn, op & 7);
                return b.done();
            }
            builder b(m68k_movem, sz);
            b.set(true, m68k_opnd_reglist, 0);
            // Storing allows predecrement; loading, further down, allows postincrement and
            // PC-relative modes instead.
            b.ea(false, op, control_alterable | bit(m68k_ea_predec));
            return b.done();
        }
        case 0x4AC0: {
            // The dedicated illegal word falls in the TAS pattern with an immediate field, which
            // data_alterable would refuse as well.
            if (op == 0x4AFC) return builder::illegal();
            builder b(m68k_tas, 1);
            b.ea(false, op, data_alterable);
            return b.done();
        }
        case 0x4C80:
        case 0x4CC0: {
            builder b(m68k_movem, (op & 0x40) ? 4 : 2);
            b.ea(true, op, control | bit(m68k_ea_postinc));
            // The mask word directly follows the opcode in both directions, so here it comes
            // before the source's extension words although it is listed as destination.
            b.set(false, m68k_opnd_reglist, 0);
            return b.done();
        }
        case 0x4E80: {
            builder b(m68k_jsr);
            b.ea(true, op, control);
            return b.done();
        }
        case 0x4EC0: {
            builder b(m68k_jmp);
            b.ea(true, op, control);
            return b.done();
        }
        default:
            break;
    }
    if ((op & 0xFFF0) == 0x4E40) {
        builder b(m68k_trap);
        // Trap number 0 to 15, held in the opcode, so it adds nothing to the length.
        b.set(true, m68k_opnd_quick, 0);
        b.d.quick = int8_t(op & 15);
        return b.done();
    }
    if ((op & 0xFFF8) == 0x4E50) {
        // Size 2 makes the displacement one word and the instruction 4 bytes long.
        builder b(m68k_link, 2);
        b.set(true, m68k_ea_an, op & 7);
        b.set(false, m68k_ea_imm, 4);
        return b.done();
    }
    if ((op & 0xFFF8) == 0x4E58) {
        builder b(m68k_unlk);
        b.set(true, m68k_ea_an, op & 7);
        return b.done();
    }
    if ((op & 0xFFF8) == 0x4E60) {
        builder b(m68k_move_usp, 4);
        b.set(true, m68k_ea_an, op & 7);
        b.set(false, m68k_opnd_usp, 0);
        return b.done();
    }
    if ((op & 0xFFF8) == 0x4E68) {
        builder b(m68k_move_usp, 4);
        b.set(true, m68k_opnd_usp, 0);
        b.set(false, m68k_ea_an, op & 7);
        return b.done();
    }
    switch (op) {
        case 0x4E70: {
            builder b(m68k_reset);
            return b.done();
        }
        case 0x4E71: {
            builder b(m68k_nop);
            return b.done();
        }
        case 0x4E72: {
            // The new status register follows as an immediate word, so the length is 4.
            builder b(m68k_stop, 2);
            b.set(true, m68k_ea_imm, 4);
            return b.done();
        }
        case 0x4E73: {
            builder b(m68k_rte);
            return b.done();
        }
        case 0x4E75: {
            builder b(m68k_rts);
            return b.done();
        }
        case 0x4E76: {
            builder b(m68k_trapv);
            return b.done();
        }
        case 0x4E77: {
            builder b(m68k_rtr);
            return b.done();
        }
        default:
            break;
    }
    if ((op & 0x1C0) == 0x1C0) {
        builder b(m68k_lea, 4);
        b.ea(true, op, control);
        b.set(false, m68k_ea_an, (op >> 9) & 7);
        return b.done();
    }
    if ((op & 0x1C0) == 0x180) {
        builder b(m68k_chk, 2);
        b.ea(true, op, data_modes);
        b.set(false, m68k_ea_dn, (op >> 9) & 7);
        return b.done();
    }
    // What is left with bit 8 set, such as a long CHK, is not in the 68000.
    if (op & 0x100) return builder::illegal();
    // Unmatched words from above end here too: 0x4E74 selects entry 7 and is illegal.
    static const m68k_kind kinds[8] = {m68k_negx,    m68k_clr, m68k_neg,     m68k_not,
                                       m68k_illegal, m68k_tst, m68k_illegal, m68k_illegal};
    m68k_kind kind = kinds[(op >> 9) & 7];
    // Size bits of 3 that no case above took, as in 0x42C0, are illegal.
    if (kind == m68k_illegal || size == 0) return builder::illegal();
    builder b(kind, size);
    b.ea(false, op, data_alterable);
    return b.done();
}

m68k_decoded line5(unsigned op) {
    unsigned size = size_bits(op);
    // Size bits of 3 mark the condition instructions. Mode 1 is DBcc, whose size 2 accounts for
    // the displacement word; the rest is Scc.
    if (size == 0) {
        if (((op >> 3) & 7) == 1) {
            builder b(m68k_dbcc, 2);
            b.d.cond = uint8_t((op >> 8) & 15);
            b.set(true, m68k_ea_dn, op & 7);
            b.set(false, m68k_opnd_branch, 0);
            return b.done();
        }
        builder b(m68k_scc, 1);
        b.d.cond = uint8_t((op >> 8) & 15);
        b.ea(false, op, data_alterable);
        return b.done();
    }
    builder b((op & 0x100) ? m68k_subq : m68k_addq, size);
    b.set(true, m68k_opnd_quick, 0);
    // A field of 0 means 8: 0x5048 is ADDQ.W #8,A0.
    b.d.quick = int8_t(((op >> 9) & 7) ? ((op >> 9) & 7) : 8);
    b.ea(false, op, alterable);
    return b.done();
}

m68k_decoded line6(unsigned op) {
    unsigned cond = (op >> 8) & 15;
    // Conditions 0 and 1 would be true and false; their codes serve BRA and BSR. A low byte other
    // than 0 is the displacement itself, including 0xFF, which selects a long form on later
    // processors.
    builder b(cond == 0 ? m68k_bra : cond == 1 ? m68k_bsr : m68k_bcc, (op & 0xFF) ? 1 : 2);
    b.d.cond = uint8_t(cond);
    b.set(true, m68k_opnd_branch, 0);
    // Same lengths as done() would give: 0x6002 is 2 bytes long, 0x6000 is 4 with its displacement
    // word.
    b.d.length = uint8_t((op & 0xFF) ? 2 : 4);
    return b.d;
}

m68k_decoded line7(unsigned op) {
    if (op & 0x100) return builder::illegal();
    builder b(m68k_moveq, 4);
    b.set(true, m68k_opnd_quick, 0);
    // Kept signed, so 0x70FF loads -1.
    b.d.quick = int8_t(op & 0xFF);
    b.set(false, m68k_ea_dn, (op >> 9) & 7);
    return b.done();
}

// OR, AND (and SUB, ADD through line_arith): opmode 0-2 <ea>,Dn; 4-6 Dn,<ea>.
m68k_decoded logic_form(unsigned op, m68k_kind kind) {
    // The callers have already taken opmodes 3 and 7, for which size_bits would give 0.
    unsigned opmode = (op >> 6) & 7;
    builder b(kind, size_bits(op));
    if (opmode < 4) {
        b.ea(true, op, data_modes);
        b.set(false, m68k_ea_dn, (op >> 9) & 7);
    } else {
        b.set(true, m68k_ea_dn, (op >> 9) & 7);
        // Register destinations are not part of this form. Those codes belong to SBCD, ABCD and
        // EXG, which the callers test first; leftovers such as 0x8140 become illegal.
        b.ea(false, op, memory_alterable);
    }
    return b.done();
}

// Also used for ADDX and SUBX. Bit 3 puts both operands in the same mode, two data registers or
// two predecrements: 0xC308 is ABCD -(A0),-(A1). The operands are not checked, so the caller must
// have matched the pattern.
m68k_decoded bcd_form(unsigned op, m68k_kind kind, unsigned size) {
    builder b(kind, size);
    uint8_t mode = (op & 8) ? m68k_ea_predec : m68k_ea_dn;
    b.set(true, mode, op & 7);
    b.set(false, mode, (op >> 9) & 7);
    return b.done();
}

m68k_decoded line8(unsigned op) {
    unsigned opmode = (op >> 6) & 7;
    if (opmode == 3 || opmode == 7) {
        builder b(opmode == 3 ? m68k_divu : m68k_divs, 2);
        b.ea(true, op, data_modes);
        b.set(false, m68k_ea_dn, (op >> 9) & 7);
        return b.done();
    }
    if ((op & 0x1F0) == 0x100) return bcd_form(op, m68k_sbcd, 1);
    return logic_form(op, m68k_or);
}

m68k_decoded linec(unsigned op) {
    unsigned opmode = (op >> 6) & 7;
    if (opmode == 3 || opmode == 7) {
        builder b(opmode == 3 ? m68k_mulu : m68k_muls, 2);
        b.ea(true, op, data_modes);
        b.set(false, m68k_ea_dn, (op >> 9) & 7);
        return b.done();
    }
    if ((op & 0x1F0) == 0x100) return bcd_form(op, m68k_abcd, 1);
    // Only three combinations are exchanges: two data registers, two address registers, or data
    // with address, as in 0xC388, EXG D1,A0. The remaining 0x180 reaches logic_form and is refused
    // there.
    unsigned exg = op & 0x1F8;
    if (exg == 0x140 || exg == 0x148 || exg == 0x188) {
        builder b(m68k_exg, 4);
        b.set(true, exg == 0x148 ? m68k_ea_an : m68k_ea_dn, (op >> 9) & 7);
        b.set(false, exg == 0x140 ? m68k_ea_dn : m68k_ea_an, op & 7);
        return b.done();
    }
    return logic_form(op, m68k_and);
}

// Shared by SUB and ADD: kind is the plain form, kind_a the one with an address register as
// destination, kind_x the one with the extend bit.
m68k_decoded line_arith(unsigned op, m68k_kind kind, m68k_kind kind_a, m68k_kind kind_x) {
    unsigned opmode = (op >> 6) & 7;
    unsigned dn = (op >> 9) & 7;
    if (opmode == 3 || opmode == 7) {
        builder b(kind_a, opmode == 3 ? 2 : 4);
        b.ea(true, op, all_modes);
        b.set(false, m68k_ea_an, dn);
        return b.done();
    }
    // Bits 5-4 clear means mode 0 or 1, which cannot be a memory destination: 0xD388 is ADDX.L
    // -(A0),-(A1).
    if (opmode >= 4 && ((op >> 4) & 3) == 0) return bcd_form(op, kind_x, size_bits(op));
    builder b(kind, size_bits(op));
    if (opmode < 4) {
        // Unlike OR and AND, these accept An as source, hence no use of logic_form.
        b.ea(true, op, all_modes);
        b.set(false, m68k_ea_dn, dn);
    } else {
        b.set(true, m68k_ea_dn, dn);
        b.ea(false, op, memory_alterable);
    }
    return b.done();
}

m68k_decoded lineb(unsigned op) {
    unsigned opmode = (op >> 6) & 7;
    unsigned dn = (op >> 9) & 7;
    if (opmode == 3 || opmode == 7) {
        builder b(m68k_cmpa, opmode == 3 ? 2 : 4);
        b.ea(true, op, all_modes);
        b.set(false, m68k_ea_an, dn);
        return b.done();
    }
    builder b(m68k_cmp, size_bits(op));
    if (opmode < 4) {
        b.ea(true, op, all_modes);
        b.set(false, m68k_ea_dn, dn);
        return b.done();
    }
    // EOR cannot write to An, so mode 1 is CMPM with both operands postincremented.
    if (((op >> 3) & 7) == 1) {
        builder m(m68k_cmpm, size_bits(op));
        m.set(true, m68k_ea_postinc, op & 7);
        m.set(false, m68k_ea_postinc, dn);
        return m.done();
    }
    builder e(m68k_eor, size_bits(op));
    e.set(true, m68k_ea_dn, dn);
    // EOR has no form with Dn as destination of an <ea> source, so a data register is allowed
    // here, unlike in logic_form.
    e.ea(false, op, data_alterable);
    return e.done();
}

m68k_decoded linee(unsigned op) {
    // Right shifts first, then left ones in the same order, so the direction bit adds 4 to the
    // type.
    static const m68k_kind kinds[8] = {m68k_asr, m68k_lsr, m68k_roxr, m68k_ror,
                                       m68k_asl, m68k_lsl, m68k_roxl, m68k_rol};
    unsigned size = size_bits(op);
    unsigned left = (op >> 8) & 1;
    // Shifts of a memory word, with the type in bits 10-9 instead of 4-3: 0xE1D0 is ASL.W (A0). No
    // count is stored; the 68000 shifts memory by one bit.
    if (size == 0) {
        // Bit 11 marks the bit field instructions of later processors.
        if (op & 0x800) return builder::illegal();
        builder b(kinds[left * 4 + ((op >> 9) & 3)], 2);
        b.ea(false, op, memory_alterable);
        return b.done();
    }
    builder b(kinds[left * 4 + ((op >> 3) & 3)], size);
    // Bit 5 takes the count from a register; otherwise it is 1 to 8 in the opcode, with 0 for 8,
    // so 0xE048 is LSR.W #8,D0.
    if (op & 0x20) {
        b.set(true, m68k_ea_dn, (op >> 9) & 7);
    } else {
        b.set(true, m68k_opnd_quick, 0);
        b.d.quick = int8_t(((op >> 9) & 7) ? ((op >> 9) & 7) : 8);
    }
    b.set(false, m68k_ea_dn, op & 7);
    return b.done();
}

}  // namespace

// Bytes an operand adds after the opcode word. The size matters for immediates and branches alone.
unsigned m68k_operand_length(uint8_t operand, uint8_t size) {
    switch (operand) {
        case m68k_ea_disp:
        case m68k_ea_index:
        case m68k_ea_absw:
        case m68k_ea_pcdisp:
        case m68k_ea_pcindex:
        case m68k_opnd_reglist:
        case m68k_opnd_bitno:
            return 2;
        case m68k_ea_absl:
            return 4;
        case m68k_ea_imm:
            // A byte immediate still takes a whole word, which keeps instructions word-aligned.
            return size == 4 ? 4 : 2;
        case m68k_opnd_branch:
            // A byte displacement sits in the opcode and adds nothing.
            return size == 2 ? 2 : 0;
        default:
            return 0;
    }
}

// Lines A and F have their own kinds because the 68000 gives them exception vectors separate from
// the illegal instruction's.
m68k_decoded m68k_decode(uint16_t opcode) {
    unsigned op = opcode;
    switch (op >> 12) {
        case 0x0:
            return line0(op);
        case 0x1:
        case 0x2:
        case 0x3:
            return line_move(op);
        case 0x4:
            return line4(op);
        case 0x5:
            return line5(op);
        case 0x6:
            return line6(op);
        case 0x7:
            return line7(op);
        case 0x8:
            return line8(op);
        case 0x9:
            return line_arith(op, m68k_sub, m68k_suba, m68k_subx);
        case 0xA: {
            builder b(m68k_line_a);
            return b.done();
        }
        case 0xB:
            return lineb(op);
        case 0xC:
            return linec(op);
        case 0xD:
            return line_arith(op, m68k_add, m68k_adda, m68k_addx);
        case 0xE:
            return linee(op);
        default: {
            builder b(m68k_line_f);
            return b.done();
        }
    }
}

// The names have to stand in the order of m68k_kind, so a new kind needs its name at the same
// place or the later ones shift. Variants share a name, such as ORI to memory, CCR and SR. "s",
// "db" and "b" are stems to be completed by m68k_cond_name.
const char* m68k_kind_name(m68k_kind kind) {
    static const char* const names[m68k_kind_count] = {
        "illegal", "line-a", "line-f", "ori",   "andi", "subi", "addi", "eori", "cmpi",  "ori",   "andi",
        "eori",    "ori",    "andi",   "eori",  "btst", "bchg", "bclr", "bset", "movep", "move",  "movea",
        "move",    "move",   "move",   "negx",  "clr",  "neg",  "not",  "nbcd", "tst",   "tas",   "swap",
        "ext",     "pea",    "lea",    "movem", "chk",  "trap", "link", "unlk", "move",  "reset", "nop",
        "stop",    "rte",    "rts",    "trapv", "rtr",  "jsr",  "jmp",  "addq", "subq",  "s",     "db",
        "bra",     "bsr",    "b",      "moveq", "divu", "divs", "mulu", "muls", "sbcd",  "abcd",  "or",
        "and",     "eor",    "sub",    "add",   "cmp",  "suba", "adda", "cmpa", "subx",  "addx",  "cmpm",
        "exg",     "asl",    "asr",    "lsl",   "lsr",  "roxl", "roxr", "rol",  "ror"};
    return kind < m68k_kind_count ? names[kind] : "?";
}

// Indexed by the condition field of the opcode: 0x67 in the upper byte is condition 7, "eq". The
// mask keeps larger values inside the table.
const char* m68k_cond_name(unsigned cond) {
    static const char* const names[16] = {"t",  "f",  "hi", "ls", "cc", "cs", "ne", "eq",
                                          "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"};
    return names[cond & 15];
}
