/*
 * Checks how prepare_graphics turns ROM images into tables of one byte per pixel: 128 bytes of
 * C-ROM become a sprite tile of 256 pixels, and 32 bytes of fix ROM become a tile of 64. The tests
 * craft an image, pass it through the fixture's prepare and read the global tables and counts it
 * leaves behind. Those globals are shared by the tests, so the fixture frees the graphics after
 * each one. Other cases cover tile counts, fix banking, the starting palette, the shrink table,
 * short images and repeated freeing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/video/video_test_data.h"
#include "video/graphics.h"
#include "video/video_regs.h"

namespace {

// Supplies a blank system fix image of 4096 tiles and a line ROM. A test that needs other contents
// changes these members before it calls prepare.
class graphics_test : public ::testing::Test {
   protected:
    std::vector<uint8_t> system_fix = std::vector<uint8_t>(0x20000);
    std::vector<uint8_t> line_rom = identity_line_rom();

    // Returns what prepare_graphics returns, 0 on success. The C-ROM size is a separate argument
    // and must not exceed the vector's size.
    int prepare(const std::vector<uint8_t>& crom, uint64_t crom_size, const std::vector<uint8_t>& srom,
                uint32_t bank_type = 0) {
        return prepare_graphics(crom.data(), crom_size, srom.data(), srom.size(), system_fix.data(),
                                line_rom.data(), bank_type, system_fix.size(), line_rom.size());
    }
    void TearDown() override { free_graphics(); }
};

uint8_t sprite_pixel(uint64_t tile, int x, int y) { return sprite_tiles[tile * 256 + y * 16 + x]; }

// Whole tiles are counted first, then rounded up, with 1 as the least: 255 bytes hold one whole
// tile and give 1, while 5 * 128 bytes hold five and give 8. 48 MiB hold 393,216 tiles and give
// 524,288.
TEST(sprite_tile_count, rounds_up_to_a_power_of_two) {
    struct count_case {
        uint64_t crom_size, count;
    };
    const count_case cases[] = {
        {0, 1},
        {100, 1},
        {128, 1},
        {200, 1},
        {255, 1},
        {256, 2},
        {3 * 128, 4},
        {4 * 128, 4},
        {5 * 128, 8},
        {48ull << 20, 524288},
        {1ull << 27, 1u << 20},
        // Past 2^20 tiles no code can reach a tile, and the count must not run away or wrap.
        {(1ull << 27) + 128, 1u << 20},
        {1ull << 40, 1u << 20},
        {UINT64_MAX, 1u << 20},
    };
    for (const auto& c : cases) EXPECT_EQ(sprite_tile_count(c.crom_size), c.count) << c.crom_size;
}

// The mask is the rounded count less one, so a masked code can select a tile past the ROM's end,
// and that tile must be blank. With 3 * 128 bytes the mask is 3: tiles 0-2 are decoded and tile 3
// reads as 0.
TEST_F(graphics_test, tile_count_mask_and_blank_tail) {
    struct prepare_case {
        uint64_t crom_size;
        uint32_t mask;
        uint64_t decoded;
    };
    const prepare_case cases[] = {{0, 0, 0},   {100, 0, 0},     {128, 0, 1},
                                  {200, 0, 1}, {3 * 128, 3, 3}, {4 * 128, 3, 4}};
    for (const auto& c : cases) {
        std::vector<uint8_t> crom(c.crom_size);
        for (uint64_t t = 0; t < c.crom_size / 128; t++) put_crom_tile(crom, t, [](int, int) { return 9; });
        // At 200 bytes this fills bytes 128-199. Decoding them by mistake would give nonzero
        // pixels or a larger mask.
        for (uint64_t i = c.crom_size / 128 * 128; i < c.crom_size; i++) crom[i] = 0xFF;  // partial tile
        ASSERT_EQ(prepare(crom, c.crom_size, {}), 0);
        EXPECT_EQ(sprite_tile_mask, c.mask) << c.crom_size;
        for (uint64_t t = 0; t <= c.mask; t++) {
            uint8_t expected = t < c.decoded ? 9 : 0;
            for (int i = 0; i < 256; i++)
                ASSERT_EQ(sprite_tiles[t * 256 + i], expected) << c.crom_size << " tile " << t;
        }
    }
}

// Each case sets one bit in two blank tiles and expects one pixel to change. Within a tile, bytes
// 0x40-0x7F hold columns 0-7 and bytes 0x00-0x3F columns 8-15, four bytes to a row, with bit 0
// leftmost. The four bytes give pixel bits 1, 4, 2 and 8 in that order. Byte 0x3D is thus row 15,
// second byte, and its bit 4 sets column 12 to 4.
TEST_F(graphics_test, sprite_plane_bits) {
    struct plane_case {
        int offset;
        uint8_t value;
        int tile, x, y;
        uint8_t pixel;
    };
    const plane_case cases[] = {
        {0x40, 0x01, 0, 0, 0, 1}, {0x41, 0x01, 0, 0, 0, 4},  {0x42, 0x01, 0, 0, 0, 2},
        {0x43, 0x01, 0, 0, 0, 8}, {0x00, 0x80, 0, 15, 0, 1}, {0x00, 0x01, 0, 8, 0, 1},
        {0x40, 0x80, 0, 7, 0, 1}, {0x7F, 0x01, 0, 0, 15, 8}, {0x3D, 0x10, 0, 12, 15, 4},
        {0x46, 0x08, 0, 3, 1, 2}, {0xC0, 0x01, 1, 0, 0, 1},  {0x80, 0x40, 1, 14, 0, 1},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> crom(256);
        crom[c.offset] = c.value;
        prepare(crom, crom.size(), {});
        for (int t = 0; t < 2; t++)
            for (int y = 0; y < 16; y++)
                for (int x = 0; x < 16; x++) {
                    uint8_t expected = (t == c.tile && x == c.x && y == c.y) ? c.pixel : 0;
                    ASSERT_EQ(sprite_pixel(t, x, y), expected)
                        << "byte " << std::hex << c.offset << "=" << int(c.value) << " at " << std::dec << t
                        << ":" << x << "," << y;
                }
    }
}

// The factors for x and y differ so that swapped axes show: pixel 1,0 is 3 but pixel 0,1 is 5.
TEST_F(graphics_test, sprite_tile_round_trip) {
    std::vector<uint8_t> crom(4 * 128);
    put_crom_tile(crom, 2, [](int x, int y) { return (x * 3 + y * 5) & 15; });
    prepare(crom, crom.size(), {});
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) EXPECT_EQ(sprite_pixel(2, x, y), (x * 3 + y * 5) & 15) << x << "," << y;
}

struct fix_case {
    int offset;
    uint8_t value;
    int x0, y;  // the pixel of the low nibble; the high nibble is the next pixel to the right
};
// The low three bits of the offset are the row and the next two choose the column pair: 0x10
// starts at column 0, 0x18 at 2, 0x00 at 4 and 0x08 at 6. Offset 0x1F is therefore row 7, columns
// 2 and 3.
const fix_case fix_cases[] = {
    {0x10, 0x21, 0, 0}, {0x00, 0x43, 4, 0}, {0x1F, 0x65, 2, 7},
    {0x0B, 0x87, 6, 3}, {0x13, 0xF0, 0, 3}, {0x05, 0x0C, 4, 5},
};

// Checks all 64 pixels, so a nibble that lands in a second place fails too. Value 0x21 at column 0
// must give 1, then 2.
void expect_fix_tile(const uint8_t* tile, const fix_case& c) {
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            uint8_t expected = 0;
            if (y == c.y && x == c.x0) expected = c.value & 0xF;
            if (y == c.y && x == c.x0 + 1) expected = c.value >> 4;
            ASSERT_EQ(tile[y * 8 + x], expected)
                << "byte " << std::hex << c.offset << " pixel " << std::dec << x << "," << y;
        }
}

TEST_F(graphics_test, fix_nibble_order_in_cartridge_tiles) {
    for (const auto& c : fix_cases) {
        std::vector<uint8_t> srom(64);
        // The byte goes into the second tile, whose pixels start at 64, which also checks the step
        // from tile to tile.
        srom[32 + c.offset] = c.value;
        prepare({}, 0, srom);
        ASSERT_EQ(cart_fix_count, 2u);
        expect_fix_tile(cart_fix_tiles + 64, c);
    }
}

TEST_F(graphics_test, fix_nibble_order_in_system_tiles) {
    for (const auto& c : fix_cases) {
        std::fill(system_fix.begin(), system_fix.end(), 0);
        // Uses the last of the 4096 tiles, so the whole image must have been decoded.
        system_fix[4095 * 32 + c.offset] = c.value;
        prepare({}, 0, {});
        expect_fix_tile(system_fix_tiles + 4095 * 64, c);
    }
}

TEST_F(graphics_test, fix_tile_round_trip) {
    std::vector<uint8_t> srom(32 * 3);
    put_srom_tile(srom, 1, [](int x, int y) { return (x + 7 * y) & 15; });
    prepare({}, 0, srom);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) EXPECT_EQ(cart_fix_tiles[64 + y * 8 + x], (x + 7 * y) & 15);
}

// A partial tile is not counted: 100 bytes give 3. Banking needs both a nonzero type and more than
// 4096 tiles, so 0x20000 bytes leave it off and one more tile turns it on.
TEST_F(graphics_test, cartridge_fix_count_and_banking) {
    struct bank_case {
        uint64_t srom_size;
        uint32_t type;
        uint64_t count;
        int32_t banking;
    };
    const bank_case cases[] = {
        {0, 1, 0, 0},          {100, 0, 3, 0},        {0x20000, 1, 4096, 0}, {0x20000, 2, 4096, 0},
        {0x20020, 1, 4097, 1}, {0x20020, 0, 4097, 0}, {0x40000, 2, 8192, 1},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> srom(c.srom_size);
        prepare({}, 0, srom, c.type);
        EXPECT_EQ(cart_fix_count, c.count) << c.srom_size;
        EXPECT_EQ(fix_banking_active, c.banking) << c.srom_size << " type " << c.type;
        EXPECT_EQ(fix_bank_type, c.type);
    }
}

TEST_F(graphics_test, palette_start_fill_and_shrink_copy) {
    // Both writes come before prepare, which must replace them with the starting colour in both
    // banks.
    palette_write(0x400000, 0x7FFF);
    palette_rgb32[1][4095] = 0x12345678;
    line_rom[0x1234] = 0x5A;
    prepare({}, 0, {});
    for (int b = 0; b < 2; b++)
        for (int i = 0; i < 4096; i++) ASSERT_EQ(palette_rgb32[b][i], 0xFF040404u) << b << ":" << i;
    EXPECT_EQ(vshrink_table[0x1234], 0x5A);
    EXPECT_EQ(vshrink_table[0xFFFF], 0xFF);
}

TEST_F(graphics_test, short_system_images_read_as_zero_padded) {
    // Exactly sized heap copies, so a read past either end is caught by the address sanitizer.
    std::vector<uint8_t> short_fix(40, 0x11);
    std::vector<uint8_t> short_line(300, 0x22);
    // Called directly because the fixture's prepare passes its own full-size images. The C-ROM and
    // fix ROM are null with size 0.
    prepare_graphics(nullptr, 0, nullptr, 0, short_fix.data(), short_line.data(), 0, short_fix.size(),
                     short_line.size());
    EXPECT_EQ(system_fix_tiles[0], 1);
    EXPECT_EQ(system_fix_tiles[64 + 2 * 8 + 4], 1) << "tile 1, row 2, pixel 4 comes from byte 0x22";
    EXPECT_EQ(system_fix_tiles[64 + 2 * 8 + 6], 0)
        << "tile 1, row 2, pixel 6 comes from byte 0x2A, past the end";
    EXPECT_EQ(system_fix_tiles[4095 * 64], 0);
    EXPECT_EQ(vshrink_table[299], 0x22);
    EXPECT_EQ(vshrink_table[300], 0);
    // Even without a C-ROM there is a sprite table, and mask 0 sends each code to tile 0.
    EXPECT_NE(sprite_tiles, nullptr);
    EXPECT_EQ(sprite_tile_mask, 0u);
    EXPECT_EQ(cart_fix_count, 0u);
}

TEST_F(graphics_test, fix_source_and_free_twice) {
    select_fix_source(0);
    EXPECT_EQ(fix_source, 0);
    select_fix_source(1);
    EXPECT_EQ(fix_source, 1);
    std::vector<uint8_t> crom(128), srom(64);
    prepare(crom, crom.size(), srom);
    free_graphics();
    EXPECT_EQ(sprite_tiles, nullptr);
    EXPECT_EQ(cart_fix_tiles, nullptr);
    EXPECT_EQ(system_fix_tiles, nullptr);
    // A second call must find the pointers already null and leave them so; TearDown then makes a
    // third.
    free_graphics();
    EXPECT_EQ(sprite_tiles, nullptr);
}

}  // namespace
