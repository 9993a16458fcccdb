// The whole machine, headless and interpreter-only, running a fixed 68000 workload (workload.s) as
// its system ROM: prints emulated frames and 68000 cycles per second of host time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bus/address_map.h"
#include "bus/board_io.h"
#include "core/cpu.h"
#include "core/runtime.h"
#include "core/verify.h"
#include "host/host.h"
#include "m68k/interp.h"
#include "sound/sound_board.h"
#include "video/graphics.h"

int main(int argc, char** argv) {
    const char* path = CORE_BENCH_WORKLOAD;
    int64_t frames = 600;  // ten emulated seconds
    if (argc > 1) frames = std::atoll(argv[1]);
    if (argc > 2) path = argv[2];
    if (frames < 1) frames = 1;

    std::vector<uint8_t> system_rom(0x20000);
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "error: cannot open %s\n", path);
        return 1;
    }
    const size_t n = std::fread(system_rom.data(), 1, system_rom.size(), f);
    std::fclose(f);
    if (n < 8) {
        std::fprintf(stderr, "error: %s is too short\n", path);
        return 1;
    }
    // Zero images of the sizes the start-up would hand over; the workload needs none of them.
    std::vector<uint8_t> prom(0x100000), crom(0x100000), srom(0x20000), system_fix(0x20000), shrink(0x10000),
        mrom(0x20000), system_sound(0x20000);

    bus_init(bus_config{prom.data(), prom.size(), system_rom.data(), 1});
    board_io_reset(1);
    prepare_graphics(crom.data(), crom.size(), srom.data(), srom.size(), system_fix.data(), shrink.data(), 0);
    sound_init(mrom.data(), mrom.size(), system_sound.data(), nullptr, nullptr, 0);
    if (executor_init(nullptr, 0, 1) != 0) return 1;
    set_verify(0);
    if (host_init("core bench", 1, 0, 1, nullptr) != 0) return 1;
    cpu_clock.cycles = 0;
    frame_base = 0;
    machine_reset();

    const runtime_options options;
    int64_t j = 0;
    for (; j < 30; j++) run_frame(j, options);  // past the start-up
    const int64_t cycles0 = cpu_clock.cycles;
    const uint64_t instructions0 = interp_instruction_count;
    const auto t0 = std::chrono::steady_clock::now();
    for (int64_t k = 0; k < frames; k++, j++) run_frame(j, options);
    const auto t1 = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    const int64_t cycles = cpu_clock.cycles - cycles0;
    const uint64_t instructions = interp_instruction_count - instructions0;

    std::printf("[bench] core, interpreter only: %lld frames, %lld cycles, %llu instructions in %.3f s\n",
                static_cast<long long>(frames), static_cast<long long>(cycles),
                static_cast<unsigned long long>(instructions), seconds);
    std::printf(
        "[bench] %.1f frames/s (%.1fx the machine's 59.19), %.1f million cycles/s, %.1f million "
        "instructions/s\n",
        frames / seconds, frames / seconds / 59.185606, cycles / seconds / 1e6, instructions / seconds / 1e6);
    // The handler counts the vertical blanks it took; more than the power-on reset means the workload
    // stopped kicking the watchdog. Either makes the figures void.
    const int64_t vblanks = static_cast<int64_t>(work_ram[0xF100]) << 24 | work_ram[0xF101] << 16 |
                            work_ram[0xF102] << 8 | work_ram[0xF103];
    if (reset_count != 1 || vblanks != j)
        std::fprintf(stderr, "warning: %lld resets and %lld vertical blanks taken in %lld frames\n",
                     static_cast<long long>(reset_count), static_cast<long long>(vblanks),
                     static_cast<long long>(j));
    host_shutdown();
    free_graphics();
    sound_shutdown();
    return 0;
}
