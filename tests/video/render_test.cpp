#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "tests/video/video_test_data.h"
#include "video/graphics.h"
#include "video/render.h"
#include "video/video_regs.h"

namespace {

constexpr int sprite_entries_for_test = 381;

// Sprite tile codes of the crafted C-ROM.
constexpr uint16_t column_tile = 1;       // pixel = column
constexpr uint16_t column_tile_rev = 2;   // pixel = 15 - column
constexpr uint16_t row_tile = 3;          // pixel = row
constexpr uint16_t row_tile_rev = 4;      // pixel = 15 - row
constexpr uint16_t split_row_tile = 5;    // pixel = row in columns 0-7, 15 - row in 8-15: every row visible
constexpr uint16_t solid_tile_base = 16;  // tiles 16-31: every pixel t & 15

// Fix tile codes of the crafted fix ROMs.
constexpr uint16_t fix_column_tile = 1;  // pixel = column + 1
constexpr uint16_t fix_row_tile = 2;     // pixel = row + 1
constexpr uint16_t fix_holed_tile = 3;   // 5, column 3 transparent

// Every palette entry gets a colour that names its bank and index.
uint32_t colour(int bank, int index) { return 0xFF000000u | uint32_t(bank) << 16 | uint32_t(index); }
uint32_t backdrop(int bank = 0) { return colour(bank, 4095); }
uint32_t sprite_colour(int palette, int pixel, int bank = 0) { return colour(bank, palette * 16 + pixel); }

std::vector<uint8_t> crafted_crom(uint64_t tiles) {
    std::vector<uint8_t> crom(tiles * 128);
    put_crom_tile(crom, column_tile, [](int x, int) { return x; });
    put_crom_tile(crom, column_tile_rev, [](int x, int) { return 15 - x; });
    put_crom_tile(crom, row_tile, [](int, int y) { return y; });
    put_crom_tile(crom, row_tile_rev, [](int, int y) { return 15 - y; });
    put_crom_tile(crom, split_row_tile, [](int x, int y) { return x < 8 ? y : 15 - y; });
    for (int t = solid_tile_base; t < 32; t++) put_crom_tile(crom, t, [t](int, int) { return t & 15; });
    return crom;
}

std::vector<uint8_t> crafted_fix(uint64_t tiles) {
    std::vector<uint8_t> rom(tiles * 32);
    put_srom_tile(rom, fix_column_tile, [](int x, int) { return x + 1; });
    put_srom_tile(rom, fix_row_tile, [](int, int y) { return y + 1; });
    put_srom_tile(rom, fix_holed_tile, [](int x, int) { return x == 3 ? 0 : 5; });
    return rom;
}

bool cpu_has_avx2() {
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// Every case runs on the plain path and, where the CPU has it, on the AVX2 path.
class render_test : public ::testing::TestWithParam<int> {
   protected:
    void SetUp() override {
        if (GetParam() && !cpu_has_avx2()) GTEST_SKIP() << "no AVX2 on this CPU";
        render_simd = GetParam();
        prepare(crafted_crom(32), {}, 0);
    }
    void TearDown() override {
        free_graphics();
        render_simd = cpu_has_avx2() ? 1 : 0;
    }

    void prepare(const std::vector<uint8_t>& crom, const std::vector<uint8_t>& srom, uint32_t bank_type) {
        std::vector<uint8_t> system_fix = crafted_fix(4096);
        std::vector<uint8_t> line_rom = identity_line_rom();
        ASSERT_EQ(prepare_graphics(crom.data(), crom.size(), srom.data(), srom.size(), system_fix.data(),
                                   line_rom.data(), bank_type),
                  0);
        video_regs_reset();
        select_palette_bank(0);
        select_fix_source(1);
        for (int b = 0; b < 2; b++)
            for (int i = 0; i < 4096; i++) palette_rgb32[b][i] = colour(b, i);
    }

    // A sprite whose top lies on visible line top (raster top + 16).
    static void set_sprite(int j, int x, int top, int height, int h = 15, int v = 0xFF) {
        int y = top + 16;
        vram[0x8000 + j] = static_cast<uint16_t>(h << 8 | v);
        vram[0x8200 + j] = static_cast<uint16_t>(((512 - y) & 0x1FF) << 7 | height);
        vram[0x8400 + j] = static_cast<uint16_t>(x << 7);
    }
    // An entry chained to the previous one; its own position and height bits must not matter.
    static void set_sticky(int j, int h) {
        vram[0x8000 + j] = static_cast<uint16_t>(h << 8 | 0x33);
        vram[0x8200 + j] = 0xFF80 | 0x40 | 0x05;
        vram[0x8400 + j] = 0x1234;
    }
    static void set_tile(int j, int i, uint32_t code, uint16_t attr) {
        vram[j * 64 + 2 * i] = static_cast<uint16_t>(code);
        vram[j * 64 + 2 * i + 1] = attr;
    }
    static void set_all_tiles(int j, uint32_t code, uint16_t attr) {
        for (int i = 0; i < 32; i++) set_tile(j, i, code, attr);
    }
    static void set_fix(int column, int fix_row, uint16_t code, int palette) {
        vram[0x7000 + 32 * column + fix_row] = static_cast<uint16_t>(palette << 12 | code);
    }

    static std::vector<uint32_t> render(int line) {
        std::vector<uint32_t> row(320, 0xDEADBEEF);
        render_line(line, row.data());
        return row;
    }
    static std::vector<uint32_t> blank_row(int bank = 0) {
        return std::vector<uint32_t>(320, backdrop(bank));
    }
};

// Writes the columns of a sprite tile row at consecutive screen x (wrapping at 512), as they should appear.
void put_columns(std::vector<uint32_t>& row, int x, int palette, const std::vector<int>& pixels) {
    for (int p : pixels) {
        if (x < 320 && p != 0) row[x] = sprite_colour(palette, p);
        x = (x + 1) & 0x1FF;
    }
}

// The pixels that tile columns show with the column tile, or with the reversed one.
std::vector<int> column_pixels(const std::vector<int>& columns, bool reversed) {
    std::vector<int> pixels;
    for (int k : columns) pixels.push_back(reversed ? 15 - k : k);
    return pixels;
}

std::vector<int> split_row_pixels(int row) {
    std::vector<int> pixels(8, row);
    pixels.resize(16, 15 - row);
    return pixels;
}

std::vector<int> range(int from, int to, int step = 1) {
    std::vector<int> v;
    for (int i = from; step > 0 ? i <= to : i >= to; i += step) v.push_back(i);
    return v;
}

TEST_P(render_test, backdrop_of_the_active_bank) {
    EXPECT_EQ(render(0), blank_row(0));
    select_palette_bank(1);
    EXPECT_EQ(render(223), blank_row(1));
}

TEST_P(render_test, full_size_rows_and_tiles) {
    set_sprite(0, 100, 0, 2);
    set_tile(0, 0, row_tile, 0x0200);
    set_tile(0, 1, row_tile_rev, 0x0300);
    for (int line = 0; line < 40; line++) {
        auto expected = blank_row();
        if (line < 32) {
            int row = line & 15;
            int pixel = line < 16 ? row : 15 - row;
            put_columns(expected, 100, line < 16 ? 2 : 3, std::vector<int>(16, pixel));
        }
        ASSERT_EQ(render(line), expected) << "line " << line;
    }
}

TEST_P(render_test, horizontal_shrink_and_flip) {
    struct shrink_case {
        int h;
        uint16_t flip;
        std::vector<int> columns;  // tile columns in screen order
    };
    const shrink_case cases[] = {
        {0, 0, {8}},
        {1, 0, {4, 8}},
        {3, 0, {2, 4, 8, 12}},
        {7, 0, range(0, 14, 2)},
        {8, 0, {0, 2, 4, 6, 8, 9, 10, 12, 14}},
        {14, 0, {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {15, 0, range(0, 15)},
        {0, 1, {7}},
        {7, 1, range(15, 1, -2)},
        {15, 1, range(15, 0, -1)},
    };
    for (const auto& c : cases) {
        for (bool reversed : {false, true}) {
            std::memset(vram, 0, sizeof vram);
            set_sprite(0, 100, 5, 1, c.h);
            set_all_tiles(0, reversed ? column_tile_rev : column_tile,
                          static_cast<uint16_t>(0x0100 | c.flip));
            auto expected = blank_row();
            put_columns(expected, 100, 1, column_pixels(c.columns, reversed));
            EXPECT_EQ(render(5), expected) << "h " << c.h << " flip " << c.flip << " reversed " << reversed;
        }
    }
}

TEST_P(render_test, x_clipping_and_wrap) {
    struct wrap_case {
        int x, h;
        int first_x;               // screen x of the first column shown
        std::vector<int> columns;  // tile columns shown from there on
    };
    const wrap_case cases[] = {
        {500, 15, 0, {12, 13, 14, 15}},
        {497, 15, 0, {15}},
        {496, 15, 0, {}},
        {320, 15, 0, {}},
        {400, 15, 0, {}},
        {319, 15, 319, {0}},
        {310, 15, 310, range(0, 9)},
        {305, 15, 305, range(0, 14)},
        {304, 15, 304, range(0, 15)},
        {511, 7, 0, range(2, 14, 2)},
        {0, 15, 0, range(0, 15)},
    };
    for (const auto& c : cases) {
        for (bool reversed : {false, true}) {
            std::memset(vram, 0, sizeof vram);
            set_sprite(0, c.x, 0, 1, c.h);
            set_all_tiles(0, reversed ? column_tile_rev : column_tile, 0x0100);
            auto expected = blank_row();
            put_columns(expected, c.first_x, 1, column_pixels(c.columns, reversed));
            EXPECT_EQ(render(0), expected) << "x " << c.x << " reversed " << reversed;
        }
    }
}

TEST_P(render_test, sticky_chains) {
    struct chain_case {
        int x;
        std::vector<int> h;  // first entry, then the sticky ones
        std::vector<int> drawn_x;
    };
    const chain_case cases[] = {
        {100, {15, 15}, {100, 116}},     {100, {7, 15}, {100, 108}}, {100, {15, 3, 15}, {100, 116, 120}},
        {300, {15, 15, 15}, {300, 316}}, {480, {15, 15, 15}, {0}},  // 480 and 496 are off screen, yet the
                                                                    // chain goes on to 512 = 0
    };
    for (const auto& c : cases) {
        std::memset(vram, 0, sizeof vram);
        set_sprite(10, c.x, 20, 2, c.h[0]);
        set_all_tiles(10, column_tile, 0x0100);
        int x = c.x;
        std::vector<int> xs = {x};
        for (size_t i = 1; i < c.h.size(); i++) {
            set_sticky(10 + int(i), c.h[i]);
            set_all_tiles(10 + int(i), column_tile, 0x0100);
            x = (x + c.h[i - 1] + 1) & 0x1FF;
            xs.push_back(x);
        }
        auto expected = blank_row();
        for (size_t i = 0; i < xs.size(); i++) {
            bool drawn = false;
            for (int d : c.drawn_x) drawn |= d == xs[i];
            if (!drawn) continue;
            std::vector<int> columns;
            for (int k = 0; k < 16; k++)
                if (hshrink_table[c.h[i]][k]) columns.push_back(k);
            put_columns(expected, xs[i], 1, columns);
        }
        EXPECT_EQ(render(20), expected) << "chain at " << c.x;
        EXPECT_EQ(render(52), blank_row()) << "the chain shares the first entry's height";
    }
}

TEST_P(render_test, sticky_entry_keeps_the_first_entrys_rows) {
    vshrink_table[0x33 << 8 | 6] = 0x0F;  // what the sticky entry's own shrink byte would select
    set_sprite(0, 100, 10, 1, 15, 0xFF);
    set_all_tiles(0, row_tile, 0x0100);
    set_sticky(1, 15);
    set_all_tiles(1, row_tile, 0x0200);
    auto expected = blank_row();
    put_columns(expected, 100, 1, std::vector<int>(16, 6));
    put_columns(expected, 116, 2, std::vector<int>(16, 6));
    EXPECT_EQ(render(16), expected);
}

TEST_P(render_test, chains_across_scan_blocks) {
    // A chain from entry 14 to 40 crosses two boundaries of 16 entries, a whole block of it sticky.
    set_sprite(14, 0, 30, 1, 1);
    for (int j = 15; j <= 40; j++) set_sticky(j, 1);
    // A chain whose head is off the line, its sticky entries running into the next block.
    set_sprite(44, 0, 100, 1, 15);
    for (int j = 45; j <= 52; j++) set_sticky(j, 15);
    // The last entries: a chain over the start of the last, partial block, and the very last entry.
    set_sprite(367, 200, 30, 1, 15);
    set_sticky(368, 15);
    set_sprite(380, 280, 30, 1, 15);
    for (int j = 0; j < sprite_entries_for_test; j++) set_all_tiles(j, column_tile, 0x0100);
    auto expected = blank_row();
    for (int k = 0; k <= 26; k++) put_columns(expected, 2 * k, 1, {4, 8});
    put_columns(expected, 200, 1, range(0, 15));
    put_columns(expected, 216, 1, range(0, 15));
    put_columns(expected, 280, 1, range(0, 15));
    EXPECT_EQ(render(30), expected);
}

TEST_P(render_test, a_head_off_the_line_ends_the_running_chain) {
    set_sprite(96, 200, 30, 1, 15);
    for (int j = 97; j <= 111; j++) set_sticky(j, 15);
    set_sprite(112, 0, 100, 1, 15);                      // a block with nothing on the line
    for (int j = 128; j <= 140; j++) set_sticky(j, 15);  // continues entry 127, not the chain of 96
    for (int j = 96; j <= 140; j++) set_all_tiles(j, column_tile, 0x0100);
    auto expected = blank_row();
    for (int x = 200; x <= 312; x += 16) put_columns(expected, x, 1, range(0, 15));
    EXPECT_EQ(render(30), expected);
}

TEST_P(render_test, height_zero_hides_the_chain) {
    set_sprite(0, 100, 0, 0);
    set_sticky(1, 15);
    set_all_tiles(1, column_tile, 0x0100);
    set_sprite(2, 200, 0, 1);
    set_all_tiles(2, column_tile, 0x0200);
    auto expected = blank_row();
    put_columns(expected, 200, 2, range(0, 15));
    EXPECT_EQ(render(3), expected);
}

TEST_P(render_test, vertical_position_and_wrap) {
    struct vertical_case {
        int y;  // raster line of the top, 0 meaning 512
        int height;
        int line;
        int tile, row;  // -1: not on the line
    };
    const vertical_case cases[] = {
        {0, 2, 0, 1, 0},
        {0, 2, 15, 1, 15},
        {0, 2, 16, -1, 0},
        {500, 2, 0, 1, 12},
        {500, 2, 3, 1, 15},
        {500, 2, 4, -1, 0},
        {40, 1, 23, -1, 0},
        {40, 1, 24, 0, 0},
        {40, 1, 39, 0, 15},
        {40, 1, 40, -1, 0},
        {230, 3, 223, 0, 9},
        {1, 32, 0, 0, 15},
        {1, 32, 223, 14, 14},
        // Height 32 covers all 512 lines; lines 256-511 below the top read the shrink table upside down.
        {200, 32, 0, 20, 8},
        {200, 32, 223, 2, 7},
        {300, 40, 0, 14, 4},
        {200, 40, 0, 20, 8},
    };
    for (const auto& c : cases) {
        std::memset(vram, 0, sizeof vram);
        int y = c.y == 0 ? 512 : c.y;
        set_sprite(0, 50, y - 16, c.height);
        for (int i = 0; i < 32; i++) set_tile(0, i, split_row_tile, static_cast<uint16_t>(i << 8));
        auto expected = blank_row();
        if (c.tile >= 0) put_columns(expected, 50, c.tile, split_row_pixels(c.row));
        EXPECT_EQ(render(c.line), expected) << "y " << c.y << " height " << c.height << " line " << c.line;
    }
}

TEST_P(render_test, vertical_shrink_reads_the_line_rom) {
    vshrink_table[0x12 << 8 | 5] = 0x37;  // line 5 of a sprite shrunk to 0x12 shows tile 3, row 7
    set_sprite(0, 60, 100, 2, 15, 0x12);
    set_tile(0, 3, row_tile, 0x0600);
    auto expected = blank_row();
    put_columns(expected, 60, 6, std::vector<int>(16, 7));
    EXPECT_EQ(render(105), expected);
}

TEST_P(render_test, tall_sprites_repeat_their_shrunk_image) {
    vshrink_table[0x100] = 0x00;
    vshrink_table[0x101] = 0x01;
    struct repeat_case {
        int d, palette, pixel;
    };
    // m = 4: entries 0 and 1 plain, then 1 and 0 upside down (tile 31, rows 14 and 15), then 0 again.
    const repeat_case cases[] = {{0, 1, 15}, {1, 1, 14}, {2, 2, 14}, {3, 2, 15},
                                 {4, 1, 15}, {7, 2, 15}, {9, 1, 14}};
    for (int height : {33, 63}) {
        std::memset(vram, 0, sizeof vram);
        set_sprite(0, 80, 0, height, 15, 1);
        set_tile(0, 0, row_tile_rev, 0x0100);
        set_tile(0, 31, row_tile, 0x0200);
        for (const auto& c : cases) {
            auto expected = blank_row();
            put_columns(expected, 80, c.palette, std::vector<int>(16, c.pixel));
            EXPECT_EQ(render(c.d), expected) << "height " << height << " d " << c.d;
        }
    }
}

TEST_P(render_test, vertical_flip_and_both_flips) {
    set_sprite(0, 30, 0, 1);
    set_all_tiles(0, row_tile, 0x0102);
    set_sprite(1, 60, 0, 1);
    set_all_tiles(1, column_tile, 0x0203);
    set_sprite(2, 90, 0, 1);
    set_all_tiles(2, row_tile_rev, 0x0303);
    for (int line : {0, 4, 15}) {
        auto expected = blank_row();
        put_columns(expected, 30, 1, std::vector<int>(16, 15 - line));
        put_columns(expected, 60, 2, range(15, 0, -1));
        put_columns(expected, 90, 3, std::vector<int>(16, line));
        EXPECT_EQ(render(line), expected) << "line " << line;
    }
}

TEST_P(render_test, ninety_six_sprites_per_line) {
    struct limit_case {
        const char* what;
        int moved;       // entry moved away (-1: none)
        int moved_x;     // its new x, or -1 to move it off the line
        int last_drawn;  // highest entry drawn
    };
    const limit_case cases[] = {
        {"entries in order", -1, 0, 95},
        {"an entry at x 400 uses up one", 5, 400, 95},
        {"an entry off the line does not", 5, -1, 96},
    };
    for (const auto& c : cases) {
        std::memset(vram, 0, sizeof vram);
        for (int j = 0; j < 100; j++) {
            set_sprite(j, 3 * j, 10, 1, 0);
            set_all_tiles(j, column_tile, 0x0100);
        }
        if (c.moved >= 0) {
            if (c.moved_x >= 0) {
                set_sprite(c.moved, c.moved_x, 10, 1, 0);
            } else {
                set_sprite(c.moved, 3 * c.moved, 100, 1, 0);
            }
        }
        auto expected = blank_row();
        for (int j = 0; j <= c.last_drawn; j++)
            if (j != c.moved) expected[3 * j] = sprite_colour(1, 8);
        EXPECT_EQ(render(10), expected) << c.what;
    }
}

TEST_P(render_test, later_entries_draw_over_earlier_ones) {
    set_sprite(0, 50, 0, 1);
    set_all_tiles(0, solid_tile_base + 9, 0x0100);
    set_sprite(1, 50, 0, 1);
    set_all_tiles(1, column_tile, 0x0200);
    auto expected = blank_row();
    put_columns(expected, 50, 1, std::vector<int>(16, 9));
    put_columns(expected, 50, 2, range(0, 15));  // its column 0 is transparent
    EXPECT_EQ(render(0), expected);
}

TEST_P(render_test, auto_animation_and_code_mask) {
    struct code_case {
        uint32_t code;
        uint16_t attr;
        uint8_t disabled;
        int solid;  // the solid tile's value, or -1 for the column tile
    };
    // The crafted C-ROM has 32 tiles: mask 31, so 0x1235 is tile 21 (solid 5).
    const code_case cases[] = {
        {0x1230, 0x0008, 0, 5}, {0x1230, 0x0004, 0, 1}, {0x1230, 0x0000, 0, 0},  {0x1230, 0x000C, 0, 5},
        {0x1230, 0x0008, 1, 5}, {0x0015, 0x00F0, 0, 5}, {0xFFE1, 0x0000, 0, -1},
    };
    auto_anim_counter = 13;
    for (const auto& c : cases) {
        std::memset(vram, 0, sizeof vram);
        video_regs.anim_disabled = c.disabled;
        set_sprite(0, 40, 0, 1);
        set_all_tiles(0, c.code, static_cast<uint16_t>(0x0100 | c.attr));
        auto expected = blank_row();
        put_columns(expected, 40, 1, c.solid < 0 ? range(0, 15) : std::vector<int>(16, c.solid));
        EXPECT_EQ(render(0), expected) << std::hex << c.code << " attr " << c.attr;
    }
}

TEST_P(render_test, attribute_bits_extend_the_tile_code) {
    std::vector<uint8_t> crom = crafted_crom(0x10002);
    put_crom_tile(crom, 0x10001, [](int, int) { return 3; });
    prepare(crom, {}, 0);
    ASSERT_EQ(sprite_tile_mask, 0x1FFFFu);
    struct high_case {
        uint16_t attr;
        int solid;  // -1: the column tile
    };
    const high_case cases[] = {{0x0010, 3}, {0x0020, -1}, {0x0030, 3}, {0x0000, -1}};
    for (const auto& c : cases) {
        set_sprite(0, 40, 0, 1);
        set_all_tiles(0, 0x0001, static_cast<uint16_t>(0x0100 | c.attr));
        auto expected = blank_row();
        put_columns(expected, 40, 1, c.solid < 0 ? range(0, 15) : std::vector<int>(16, c.solid));
        EXPECT_EQ(render(0), expected) << std::hex << c.attr;
    }
}

TEST_P(render_test, sprites_use_the_active_palette_bank) {
    set_sprite(0, 0, 0, 1);
    set_all_tiles(0, solid_tile_base + 2, 0x0700);
    select_palette_bank(1);
    auto expected = blank_row(1);
    for (int x = 0; x < 16; x++) expected[x] = sprite_colour(7, 2, 1);
    EXPECT_EQ(render(0), expected);
}

TEST_P(render_test, system_fix_layer_rows_and_transparency) {
    // Line 13 is raster 29: fix row 3, tile row 5.
    set_fix(0, 3, fix_row_tile, 4);
    set_fix(39, 3, fix_column_tile, 15);
    set_fix(5, 3, fix_holed_tile, 2);
    set_fix(6, 3, 0, 2);  // tile 0 is blank
    set_sprite(0, 40, 0, 32);
    set_all_tiles(0, solid_tile_base + 9, 0x0100);
    auto expected = blank_row();
    put_columns(expected, 40, 1, std::vector<int>(16, 9));
    for (int i = 0; i < 8; i++) {
        expected[i] = sprite_colour(4, 6);
        expected[312 + i] = sprite_colour(15, i + 1);
        if (i != 3) expected[40 + i] = sprite_colour(2, 5);
    }
    EXPECT_EQ(render(13), expected);
    EXPECT_EQ(render(16)[0], backdrop()) << "line 16 is fix row 4";
}

TEST_P(render_test, cartridge_fix_codes_past_the_rom_are_skipped) {
    std::vector<uint8_t> srom = crafted_fix(10);
    put_srom_tile(srom, 9, [](int, int) { return 7; });
    prepare(crafted_crom(32), srom, 0);
    select_fix_source(0);
    set_fix(0, 2, 9, 1);
    set_fix(1, 2, 10, 1);
    set_fix(2, 2, 0xFFF, 1);
    set_fix(3, 2, fix_column_tile, 1);
    auto expected = blank_row();
    for (int i = 0; i < 8; i++) {
        expected[i] = sprite_colour(1, 7);
        expected[24 + i] = sprite_colour(1, i + 1);
    }
    EXPECT_EQ(render(0), expected);
    select_fix_source(1);
    EXPECT_EQ(render(0)[8], backdrop()) << "system tile 10 is blank";
}

TEST_P(render_test, fix_banking) {
    std::vector<uint8_t> srom(4 * 4096 * 32);
    for (int bank = 0; bank < 4; bank++)
        put_srom_tile(srom, bank * 4096 + 1, [bank](int, int) { return bank + 1; });
    struct bank_case {
        uint32_t type;
        int source;
        uint16_t word0, word1;  // bank words of the row for columns 0-5 and 6-11
        int banks[12];
    };
    const bank_case cases[] = {
        {1, 0, 0x0000, 0x0FFF, {3, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0}},
        {1, 0, 0x01B1, 0xF4E4, {3, 2, 1, 0, 3, 2, 2, 3, 0, 1, 2, 3}},
        {2, 0, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {1, 1, 0x0000, 0x0000, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        prepare(crafted_crom(32), srom, c.type);
        ASSERT_EQ(fix_banking_active, 1);
        select_fix_source(c.source);
        const int r = 5;  // line 24, raster 40
        for (int col = 0; col < 40; col++) set_fix(col, r, 1, 3);
        for (int i = 0; i < 32 * 7; i++)
            vram[0x7500 + i] = 0x0AAA;  // bank 1 where the row's words are not read
        vram[0x7500 + (r - 1)] = c.word0;
        vram[0x7500 + (r - 1) + 32] = c.word1;
        auto row = render(24);
        for (int col = 0; col < 12; col++) {
            // The system fix tile 1 is the column tile.
            uint32_t want = c.banks[col] < 0 ? sprite_colour(3, 1) : sprite_colour(3, c.banks[col] + 1);
            EXPECT_EQ(row[col * 8], want) << "type " << c.type << " source " << c.source << " column " << col;
        }
        if (c.type == 1 && c.source == 0) {
            EXPECT_EQ(row[20 * 8], sprite_colour(3, 2)) << "bank 1 from 0x0AAA";
        }
    }
}

// Scenes of random VRAM, tiles and line ROM (sticky runs, tall and wrapping sprites, the line limit,
// x wrap, banked cartridge fix): the AVX2 path must give the plain path's pixels on every line.
class render_paths_test : public render_test {};

TEST_P(render_paths_test, avx2_matches_plain_on_random_scenes) {
    // A long period: a byte from a 32-bit LCG repeats every 65,536 draws, which would make fix tiles t
    // and t + 2048 alike, and so the four fix banks.
    std::mt19937 random(0x2468ACE);
    std::vector<uint8_t> crom(300 * 128), srom(2 * 4096 * 32 + 64);
    for (auto& b : crom) b = static_cast<uint8_t>(random());
    for (auto& b : srom) b = static_cast<uint8_t>(random());
    prepare(crom, srom, 1);
    for (auto& b : vshrink_table) b = static_cast<uint8_t>(random());
    for (int scene = 0; scene < 36; scene++) {
        for (auto& w : vram) w = static_cast<uint16_t>(random());
        // Per scene: how often an entry is sticky (1 in n), how often it has a height at all (sparse
        // scenes leave whole blocks of entries off the line), and the largest height.
        const int sticky_one_in = 1 + scene % 6, shown_one_in = scene % 4 == 3 ? 24 : 1;
        const int max_height = scene % 3 == 0 ? 64 : 4;
        for (int j = 0; j < sprite_entries_for_test; j++) {
            uint16_t sticky = random() % sticky_one_in == 0 ? 0x40 : 0;
            uint16_t height = random() % shown_one_in == 0 ? static_cast<uint16_t>(random() % max_height) : 0;
            vram[0x8200 + j] = static_cast<uint16_t>((vram[0x8200 + j] & 0xFF80) | sticky | height);
        }
        auto_anim_counter = static_cast<uint8_t>(random());
        select_palette_bank(scene & 1);
        select_fix_source(scene % 4 < 2 ? 1 : 0);
        for (int line = 0; line < 224; line++) {
            render_simd = 0;
            auto plain = render(line);
            render_simd = 1;
            ASSERT_EQ(render(line), plain) << "scene " << scene << " line " << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(paths, render_test, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? "avx2" : "plain";
                         });

// Set up as the AVX2 run: skipped where the CPU lacks it.
INSTANTIATE_TEST_SUITE_P(both, render_paths_test, ::testing::Values(1));

}  // namespace
