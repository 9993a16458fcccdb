// Renders whole frames of a worst-case and a typical scene and prints microseconds per frame.
// With --ppm DIR it also writes each scene's frame as DIR/<scene>.ppm; --plain times the path without AVX2.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "video/graphics.h"
#include "video/render.h"
#include "video/video_regs.h"

namespace {

constexpr int width = 320;
constexpr int height = 224;
constexpr uint64_t crom_tiles = 4096;

uint32_t rng_state = 0x1234567;
uint32_t rng() {
    rng_state = rng_state * 1664525u + 1013904223u;
    return rng_state >> 8;
}

// A 16 x 16 letter F in a box (1 stroke, 2 box), to show flips and shrinking in the pictures.
constexpr const char* letter_f[16] = {
    "2222222222222222", "2..............2", "2.11111111111..2", "2.11111111111..2",
    "2.111..........2", "2.111..........2", "2.111..........2", "2.111111111....2",
    "2.111111111....2", "2.111..........2", "2.111..........2", "2.111..........2",
    "2.111..........2", "2.111..........2", "2..............2", "2222222222222222",
};
constexpr uint16_t letter_tile = 1;

// Tiles with shapes: a disc, stripes, a checkerboard, noise; pixel 0 is transparent.
std::vector<uint8_t> make_crom() {
    std::vector<uint8_t> crom(crom_tiles * 128);
    for (uint64_t t = 0; t < crom_tiles; t++) {
        uint8_t* base = crom.data() + t * 128;
        int kind = static_cast<int>(t % 4);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                int p;
                if (t == letter_tile) kind = 4;
                switch (kind) {
                    case 4:
                        p = letter_f[y][x] == '1' ? 1 : letter_f[y][x] == '2' ? 2 : 0;
                        break;
                    case 0:
                        p = ((x - 8) * (x - 8) + (y - 8) * (y - 8) < 49) ? 1 + (x + y) % 15 : 0;
                        break;
                    case 1:
                        p = ((x + y + static_cast<int>(t)) / 3) % 16;
                        break;
                    case 2:
                        p = ((x / 4 + y / 4) & 1) ? 4 + static_cast<int>(t % 12) : 0;
                        break;
                    default:
                        p = static_cast<int>(rng() & 15);
                        break;
                }
                uint8_t* b = base + (x < 8 ? 0x40 : 0) + 4 * y;
                uint8_t bit = static_cast<uint8_t>(1 << (x & 7));
                if (p & 1) b[0] |= bit;
                if (p & 2) b[2] |= bit;
                if (p & 4) b[1] |= bit;
                if (p & 8) b[3] |= bit;
            }
    }
    return crom;
}

// Fix tiles: a frame-like glyph for every code but 0x20 (a space).
std::vector<uint8_t> make_fix() {
    static const int pair_source[4] = {0x10, 0x18, 0x00, 0x08};
    std::vector<uint8_t> rom(0x20000);
    for (int t = 0; t < 4096; t++) {
        if (t == 0x20) continue;
        for (int r = 0; r < 8; r++)
            for (int x = 0; x < 8; x++) {
                bool on = (r == 1 || r == 6 || x == 1 || x == 6) && ((t >> ((x + r) & 7)) & 1 || r == 1);
                uint8_t p = on ? static_cast<uint8_t>(1 + (t + r) % 15) : 0;
                rom[t * 32 + pair_source[x / 2] + r] |= (x & 1) ? static_cast<uint8_t>(p << 4) : p;
            }
    }
    return rom;
}

// Shrink value v keeps v + 1 of a sprite's 256 lines, spread evenly.
std::vector<uint8_t> make_line_rom() {
    std::vector<uint8_t> rom(0x10000);
    for (int v = 0; v < 256; v++)
        for (int l = 0; l < 256; l++)
            rom[v << 8 | l] = static_cast<uint8_t>(l <= v ? l * 256 / (v + 1) : 0xFF);
    return rom;
}

void fill_palette() {
    for (int i = 0; i < 4096; i++) palette_write(0x400000 + 2 * i, static_cast<uint16_t>(rng()));
    palette_write(0x400000 + 2 * 4095, 0x0235);
}

void set_sprite(int j, int x, int y, int tiles, int h, int v, uint16_t tile_attr_base, bool sticky = false) {
    vram[0x8000 + j] = static_cast<uint16_t>(h << 8 | v);
    vram[0x8200 + j] = static_cast<uint16_t>(((512 - y) & 0x1FF) << 7 | (sticky ? 0x40 : 0) | tiles);
    vram[0x8400 + j] = static_cast<uint16_t>((x & 0x1FF) << 7);
    for (int i = 0; i < 32; i++) {
        vram[j * 64 + 2 * i] = static_cast<uint16_t>(rng() % crom_tiles);
        vram[j * 64 + 2 * i + 1] = static_cast<uint16_t>(tile_attr_base | (rng() & 0x3));
    }
}

// 285 entries that never reach a visible line, then 96 full-width sprites on every line, flipped at
// random, some animated; every fix cell filled.
void worst_scene() {
    std::memset(vram, 0, sizeof vram);
    for (int j = 0; j < 285; j++) set_sprite(j, j, 260, 1, 15, 0xFF, 0x0100);
    for (int j = 285; j < 381; j++) {
        int k = j - 285;
        set_sprite(j, (k * 3) % 305, 0, 32, 15, 0xFF,
                   static_cast<uint16_t>((k % 200) << 8 | (k % 3 == 0 ? 8 : 0)));
    }
    for (int c = 0; c < 40; c++)
        for (int r = 0; r < 32; r++)
            vram[0x7000 + 32 * c + r] = static_cast<uint16_t>((c % 16) << 12 | (0x21 + c + r));
}

// A scrolling background of sticky columns, a few shrunk characters, a score line.
void typical_scene() {
    std::memset(vram, 0, sizeof vram);
    int j = 1;
    for (int col = 0; col < 21; col++, j++) set_sprite(j, col * 16 - 5, 16, 14, 15, 0xFF, 0x0200, col != 0);
    for (int s = 0; s < 24; s++, j++) {
        int size = 1 + s % 3;
        int x = 20 + s * 12;
        int y = 40 + (s * 37) % 160;
        set_sprite(j, x, y, size, 8 + s % 8, 0x80 + (s * 5) % 0x80, static_cast<uint16_t>((10 + s) << 8));
        if (s % 4 == 0) {
            j++;
            set_sprite(j, 0, 0, 0, 8 + s % 8, 0, static_cast<uint16_t>((10 + s) << 8), true);
        }
    }
    for (int c = 0; c < 40; c++)
        for (int r = 0; r < 32; r++) vram[0x7000 + 32 * c + r] = 0x20;
    const char* score = "1UP 00123450    HI 00500000    CREDIT 3";
    for (int c = 0; score[c] && c < 40; c++)
        if (score[c] != ' ')
            vram[0x7000 + 32 * c + 2] = static_cast<uint16_t>(1 << 12 | static_cast<uint8_t>(score[c]));
    vram[0x7000 + 32 * 20 + 29] = 0x2041;
}

// Not timed for its own sake: a picture to look at, each feature in its own row.
void showcase_scene() {
    std::memset(vram, 0, sizeof vram);
    select_fix_source(1);
    palette_write(0x400000 + 2 * (16 + 1), 0x7FFF);  // palette 1: white strokes, red box
    palette_write(0x400000 + 2 * (16 + 2), 0x4F00);
    palette_write(0x400000 + 2 * (32 + 1), 0x7FF0);  // palette 2: yellow strokes, blue box
    palette_write(0x400000 + 2 * (32 + 2), 0x100F);
    int j = 1;
    auto letter = [&](int x, int top, int tiles, int h, int v, uint16_t attr, bool sticky) {
        vram[0x8000 + j] = static_cast<uint16_t>(h << 8 | v);
        vram[0x8200 + j] =
            static_cast<uint16_t>(((512 - (top + 16)) & 0x1FF) << 7 | (sticky ? 0x40 : 0) | tiles);
        vram[0x8400 + j] = static_cast<uint16_t>((x & 0x1FF) << 7);
        for (int i = 0; i < 32; i++) {
            vram[j * 64 + 2 * i] = letter_tile;
            vram[j * 64 + 2 * i + 1] = attr;
        }
        j++;
    };
    for (int h = 15; h >= 0; h--)
        letter(4 + (15 - h) * 20, 8, 1, h, 0xFF, 0x0100, false);  // horizontal shrink
    for (int flip = 0; flip < 4; flip++)
        letter(20 + flip * 24, 36, 1, 15, 0xFF, static_cast<uint16_t>(0x0100 | flip), false);
    letter(500, 64, 1, 15, 0xFF, 0x0200, false);  // enters at the left edge
    letter(312, 64, 1, 15, 0xFF, 0x0200, false);  // cut at the right edge
    letter(120, 64, 1, 15, 0xFF, 0x0100, false);  // a chain of four, the third shrunk
    letter(0, 0, 0, 15, 0, 0x0100, true);
    letter(0, 0, 0, 7, 0, 0x0200, true);
    letter(0, 0, 0, 15, 0, 0x0100, true);
    for (int k = 0; k < 4; k++) letter(40 + k * 40, 96, 4, 15, 0xFF >> k, 0x0100, false);  // vertical shrink
    letter(220, 96, 40, 15, 0x1F, 0x0200, false);  // taller than 32 tiles: repeats, every other copy flipped
    for (int c = 0; c < 40; c++)
        for (int r = 0; r < 32; r++)
            vram[0x7000 + 32 * c + r] = r == 29 ? static_cast<uint16_t>(2 << 12 | (0x40 + c)) : 0x20;
}

void render_frame(std::vector<uint32_t>& frame) {
    for (int line = 0; line < height; line++) render_line(line, frame.data() + line * width);
}

// Process CPU time: the machine is shared, and wall time counts others' work too.
double cpu_us() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

double us_per_frame(std::vector<uint32_t>& frame, int frames) {
    double best = 1e30;
    for (int round = 0; round < 5; round++) {
        double start = cpu_us();
        for (int f = 0; f < frames; f++) {
            auto_anim_counter = static_cast<uint8_t>(f);
            render_frame(frame);
        }
        double us = (cpu_us() - start) / frames;
        if (us < best) best = us;
    }
    return best;
}

int write_ppm(const std::string& path, const std::vector<uint32_t>& frame) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "error: cannot write %s\n", path.c_str());
        return 1;
    }
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    for (uint32_t p : frame) {
        uint8_t rgb[3] = {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                          static_cast<uint8_t>(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    return std::fclose(f) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* ppm_dir = nullptr;
    for (int i = 1; i < argc; i++)
        if (std::strcmp(argv[i], "--ppm") == 0 && i + 1 < argc) {
            ppm_dir = argv[++i];
        } else if (std::strcmp(argv[i], "--plain") == 0) {
            render_simd = 0;
        }

    std::vector<uint8_t> crom = make_crom(), fix = make_fix(), line_rom = make_line_rom();
    if (prepare_graphics(crom.data(), crom.size(), nullptr, 0, fix.data(), line_rom.data(), 0) != 0) return 1;
    video_regs_reset();
    select_palette_bank(0);
    select_fix_source(1);
    fill_palette();

    std::vector<uint32_t> frame(width * height);
    struct scene {
        const char* name;
        void (*build)();
        int frames;
    };
    const scene scenes[] = {
        {"worst", worst_scene, 300}, {"typical", typical_scene, 1000}, {"showcase", showcase_scene, 1000}};
    int status = 0;
    for (const auto& s : scenes) {
        s.build();
        double us = us_per_frame(frame, s.frames);
        std::printf("%-8s %8.1f us/frame (CPU time, %d frames, best of 5)\n", s.name, us, s.frames);
        if (ppm_dir) {
            auto_anim_counter = 0;
            render_frame(frame);
            status |= write_ppm(std::string(ppm_dir) + "/" + s.name + ".ppm", frame);
        }
    }
    free_graphics();
    return status;
}
