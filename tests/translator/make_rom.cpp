// Writes a ROM file as the boards hold them: SIZE bytes, the big-endian images placed at their offsets,
// every word stored low byte first. Usage: make_rom OUT SIZE IMAGE@OFFSET...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_rom OUT SIZE IMAGE@OFFSET...\n");
        return 2;
    }
    std::vector<unsigned char> rom(std::strtoul(argv[2], nullptr, 0), 0xFF);
    for (int i = 3; i < argc; i++) {
        const std::string arg = argv[i];
        const size_t at = arg.rfind('@');
        const std::string path = arg.substr(0, at);
        const size_t offset = std::strtoul(arg.c_str() + at + 1, nullptr, 0);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) {
            std::fprintf(stderr, "error: cannot open %s\n", path.c_str());
            return 1;
        }
        int ch;
        size_t p = offset;
        while ((ch = std::fgetc(f)) != EOF) {
            if (p >= rom.size()) {
                std::fprintf(stderr, "error: %s does not fit\n", path.c_str());
                return 1;
            }
            rom[p++] = static_cast<unsigned char>(ch);
        }
        std::fclose(f);
    }
    for (size_t i = 0; i + 1 < rom.size(); i += 2) std::swap(rom[i], rom[i + 1]);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(rom.data(), 1, rom.size(), out) != rom.size() || std::fclose(out) != 0) return 1;
    return 0;
}
