// Our model against every reference recording found: the full ones of the shared folder (with
// signal-to-error figures) or, without it, the ones the repository carries as block checksums.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/ym2610/ym_script.h"

namespace {

const char* const output_names[] = {"FM+ADPCM left", "FM+ADPCM right", "SSG"};

// Frames per checksum block of a carried recording.
constexpr int64_t sum_block = 1000;

// FNV-1a over the little-endian bytes of one output's values in each block.
std::vector<uint64_t> block_sums(const std::vector<int32_t>& out, int64_t frames, int o) {
    std::vector<uint64_t> sums;
    for (int64_t b = 0; b < frames; b += sum_block) {
        uint64_t h = 0xCBF29CE484222325ull;
        for (int64_t f = b; f < frames && f < b + sum_block; f++) {
            uint32_t v = uint32_t(out[size_t(f * 3 + o)]);
            for (int i = 0; i < 4; i++) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
        }
        sums.push_back(h);
    }
    return sums;
}

// A carried NAME.sums: "frames N", then one line per block of three checksums in hex.
bool read_sums(const std::string& path, int64_t& frames, std::vector<uint64_t> sums[3]) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    long long n = 0;
    bool ok = std::fscanf(f, "frames %lld", &n) == 1 && n > 0;
    unsigned long long s[3];
    while (ok && std::fscanf(f, "%llx %llx %llx", &s[0], &s[1], &s[2]) == 3)
        for (int o = 0; o < 3; o++) sums[o].push_back(s[o]);
    std::fclose(f);
    frames = n;
    return ok && int64_t(sums[0].size()) == (n + sum_block - 1) / sum_block;
}

std::vector<std::string> read_lines(const std::string& path) {
    std::vector<uint8_t> text;
    std::vector<std::string> lines;
    if (!ym_script::read_file(path, text)) return lines;
    std::string line;
    for (uint8_t c : text) {
        if (c == '\n') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += char(c);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Signal-to-error of one output against the full recording; prints the figure unless exact.
void compare_full(const std::string& name, const std::vector<uint8_t>& ref, const std::vector<int32_t>& out,
                  int64_t frames, int o) {
    double sig = 0, err = 0;
    int64_t first = -1;
    for (int64_t f = 0; f < frames; f++) {
        int32_t r;
        std::memcpy(&r, &ref[size_t(f * 3 + o) * 4], 4);
        int32_t m = out[size_t(f * 3 + o)];
        sig += double(r) * r;
        err += double(m - r) * (m - r);
        if (m != r && first < 0) first = f;
    }
    if (err == 0) return;
    if (sig == 0)
        std::printf("[ym2610] %-16s %-15s reference silent, ours not from frame %lld\n", name.c_str(),
                    output_names[o], (long long)first);
    else
        std::printf("[ym2610] %-16s %-15s SNR %.2f dB (first difference at frame %lld)\n", name.c_str(),
                    output_names[o], 10 * std::log10(sig / err), (long long)first);
    ADD_FAILURE() << name << " " << output_names[o] << " not bit-exact from frame " << first;
}

class reference : public ::testing::TestWithParam<std::string> {};

TEST_P(reference, matches_recording) {
    const std::string name = GetParam();
    const std::string dir = ym_script::recording_dir();
    const std::string base = dir + "/" + name;
    std::vector<uint8_t> rom, ref;
    std::vector<ym_script::action> script;
    ASSERT_TRUE(ym_script::read_file(dir + "/samples.rom", rom)) << dir;
    ASSERT_TRUE(ym_script::read_script(base + ".script", script)) << base;

    int64_t frames = 0;
    std::vector<uint64_t> sums[3];
    const bool full = ym_script::read_file(base + ".out", ref);
    const bool carried = read_sums(ym_script::carried_dir() + "/" + name + ".sums", frames, sums);
    if (full) {
        frames = int64_t(ref.size() / 12);
        if (carried) {
            EXPECT_EQ(int64_t(sums[0].size()), (frames + sum_block - 1) / sum_block)
                << "the carried " << name << " has another length";
        }
    }
    ASSERT_TRUE(full || carried) << "no expected output for " << name;
    ASSERT_GT(frames, 0);
    ym_script::run_result res;
    ym_script::run(script, rom, frames, res);

    for (int o = 0; o < 3; o++) {
        if (full) compare_full(name, ref, res.out, frames, o);
        if (!carried) continue;
        // Without the full recording the sums say where a difference starts; with it they must
        // agree with it, so that a clone without the shared folder tests the same.
        std::vector<uint64_t> ours = block_sums(res.out, frames, o);
        for (size_t b = 0; b < ours.size() && b < sums[o].size(); b++) {
            if (ours[b] == sums[o][b]) continue;
            if (!full)
                std::printf("[ym2610] %-16s %-15s differs from frame block %zu (frames %lld-%lld)\n",
                            name.c_str(), output_names[o], b, (long long)b * sum_block,
                            (long long)(b + 1) * sum_block - 1);
            ADD_FAILURE() << name << " " << output_names[o] << (full ? ": carried checksum" : "")
                          << " differs in block " << b;
            break;
        }
    }

    // The reads, one line each: frame, port, value.
    const std::vector<std::string> expect = read_lines(base + ".reads");
    ASSERT_EQ(expect.size(), res.reads.size()) << name;
    size_t mismatches = 0;
    for (size_t i = 0; i < expect.size(); i++) {
        long long frame;
        unsigned port, value;
        ASSERT_EQ(std::sscanf(expect[i].c_str(), "%lld %x %x", &frame, &port, &value), 3) << expect[i];
        ASSERT_EQ(res.reads[i].frame, frame);
        ASSERT_EQ(res.reads[i].port, int(port));
        if (res.reads[i].value == int(value)) continue;
        if (mismatches++ == 0)
            std::printf("[ym2610] %-16s first wrong read: frame %lld port %u: ours %02X, recorded %02X\n",
                        name.c_str(), frame, port, unsigned(res.reads[i].value), value);
    }
    if (mismatches)
        std::printf("[ym2610] %-16s reads: %zu of %zu match\n", name.c_str(), expect.size() - mismatches,
                    expect.size());
    EXPECT_EQ(mismatches, 0u) << name;
}

INSTANTIATE_TEST_SUITE_P(ym2610, reference,
                         ::testing::ValuesIn(ym_script::list_recordings(ym_script::recording_dir())),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '/') c = '_';
                             return n;
                         });

// The carried recordings must be there on every clone, whatever the shared folder holds.
TEST(ym2610_reference, carried_recordings_exist) {
    EXPECT_GE(ym_script::list_recordings(ym_script::carried_dir()).size(), 42u);
}

}  // namespace
