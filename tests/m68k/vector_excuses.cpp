// Where our core differs from the recorded chip on purpose, the expected state is adjusted here,
// one named case at a time; everything else is compared as recorded.
#include "tests/m68k/vector_excuses.h"

#include <cstring>

namespace {

bool is(const char* file, const char* name) { return std::strcmp(file, name) == 0; }

uint32_t initial_ram_long(const test_vector& v, uint32_t address) {
    uint32_t hi = 0, lo = 0;
    bool have_hi = false, have_lo = false;
    for (const ram_word& w : v.initial.ram) {
        if (w.address == address) hi = w.value, have_hi = true;
        if (w.address == address + 2) lo = w.value, have_lo = true;
    }
    return have_hi && have_lo ? hi << 16 | lo : 0xFFFFFFFF;
}

// The instruction raised `vector` when execution goes on at that vector's handler.
bool raised(const test_vector& v, unsigned vector) {
    return initial_ram_long(v, vector * 4) == v.final.reg[18] - 4;
}

// Puts ccr into the final SR and, when an exception frame was pushed, into the stacked SR.
void put_ccr(cpu_snapshot& want, uint32_t ccr, bool frame) {
    want.reg[17] = (want.reg[17] & ~0x1Fu) | ccr;
    if (!frame) return;
    for (ram_word& w : want.ram)
        if (w.address == (want.reg[16] & 0xFFFFFF)) w.value = uint16_t((w.value & ~0x1Fu) | ccr);
}

bool decimal(uint32_t b) { return (b & 0x0F) <= 9 && (b & 0xF0) <= 0x90; }

}  // namespace

excuse_result apply_excuses(const char* file, const test_vector& v, cpu_snapshot& want,
                            const std::vector<bus_event>& log) {
    excuse_result ex;
    uint32_t op = v.initial.prefetch[0];
    uint32_t mode = (op >> 3) & 7;
    uint32_t ccr0 = v.initial.reg[17] & 0x1F;

    // Timing deviations: the core charges the same fixed counts as the recompiled routines.
    // DIVU, DIVS, MULU, MULS: a fixed count instead of the chip's data-dependent one (checked
    // here for a register source).
    if (is(file, "MULU") || is(file, "MULS")) {
        ex.cycles_excused = true;
        if (mode == 0) ex.our_cycles = 38;
    }
    if (is(file, "DIVU") || is(file, "DIVS")) {
        ex.cycles_excused = true;
        if (mode == 0) ex.our_cycles = raised(v, 5) ? 38 : is(file, "DIVU") ? 140 : 158;
    }
    // ADD.L, SUB.L, AND.L, OR.L from a register into Dn: 6, not 8.
    uint32_t line = op >> 12;
    bool alu_line = line == 0xD || line == 0x9 || line == 0xC || line == 0x8;
    if ((is(file, "ADD.l") || is(file, "SUB.l") || is(file, "AND.l") || is(file, "OR.l")) && alu_line &&
        ((op >> 6) & 7) == 2 && mode <= 1) {
        ex.cycles_excused = true;
        ex.our_cycles = 6;
    }
    // ADDQ.W to an address register: 4, not 8.
    if (is(file, "ADD.w") && (op >> 12) == 5 && mode == 1) {
        ex.cycles_excused = true;
        ex.our_cycles = 4;
    }
    // ADDA.L, SUBA.L from a register: 6, not 8.
    if ((is(file, "ADDA.l") || is(file, "SUBA.l")) && (line == 0xD || line == 0x9) && mode <= 1) {
        ex.cycles_excused = true;
        ex.our_cycles = 6;
    }
    // Scc on a data register: 4 also when the condition holds (the chip: 6).
    if (is(file, "Scc") && line == 5 && mode == 0 && (want.reg[op & 7] & 0xFF) == 0xFF) {
        ex.cycles_excused = true;
        ex.our_cycles = 4;
    }
    // BCHG, BCLR, BSET on a data register: the manual's maxima whatever the bit.
    if ((is(file, "BCHG") || is(file, "BCLR") || is(file, "BSET")) && line == 0 && mode == 0) {
        bool dynamic = (op & 0x100) != 0;
        ex.cycles_excused = true;
        ex.our_cycles = (is(file, "BCLR") ? 10 : 8) + (dynamic ? 0 : 4);
    }

    // STOP leaves the chip with an empty prefetch queue: its PC is the next instruction itself.
    if (is(file, "STOP") && want.reg[18] == v.initial.reg[18]) want.reg[18] += 4;

    // ABCD, SBCD, NBCD: V follows our decimal rule, which differs from the chip's.
    if (is(file, "ABCD") || is(file, "SBCD") || is(file, "NBCD")) ex.sr_ignore = 0x02;

    // ABCD, SBCD, NBCD with a digit above 9: result and flags follow our decimal rule.
    if (is(file, "ABCD") || is(file, "SBCD") || is(file, "NBCD")) {
        bool nbcd = is(file, "NBCD");
        bool memory = nbcd ? mode != 0 : (op & 8) != 0;
        bool digits_ok = true;
        uint32_t written = 0xFFFFFFFF;
        if (memory) {
            for (const bus_event& e : log) {
                if (!e.is_write && e.size == 1 && !decimal(e.value)) digits_ok = false;
                if (e.is_write && e.size == 1) written = e.address;
            }
        } else {
            digits_ok = decimal(v.initial.reg[op & 7]) && (nbcd || decimal(v.initial.reg[(op >> 9) & 7]));
        }
        if (!digits_ok) {
            ex.sr_ignore = 0x1F;
            if (!memory) {
                ex.reg_ignore_index = nbcd ? int(op & 7) : int((op >> 9) & 7);
                ex.reg_ignore = 0xFF;
            } else if (written != 0xFFFFFFFF) {
                ex.ram_ignore_address = written & ~1u;
                ex.ram_ignore = (written & 1) ? 0x00FF : 0xFF00;
            }
        }
    }

    // NBCD of 0 with X = 0 writes nothing and sets N (the bit 7 of the uncorrected 0x9A).
    if (is(file, "NBCD") && !(v.initial.reg[17] & 0x10) && !(want.reg[17] & 0x01)) want.reg[17] |= 0x08;

    // CHK: Z from Dn.w, V = C = 0, N = 1 for a negative Dn.w when it traps, else kept.
    if (is(file, "CHK")) {
        int32_t dn = int16_t(v.initial.reg[(op >> 9) & 7]);
        bool trapped = raised(v, 6);
        uint32_t ccr = ccr0 & 0x18;
        if (trapped) ccr = (ccr & 0x10) | (dn < 0 ? 0x08 : 0);
        if (dn == 0) ccr |= 0x04;
        put_ccr(want, ccr, trapped);
    }

    // DIVU, DIVS: a zero divide changes no flag; an overflow sets V and keeps N, Z and C.
    if (is(file, "DIVU") || is(file, "DIVS")) {
        if (raised(v, 5))
            put_ccr(want, ccr0, true);
        else if (want.reg[17] & 0x02)
            put_ccr(want, ccr0 | 0x02, false);
    }
    return ex;
}
