// The helper library of the recompiled routines. Every generated unit includes it and so carries its
// own private copy (internal linkage); the compiler inlines what it likes. The flag rules are the
// interpreter core's, so that verify mode finds no difference.
#pragma once
#include <cstdint>
#include "bus/address_map.h"
#include "bus/slow_paths.h"
#include "core/cpu.h"

namespace {

// Each flag field must already be 0 or 1, since nothing is masked here. With s = 1, imask = 7, z =
// 1 and the rest 0 the result is 0x2000 | 0x0700 | 0x0004 = 0x2704.
inline uint16_t pack_sr() {
    const cpu_state_record& s = cpu_state;
    return static_cast<uint16_t>(s.t << 15 | s.s << 13 | s.imask << 8 | s.x << 4 | s.n << 3 | s.z << 2 |
                                 s.v << 1 | s.c);
}

// Takes only the low five bits of value. The mode, trace and interrupt mask stay as they are, so
// no stack exchange is needed, unlike in set_sr.
inline void set_ccr(uint32_t value) {
    cpu_state.x = (value >> 4) & 1;
    cpu_state.n = (value >> 3) & 1;
    cpu_state.z = (value >> 2) & 1;
    cpu_state.v = (value >> 1) & 1;
    cpu_state.c = value & 1;
}

// Flags of an addition or subtraction at width `bits`; all arithmetic stays in uint32_t.
template <int bits>
inline uint32_t add_sized(uint32_t a, uint32_t b) {
    // Width 32 has its own case because 1u << 32 is undefined.
    constexpr uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    constexpr int top = bits - 1;
    a &= mask;
    b &= mask;
    // The 64-bit sum keeps the carry at bit `bits`, even at width 32.
    const uint64_t wide = static_cast<uint64_t>(a) + b;
    const uint32_t r = static_cast<uint32_t>(wide) & mask;
    cpu_state.c = cpu_state.x = static_cast<uint8_t>((wide >> bits) & 1);
    // Overflow means both operands have a sign the result lacks. At 8 bits 0x7F + 0x01 gives 0x80:
    // v and n are set, c and x are clear.
    cpu_state.v = (((a ^ r) & (b ^ r)) >> top) & 1;
    cpu_state.n = (r >> top) & 1;
    cpu_state.z = r == 0;
    return r;
}

// Computes dst - src. Subtractions pass sets_x as true; comparisons pass false, so x survives them
// for a later addx or subx.
template <int bits>
inline uint32_t sub_flags(uint32_t src, uint32_t dst, bool sets_x) {
    constexpr uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    constexpr int top = bits - 1;
    src &= mask;
    dst &= mask;
    const uint32_t r = (dst - src) & mask;
    // The borrow test relies on both operands having been cut to the width above.
    cpu_state.c = dst < src;
    if (sets_x) cpu_state.x = cpu_state.c;
    // Overflow needs operands of different sign and a result whose sign differs from dst. At 8
    // bits 0x80 - 0x01 gives 0x7F, with v set and c clear.
    cpu_state.v = (((src ^ dst) & (dst ^ r)) >> top) & 1;
    cpu_state.n = (r >> top) & 1;
    cpu_state.z = r == 0;
    return r;
}

inline uint32_t add8(uint32_t a, uint32_t b) { return add_sized<8>(a, b); }
inline uint32_t add16(uint32_t a, uint32_t b) { return add_sized<16>(a, b); }
inline uint32_t add32(uint32_t a, uint32_t b) { return add_sized<32>(a, b); }
// The source comes first, so sub8(1, 5) returns 4.
inline uint32_t sub8(uint32_t src, uint32_t dst) { return sub_flags<8>(src, dst, true); }
inline uint32_t sub16(uint32_t src, uint32_t dst) { return sub_flags<16>(src, dst, true); }
inline uint32_t sub32(uint32_t src, uint32_t dst) { return sub_flags<32>(src, dst, true); }
inline void cmp8(uint32_t src, uint32_t dst) { sub_flags<8>(src, dst, false); }
inline void cmp16(uint32_t src, uint32_t dst) { sub_flags<16>(src, dst, false); }
inline void cmp32(uint32_t src, uint32_t dst) { sub_flags<32>(src, dst, false); }

// Adds one part of a multi-word number, taking the carry in from x. The order matters: x is read
// for the sum before the new carry replaces it.
template <int bits>
inline uint32_t addx_sized(uint32_t src, uint32_t dst) {
    constexpr uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    constexpr int top = bits - 1;
    src &= mask;
    dst &= mask;
    const uint64_t wide = static_cast<uint64_t>(dst) + src + cpu_state.x;
    const uint32_t r = static_cast<uint32_t>(wide) & mask;
    cpu_state.c = cpu_state.x = static_cast<uint8_t>((wide >> bits) & 1);
    cpu_state.v = (((src ^ r) & (dst ^ r)) >> top) & 1;
    cpu_state.n = (r >> top) & 1;
    // z is cleared but never set, so after a chain of parts it tells whether the whole number is
    // zero, provided it was set before the first part.
    if (r != 0) cpu_state.z = 0;
    return r;
}

// The subtracting partner of addx_sized, with x as the borrow in and the same rule for z.
template <int bits>
inline uint32_t subx_sized(uint32_t src, uint32_t dst) {
    constexpr uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    constexpr int top = bits - 1;
    src &= mask;
    dst &= mask;
    const uint32_t r = (dst - src - cpu_state.x) & mask;
    // The sum is 64 bits wide because src + x can pass 32 bits. With src = 0xFFFFFFFF and x = 1 it
    // is 0x100000000, a borrow for every dst, where a 32-bit sum would wrap to 0 and report none.
    cpu_state.c = cpu_state.x = static_cast<uint64_t>(src) + cpu_state.x > dst;
    cpu_state.v = (((src ^ dst) & (dst ^ r)) >> top) & 1;
    cpu_state.n = (r >> top) & 1;
    if (r != 0) cpu_state.z = 0;
    return r;
}

inline uint32_t addx16(uint32_t src, uint32_t dst) { return addx_sized<16>(src, dst); }
inline uint32_t addx32(uint32_t src, uint32_t dst) { return addx_sized<32>(src, dst); }
inline uint32_t subx16(uint32_t src, uint32_t dst) { return subx_sized<16>(src, dst); }

// Common end of the shifts: r must already be cut to the width, and c and x are left to the
// caller, which alone knows the last bit shifted out.
template <int bits>
inline uint32_t shift_result(uint32_t r) {
    cpu_state.v = 0;
    cpu_state.n = (r >> (bits - 1)) & 1;
    cpu_state.z = r == 0;
    return r;
}

// Shifts by a register count: the count is taken modulo 64, and counts of the width or more are
// spelled out, since a C++ shift by the width is undefined.
template <int bits>
inline uint32_t lsl_sized(uint32_t value, uint32_t count) {
    constexpr uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    const uint32_t k = count & 63;
    value &= mask;
    // A count of zero, or a multiple of 64, clears c but leaves x alone; n and z still follow the
    // value.
    if (k == 0) {
        cpu_state.c = 0;
        return shift_result<bits>(value);
    }
    uint32_t r = 0;
    if (k < bits) {
        r = (value << k) & mask;
        // The last bit out is bit (bits - k). At 16 bits 0x8001 shifted by 1 gives 0x0002, and bit
        // 15 puts 1 in c and x.
        cpu_state.c = cpu_state.x = (value >> (bits - k)) & 1;
    } else {
        // At a count equal to the width bit 0 is the last one out; beyond that only zeros leave.
        cpu_state.c = cpu_state.x = k == bits ? value & 1 : 0;
    }
    return shift_result<bits>(r);
}

template <int bits>
inline uint32_t lsr_sized(uint32_t value, uint32_t count) {
    constexpr uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    const uint32_t k = count & 63;
    value &= mask;
    if (k == 0) {
        cpu_state.c = 0;
        return shift_result<bits>(value);
    }
    uint32_t r = 0;
    if (k < bits) {
        r = value >> k;
        // The last bit out is bit (k - 1): 0x0005 shifted right by 3 gives 0, with c and x set
        // from bit 2.
        cpu_state.c = cpu_state.x = (value >> (k - 1)) & 1;
    } else {
        // At exactly the width the top bit is the last one out.
        cpu_state.c = cpu_state.x = k == bits ? (value >> (bits - 1)) & 1 : 0;
    }
    return shift_result<bits>(r);
}

template <int bits>
inline uint32_t asr_sized(uint32_t value, uint32_t count) {
    constexpr uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    const uint32_t k = count & 63;
    value &= mask;
    if (k == 0) {
        cpu_state.c = 0;
        return shift_result<bits>(value);
    }
    const uint32_t sign = (value >> (bits - 1)) & 1;
    uint32_t r;
    if (k < bits) {
        r = value >> k;
        // An unsigned shift brings in zeros, so the vacated high bits are filled by hand. At 16
        // bits 0x8000 by 4 gives 0x0800, the fill is 0xF000 and the result 0xF800.
        if (sign) r |= mask & ~(mask >> k);
        cpu_state.c = cpu_state.x = (value >> (k - 1)) & 1;
    } else {
        // From the width on, the result and the last bit out consist of nothing but copies of the
        // sign.
        r = sign ? mask : 0;
        cpu_state.c = cpu_state.x = static_cast<uint8_t>(sign);
    }
    return shift_result<bits>(r);
}

inline uint32_t lsl16(uint32_t value, uint32_t count) { return lsl_sized<16>(value, count); }
inline uint32_t lsl32(uint32_t value, uint32_t count) { return lsl_sized<32>(value, count); }
inline uint32_t lsr16(uint32_t value, uint32_t count) { return lsr_sized<16>(value, count); }
inline uint32_t lsr32(uint32_t value, uint32_t count) { return lsr_sized<32>(value, count); }
inline uint32_t asr16(uint32_t value, uint32_t count) { return asr_sized<16>(value, count); }
inline uint32_t asr32(uint32_t value, uint32_t count) { return asr_sized<32>(value, count); }

// Addresses are 24 bits wide, so the top byte is ignored. Bits 16-23 choose a 64 KB page; a null
// page sends the access to the slow path.
inline uint32_t mem_read8(uint32_t address) {
    const uint8_t* page = page_table.read_pages[(address >> 16) & 0xFF];
    if (page) return page[address & 0xFFFF];
    return slow_read8(address & 0xFFFFFF);
}

inline uint32_t mem_read16(uint32_t address) {
    const uint8_t* page = page_table.read_pages[(address >> 16) & 0xFF];
    if (page) {
        // Dropping bit 0 makes an odd address read the even word below it and keeps offset + 1
        // inside the page. Words are stored high byte first.
        const uint32_t offset = address & 0xFFFE;
        return static_cast<uint32_t>(page[offset]) << 8 | page[offset + 1];
    }
    return slow_read16(address & 0xFFFFFE);
}

// Each half looks up its own page, so a long may straddle two pages. The local fixes the order,
// high word first, which the operands of | would not.
inline uint32_t mem_read32(uint32_t address) {
    const uint32_t high = mem_read16(address);
    return high << 16 | mem_read16(address + 2);
}

inline void mem_write8(uint32_t address, uint32_t value) {
    uint8_t* page = page_table.write_pages[(address >> 16) & 0xFF];
    if (page)
        page[address & 0xFFFF] = static_cast<uint8_t>(value);
    else
        slow_write8(address & 0xFFFFFF, static_cast<uint8_t>(value));
}

inline void mem_write16(uint32_t address, uint32_t value) {
    uint8_t* page = page_table.write_pages[(address >> 16) & 0xFF];
    if (page) {
        // The same even alignment and byte order as in mem_read16.
        const uint32_t offset = address & 0xFFFE;
        page[offset] = static_cast<uint8_t>(value >> 8);
        page[offset + 1] = static_cast<uint8_t>(value);
    } else {
        slow_write16(address & 0xFFFFFE, static_cast<uint16_t>(value));
    }
}

// The high word goes out first, which counts when the slow path handles the address.
inline void mem_write32(uint32_t address, uint32_t value) {
    mem_write16(address, value >> 16);
    mem_write16(address + 2, value);
}

// The stack grows down: from a[7] = 0x1000 the high word lands at 0xFFC, the low word at 0xFFE,
// and a[7] ends at 0xFFC.
inline void push32(uint32_t value) {
    cpu_state.a[7] -= 4;
    mem_write16(cpu_state.a[7], value >> 16);
    mem_write16(cpu_state.a[7] + 2, value);
}

inline uint32_t pop32() {
    const uint32_t high = mem_read16(cpu_state.a[7]);
    const uint32_t low = mem_read16(cpu_state.a[7] + 2);
    // The pointer moves only after both reads, which use its old value.
    cpu_state.a[7] += 4;
    return high << 16 | low;
}

// 0 for a zero divisor (the caller raises the exception), else 1.
inline int divu16(uint32_t divisor, uint32_t* dn) {
    // Only the low word of the divisor counts, so 0x10000 is a zero divisor.
    const uint32_t d = divisor & 0xFFFF;
    if (d == 0) return 0;
    // The remainder goes in the high word and the quotient in the low: 100007 / 10 gives 10000 and
    // 7, stored as 0x00072710.
    const uint32_t q = *dn / d;
    const uint32_t m = *dn % d;
    // A quotient over 16 bits leaves *dn and the n, z and c flags untouched and sets v. It still
    // returns 1, since this is no exception.
    if (q > 0xFFFF) {
        cpu_state.v = 1;
        return 1;
    }
    *dn = m << 16 | q;
    cpu_state.n = (q >> 15) & 1;
    cpu_state.z = q == 0;
    cpu_state.v = 0;
    cpu_state.c = 0;
    return 1;
}

}  // namespace
