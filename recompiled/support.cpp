// The three functions recompiled routines call outside themselves.
#include "recompiled/routine.h"
#include <cstdio>
#include <cstdlib>
#include "bus/address_map.h"
#include "bus/slow_paths.h"
#include "core/cpu.h"

namespace {

// Reads as mem_read16 does: even address, high byte first, slow path for a null page.
uint16_t read_word(uint32_t address) {
    const uint8_t* page = page_table.read_pages[(address >> 16) & 0xFF];
    if (page) return static_cast<uint16_t>(page[address & 0xFFFE] << 8 | page[(address & 0xFFFE) + 1]);
    return slow_read16(address & 0xFFFFFE);
}

void write_word(uint32_t address, uint16_t value) {
    uint8_t* page = page_table.write_pages[(address >> 16) & 0xFF];
    if (page) {
        page[address & 0xFFFE] = static_cast<uint8_t>(value >> 8);
        page[(address & 0xFFFE) + 1] = static_cast<uint8_t>(value);
    } else {
        slow_write16(address & 0xFFFFFE, value);
    }
}

// a[7] is the active stack pointer and other_sp the one of the other mode. Call this only when s
// changes, because a second call undoes the first.
void exchange_stacks() {
    const uint32_t sp = cpu_state.a[7];
    cpu_state.a[7] = cpu_state.other_sp;
    cpu_state.other_sp = sp;
}

}  // namespace

void fatal_bad_entry(uint32_t pc) {
    std::fprintf(stderr, "fatal: recompiled routine entered at $%06X, which it does not contain\n", pc);
    std::abort();
}

void set_sr(uint16_t sr) {
    const uint8_t s = (sr >> 13) & 1;
    // An unchanged s must skip the exchange, or a[7] would point at the wrong mode's stack.
    if (s != cpu_state.s) {
        cpu_state.s = s;
        exchange_stacks();
    }
    cpu_state.t = (sr >> 15) & 1;
    cpu_state.imask = (sr >> 8) & 7;
    cpu_state.c = sr & 1;
    cpu_state.x = (sr >> 4) & 1;
    cpu_state.n = (sr >> 3) & 1;
    cpu_state.z = (sr >> 2) & 1;
    cpu_state.v = (sr >> 1) & 1;
}

void raise_exception(uint32_t vector, uint32_t return_pc) {
    // Packed before s and t change, so the saved word describes the interrupted state.
    const uint16_t old = cpu_packed_sr();
    if (!cpu_state.s) {
        cpu_state.s = 1;
        exchange_stacks();
    }
    cpu_state.t = 0;
    // The finished frame is six bytes: the status word at a[7], then the return address at a[7] +
    // 2.
    cpu_state.a[7] -= 4;
    write_word(cpu_state.a[7], static_cast<uint16_t>(return_pc >> 16));
    write_word(cpu_state.a[7] + 2, static_cast<uint16_t>(return_pc));
    cpu_state.a[7] -= 2;
    write_word(cpu_state.a[7], old);
    // Handler addresses sit in a table at address 0, four bytes each: vector 5 is read from 20 and
    // 22.
    const uint32_t high = read_word(vector * 4);
    cpu_state.pc = high << 16 | read_word(vector * 4 + 2);
    cpu_clock.cycles += 34;
}
