// Makes 10 s of audio (555,556 frames) from the mixed_b reference script, replayed from a
// fresh reset every 60,000 frames, and prints frames per second on one core.
#include <chrono>
#include <cstdio>

#include "tests/ym2610/ym_script.h"

int main() {
    std::string dir = ym_script::recording_dir();
    std::vector<uint8_t> rom;
    std::vector<ym_script::action> script;
    if (!ym_script::read_file(dir + "/samples.rom", rom) ||
        !ym_script::read_script(dir + "/mixed_b.script", script)) {
        std::printf("ym2610_bench: no reference data in %s\n", dir.c_str());
        return 0;
    }
    static ym_script::rom_host host;
    static vym::ym2610_chip chip;
    host.rom = &rom;
    ymchip_construct(chip, host, 0x36);
    ymchip_set_output_rate(chip);
    const int64_t total = 555556, pass = 60000;
    int32_t out[3];
    int64_t checksum = 0;
    auto t0 = std::chrono::steady_clock::now();
    size_t next = 0;
    for (int64_t f = 0; f < total; f++) {
        int64_t pf = f % pass;
        if (pf == 0) {
            ymchip_reset(chip);
            next = 0;
        }
        while (next < script.size() && script[next].frame == pf) {
            const ym_script::action& a = script[next++];
            if (a.write)
                ymchip_write(chip, uint32_t(a.port), uint8_t(a.value));
            else
                ymchip_read(chip, uint32_t(a.port));
        }
        ymchip_generate(chip, out, 1);
        checksum += out[0] + 3 * out[1] + 7 * out[2];
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf(
        "ym2610_bench: %lld frames (10 s of audio) in %.3f s: %.0f frames/s, %.1fx real time (checksum "
        "%lld)\n",
        (long long)total, s, double(total) / s, double(total) / s / 55555.6, (long long)checksum);

    // The same length from a chip that was reset and never written: what a silent chip costs.
    ymchip_reset(chip);
    t0 = std::chrono::steady_clock::now();
    for (int64_t f = 0; f < total; f++) {
        ymchip_generate(chip, out, 1);
        checksum += out[0];
    }
    s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("ym2610_bench: silent chip: %.0f frames/s, %.1fx real time\n", double(total) / s,
                double(total) / s / 55555.6);
    return 0;
}
