// The interpreter's state and the small helpers every handler inlines: bus access, sizes and
// flags, the status register, exceptions and interrupts. Internal to m68k/.
#pragma once
#include <cstdint>

#include "m68k/interp.h"

namespace m68k_core {

// R[0-7] D0-D7, R[8-15] A0-A7; R[15] is the active stack pointer.
extern uint32_t R[16];
extern uint32_t other_sp;  // USP while S is 1, SSP while S is 0
extern uint32_t pc;        // address of the next word to fetch
extern uint32_t ppc;       // address of the instruction being executed
extern uint32_t fx, fn, fz, fv, fc, fs, ft, fmask;
extern int irq_level;
extern int stopped;
extern int end_flag;
extern int cyc;

// ---- bus ----

inline uint32_t fetch16() {
    uint32_t v = cb_fetch16(pc & 0xFFFFFF) & 0xFFFF;
    pc += 2;
    return v;
}
inline uint32_t fetch32() {
    uint32_t v = cb_fetch32(pc & 0xFFFFFF);
    pc += 4;
    return v;
}

template <int S>
inline uint32_t rd(uint32_t a) {
    a &= 0xFFFFFF;
    if constexpr (S == 1) return cb_read8(a) & 0xFF;
    if constexpr (S == 2) return cb_read16(a) & 0xFFFF;
    if constexpr (S == 4) return cb_read32(a);
}
template <int S>
inline uint32_t rd_pcrel(uint32_t a) {
    a &= 0xFFFFFF;
    if constexpr (S == 1) return cb_read_pcrel8(a) & 0xFF;
    if constexpr (S == 2) return cb_read_pcrel16(a) & 0xFFFF;
    if constexpr (S == 4) return cb_read_pcrel32(a);
}
template <int S>
inline void wr(uint32_t a, uint32_t v) {
    a &= 0xFFFFFF;
    if constexpr (S == 1) cb_write8(a, v & 0xFF);
    if constexpr (S == 2) cb_write16(a, v & 0xFFFF);
    if constexpr (S == 4) cb_write32(a, v);
}
// A long written low word first, as MOVE.L and MOVEM.L to -(An) write it.
inline void wr_long_low_first(uint32_t a, uint32_t v) {
    wr<2>(a + 2, v);
    wr<2>(a, v >> 16);
}

template <int S>
inline void push(uint32_t v) {
    R[15] -= S;
    wr<S>(R[15], v);
}
template <int S>
inline uint32_t pop() {
    uint32_t v = rd<S>(R[15]);
    R[15] += S;
    return v;
}

// ---- sizes and flags ----

template <int S>
constexpr uint32_t mask_of = S == 1   ? 0xFFu
                             : S == 2 ? 0xFFFFu
                                      : 0xFFFFFFFFu;
template <int S>
constexpr int top_bit = S * 8 - 1;

template <int S>
inline uint32_t msb(uint32_t v) {
    return (v >> top_bit<S>)&1;
}
template <int S>
inline void set_nz(uint32_t r) {
    fn = msb<S>(r);
    fz = (r & mask_of<S>) == 0;
}
template <int S>
inline void set_logic(uint32_t r) {
    set_nz<S>(r);
    fv = 0;
    fc = 0;
}
template <int S>
inline int32_t sext(uint32_t v) {
    if constexpr (S == 1) return int8_t(v);
    if constexpr (S == 2) return int16_t(v);
    return int32_t(v);
}
template <int S>
inline void set_dn(int r, uint32_t v) {
    R[r] = (R[r] & ~mask_of<S>) | (v & mask_of<S>);
}

inline uint32_t get_sr() {
    return (ft << 15) | (fs << 13) | (fmask << 8) | (fx << 4) | (fn << 3) | (fz << 2) | (fv << 1) | fc;
}
inline void set_ccr(uint32_t v) {
    fx = (v >> 4) & 1;
    fn = (v >> 3) & 1;
    fz = (v >> 2) & 1;
    fv = (v >> 1) & 1;
    fc = v & 1;
}
// S as an instruction or exception changes it: R[15] becomes the other stack pointer.
inline void set_s(uint32_t s) {
    if (s != fs) {
        uint32_t t = R[15];
        R[15] = other_sp;
        other_sp = t;
        fs = s;
    }
}

// ---- exceptions and interrupts ----

// Pushes the frame on the supervisor stack and jumps through the vector.
void exception(unsigned vector, uint32_t return_pc);

inline void check_irq() {
    if (irq_level > int(fmask)) {
        int level = irq_level;
        exception(24 + level, pc);
        fmask = level;
        stopped = 0;
        irq_level = 0;
        cyc += 44;
    }
}

}  // namespace m68k_core
