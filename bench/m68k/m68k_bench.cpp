// Interpreter speed on a fixed workload (workload.s): prints instructions and 68000 cycles per
// second of host time.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "m68k/interp.h"

namespace {

// Loads a workload image at address 0 of a flat 16 MB memory, starts the interpreter from the
// vectors in the image's first eight bytes and times it for at least 600 million cycles. The cb_
// functions give the interpreter its memory, and all of them end in this one array, so device
// handling and page lookups play no part in the figures.
uint8_t ram[0x1000000];

// The mask wraps to 24 bits and clears bit 0, so 0x1000003 reads bytes 2 and 3, and a + 1 stays
// inside the array.
inline uint32_t word(uint32_t a) {
    a &= 0xFFFFFE;
    return uint32_t(ram[a]) << 8 | ram[a + 1];
}
inline void put_word(uint32_t a, uint32_t v) {
    a &= 0xFFFFFE;
    ram[a] = uint8_t(v >> 8);
    ram[a + 1] = uint8_t(v);
}

}  // namespace

uint32_t cb_read8(uint32_t a) { return ram[a & 0xFFFFFF]; }
uint32_t cb_read16(uint32_t a) { return word(a); }
// Each half is masked on its own, so a long at 0xFFFFFE takes its low word from address 0.
uint32_t cb_read32(uint32_t a) { return word(a) << 16 | word(a + 2); }
void cb_write8(uint32_t a, uint32_t v) { ram[a & 0xFFFFFF] = uint8_t(v); }
void cb_write16(uint32_t a, uint32_t v) { put_word(a, v); }
void cb_write32(uint32_t a, uint32_t v) {
    put_word(a, v >> 16);
    // put_word keeps only the low 16 bits, so v needs no mask here.
    put_word(a + 2, v);
}
uint32_t cb_fetch16(uint32_t a) { return word(a); }
uint32_t cb_fetch32(uint32_t a) { return word(a) << 16 | word(a + 2); }
uint32_t cb_read_pcrel8(uint32_t a) { return ram[a & 0xFFFFFF]; }
uint32_t cb_read_pcrel16(uint32_t a) { return word(a); }
uint32_t cb_read_pcrel32(uint32_t a) { return word(a) << 16 | word(a + 2); }
uint32_t cb_read_disasm16(uint32_t a) { return word(a); }
uint32_t cb_read_disasm32(uint32_t a) { return word(a) << 16 | word(a + 2); }

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : M68K_BENCH_WORKLOAD;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "error: cannot open %s\n", path);
        return 1;
    }
    size_t n = std::fread(ram, 1, 0x10000, f);
    std::fclose(f);
    if (n < 8) {
        std::fprintf(stderr, "error: %s is too short\n", path);
        return 1;
    }
    interp_init();
    interp_set_cpu_type(interp_cpu_68000);
    // Supervisor state with interrupt mask 7, as a 68000 has after reset.
    interp_set_reg(interp_reg_sr, 0x2700);
    interp_set_reg(interp_reg_ssp, word(0) << 16 | word(2));
    interp_set_reg(interp_reg_pc, word(4) << 16 | word(6));

    // 600 million cycles: 50 seconds of the 12 MHz machine, in chunks as interpreter-only mode runs.
    const int64_t total = 600000000;
    // Sums what each call returns, so the rates use the cycles counted, not the total asked for.
    int64_t cycles = 0;
    uint64_t first = interp_instruction_count;
    auto t0 = std::chrono::steady_clock::now();
    while (cycles < total) cycles += interp_execute(100000);
    auto t1 = std::chrono::steady_clock::now();
    double seconds = std::chrono::duration<double>(t1 - t0).count();
    uint64_t instructions = interp_instruction_count - first;
    std::printf("[bench] m68k interpreter: %llu instructions, %lld cycles in %.3f s\n",
                (unsigned long long)instructions, (long long)cycles, seconds);
    std::printf("[bench] %.1f million instructions/s, %.1f million cycles/s (%.1fx a 12 MHz 68000)\n",
                instructions / seconds / 1e6, cycles / seconds / 1e6, cycles / seconds / 12e6);
    return 0;
}
