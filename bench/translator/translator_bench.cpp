// The C corpus of the translator tests (sorting, checksums, a bytecode interpreter) run in the 68000
// interpreter and as recompiled routines: instruction rates of both and their ratio.
#include <ctime>
#include <cstdio>
#include <cstring>
#include "bus/address_map.h"
#include "bus/rom_set.h"
#include "core/cpu.h"
#include "m68k/interp.h"
#include "tests/translator/corpus_descriptor.h"

extern const entry_record* const corpus_entry_table;
extern const uint64_t corpus_entry_count;

namespace {

bool done() {
    const uint8_t* p = work_ram + 0x1C;
    return (p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]) == 0xC0FFEE;
}

double thread_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs the corpus `runs` times, five times over; returns the processor time of the fastest of the
// five (the thread's own time, so that a loaded machine disturbs it less) and its 68000 instructions.
double run(int runs, int interp_only_flag, uint64_t* instructions) {
    if (executor_init(corpus_entry_table, corpus_entry_count, interp_only_flag) != 0) return 0;
    double best = 0;
    for (int round = 0; round < 5; round++) {
        const uint64_t interp0 = interp_instruction_count;
        const uint64_t native0 = cpu_clock.instructions;
        const double start = thread_seconds();
        for (int i = 0; i < runs; i++) {
            std::memset(work_ram, 0, 64);
            cpu_state = {};
            cpu_state.s = 1;
            cpu_state.imask = 7;
            cpu_state.a[7] = 0x10F000;
            cpu_state.pc = 0x3000;
            while (!done()) execute(cpu_clock.cycles + 20000);
        }
        const double took = thread_seconds() - start;
        if (round == 0 || took < best) best = took;
        *instructions = (interp_instruction_count - interp0) + (cpu_clock.instructions - native0);
    }
    return best;
}

}  // namespace

int main() {
    uint8_t* prom = load_prom(CORPUS_ROMS, corpus_descriptor);
    uint64_t size = 0;
    uint8_t* system_rom = read_rom_file(CORPUS_ROMS, "bios-e.rom", &size);
    if (!prom || !system_rom || size < system_rom_bytes) return 1;
    swap_bytes16(system_rom, system_rom_bytes);
    bus_init({prom, corpus_descriptor.prom_size, system_rom, 1});
    watchdog_deadline = no_event;

    uint64_t n_interp = 0, n_native = 0;
    const double t_interp = run(20, 1, &n_interp);
    const double t_native = run(200, 0, &n_native);
    const double r_interp = n_interp / t_interp / 1e6;
    const double r_native = n_native / t_native / 1e6;
    std::printf("C corpus, interpreter: %.1f M instructions/s (%llu in %.3f s)\n", r_interp,
                static_cast<unsigned long long>(n_interp), t_interp);
    std::printf("C corpus, routines:    %.1f M instructions/s (%llu in %.3f s)\n", r_native,
                static_cast<unsigned long long>(n_native), t_native);
    std::printf("routines / interpreter: %.1fx\n", r_native / r_interp);
    return 0;
}
