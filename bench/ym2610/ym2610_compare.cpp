// Prints, per reference script and output, the signal-to-error ratio of our model and the
// first frame where it differs.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tests/ym2610/ym_script.h"

// Replays each reference script through the model for as many frames as its recording holds, then
// compares the three outputs sample by sample and the register reads as text. The first argument
// limits the run to one script; a second picks an output whose samples are listed side by side,
// and a third the frame where that list starts. Differences show only in the printed text, as the
// exit status is 0 either way.
int main(int argc, char** argv) {
    static const char* names[] = {"fm_sine",     "ssg",    "fm_envelopes", "fm_algs", "fm_lfo",
                                  "ch3_special", "adpcma", "adpcmb",       "mixed_a", "mixed_b"};
    std::string dir = ym_script::reference_dir();
    std::vector<uint8_t> rom;
    if (!ym_script::read_file(dir + "/samples.rom", rom)) {
        std::printf("no reference data in %s\n", dir.c_str());
        return 0;
    }
    for (const char* name : names) {
        if (argc > 1 && std::strcmp(argv[1], name) != 0) continue;
        std::vector<ym_script::action> script;
        std::vector<uint8_t> ref;
        ym_script::read_script(dir + "/" + name + ".script", script);
        ym_script::read_file(dir + "/" + name + ".out", ref);
        // A frame is three 4-byte samples, and a partial one at the end is dropped: 1205 bytes
        // give 100 frames.
        int64_t frames = int64_t(ref.size() / 12);
        ym_script::run_result res;
        ym_script::run(script, rom, frames, res);
        std::printf("%-13s", name);
        for (int o = 0; o < 3; o++) {
            double sig = 0, err = 0;
            // Stays -1 until a sample differs.
            int64_t first = -1;
            for (int64_t f = 0; f < frames; f++) {
                int32_t r;
                // Samples are interleaved by output: frame 2, output 1 is sample 7, at byte 28.
                // The copy takes them in host byte order.
                std::memcpy(&r, &ref[size_t(f * 3 + o) * 4], 4);
                int32_t m = res.out[size_t(f * 3 + o)];
                // Converting before the multiplication keeps large samples from overflowing 32
                // bits.
                sig += double(r) * r;
                err += double(m - r) * (m - r);
                if (m != r && first < 0) first = f;
            }
            if (sig == 0 && err == 0)
                std::printf("  out%d silent ok        ", o);
            else if (err == 0)
                std::printf("  out%d exact            ", o);
            else
                std::printf("  out%d %7.2f dB @%-6lld", o, sig > 0 ? 10 * std::log10(sig / err) : -999.0,
                            (long long)first);
        }
        std::vector<uint8_t> reads_text;
        ym_script::read_file(dir + "/" + name + ".reads", reads_text);
        std::string expect(reads_text.begin(), reads_text.end()), got;
        for (auto& r : res.reads) {
            char line[64];
            // Must match the .reads files character for character: value 0x0A from port 1 at frame
            // 12 becomes "12 1 0A".
            std::snprintf(line, sizeof line, "%lld %d %02X\n", (long long)r.frame, r.port, r.value);
            got += line;
        }
        std::printf("  reads %s\n", expect == got ? "match" : "DIFFER");
        // The dump has the layout of the reference .out files, interleaved 32-bit samples without
        // a header.
        if (const char* dump = std::getenv("YM_DUMP")) {
            std::string path = std::string(dump) + "/ours_" + name + ".out";
            if (FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fwrite(res.out.data(), 4, res.out.size(), f);
                std::fclose(f);
            }
        }
        if (argc > 2) {
            int o = std::atoi(argv[2]);
            int64_t from = argc > 3 ? std::atoll(argv[3]) : 0;
            for (int64_t f = from; f < from + 40 && f < frames; f++) {
                int32_t r;
                std::memcpy(&r, &ref[size_t(f * 3 + o) * 4], 4);
                std::printf("  %lld ref %d ours %d\n", (long long)f, r, res.out[size_t(f * 3 + o)]);
            }
        }
    }
    return 0;
}
