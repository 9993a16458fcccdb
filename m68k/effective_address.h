// Effective addresses: their decoding from the opcode, address computation, operand reads and
// writes, and the execution time they add. Inlined into every handler. Internal to m68k/.
#pragma once
#include <cstdint>

#include "m68k/cpu_state.h"

namespace m68k_core {

// Execution-time part of an effective address, by mode 0-11, for byte/word and for long.
constexpr int ea_time_bw[12] = {0, 0, 4, 4, 6, 8, 10, 8, 12, 8, 10, 4};
constexpr int ea_time_l[12] = {0, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8};
template <int S>
inline int ea_time(int m) {
    return S == 4 ? ea_time_l[m] : ea_time_bw[m];
}

inline int mode_of(uint32_t op) {
    int m = (op >> 3) & 7;
    return m == 7 ? 7 + (op & 7) : m;
}
inline int dst_mode_of(uint32_t op) {
    int m = (op >> 6) & 7;
    return m == 7 ? 7 + ((op >> 9) & 7) : m;
}

inline uint32_t index_ea(uint32_t base) {
    uint32_t ext = fetch16();
    uint32_t x = R[ext >> 12];
    if (!(ext & 0x800)) x = uint32_t(int32_t(int16_t(x)));
    return base + uint32_t(int32_t(int8_t(ext))) + x;
}

// Address of a memory operand (modes 2-10); moves An for (An)+ and -(An).
template <int S>
uint32_t ea_addr(int m, int r) {
    constexpr uint32_t step = S;
    switch (m) {
        case 2:
            return R[8 + r];
        case 3: {
            uint32_t a = R[8 + r];
            R[8 + r] += (S == 1 && r == 7) ? 2 : step;
            return a;
        }
        case 4:
            R[8 + r] -= (S == 1 && r == 7) ? 2 : step;
            return R[8 + r];
        case 5:
            return R[8 + r] + uint32_t(int32_t(int16_t(fetch16())));
        case 6:
            return index_ea(R[8 + r]);
        case 7:
            return uint32_t(int32_t(int16_t(fetch16())));
        case 8:
            return fetch32();
        case 9: {
            uint32_t base = pc;
            return base + uint32_t(int32_t(int16_t(fetch16())));
        }
        default:
            return index_ea(pc);
    }
}

template <int S>
uint32_t read_imm() {
    if constexpr (S == 1) return fetch16() & 0xFF;
    if constexpr (S == 2) return fetch16();
    return fetch32();
}

template <int S>
uint32_t read_ea(int m, int r) {
    switch (m) {
        case 0:
            return R[r] & mask_of<S>;
        case 1:
            return R[8 + r] & mask_of<S>;
        case 9:
        case 10:
            return rd_pcrel<S>(ea_addr<S>(m, r));
        case 11:
            return read_imm<S>();
        default:
            return rd<S>(ea_addr<S>(m, r));
    }
}

template <int S>
void write_ea(int m, int r, uint32_t v) {
    if (m == 0)
        set_dn<S>(r, v);
    else
        wr<S>(ea_addr<S>(m, r), v);
}

}  // namespace m68k_core
