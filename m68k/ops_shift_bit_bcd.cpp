// Shifts and rotates, the bit operations, TAS, and the BCD arithmetic ABCD, SBCD, NBCD.
#include "m68k/ops_shift_bit_bcd.h"

#include "m68k/cpu_state.h"
#include "m68k/decode.h"
#include "m68k/effective_address.h"
#include "m68k/ops_arith.h"

namespace m68k_core {
namespace {

// ---- BCD ----

uint32_t do_abcd(uint32_t s, uint32_t d) {
    uint32_t lo = (d & 0x0F) + (s & 0x0F) + fx;
    uint32_t pre = lo;
    // A low digit above 9 gets 6 added, which carries into the high digit. 0x45 + 0x38 gives lo =
    // 13, corrected to 0x13, and r = 0x83.
    if (lo > 9) lo += 6;
    uint32_t r = (d & 0xF0) + (s & 0xF0) + lo;
    // Anything above 99 carries, and taking off 0xA0 drops the hundred: 0x99 + 0x01 reaches 0xA0
    // and leaves 0x00 with C and X set.
    if (r > 0x99) {
        fx = fc = 1;
        r -= 0xA0;
    } else {
        fx = fc = 0;
    }
    fv = ((~pre & r) >> 7) & 1;
    fn = (r >> 7) & 1;
    if (r & 0xFF) fz = 0;
    return r & 0xFF;
}
uint32_t do_sbcd(uint32_t s, uint32_t d) {
    uint32_t lo = (d & 0x0F) - (s & 0x0F) - fx;
    uint32_t pre = lo;
    // lo is unsigned, so a borrow wraps to a huge value and also passes this test. 0x42 - 0x15
    // gives lo = -3, corrected to -9, and r = 0x30 - 9 = 0x27.
    if (lo > 9) lo -= 6;
    uint32_t r = (d & 0xF0) - (s & 0xF0) + lo;
    if (r > 0x99) {
        fx = fc = 1;
        // The wrapped value is brought back by adding the hundred: 0x10 - 0x20 becomes 0x90 with C
        // and X set.
        r += 0xA0;
    } else {
        fx = fc = 0;
    }
    fv = ((~pre & (r & 0xFF)) >> 7) & 1;
    fn = (r >> 7) & 1;
    if (r & 0xFF) fz = 0;
    return r & 0xFF;
}

template <int K>
void op_bcd(uint32_t op) {
    int ry = op & 7, rx = (op >> 9) & 7;
    if (!(op & 8)) {
        set_dn<1>(rx, K == alu_add ? do_abcd(R[ry], R[rx]) : do_sbcd(R[ry], R[rx]));
        cyc += 6;
        return;
    }
    // Same order as in ADDX: the source register is decremented and read first, so a shared
    // register steps down twice.
    uint32_t s = rd<1>(ea_addr<1>(4, ry));
    uint32_t a = ea_addr<1>(4, rx);
    uint32_t d = rd<1>(a);
    wr<1>(a, K == alu_add ? do_abcd(s, d) : do_sbcd(s, d));
    cyc += 18;
}

void op_nbcd(uint32_t op) {
    int m = mode_of(op), r = op & 7;
    uint32_t a = 0, d;
    if (m == 0) {
        d = R[r] & 0xFF;
        cyc += 6;
    } else {
        a = ea_addr<1>(m, r);
        d = rd<1>(a);
        cyc += 8 + ea_time<1>(m);
    }
    // 0x9A is one hundred in BCD before its digits are carried, so this is 100 - d - X: 0x25 gives
    // 0x75.
    uint32_t res = (0x9A - d - fx) & 0xFF;
    // For valid digits this means d = 0 with X clear. The result is zero without a borrow, so the
    // operand is not written back and Z keeps its value.
    if (res == 0x9A) {
        fx = fc = 0;
        fv = 0;
        fn = 1;
        return;
    }
    uint32_t pre = res;
    // A low digit of 0 with X clear leaves 0xA, which must carry into the high digit: 0x20 gives
    // 0x7A, then 0x80.
    if ((res & 0x0F) == 0x0A) res = ((res & 0xF0) + 0x10) & 0xFF;
    fx = fc = 1;
    fv = ((~pre & res) >> 7) & 1;
    fn = (res >> 7) & 1;
    if (res) fz = 0;
    if (m == 0)
        set_dn<1>(r, res);
    else
        wr<1>(a, res);
}

void op_tas(uint32_t op) {
    int m = mode_of(op), r = op & 7;
    if (m == 0) {
        // The flags describe the operand before bit 7 is set, which is how a program learns
        // whether the lock was free.
        set_logic<1>(R[r]);
        R[r] |= 0x80;
        cyc += 4;
        return;
    }
    uint32_t a = ea_addr<1>(m, r);
    uint32_t d = rd<1>(a);
    set_logic<1>(d);
    wr<1>(a, d | 0x80);
    cyc += 10 + ea_time<1>(m);
}

// ---- bit operations ----

// Bit operations. K: 0 btst, 1 bchg, 2 bclr, 3 bset. Dynamic: bit number in Dn.
template <int K, bool dynamic>
void op_bit(uint32_t op) {
    // For the static form the bit number is an extension word ahead of those of the effective
    // address, so it is fetched first.
    uint32_t bitno = dynamic ? R[(op >> 9) & 7] : fetch16();
    int m = mode_of(op), r = op & 7;
    if (m == 0) {
        // Registers take the bit number modulo 32, memory operands below modulo 8. Z reflects the
        // bit before it is changed, and the other flags are left alone.
        uint32_t b = 1u << (bitno & 31);
        fz = (R[r] & b) == 0;
        if (K == 1) R[r] ^= b;
        if (K == 2) R[r] &= ~b;
        if (K == 3) R[r] |= b;
        static constexpr int dyn[4] = {6, 8, 10, 8};
        static constexpr int stat[4] = {10, 12, 14, 12};
        cyc += dynamic ? dyn[K] : stat[K];
        return;
    }
    uint32_t b = 1u << (bitno & 7);
    cyc += (dynamic ? (K == 0 ? 4 : 8) : (K == 0 ? 8 : 12)) + ea_time<1>(m);
    // BTST Dn,#imm takes 10 on the chip, not 4 + 4.
    if (K == 0 && m == 11) cyc += 2;
    if (K == 0) {
        // BTST does not write back, so it can go through read_ea, which also covers an immediate
        // operand; the other three need an address to write to.
        fz = (read_ea<1>(m, r) & b) == 0;
        return;
    }
    uint32_t a = ea_addr<1>(m, r);
    uint32_t d = rd<1>(a);
    fz = (d & b) == 0;
    if (K == 1) d ^= b;
    if (K == 2) d &= ~b;
    if (K == 3) d |= b;
    wr<1>(a, d);
}

// ---- shifts and rotates ----

enum shift_kind { sh_asl, sh_asr, sh_lsl, sh_lsr, sh_roxl, sh_roxr, sh_rol, sh_ror };

template <int K, int S>
uint32_t shift(uint32_t v, unsigned n) {
    constexpr unsigned w = S * 8;
    constexpr uint32_t mask = mask_of<S>;
    v &= mask;
    uint32_t r = v;
    fv = 0;
    // A count of zero, possible with a count from a register, leaves X alone. C is cleared, except
    // for ROXL and ROXR, where it copies X.
    if (n == 0) {
        fc = (K == sh_roxl || K == sh_roxr) ? fx : 0;
        set_nz<S>(v);
        return v;
    }
    if constexpr (K == sh_lsl || K == sh_asl) {
        if (n <= w) {
            // Register counts run up to 63, so the 64-bit shift with a separate branch for n > w
            // keeps the host shift defined. The last bit shifted out lands at bit w and becomes C
            // and X.
            uint64_t t = uint64_t(v) << n;
            r = uint32_t(t) & mask;
            fc = fx = uint32_t(t >> w) & 1;
        } else {
            r = 0;
            fc = fx = 0;
        }
        if (K == sh_asl) {
            if (n < w) {
                // ASL sets V if the sign changes at any step, that is, if the top n + 1 bits are
                // not all equal. For a byte and n = 1 the mask is 0xC0: 0x40 sets V, 0xC0 does
                // not.
                uint32_t top = ((uint32_t(uint64_t(1) << (n + 1)) - 1) << (w - 1 - n)) & mask;
                uint32_t bits = v & top;
                fv = bits != 0 && bits != top;
            } else {
                // Here every bit has passed through the sign position and zeros have followed, so
                // any nonzero value changed sign at some point.
                fv = v != 0;
            }
        }
    } else if constexpr (K == sh_lsr) {
        if (n <= w) {
            fc = fx = (v >> (n - 1)) & 1;
            r = uint32_t(uint64_t(v) >> n);
        } else {
            r = 0;
            fc = fx = 0;
        }
    } else if constexpr (K == sh_asr) {
        int64_t sv = sext<S>(v);
        if (n < w) {
            fc = fx = (v >> (n - 1)) & 1;
            r = uint32_t(sv >> n) & mask;
        } else {
            // Once the count reaches the width, only copies of the sign remain, in the result as
            // well as in C and X.
            r = sv < 0 ? mask : 0;
            fc = fx = sv < 0;
        }
    } else if constexpr (K == sh_rol) {
        unsigned k = n % w;
        // A multiple of the width leaves the value as it is; skipping it also avoids a host shift
        // by the full width. C is still taken from the result, and X is not involved.
        if (k) r = ((v << k) | (v >> (w - k))) & mask;
        fc = r & 1;
    } else if constexpr (K == sh_ror) {
        unsigned k = n % w;
        if (k) r = ((v >> k) | (v << (w - k))) & mask;
        fc = msb<S>(r);
    } else if constexpr (K == sh_roxl) {
        unsigned k = n % (w + 1);
        if (k) {
            // X sits above the operand as an extra top bit, making a rotation of w + 1 bits. Byte
            // 0x80 with X = 0 rotated left by 1 gives 0x100: the result is 0 and X is 1. A byte
            // count of 9 is a full turn.
            uint64_t t = (uint64_t(fx) << w) | v;
            t = ((t << k) | (t >> (w + 1 - k))) & ((uint64_t(1) << (w + 1)) - 1);
            r = uint32_t(t) & mask;
            fx = uint32_t(t >> w) & 1;
        }
        fc = fx;
    } else {
        unsigned k = n % (w + 1);
        if (k) {
            uint64_t t = (uint64_t(fx) << w) | v;
            t = ((t >> k) | (t << (w + 1 - k))) & ((uint64_t(1) << (w + 1)) - 1);
            r = uint32_t(t) & mask;
            fx = uint32_t(t >> w) & 1;
        }
        fc = fx;
    }
    set_nz<S>(r);
    return r;
}

template <int K, int S>
void op_shift_reg(uint32_t op) {
    unsigned n;
    if (op & 0x20) {
        // Taken modulo 64, not modulo the operand size, so shift has to handle 0 and counts beyond
        // the width.
        n = R[(op >> 9) & 7] & 63;
    } else {
        n = (op >> 9) & 7;
        if (!n) n = 8;
    }
    int r = op & 7;
    set_dn<S>(r, shift<K, S>(R[r], n));
    // The time follows the full count, even past the operand width: a long shift by 40 costs 8 +
    // 80 cycles.
    cyc += (S == 4 ? 8 : 6) + 2 * int(n);
}

template <int K>
void op_shift_mem(uint32_t op) {
    int m = mode_of(op);
    uint32_t a = ea_addr<2>(m, op & 7);
    uint32_t d = rd<2>(a);
    // The memory forms work on a word and move it by exactly one bit, so the opcode carries no
    // count.
    wr<2>(a, shift<K, 2>(d, 1));
    cyc += 8 + ea_time<2>(m);
}

// ---- selection ----

template <int K>
handler shifter(const m68k_decoded& d) {
    // The decoder gives the memory form no source operand, while the register form has a count as
    // its source.
    if (d.src == m68k_opnd_none) return op_shift_mem<K>;
    return d.size == 1 ? op_shift_reg<K, 1> : d.size == 2 ? op_shift_reg<K, 2> : op_shift_reg<K, 4>;
}
template <int K>
handler bitop(const m68k_decoded& d) {
    return d.src == m68k_ea_dn ? op_bit<K, true> : op_bit<K, false>;
}

}  // namespace

handler pick_shift_bit_bcd(const m68k_decoded& d) {
    switch (d.kind) {
        case m68k_btst:
            return bitop<0>(d);
        case m68k_bchg:
            return bitop<1>(d);
        case m68k_bclr:
            return bitop<2>(d);
        case m68k_bset:
            return bitop<3>(d);
        case m68k_nbcd:
            return op_nbcd;
        case m68k_tas:
            return op_tas;
        case m68k_sbcd:
            return op_bcd<alu_sub>;
        case m68k_abcd:
            return op_bcd<alu_add>;
        case m68k_asl:
            return shifter<sh_asl>(d);
        case m68k_asr:
            return shifter<sh_asr>(d);
        case m68k_lsl:
            return shifter<sh_lsl>(d);
        case m68k_lsr:
            return shifter<sh_lsr>(d);
        case m68k_roxl:
            return shifter<sh_roxl>(d);
        case m68k_roxr:
            return shifter<sh_roxr>(d);
        case m68k_rol:
            return shifter<sh_rol>(d);
        case m68k_ror:
            return shifter<sh_ror>(d);
        default:
            return nullptr;
    }
}

}  // namespace m68k_core
