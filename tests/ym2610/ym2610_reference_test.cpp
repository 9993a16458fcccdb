// Our model against the reference recordings: signal-to-error per script and output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/ym2610/ym_script.h"

namespace {

const char* const script_names[] = {"fm_sine", "fm_algs", "fm_lfo", "fm_envelopes", "ch3_special",
                                    "ssg",     "adpcma",  "adpcmb", "mixed_a",      "mixed_b"};
const char* const output_names[] = {"FM+ADPCM left", "FM+ADPCM right", "SSG"};

class reference : public ::testing::TestWithParam<const char*> {};

TEST_P(reference, matches_recording) {
    const std::string name = GetParam();
    const std::string dir = ym_script::reference_dir();
    std::vector<uint8_t> rom, ref, reads_text;
    std::vector<ym_script::action> script;
    if (!ym_script::read_file(dir + "/samples.rom", rom) ||
        !ym_script::read_script(dir + "/" + name + ".script", script) ||
        !ym_script::read_file(dir + "/" + name + ".out", ref)) {
        GTEST_SKIP() << "no reference recording for " << name << " in " << dir;
    }
    const int64_t frames = int64_t(ref.size() / 12);
    ASSERT_GT(frames, 0);
    ym_script::run_result res;
    ym_script::run(script, rom, frames, res);

    for (int o = 0; o < 3; o++) {
        double sig = 0, err = 0;
        int64_t first = -1;
        for (int64_t f = 0; f < frames; f++) {
            int32_t r;
            std::memcpy(&r, &ref[size_t(f * 3 + o) * 4], 4);
            int32_t m = res.out[size_t(f * 3 + o)];
            sig += double(r) * r;
            err += double(m - r) * (m - r);
            if (m != r && first < 0) first = f;
        }
        if (sig == 0) {
            std::printf("[ym2610] %-12s %-15s reference silent, ours %s\n", name.c_str(), output_names[o],
                        err == 0 ? "silent" : "NOT silent");
            EXPECT_EQ(err, 0) << name << " " << output_names[o] << ": reference silent, ours not from frame "
                              << first;
            continue;
        }
        if (err == 0) {
            std::printf("[ym2610] %-12s %-15s SNR bit-exact\n", name.c_str(), output_names[o]);
            continue;
        }
        double snr = 10 * std::log10(sig / err);
        std::printf("[ym2610] %-12s %-15s SNR %.2f dB (first difference at frame %lld)%s\n", name.c_str(),
                    output_names[o], snr, (long long)first, snr < 40 ? " below the 40 dB aim" : "");
        EXPECT_GE(snr, 30.0) << name << " " << output_names[o];
    }

    // The end-flag reads, one line each: frame, port, value.
    if (ym_script::read_file(dir + "/" + name + ".reads", reads_text) && !reads_text.empty()) {
        std::vector<std::string> expect;
        std::string text(reads_text.begin(), reads_text.end()), line;
        for (char c : text) {
            if (c == '\n') {
                if (!line.empty()) expect.push_back(line);
                line.clear();
            } else if (c != '\r') {
                line += c;
            }
        }
        if (!line.empty()) expect.push_back(line);
        ASSERT_EQ(expect.size(), res.reads.size()) << name;
        size_t mismatches = 0;
        for (size_t i = 0; i < expect.size(); i++) {
            long long frame;
            unsigned port, value;
            ASSERT_EQ(std::sscanf(expect[i].c_str(), "%lld %x %x", &frame, &port, &value), 3) << expect[i];
            EXPECT_EQ(res.reads[i].frame, frame);
            EXPECT_EQ(res.reads[i].port, int(port));
            if (res.reads[i].value != int(value)) mismatches++;
            EXPECT_EQ(res.reads[i].value, int(value)) << name << " read at frame " << frame;
        }
        std::printf("[ym2610] %-12s reads: %zu of %zu match\n", name.c_str(), expect.size() - mismatches,
                    expect.size());
    }
}

INSTANTIATE_TEST_SUITE_P(ym2610, reference, ::testing::ValuesIn(script_names),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
