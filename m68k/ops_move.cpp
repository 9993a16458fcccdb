// Data movement: MOVE, MOVEA, MOVEQ, MOVEP, MOVEM, LEA, PEA, EXG, SWAP, EXT.
#include "m68k/ops_move.h"

#include "m68k/cpu_state.h"
#include "m68k/decode.h"
#include "m68k/effective_address.h"

namespace m68k_core {
namespace {

template <int S>
void op_move(uint32_t op) {
    int sm = mode_of(op), sr = op & 7;
    int dm = dst_mode_of(op), dr = (op >> 9) & 7;
    // The source comes first: its extension words precede the destination's, and MOVE.L A0,-(A0)
    // must store A0 as it was before the decrement.
    uint32_t v = read_ea<S>(sm, sr);
    set_logic<S>(v);
    // Destination costs by mode, 0 to 8. Unlike a source, a -(An) destination costs no more than
    // (An). Entry 1 is unused because an address register destination is MOVEA.
    static constexpr int dst_bw[9] = {0, 0, 4, 4, 4, 8, 10, 8, 12};
    static constexpr int dst_l[9] = {0, 0, 8, 8, 8, 12, 14, 12, 16};
    cyc += 4 + ea_time<S>(sm) + (S == 4 ? dst_l[dm] : dst_bw[dm]);
    if (dm == 0) {
        set_dn<S>(dr, v);
    } else if (S == 4 && dm == 4) {
        // MOVE.L to -(An) writes the low word first.
        R[8 + dr] -= 4;
        wr_long_low_first(R[8 + dr], v);
    } else {
        wr<S>(ea_addr<S>(dm, dr), v);
    }
}

template <int S>
void op_movea(uint32_t op) {
    int sm = mode_of(op);
    uint32_t v = read_ea<S>(sm, op & 7);
    // A word source fills the whole register by sign extension, so 0x8000 becomes 0xFFFF8000. No
    // flags change.
    R[8 + ((op >> 9) & 7)] = S == 2 ? uint32_t(int32_t(int16_t(v))) : v;
    cyc += 4 + ea_time<S>(sm);
}

void op_moveq(uint32_t op) {
    uint32_t v = uint32_t(int32_t(int8_t(op)));
    R[(op >> 9) & 7] = v;
    set_logic<4>(v);
    cyc += 4;
}

void op_swap(uint32_t op) {
    uint32_t& d = R[op & 7];
    d = (d >> 16) | (d << 16);
    set_logic<4>(d);
    cyc += 4;
}

void op_ext_w(uint32_t op) {
    uint32_t& d = R[op & 7];
    // Only the low word is replaced: 0x12345680 becomes 0x1234FF80.
    d = (d & 0xFFFF0000) | (uint32_t(int32_t(int8_t(d))) & 0xFFFF);
    set_logic<2>(d);
    cyc += 4;
}
void op_ext_l(uint32_t op) {
    uint32_t& d = R[op & 7];
    d = uint32_t(int32_t(int16_t(d)));
    set_logic<4>(d);
    cyc += 4;
}

void op_exg(uint32_t op) {
    int rx = (op >> 9) & 7, ry = op & 7;
    // The mode field is 0x140 for two data registers, 0x148 for two address registers, and
    // otherwise a data register in rx with an address register in ry. That is why a tests for
    // 0x148 and b for 0x140.
    unsigned mode = op & 0x1F8;
    int a = mode == 0x148 ? 8 + rx : rx;
    int b = mode == 0x140 ? ry : 8 + ry;
    uint32_t t = R[a];
    R[a] = R[b];
    R[b] = t;
    cyc += 6;
}

// Control-mode address timing by mode 2-10 (index 2..10).
constexpr int lea_time[11] = {0, 0, 4, 0, 0, 8, 12, 8, 12, 8, 12};
// Each used entry is the LEA time plus 8 for the long push.
constexpr int pea_time[11] = {0, 0, 12, 0, 0, 16, 20, 16, 20, 16, 20};

void op_lea(uint32_t op) {
    int m = mode_of(op);
    R[8 + ((op >> 9) & 7)] = ea_addr<4>(m, op & 7);
    cyc += lea_time[m];
}
void op_pea(uint32_t op) {
    int m = mode_of(op);
    // Computed before the push, so an A7-based address uses A7 before it is decremented.
    uint32_t a = ea_addr<4>(m, op & 7);
    push<4>(a);
    cyc += pea_time[m];
}
template <int S>
void op_movep(uint32_t op) {
    // The bytes go to every second address, high byte first, which suits 8-bit devices on one half
    // of the bus. Storing 0x11223344 puts 0x11 at a, 0x22 at a + 2, 0x33 at a + 4 and 0x44 at a +
    // 6.
    uint32_t a = R[8 + (op & 7)] + uint32_t(int32_t(int16_t(fetch16())));
    int dn = (op >> 9) & 7;
    if (op & 0x80) {
        uint32_t v = R[dn];
        if (S == 4) {
            wr<1>(a, v >> 24);
            wr<1>(a + 2, v >> 16);
            wr<1>(a + 4, v >> 8);
            wr<1>(a + 6, v);
        } else {
            wr<1>(a, v >> 8);
            wr<1>(a + 2, v);
        }
    } else if (S == 4) {
        uint32_t v = rd<1>(a) << 24;
        v |= rd<1>(a + 2) << 16;
        v |= rd<1>(a + 4) << 8;
        v |= rd<1>(a + 6);
        R[dn] = v;
    } else {
        uint32_t v = rd<1>(a) << 8;
        v |= rd<1>(a + 2);
        // The word form replaces the low word of Dn and keeps the upper one.
        set_dn<2>(dn, v);
    }
    cyc += S == 4 ? 24 : 16;
}

// MOVEM registers to memory.
template <int S>
void op_movem_rm(uint32_t op) {
    // The register list directly follows the opcode, so it is fetched before ea_addr reads any
    // extension words.
    uint32_t list = fetch16();
    int m = mode_of(op), r = op & 7;
    int n = 0;
    if (m == 4) {
        uint32_t a = R[8 + r];
        for (int i = 0; i < 16; ++i) {
            if (!(list & (1u << i))) continue;
            // For -(An) the list is reversed: bit 0 is A7 and bit 15 is D0. With 0xC000, D1 is
            // stored first and D0 below it, so memory ends up in the same ascending order as in
            // the other modes.
            uint32_t v = R[15 - i];
            if (S == 4) {
                // Long registers go low word first on the way down.
                a -= 4;
                wr_long_low_first(a, v);
            } else {
                a -= 2;
                wr<2>(a, v);
            }
            ++n;
        }
        // The register is updated only after the loop, so if it is in the list itself, its
        // starting value is what gets stored.
        R[8 + r] = a;
        cyc += 8 + n * (S == 4 ? 8 : 4);
        return;
    }
    uint32_t a = ea_addr<S>(m, r);
    for (int i = 0; i < 16; ++i) {
        if (!(list & (1u << i))) continue;
        wr<S>(a, R[i]);
        a += S;
        ++n;
    }
    static constexpr int base[9] = {0, 0, 8, 0, 0, 12, 14, 12, 16};
    cyc += base[m] + n * (S == 4 ? 8 : 4);
}

// MOVEM memory to registers.
template <int S>
void op_movem_mr(uint32_t op) {
    uint32_t list = fetch16();
    int m = mode_of(op), r = op & 7;
    // For (An)+ the raw register is taken, because ea_addr would already step it by one operand;
    // the loop advances a instead.
    uint32_t a = m == 3 ? R[8 + r] : ea_addr<S>(m, r);
    bool pcrel = m == 9 || m == 10;
    int n = 0;
    for (int i = 0; i < 16; ++i) {
        if (!(list & (1u << i))) continue;
        uint32_t v = pcrel ? rd_pcrel<S>(a) : rd<S>(a);
        // Word loads are sign-extended to 32 bits for data registers as well, unlike a MOVE.W to
        // Dn.
        R[i] = S == 2 ? uint32_t(int32_t(int16_t(v))) : v;
        a += S;
        ++n;
    }
    // Written after the loop, so the final address replaces any value loaded into the same
    // register from the list.
    if (m == 3) R[8 + r] = a;
    // Each mode shared with the store table costs 4 more here, for the extra word the 68000 reads
    // at the end of the transfer.
    static constexpr int base[11] = {0, 0, 12, 12, 0, 16, 18, 16, 20, 16, 18};
    cyc += base[m] + n * (S == 4 ? 8 : 4);
}

}  // namespace

handler pick_move(const m68k_decoded& d) {
    switch (d.kind) {
        case m68k_movep:
            return d.size == 4 ? op_movep<4> : op_movep<2>;
        case m68k_move:
            return d.size == 1 ? op_move<1> : d.size == 2 ? op_move<2> : op_move<4>;
        case m68k_movea:
            return d.size == 4 ? op_movea<4> : op_movea<2>;
        case m68k_swap:
            return op_swap;
        case m68k_ext:
            return d.size == 4 ? op_ext_l : op_ext_w;
        case m68k_pea:
            return op_pea;
        case m68k_lea:
            return op_lea;
        case m68k_movem:
            // A register list as the source means registers to memory; otherwise the transfer goes
            // the other way.
            if (d.src == m68k_opnd_reglist) return d.size == 4 ? op_movem_rm<4> : op_movem_rm<2>;
            return d.size == 4 ? op_movem_mr<4> : op_movem_mr<2>;
        case m68k_moveq:
            return op_moveq;
        case m68k_exg:
            return op_exg;
        default:
            return nullptr;
    }
}

}  // namespace m68k_core
