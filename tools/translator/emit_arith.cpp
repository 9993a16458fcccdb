// The computations of the arithmetic, logic, BCD and shift instructions, with their flags.
#include "tools/translator/emitter.h"

namespace emit {

// The functions here append C++ statements, as text, to an emitter; operands arrive as expression
// strings and the arithmetic runs later, in the generated code. alu_of reduces an instruction kind
// to an operation, and a kind it does not name becomes a compare. alu, addx_subx and bcd declare
// their result as r (a compare declares none), shift declares it as result, and the caller stores
// it. The names are fixed, so a caller opens a new block for each computation.
alu_op alu_of(m68k_kind k) {
    switch (k) {
        case m68k_add:
        case m68k_addi:
        case m68k_addq:
            return alu_add;
        case m68k_sub:
        case m68k_subi:
        case m68k_subq:
            return alu_sub;
        case m68k_and:
        case m68k_andi:
            return alu_and;
        case m68k_or:
        case m68k_ori:
            return alu_or;
        case m68k_eor:
        case m68k_eori:
            return alu_eor;
        default:
            return alu_cmp;
    }
}

namespace {

// ADD, SUB, CMP computed inline with only the flags something reads.
void alu_inline(emitter& e, alu_op k, int size, const std::string& s, const std::string& d) {
    // s and d may be whole 32-bit registers. The carry tests therefore use the masked sm and dm,
    // while N and V look only at the top bit of the operand size.
    const uint8_t live = static_cast<uint8_t>(~e.dead);
    const char* m = mask_text(size);
    const int top = top_bit(size);
    const bool carry = live & (flag_c | (k == alu_cmp ? 0 : flag_x));
    const bool any = live & (k == alu_cmp ? flag_n | flag_z | flag_v | flag_c : all_flags);
    // A compare has no result to store, so with none of its four flags live it emits nothing. ADD
    // and SUB go on, because the caller needs r even when no flag is read.
    if (k == alu_cmp && !any) return;
    const std::string r = k == alu_cmp ? "diff" : "r";
    const std::string sm = size == 4 ? s : "(" + s + " & " + m + ")";
    const std::string dm = size == 4 ? d : "(" + d + " & " + m + ")";
    if (k == alu_add) {
        // The 64-bit sum keeps the carry just above the operand: for bytes 0xFF + 0x01 gives wide
        // 0x100, so r is 0 and bit 8 is the carry. For longs it is bit 32, which a 32-bit sum
        // would lose.
        if (carry) {
            e.line("const uint64_t wide = static_cast<uint64_t>(" + sm + ") + " + dm + ";");
            e.line("const uint32_t r = static_cast<uint32_t>(wide) & " + std::string(m) + ";");
        } else {
            e.line("const uint32_t r = (" + s + " + " + d + ") & " + m + ";");
        }
    } else if (k != alu_cmp || (live & (flag_n | flag_z | flag_v))) {
        e.line("const uint32_t " + r + " = (" + d + " - " + s + ") & " + m + ";");
    }
    // SUB and CMP borrow when d is below s, both unsigned: byte 0x10 - 0x20 gives 0xF0 with the
    // carry set.
    const std::string c = k == alu_add ? format("(wide >> %d) & 1", size * 8) : dm + " < " + sm;
    if ((live & flag_c) && (live & flag_x) && k != alu_cmp)
        e.line("cpu_state.c = cpu_state.x = " + c + ";");
    else if (live & flag_c)
        e.line("cpu_state.c = " + c + ";");
    else if ((live & flag_x) && k != alu_cmp)
        e.line("cpu_state.x = " + c + ";");
    // An addition overflows when the result's sign differs from both operands, as in byte 0x7F +
    // 0x01 = 0x80. For d - s the operands differ in sign and the result differs from d, as in 0x80
    // - 0x01 = 0x7F.
    if (live & flag_v) {
        if (k == alu_add)
            e.line(format("cpu_state.v = (((%s ^ r) & (%s ^ r)) >> %d) & 1;", s.c_str(), d.c_str(), top));
        else
            e.line(format("cpu_state.v = (((%s ^ %s) & (%s ^ %s)) >> %d) & 1;", s.c_str(), d.c_str(),
                          d.c_str(), r.c_str(), top));
    }
    if (live & flag_n) e.line(format("cpu_state.n = (%s >> %d) & 1;", r.c_str(), top));
    if (live & flag_z) e.line("cpu_state.z = " + r + " == 0;");
}

}  // namespace

// s is the source and d the destination, so a subtraction is d - s. The flags are worked out
// before the caller stores r, while both operands still hold their old values.
void alu(emitter& e, alu_op k, int size, const std::string& s, const std::string& d) {
    const uint8_t defined = k == alu_cmp ? flag_n | flag_z | flag_v | flag_c : all_flags;
    // One dead flag among those the operation sets is enough to choose the inline form; with all
    // of them live the sized helper is called. X is not in the set for CMP.
    if ((k == alu_add || k == alu_sub || k == alu_cmp) && (e.dead & defined)) {
        alu_inline(e, k, size, s, d);
        return;
    }
    switch (k) {
        case alu_add:
            e.line(std::string("const uint32_t r = add") + bits(size) + "(" + s + ", " + d + ");");
            return;
        case alu_sub:
            e.line(std::string("const uint32_t r = sub") + bits(size) + "(" + s + ", " + d + ");");
            return;
        case alu_cmp:
            e.line(std::string("cmp") + bits(size) + "(" + s + ", " + d + ");");
            return;
        default: {
            const char* o = k == alu_and ? " & " : k == alu_or ? " | " : " ^ ";
            e.line("const uint32_t r = (" + s + o + d + ") & " + mask_text(size) + ";");
            e.logic_flags(size, "r");
            return;
        }
    }
}

// Words of both kinds and ADDX.L go to helpers, which leaves the byte forms and SUBX.L inline. X
// is an input as well as an output, so r has to be computed before the line that assigns
// cpu_state.x.
void addx_subx(emitter& e, bool add, int size, const std::string& s, const std::string& d) {
    if (size == 2 || (add && size == 4)) {
        e.line(std::string("const uint32_t r = ") + (add ? "addx" : "subx") + bits(size) + "(" + s + ", " +
               d + ");");
        return;
    }
    const char* m = mask_text(size);
    const int top = top_bit(size);
    if (add) {
        e.line("const uint64_t wide = static_cast<uint64_t>(" + s + " & " + m + ") + (" + d + " & " + m +
               ") + cpu_state.x;");
        e.line(std::string("const uint32_t r = static_cast<uint32_t>(wide) & ") + m + ";");
        e.line(format("cpu_state.c = cpu_state.x = (wide >> %d) & 1;", size * 8));
        e.line(format("cpu_state.v = (((%s ^ r) & (%s ^ r)) >> %d) & 1;", s.c_str(), d.c_str(), top));
    } else {
        e.line("const uint32_t sm = " + s + " & " + m + ";");
        e.line("const uint32_t dm = " + d + " & " + m + ";");
        e.line(std::string("const uint32_t r = (dm - sm - cpu_state.x) & ") + m + ";");
        // The sum is 64 bits wide because sm can be 0xFFFFFFFF with X set: in 32 bits it would
        // wrap to 0 and the borrow would be missed.
        e.line("cpu_state.c = cpu_state.x = static_cast<uint64_t>(sm) + cpu_state.x > dm;");
        e.line(format("cpu_state.v = (((sm ^ dm) & (dm ^ r)) >> %d) & 1;", top));
    }
    e.line(format("cpu_state.n = (r >> %d) & 1;", top));
    // Z is cleared but not set, so after a chain over a longer number it still tells whether every
    // part was zero, provided it was set before the first.
    e.line("if (r != 0) cpu_state.z = 0;");
}

void bcd(emitter& e, bool add, const std::string& s, const std::string& d) {
    if (add) {
        e.line("uint32_t lo = (" + d + " & 0x0Fu) + (" + s + " & 0x0Fu) + cpu_state.x;");
        if (e.live(flag_v)) e.line("const uint32_t pre = lo;");
        // Adding 6 skips the codes that are not decimal digits and carries into the high digit.
        // For 0x58 + 0x67 with X clear, lo is 15, then 0x15; r is 0xB0 + 0x15 = 0xC5, above 0x99,
        // so 0xA0 comes off and 0x25 is left with X and C set.
        e.line("if (lo > 9) lo += 6;");
        e.line("uint32_t r = (" + d + " & 0xF0u) + (" + s + " & 0xF0u) + lo;");
        e.line("if (r > 0x99) {");
        e.line("    cpu_state.x = cpu_state.c = 1;");
        e.line("    r -= 0xA0;");
        e.line("} else {");
        e.line("    cpu_state.x = cpu_state.c = 0;");
        e.line("}");
        e.line("cpu_state.v = ((~pre & r) >> 7) & 1;");
    } else {
        e.line("uint32_t lo = (" + d + " & 0x0Fu) - (" + s + " & 0x0Fu) - cpu_state.x;");
        if (e.live(flag_v)) e.line("const uint32_t pre = lo;");
        // A borrow wraps lo to a huge unsigned value, so the same test catches it. For 0x42 -
        // 0x17, lo is -5, then -11, and r is 0x30 - 11 = 0x25.
        e.line("if (lo > 9) lo -= 6;");
        e.line("uint32_t r = (" + d + " & 0xF0u) - (" + s + " & 0xF0u) + lo;");
        // A negative total has wrapped too and so is above 0x99: 0x10 - 0x20 is -0x10, and adding
        // 0xA0 gives 0x90 with X and C set.
        e.line("if (r > 0x99) {");
        e.line("    cpu_state.x = cpu_state.c = 1;");
        e.line("    r += 0xA0;");
        e.line("} else {");
        e.line("    cpu_state.x = cpu_state.c = 0;");
        e.line("}");
        e.line("cpu_state.v = ((~pre & (r & 0xFFu)) >> 7) & 1;");
    }
    e.line("cpu_state.n = (r >> 7) & 1;");
    e.line("if (r & 0xFFu) cpu_state.z = 0;");
}

// The count must be 0 to 63, and value must have nothing above the operand size, or LSR, the
// rotates and the overflow test of ASL would take in stray bits. A count of zero leaves X as it
// was.
void shift(emitter& e, m68k_kind k, int size, const std::string& value, const std::string& count) {
    const int w = size * 8;
    const char* m = mask_text(size);
    const int top = top_bit(size);
    if (k == m68k_lsl || k == m68k_lsr || k == m68k_asr) {
        // Without branches on the count: a 64-bit shift by 0-63 gives the result and the last bit out
        // for every count, the width and above included.
        if (k == m68k_lsl) {
            // The last bit out lands at bit w of t: byte 0x81 shifted by 1 gives 0x102, so result
            // is 0x02 and the bit out is 1.
            e.line("const uint64_t t = static_cast<uint64_t>(" + value + ") << " + count + ";");
            e.line(std::string("const uint32_t result = static_cast<uint32_t>(t) & ") + m + ";");
        } else if (k == m68k_lsr) {
            e.line("const uint64_t t = " + value + ";");
            e.line("const uint32_t result = static_cast<uint32_t>(t >> " + count + ");");
        } else {
            const char* cast = size == 1 ? "int8_t" : size == 2 ? "int16_t" : "int32_t";
            // With the sign extended to 64 bits, counts past the width work as well: byte 0x80
            // shifted by 10 gives -1, masked to 0xFF, and the last bit out is the sign.
            e.line(std::string("const int64_t t = static_cast<") + cast + ">(" + value + ");");
            e.line("const uint32_t result = static_cast<uint32_t>(t >> " + count + ") & " + m + ";");
        }
        const std::string out = k == m68k_lsl ? format("static_cast<uint32_t>(t >> %d) & 1", w)
                                              : "static_cast<uint32_t>(t >> (" + count + " - 1)) & 1";
        // A zero count clears C but keeps X. The test also guards the right shifts, whose last bit
        // out is found with count - 1 and would need an impossible shift for zero.
        if (e.live(flag_c)) {
            e.line("if (" + count + " != 0) {");
            e.line("    cpu_state.c = cpu_state.x = " + out + ";");
            e.line("} else {");
            e.line("    cpu_state.c = 0;");
            e.line("}");
        } else if (e.live(flag_x)) {
            e.line("if (" + count + " != 0) cpu_state.x = " + out + ";");
        }
        e.line("cpu_state.v = 0;");
        e.nz(size, "result");
        return;
    }
    e.line("uint32_t result = " + value + ";");
    e.line("cpu_state.v = 0;");
    const bool rox = k == m68k_roxl || k == m68k_roxr;
    // result starts as value, so a zero count needs only its flags here.
    e.line("if (" + count + " == 0) {");
    e.line(rox ? "    cpu_state.c = cpu_state.x;" : "    cpu_state.c = 0;");
    e.line("} else {");
    switch (k) {
        case m68k_asl:
        case m68k_lsl:
            e.line(format("    if (%s <= %d) {", count.c_str(), w));
            e.line("        const uint64_t t = static_cast<uint64_t>(" + value + ") << " + count + ";");
            e.line(std::string("        result = static_cast<uint32_t>(t) & ") + m + ";");
            e.line(format("        cpu_state.c = cpu_state.x = (t >> %d) & 1;", w));
            e.line("    } else {");
            e.line("        result = 0;");
            e.line("        cpu_state.c = cpu_state.x = 0;");
            e.line("    }");
            if (k == m68k_asl && e.live(flag_v)) {
                // V: the top bit changed at some point of the shift.
                e.line(format("    if (%s < %d) {", count.c_str(), w));
                // top covers the count + 1 highest bits, those that pass through the sign
                // position. For a byte and count 2, 0xFF >> 3 is 0x1F, so top is 0xE0; value 0x40
                // gives bits 0x40, neither 0 nor 0xE0, and V is set. The shift is done in 64 bits
                // because count + 1 reaches 32 for longs.
                e.line(format(
                    "        const uint32_t top = static_cast<uint32_t>(~(uint64_t{%s} >> (%s + 1))) & %s;",
                    m, count.c_str(), m));
                e.line("        const uint32_t bits = " + value + " & top;");
                e.line("        cpu_state.v = bits != 0 && bits != top;");
                e.line("    } else {");
                e.line("        cpu_state.v = " + value + " != 0;");
                e.line("    }");
            }
            break;
        case m68k_lsr:
            e.line(format("    if (%s <= %d) {", count.c_str(), w));
            e.line("        cpu_state.c = cpu_state.x = (" + value + " >> (" + count + " - 1)) & 1;");
            e.line("        result = static_cast<uint32_t>(static_cast<uint64_t>(" + value + ") >> " + count +
                   ");");
            e.line("    } else {");
            e.line("        result = 0;");
            e.line("        cpu_state.c = cpu_state.x = 0;");
            e.line("    }");
            break;
        case m68k_asr: {
            const char* cast = size == 1 ? "int8_t" : size == 2 ? "int16_t" : "int32_t";
            e.line(std::string("    const int64_t sv = static_cast<") + cast + ">(" + value + ");");
            e.line(format("    if (%s < %d) {", count.c_str(), w));
            e.line("        cpu_state.c = cpu_state.x = (" + value + " >> (" + count + " - 1)) & 1;");
            e.line("        result = static_cast<uint32_t>(sv >> " + count + ") & " + m + ";");
            e.line("    } else {");
            e.line(std::string("        result = sv < 0 ? ") + m + " : 0;");
            e.line("        cpu_state.c = cpu_state.x = sv < 0;");
            e.line("    }");
            break;
        }
        case m68k_rol:
            // k is 0 for a count such as 8 on a byte. The rotation is skipped then, since w - k
            // would be a shift by 32 for longs, but C is still taken from the result.
            e.line(format("    const uint32_t k = %s %% %d;", count.c_str(), w));
            e.line(format("    if (k) result = ((%s << k) | (%s >> (%d - k))) & %s;", value.c_str(),
                          value.c_str(), w, m));
            e.line("    cpu_state.c = result & 1;");
            break;
        case m68k_ror:
            e.line(format("    const uint32_t k = %s %% %d;", count.c_str(), w));
            e.line(format("    if (k) result = ((%s >> k) | (%s << (%d - k))) & %s;", value.c_str(),
                          value.c_str(), w, m));
            e.line(format("    cpu_state.c = (result >> %d) & 1;", top));
            break;
        default: {
            const bool left = k == m68k_roxl;
            // X takes part in the rotation as bit w, which makes w + 1 positions: 9 for bytes.
            // ROXL by 1 on byte 0x80 with X set has t 0x180, rotated to 0x301 and masked to 0x101,
            // so result is 0x01 and X is 1.
            e.line(format("    const uint32_t k = %s %% %d;", count.c_str(), w + 1));
            e.line("    if (k) {");
            e.line(format("        uint64_t t = static_cast<uint64_t>(cpu_state.x) << %d | %s;", w,
                          value.c_str()));
            if (left)
                e.line(format("        t = ((t << k) | (t >> (%d - k))) & 0x%llXull;", w + 1,
                              static_cast<unsigned long long>((uint64_t{1} << (w + 1)) - 1)));
            else
                e.line(format("        t = ((t >> k) | (t << (%d - k))) & 0x%llXull;", w + 1,
                              static_cast<unsigned long long>((uint64_t{1} << (w + 1)) - 1)));
            e.line(std::string("        result = static_cast<uint32_t>(t) & ") + m + ";");
            e.line(format("        cpu_state.x = (t >> %d) & 1;", w));
            e.line("    }");
            // C follows X even when k is 0, after a full turn that changes nothing.
            e.line("    cpu_state.c = cpu_state.x;");
            break;
        }
    }
    e.line("}");
    e.nz(size, "result");
}

}  // namespace emit
