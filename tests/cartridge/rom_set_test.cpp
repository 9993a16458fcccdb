// The ROM set the build writes: file sizes, byte order, the bank marks and the drawn tables.
#include <gtest/gtest.h>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "scenes.h"

namespace {

std::vector<uint8_t> rom(const char* name) {
    std::ifstream in(std::string(DEMO_ROM_DIR) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A long of a file that holds each word low byte first.
uint32_t swapped_long(const std::vector<uint8_t>& f, size_t at) {
    return uint32_t(f[at + 1]) << 24 | uint32_t(f[at]) << 16 | uint32_t(f[at + 3]) << 8 | f[at + 2];
}

TEST(DemoRomSet, FilesHaveTheirSizes) {
    struct file_size {
        const char* name;
        size_t size;
    };
    const file_size files[] = {
        {"bios-e.rom", 0x20000}, {"bios-fix.rom", 0x20000}, {"bios-snd.rom", 0x20000},
        {"shrink.rom", 0x10000}, {"demo-p1.p1", 0x100000},  {"demo-p2.p2", 0x400000},
        {"demo-c1.c1", 0x8000},  {"demo-c2.c2", 0x8000},    {"demo-c3.c3", 0x8000},
        {"demo-c4.c4", 0x8000},  {"demo-s1.s1", 0x20000},   {"demo-m1.m1", 0x20000},
        {"demo-v1.v1", 0x10000}, {"demo-v2.v2", 0x10000},
    };
    for (const file_size& f : files) EXPECT_EQ(rom(f.name).size(), f.size) << f.name;
}

TEST(DemoRomSet, ProgramFilesHoldWordsLowByteFirst) {
    std::vector<uint8_t> system = rom("bios-e.rom");
    std::vector<uint8_t> p1 = rom("demo-p1.p1");
    std::vector<uint8_t> p2 = rom("demo-p2.p2");
    ASSERT_EQ(system.size(), 0x20000u);
    ASSERT_EQ(p1.size(), 0x100000u);
    ASSERT_EQ(p2.size(), 0x400000u);
    EXPECT_EQ(swapped_long(system, 0), 0x0010F000u);           // the system stack
    EXPECT_EQ(swapped_long(system, 4) & 0xFE0000, 0xC00000u);  // reset code in the system ROM
    EXPECT_EQ(swapped_long(system, 0x10000), 0x51535953u);     // "QSYS" in the second half
    EXPECT_EQ(swapped_long(p1, 0x100), 0x5156582Du);           // "QVX-"
    EXPECT_EQ(swapped_long(p1, 0x104), 0x43415254u);           // "CART"
    for (uint32_t n = 0; n < 4; n++) {
        EXPECT_EQ(swapped_long(p2, n * 0x100000), 0x51420000u | n << 8) << "bank " << n;
        EXPECT_EQ(swapped_long(p2, n * 0x100000 + 0x90000), 0x51420009u | n << 8) << "bank " << n;
        EXPECT_EQ(swapped_long(p2, n * 0x100000 + 0xFFFFC), 0x51450000u | n) << "bank " << n;
    }
}

// Full size keeps every line; value v keeps v + 1 of the 256, in order, starting with the first.
TEST(DemoRomSet, ShrinkTableDropsLinesEvenly) {
    std::vector<uint8_t> shrink = rom("shrink.rom");
    ASSERT_EQ(shrink.size(), 0x10000u);
    for (int line = 0; line < 256; line++) EXPECT_EQ(shrink[0xFF00 | line], line);
    for (int line = 0; line < 128; line++) EXPECT_EQ(shrink[0x7F00 | line], 2 * line);
    for (int v = 0; v < 256; v++) {
        EXPECT_EQ(shrink[v << 8], 0) << "v " << v;
        for (int line = 1; line <= v; line++) {
            ASSERT_GT(shrink[v << 8 | line], shrink[v << 8 | (line - 1)]) << "v " << v << " line " << line;
        }
    }
}

// Fix tiles: row r is four bytes of two pixels each, low nibble first, from 0x10, 0x18, 0x00, 0x08.
int fix_pixel(const std::vector<uint8_t>& f, int tile, int x, int y) {
    static const int pair_source[4] = {0x10, 0x18, 0x00, 0x08};
    uint8_t b = f[tile * 32 + pair_source[x / 2] + y];
    return (x & 1) ? b >> 4 : b & 15;
}

TEST(DemoRomSet, FixFontIsDrawnAtCharacterCodes) {
    struct glyph_row {
        char c;
        int y;
        const char* pixels;
    };
    const glyph_row rows[] = {
        {'A', 0, "..###..."}, {'A', 3, ".#####.."}, {'0', 6, "..###..."},
        {'T', 6, "...#...."}, {' ', 3, "........"}, {'a', 3, ".#####.."},
    };
    std::vector<uint8_t> system_fix = rom("bios-fix.rom");
    std::vector<uint8_t> cart_fix = rom("demo-s1.s1");
    ASSERT_EQ(system_fix.size(), 0x20000u);
    ASSERT_EQ(cart_fix.size(), 0x20000u);
    for (const glyph_row& r : rows) {
        for (int x = 0; x < 8; x++) {
            int ink = r.pixels[x] == '#';
            EXPECT_EQ(fix_pixel(system_fix, r.c, x, r.y), ink * 1) << r.c << " row " << r.y << " x " << x;
            EXPECT_EQ(fix_pixel(cart_fix, r.c, x, r.y), ink * 2) << r.c << " row " << r.y << " x " << x;
        }
    }
}

// Sprite tile pixel from the first C-ROM pair: the image's even bytes in the first file, odd in the
// second; per row four bytes (planes 0, 2, 1, 3), the left half 0x40 on, bit x & 7 of each.
int sprite_pixel(const std::vector<uint8_t>& even, const std::vector<uint8_t>& odd, int tile, int x, int y) {
    size_t base = size_t(tile) * 128 + (x < 8 ? 0x40 : 0) + 4 * size_t(y);
    uint8_t b0 = even[base / 2], b1 = odd[base / 2], b2 = even[base / 2 + 1], b3 = odd[base / 2 + 1];
    int bit = x & 7;
    return (b0 >> bit & 1) | (b2 >> bit & 1) << 1 | (b1 >> bit & 1) << 2 | (b3 >> bit & 1) << 3;
}

TEST(DemoRomSet, SpriteTilesAreDrawnAsTheScenesExpect) {
    std::vector<uint8_t> c1 = rom("demo-c1.c1"), c2 = rom("demo-c2.c2");
    ASSERT_EQ(c1.size(), 0x8000u);
    ASSERT_EQ(c2.size(), 0x8000u);
    struct case_ {
        int tile, x, y, want;
    };
    const case_ cases[] = {
        {0, 5, 5, 0},
        {1, 0, 0, 1},
        {9, 15, 15, 9},
        {15, 7, 8, 15},
        {TILE_CHECKER, 0, 0, 2},
        {TILE_CHECKER, 4, 0, 1},
        {TILE_CHECKER, 15, 15, 2},
        {TILE_FRAME, 0, 7, 1},
        {TILE_FRAME, 7, 7, 0},
        {TILE_FRAME, 15, 15, 1},
        {TILE_RAMP, 0, 0, 1},
        {TILE_RAMP, 15, 15, 15},
        {TILE_MARKER, 0, 0, 2},
        {TILE_MARKER, 3, 3, 2},
        {TILE_MARKER, 15, 0, 1},
        {TILE_MARKER, 0, 15, 1},
        {TILE_MARKER, 4, 4, 3},
        {TILE_MARKER, 12, 12, 0},
        {TILE_COLUMNS, 0, 9, 1},
        {TILE_COLUMNS, 14, 3, 15},
        {TILE_COLUMNS, 15, 3, 1},
        {TILE_ROWS, 9, 8, 9},
        {'Q', 4, 0, 1},  // the font doubled: ".###." on the top row
        {'Q', 3, 0, 0},
    };
    for (const case_& c : cases) {
        EXPECT_EQ(sprite_pixel(c1, c2, c.tile, c.x, c.y), c.want)
            << "tile " << c.tile << " (" << c.x << ", " << c.y << ")";
    }
    // The animation frames all differ.
    for (int first : {TILE_SPIN, TILE_FILL}) {
        int frames = first == TILE_SPIN ? 8 : 4;
        for (int a = 0; a < frames; a++) {
            for (int b = a + 1; b < frames; b++) {
                bool same = true;
                for (int i = 0; i < 256 && same; i++)
                    same = sprite_pixel(c1, c2, first + a, i & 15, i >> 4) ==
                           sprite_pixel(c1, c2, first + b, i & 15, i >> 4);
                EXPECT_FALSE(same) << "tiles " << first + a << " and " << first + b;
            }
        }
    }
}

}  // namespace
