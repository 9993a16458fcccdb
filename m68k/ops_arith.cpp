// Arithmetic and logic: ADD, SUB, AND, OR, EOR, CMP in all their forms, the quick and
// extended forms, the unary operations, multiply, divide and CHK.
#include "m68k/ops_arith.h"

#include "m68k/cpu_state.h"
#include "m68k/decode.h"
#include "m68k/effective_address.h"

namespace m68k_core {
namespace {

// ---- arithmetic with flags ----

template <int S>
uint32_t do_add(uint32_t s, uint32_t d) {
    // The sum is formed in 64 bits so that the carry out of a 32-bit add survives as bit S * 8. In
    // bytes, 0xFF + 0x01 gives 0x100: r becomes 0, C and X become 1.
    uint64_t r64 = uint64_t(s & mask_of<S>) + (d & mask_of<S>);
    uint32_t r = uint32_t(r64) & mask_of<S>;
    fc = fx = uint32_t(r64 >> (S * 8)) & 1;
    // Overflow means that both operands have the sign opposite to the result's. In bytes, 0x7F +
    // 0x01 = 0x80 sets V.
    fv = msb<S>((s ^ r) & (d ^ r));
    set_nz<S>(r);
    return r;
}
template <int S>
uint32_t do_sub(uint32_t s, uint32_t d) {
    // Callers pass whole registers, so both operands are cut to size first. Otherwise the unsigned
    // test s > d, which is the borrow, would see bits above the operand.
    s &= mask_of<S>;
    d &= mask_of<S>;
    uint32_t r = (d - s) & mask_of<S>;
    fc = fx = s > d;
    // Overflow needs operands of different sign and a result whose sign differs from d's. In
    // bytes, 0x80 - 0x01 = 0x7F sets V.
    fv = msb<S>((s ^ d) & (d ^ r));
    set_nz<S>(r);
    return r;
}
template <int S>
void do_cmp(uint32_t s, uint32_t d) {
    s &= mask_of<S>;
    d &= mask_of<S>;
    uint32_t r = (d - s) & mask_of<S>;
    // Same borrow test as in do_sub, but X stays as it was: a compare must not disturb a running
    // ADDX or SUBX chain.
    fc = s > d;
    fv = msb<S>((s ^ d) & (d ^ r));
    set_nz<S>(r);
}
template <int S>
uint32_t do_addx(uint32_t s, uint32_t d) {
    uint64_t r64 = uint64_t(s & mask_of<S>) + (d & mask_of<S>)+fx;
    uint32_t r = uint32_t(r64) & mask_of<S>;
    fc = fx = uint32_t(r64 >> (S * 8)) & 1;
    fv = msb<S>((s ^ r) & (d ^ r));
    fn = msb<S>(r);
    // Z is cleared by a nonzero result but not set by a zero one. If Z was set before a chain of
    // extended adds, it ends up telling whether the whole multi-part result is zero.
    if (r) fz = 0;
    return r;
}
template <int S>
uint32_t do_subx(uint32_t s, uint32_t d) {
    s &= mask_of<S>;
    d &= mask_of<S>;
    uint32_t r = (d - s - fx) & mask_of<S>;
    // The right side still uses the incoming X, so r has to be computed before this line replaces
    // it. The 64-bit sum keeps s + X from wrapping: s = 0xFFFFFFFF with X = 1 must borrow from
    // every d.
    fc = fx = uint64_t(s) + fx > d;
    fv = msb<S>((s ^ d) & (d ^ r));
    fn = msb<S>(r);
    if (r) fz = 0;
    return r;
}

template <int K, int S>
inline uint32_t alu(uint32_t s, uint32_t d) {
    if constexpr (K == alu_add) return do_add<S>(s, d);
    if constexpr (K == alu_sub) return do_sub<S>(s, d);
    if constexpr (K == alu_cmp) {
        do_cmp<S>(s, d);
        // A compare hands back the unchanged destination. Callers still skip the store for
        // alu_cmp.
        return d;
    }
    // The logic result is not cut to size, so bits above S may be left over from a register.
    // Callers store it with the set_dn or wr of the same S.
    uint32_t r = K == alu_and ? (s & d) : K == alu_or ? (s | d) : (s ^ d);
    set_logic<S>(r);
    return r;
}

// <ea>,Dn
template <int K, int S>
void op_alu_er(uint32_t op) {
    int m = mode_of(op);
    uint32_t s = read_ea<S>(m, op & 7);
    int dn = (op >> 9) & 7;
    uint32_t r = alu<K, S>(s, R[dn]);
    if (K != alu_cmp) set_dn<S>(dn, r);
    if (S == 4)
        // A register source counts 6 here; the immediate keeps its extra 2.
        cyc += 6 + ea_time<S>(m) + (m == 11 && K != alu_cmp ? 2 : 0);
    else
        cyc += 4 + ea_time<S>(m);
}

// Dn,<ea>: read-modify-write of memory (EOR also to Dn)
template <int K, int S>
void op_alu_re(uint32_t op) {
    int m = mode_of(op), r = op & 7;
    uint32_t s = R[(op >> 9) & 7];
    if (m == 0) {
        set_dn<S>(r, alu<K, S>(s, R[r]));
        cyc += S == 4 ? 8 : 4;
        return;
    }
    // The address is worked out once and used for both the read and the write. A second ea_addr
    // call would step An again for (An)+ and -(An).
    uint32_t a = ea_addr<S>(m, r);
    uint32_t d = rd<S>(a);
    wr<S>(a, alu<K, S>(s, d));
    cyc += (S == 4 ? 12 : 8) + ea_time<S>(m);
}

// #imm,<ea>
template <int K, int S>
void op_alu_imm(uint32_t op) {
    // The immediate comes first in the instruction stream, before the extension words of the
    // destination, so it must be fetched before ea_addr runs.
    uint32_t s = read_imm<S>();
    int m = mode_of(op), r = op & 7;
    if (m == 0) {
        uint32_t res = alu<K, S>(s, R[r]);
        if (K != alu_cmp) set_dn<S>(r, res);
        cyc += S == 4 ? (K == alu_cmp ? 14 : 16) : 8;
        return;
    }
    uint32_t a = ea_addr<S>(m, r);
    uint32_t d = rd<S>(a);
    // CMPI ends here, before the write-back, so memory is read but not written.
    if (K == alu_cmp) {
        do_cmp<S>(s, d);
        cyc += (S == 4 ? 12 : 8) + ea_time<S>(m);
        return;
    }
    wr<S>(a, alu<K, S>(s, d));
    cyc += (S == 4 ? 20 : 12) + ea_time<S>(m);
}

// ADDA, SUBA, CMPA
template <int K, int S>
void op_alu_a(uint32_t op) {
    int m = mode_of(op);
    uint32_t s = read_ea<S>(m, op & 7);
    // Word sources are sign-extended and then act on the whole address register: a source of
    // 0xFFFE adds -2, not 65534.
    if (S == 2) s = uint32_t(int32_t(int16_t(s)));
    uint32_t& an = R[8 + ((op >> 9) & 7)];
    // The register is read after read_ea has stepped it, so ADDA.L (A0)+,A0 adds the loaded value
    // to the already incremented A0. ADDA and SUBA leave the flags alone.
    if (K == alu_add) an += s;
    if (K == alu_sub) an -= s;
    // CMPA compares all 32 bits in the word form too, hence the fixed <4>.
    if (K == alu_cmp) do_cmp<4>(s, an);
    if (K == alu_cmp)
        cyc += 6 + ea_time<S>(m);
    else if (S == 2)
        cyc += 8 + ea_time<S>(m);
    else
        cyc += 6 + ea_time<S>(m) + (m == 11 ? 2 : 0);
}

template <int K, int S>
void op_quick(uint32_t op) {
    uint32_t s = (op >> 9) & 7;
    // The three-bit field holds 1 to 7 directly, and 0 stands for 8.
    if (!s) s = 8;
    int m = mode_of(op), r = op & 7;
    if (m == 0) {
        set_dn<S>(r, alu<K, S>(s, R[r]));
        cyc += S == 4 ? 8 : 4;
    } else if (m == 1) {
        // Address registers: whole register, no flags.
        if (K == alu_add)
            R[8 + r] += s;
        else
            R[8 + r] -= s;
        // On address registers ADDQ.W is charged 4, while SUBQ.W and both long forms are charged
        // 8.
        cyc += (S == 2 && K == alu_add) ? 4 : 8;
    } else {
        uint32_t a = ea_addr<S>(m, r);
        uint32_t d = rd<S>(a);
        wr<S>(a, alu<K, S>(s, d));
        cyc += (S == 4 ? 12 : 8) + ea_time<S>(m);
    }
}

// ADDX, SUBX
template <int K, int S>
void op_x(uint32_t op) {
    int ry = op & 7, rx = (op >> 9) & 7;
    // Bit 3 of the opcode picks the form: clear for Dy,Dx, set for -(Ay),-(Ax).
    if (!(op & 8)) {
        uint32_t r = K == alu_add ? do_addx<S>(R[ry], R[rx]) : do_subx<S>(R[ry], R[rx]);
        set_dn<S>(rx, r);
        cyc += S == 4 ? 8 : 4;
        return;
    }
    // The source is decremented and read before the destination. When both name the same register,
    // it steps down twice and the source is the operand at the higher address.
    uint32_t s = rd<S>(ea_addr<S>(4, ry));
    uint32_t a = ea_addr<S>(4, rx);
    uint32_t d = rd<S>(a);
    wr<S>(a, K == alu_add ? do_addx<S>(s, d) : do_subx<S>(s, d));
    cyc += S == 4 ? 30 : 18;
}

template <int S>
void op_cmpm(uint32_t op) {
    // The source steps first, so with one register in both places CMPM compares two neighbouring
    // operands, the one at the lower address being the source.
    uint32_t s = rd<S>(ea_addr<S>(3, op & 7));
    uint32_t d = rd<S>(ea_addr<S>(3, (op >> 9) & 7));
    do_cmp<S>(s, d);
    cyc += S == 4 ? 20 : 12;
}

// NEG, NEGX, NOT, CLR, TST
enum unary_kind { un_neg, un_negx, un_not, un_clr, un_tst };

template <int K, int S>
inline uint32_t unary(uint32_t d) {
    // Negation is 0 - d. That gives C and X set for any nonzero d, and V for the one value that
    // has no positive counterpart: 0x80 in bytes negates to itself.
    if constexpr (K == un_neg) return do_sub<S>(d, 0);
    // Going through do_subx keeps the sticky Z, so NEGX can negate a long number part by part from
    // its low end.
    if constexpr (K == un_negx) return do_subx<S>(d, 0);
    if constexpr (K == un_not) {
        uint32_t r = ~d & mask_of<S>;
        set_logic<S>(r);
        return r;
    }
    set_logic<S>(d);
    return d;
}

template <int K, int S>
void op_unary(uint32_t op) {
    int m = mode_of(op), r = op & 7;
    if (K == un_clr) {
        // The result is known beforehand, so the flags are set directly; X is not touched.
        fn = fv = fc = 0;
        fz = 1;
        write_ea<S>(m, r, 0);
        cyc += m == 0 ? (S == 4 ? 6 : 4) : (S == 4 ? 12 : 8) + ea_time<S>(m);
        return;
    }
    if (K == un_tst) {
        set_logic<S>(read_ea<S>(m, r));
        cyc += 4 + ea_time<S>(m);
        return;
    }
    if (m == 0) {
        set_dn<S>(r, unary<K, S>(R[r]));
        cyc += S == 4 ? 6 : 4;
        return;
    }
    uint32_t a = ea_addr<S>(m, r);
    uint32_t d = rd<S>(a);
    wr<S>(a, unary<K, S>(d));
    cyc += (S == 4 ? 12 : 8) + ea_time<S>(m);
}

void op_mulu(uint32_t op) {
    int m = mode_of(op);
    uint32_t s = read_ea<2>(m, op & 7);
    uint32_t& d = R[(op >> 9) & 7];
    // s was copied out before d changes, so MULU D0,D0 squares the low word. The largest product,
    // 0xFFFF * 0xFFFF = 0xFFFE0001, still fits in 32 bits.
    d = (d & 0xFFFF) * s;
    set_logic<4>(d);
    cyc += 38 + ea_time<2>(m);
}
void op_muls(uint32_t op) {
    int m = mode_of(op);
    uint32_t s = read_ea<2>(m, op & 7);
    uint32_t& d = R[(op >> 9) & 7];
    // Both low words are taken as signed. The extreme case -32768 * -32768 = 0x40000000 stays
    // within int32_t.
    d = uint32_t(int32_t(int16_t(d)) * int32_t(int16_t(s)));
    set_logic<4>(d);
    cyc += 38 + ea_time<2>(m);
}
void op_divu(uint32_t op) {
    int m = mode_of(op);
    uint32_t s = read_ea<2>(m, op & 7);
    // A zero divisor raises vector 5 and leaves Dn untouched. This test must come before the host
    // division below, which is undefined for zero. The pc passed on is already past the extension
    // words.
    if (s == 0) {
        cyc += 38 + ea_time<2>(m);
        exception(5, pc);
        return;
    }
    // Charged before the overflow test, so a quotient that does not fit costs the same as one that
    // does.
    cyc += 140 + ea_time<2>(m);
    uint32_t& d = R[(op >> 9) & 7];
    uint32_t q = d / s, rem = d % s;
    // A quotient wider than 16 bits sets V and leaves Dn as well as N, Z and C as they were.
    if (q > 0xFFFF) {
        fv = 1;
        return;
    }
    // Remainder in the high word, quotient in the low word: 0x00012345 / 0x10 gives quotient
    // 0x1234 and remainder 5, so Dn becomes 0x00051234.
    d = (rem << 16) | q;
    fn = (q >> 15) & 1;
    fz = q == 0;
    fv = fc = 0;
}
void op_divs(uint32_t op) {
    int m = mode_of(op);
    int32_t s = int16_t(read_ea<2>(m, op & 7));
    if (s == 0) {
        cyc += 38 + ea_time<2>(m);
        exception(5, pc);
        return;
    }
    cyc += 158 + ea_time<2>(m);
    uint32_t& d = R[(op >> 9) & 7];
    // Widened to 64 bits because 0x80000000 / -1 in 32-bit host arithmetic would itself overflow,
    // which is undefined in C++.
    int64_t dividend = int32_t(d);
    int64_t q = dividend / s, rem = dividend % s;
    // 0x80000000 / -1 does not fit either: it overflows like every other such quotient.
    if (q < -32768 || q > 32767) {
        fv = 1;
        return;
    }
    // C++ division truncates toward zero, so the remainder takes the dividend's sign. -7 / 2 gives
    // -3 and -1, stored as 0xFFFFFFFD.
    d = (uint32_t(rem) << 16) | (uint32_t(q) & 0xFFFF);
    fn = (uint32_t(q) >> 15) & 1;
    fz = q == 0;
    fv = fc = 0;
}

void op_chk(uint32_t op) {
    int m = mode_of(op);
    int32_t bound = int16_t(read_ea<2>(m, op & 7));
    int32_t v = int16_t(R[(op >> 9) & 7]);
    // Z, V and C are written on both paths, while N changes only when the trap is taken.
    fz = v == 0;
    fv = fc = 0;
    if (v < 0 || v > bound) {
        fn = v < 0;
        // The chip compares with the bound first, then with 0; the second test costs 2 more.
        uint32_t diff = uint32_t(v - bound) & 0xFFFF;
        // This is the sign of the 16-bit difference, wrap included. For v = -5 and bound = 10 the
        // difference is 0xFFF1, not above, so 40 cycles; for v = -30000 and bound = 10000 it wraps
        // to 0x63C0, counts as above, and costs 38.
        bool above = diff != 0 && diff < 0x8000;
        cyc += (v < 0 && !above ? 40 : 38) + ea_time<2>(m);
        exception(6, pc);
        return;
    }
    cyc += 10 + ea_time<2>(m);
}

// ---- selection by size ----

template <int K>
handler alu_er(unsigned size) {
    // Sizes are in bytes, and anything other than 1 or 2 selects the long handler. The other size
    // selectors below work the same way.
    return size == 1 ? op_alu_er<K, 1> : size == 2 ? op_alu_er<K, 2> : op_alu_er<K, 4>;
}
template <int K>
handler alu_re(unsigned size) {
    return size == 1 ? op_alu_re<K, 1> : size == 2 ? op_alu_re<K, 2> : op_alu_re<K, 4>;
}
template <int K>
handler alu_imm(unsigned size) {
    return size == 1 ? op_alu_imm<K, 1> : size == 2 ? op_alu_imm<K, 2> : op_alu_imm<K, 4>;
}
template <int K>
handler alu_dual(const m68k_decoded& d) {
    // The operand that is not a data register decides the direction; only when both are Dn does
    // the operation itself have to decide.
    return d.dst == m68k_ea_dn && d.src != m68k_ea_dn   ? alu_er<K>(d.size)
           : d.src == m68k_ea_dn && d.dst != m68k_ea_dn ? alu_re<K>(d.size)
           // Dn,Dn: OR/AND/ADD/SUB encode it as <ea>,Dn, EOR as Dn,<ea>
           : K == alu_eor ? alu_re<K>(d.size)
                          : alu_er<K>(d.size);
}
template <int K>
handler quick(unsigned size) {
    return size == 1 ? op_quick<K, 1> : size == 2 ? op_quick<K, 2> : op_quick<K, 4>;
}
template <int K>
handler xop(unsigned size) {
    return size == 1 ? op_x<K, 1> : size == 2 ? op_x<K, 2> : op_x<K, 4>;
}
template <int K>
handler unop(unsigned size) {
    return size == 1 ? op_unary<K, 1> : size == 2 ? op_unary<K, 2> : op_unary<K, 4>;
}

}  // namespace

handler pick_arith(const m68k_decoded& d) {
    // Operation and size are fixed here as template arguments, so the chosen handler needs nothing
    // but the opcode at run time.
    switch (d.kind) {
        case m68k_ori:
            return alu_imm<alu_or>(d.size);
        case m68k_andi:
            return alu_imm<alu_and>(d.size);
        case m68k_subi:
            return alu_imm<alu_sub>(d.size);
        case m68k_addi:
            return alu_imm<alu_add>(d.size);
        case m68k_eori:
            return alu_imm<alu_eor>(d.size);
        case m68k_cmpi:
            return alu_imm<alu_cmp>(d.size);
        case m68k_negx:
            return unop<un_negx>(d.size);
        case m68k_clr:
            return unop<un_clr>(d.size);
        case m68k_neg:
            return unop<un_neg>(d.size);
        case m68k_not:
            return unop<un_not>(d.size);
        case m68k_tst:
            return unop<un_tst>(d.size);
        case m68k_chk:
            return op_chk;
        case m68k_addq:
            return quick<alu_add>(d.size);
        case m68k_subq:
            return quick<alu_sub>(d.size);
        case m68k_divu:
            return op_divu;
        case m68k_divs:
            return op_divs;
        case m68k_mulu:
            return op_mulu;
        case m68k_muls:
            return op_muls;
        case m68k_or:
            return alu_dual<alu_or>(d);
        case m68k_and:
            return alu_dual<alu_and>(d);
        case m68k_eor:
            // EOR exists only as Dn,<ea>, so it bypasses alu_dual; CMP below exists only as
            // <ea>,Dn, and its memory-to-memory form has a kind of its own.
            return alu_re<alu_eor>(d.size);
        case m68k_sub:
            return alu_dual<alu_sub>(d);
        case m68k_add:
            return alu_dual<alu_add>(d);
        case m68k_cmp:
            return alu_er<alu_cmp>(d.size);
        case m68k_suba:
            // The address register forms come in word and long only, so any size other than 4
            // means word.
            return d.size == 4 ? op_alu_a<alu_sub, 4> : op_alu_a<alu_sub, 2>;
        case m68k_adda:
            return d.size == 4 ? op_alu_a<alu_add, 4> : op_alu_a<alu_add, 2>;
        case m68k_cmpa:
            return d.size == 4 ? op_alu_a<alu_cmp, 4> : op_alu_a<alu_cmp, 2>;
        case m68k_subx:
            return xop<alu_sub>(d.size);
        case m68k_addx:
            return xop<alu_add>(d.size);
        case m68k_cmpm:
            return d.size == 1 ? op_cmpm<1> : d.size == 2 ? op_cmpm<2> : op_cmpm<4>;
        default:
            return nullptr;
    }
}

}  // namespace m68k_core
