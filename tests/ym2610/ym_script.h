// Replays the reference register-write scripts against our model.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sound/ym2610/ym2610.h"

namespace ym_script {

struct action {
    int64_t frame;
    int write;  // 1 write, 0 read
    int port;
    int value;
};

// The shared reference folder, from QUARVEX_SHARED or beside the source tree.
inline std::string reference_dir() {
    const char* env = std::getenv("QUARVEX_SHARED");
    std::string base = env ? env : std::string(QUARVEX_SOURCE_DIR) + "/../shared";
    return base + "/ym2610-reference";
}

// The recordings the repository carries: scripts, reads and samples.rom as recorded, and the
// expected output as block checksums.
inline std::string carried_dir() { return std::string(QUARVEX_SOURCE_DIR) + "/tests/data/ym2610"; }

// The full recordings when the shared folder is there, else the carried ones.
inline std::string recording_dir() {
    std::string shared = reference_dir();
    return std::filesystem::exists(shared + "/samples.rom") ? shared : carried_dir();
}

// The scripts in the folder and in its wide/, as "name" and "wide/name", in order.
inline std::vector<std::string> list_recordings(const std::string& dir) {
    std::vector<std::string> names;
    for (const char* sub : {"", "wide/"}) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir + "/" + sub, ec))
            if (e.path().extension() == ".script") names.push_back(sub + e.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline bool read_file(const std::string& path, std::vector<uint8_t>& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return true;
}

inline bool read_script(const std::string& path, std::vector<action>& out) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    out.clear();
    char line[128];
    while (std::fgets(line, sizeof line, f)) {
        long long frame;
        char kind;
        unsigned port, value = 0;
        int got = std::sscanf(line, "%lld %c %x %x", &frame, &kind, &port, &value);
        if (got < 3) continue;
        out.push_back({frame, kind == 'W', int(port), int(value)});
    }
    std::fclose(f);
    return true;
}

// A host answering sample reads from one flat ROM.
class rom_host : public vym::ym_interface {
   public:
    const std::vector<uint8_t>* rom = nullptr;
    uint8_t on_sample_read(uint32_t access_class, uint32_t address) override {
        if (access_class != vym::access_adpcm_a && access_class != vym::access_adpcm_b) return 0;
        return address < rom->size() ? (*rom)[address] : 0;
    }
};

struct read_result {
    int64_t frame;
    int port;
    int value;
};

struct run_result {
    std::vector<int32_t> out;  // three values per frame
    std::vector<read_result> reads;
};

inline void run(const std::vector<action>& script, const std::vector<uint8_t>& rom, int64_t frames,
                run_result& res) {
    static rom_host host;
    static vym::ym2610_chip chip;
    host.rom = &rom;
    ymchip_construct(chip, host, 0x36);
    ymchip_set_output_rate(chip);
    ymchip_reset(chip);
    res.out.assign(size_t(frames) * 3, 0);
    res.reads.clear();
    size_t next = 0;
    for (int64_t f = 0; f < frames; f++) {
        while (next < script.size() && script[next].frame == f) {
            const action& a = script[next++];
            if (a.write)
                ymchip_write(chip, uint32_t(a.port), uint8_t(a.value));
            else
                res.reads.push_back({f, a.port, ymchip_read(chip, uint32_t(a.port))});
        }
        ymchip_generate(chip, &res.out[size_t(f) * 3], 1);
    }
}

}  // namespace ym_script
