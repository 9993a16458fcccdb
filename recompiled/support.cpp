// The three functions recompiled routines call outside themselves.
#include "recompiled/routine.h"
#include <cstdio>
#include <cstdlib>
#include "core/cpu.h"

void fatal_bad_entry(uint32_t pc) {
    std::fprintf(stderr, "fatal: recompiled routine entered at $%06X, which it does not contain\n", pc);
    std::abort();
}

void set_sr(uint16_t) {}
void raise_exception(uint32_t, uint32_t) {}
