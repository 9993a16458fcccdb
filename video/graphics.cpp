// Decoding the sprite and fix ROMs once at start-up into what the renderer reads.
#include "video/graphics.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "video/video_regs.h"

// Expands the packed tile ROMs into buffers of one byte per pixel and sets up the tables and
// globals that go with them. prepare_graphics releases earlier buffers, decodes sprites, cartridge
// fix tiles and system fix tiles in turn, then fills the shrink table and resets the palette. A
// failed allocation leaves its pointer null and makes the result 1, but the remaining steps still
// run. free_graphics releases the three buffers and clears the sprite mask and cartridge count
// that describe them.
uint8_t* sprite_tiles;
uint32_t sprite_tile_mask;
uint8_t* system_fix_tiles;
uint8_t* cart_fix_tiles;
uint64_t cart_fix_count;
uint32_t fix_bank_type;
int32_t fix_banking_active;
int32_t fix_source = 1;
uint8_t vshrink_table[65536];

namespace {

// Bit x of a plane byte moved to bit 0 of byte x: eight pixels of one plane at a time.
constexpr std::array<uint64_t, 256> plane_spread = [] {
    std::array<uint64_t, 256> t{};
    // For example, b = 0x05 has bits 0 and 2 set and gives 0x10001: a 1 in byte 0 and a 1 in byte
    // 2.
    for (int b = 0; b < 256; b++)
        for (int x = 0; x < 8; x++)
            if (b & (1 << x)) t[b] |= uint64_t{1} << (8 * x);
    return t;
}();

// Pixel 0 sits in the lowest byte, so a little-endian machine can copy the word whole; the loop
// gives the same order elsewhere.
void store8(uint8_t* out, uint64_t pixels) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &pixels, 8);
    } else {
        for (int x = 0; x < 8; x++) out[x] = static_cast<uint8_t>(pixels >> (8 * x));
    }
}

// The first file of a pair (b0, b2) carries planes 0 and 1, the second (b1, b3) planes 2 and 3.
uint64_t sprite_half_row(const uint8_t* b) {
    // Each spread byte is 0 or 1, so shifts up to 3 stay inside their pixel. With b[0] = b[1] = 1
    // and the rest 0, pixel 0 becomes 1 | 4 = 5.
    return plane_spread[b[0]] | plane_spread[b[2]] << 1 | plane_spread[b[1]] << 2 | plane_spread[b[3]] << 3;
}

void decode_sprite_tile(const uint8_t* src, uint8_t* out) {
    for (int y = 0; y < 16; y++) {
        // The left eight pixels come from the second 64 bytes of the tile and the right eight from
        // the first, at four bytes a row.
        store8(out + y * 16, sprite_half_row(src + 0x40 + 4 * y));
        store8(out + y * 16 + 8, sprite_half_row(src + 4 * y));
    }
}

void decode_fix_tile(const uint8_t* s, uint8_t* out) {
    static constexpr int column_source[4] = {0x10, 0x18, 0x00, 0x08};
    for (int r = 0; r < 8; r++) {
        for (int pair = 0; pair < 4; pair++) {
            // One byte holds two neighbouring pixels, the left one in the low nibble: 0x21 at
            // s[0x10] makes the first two pixels of row 0 1 and 2.
            uint8_t b = s[column_source[pair] + r];
            out[r * 8 + pair * 2] = b & 0xF;
            out[r * 8 + pair * 2 + 1] = b >> 4;
        }
    }
}

void decode_fix_tiles(const uint8_t* rom, uint64_t count, uint8_t* out) {
    for (uint64_t t = 0; t < count; t++) decode_fix_tile(rom + t * srom_tile_bytes, out + t * fix_tile_bytes);
}

void free_buffer(uint8_t*& p) {
    std::free(p);
    p = nullptr;
}

}  // namespace

uint64_t sprite_tile_count(uint64_t crom_size) {
    uint64_t n = crom_size / crom_tile_bytes;
    // The cap is itself a power of two, so rounding up afterwards cannot pass it.
    if (n > max_sprite_tiles) n = max_sprite_tiles;
    if (n <= 1) return 1;
    return std::bit_ceil(n);
}

int prepare_graphics(const uint8_t* crom, uint64_t crom_size, const uint8_t* srom, uint64_t srom_size,
                     const uint8_t* system_fix, const uint8_t* line_rom, uint32_t bank_type,
                     uint64_t system_fix_size, uint64_t line_rom_size) {
    free_graphics();
    int result = 0;

    uint64_t count = sprite_tile_count(crom ? crom_size : 0);
    uint64_t decoded = crom ? crom_size / crom_tile_bytes : 0;
    // Three ROM tiles give count 4 and decoded 3; calloc leaves the fourth tile zero. The clamp
    // matters for a ROM with more tiles than the cap.
    if (decoded > count) decoded = count;
    sprite_tiles = static_cast<uint8_t*>(std::calloc(count, sprite_tile_bytes));
    if (sprite_tiles) {
        // A power-of-two count makes count - 1 a mask that keeps any tile number inside the
        // buffer.
        sprite_tile_mask = static_cast<uint32_t>(count - 1);
        for (uint64_t t = 0; t < decoded; t++)
            decode_sprite_tile(crom + t * crom_tile_bytes, sprite_tiles + t * sprite_tile_bytes);
    } else {
        std::fprintf(stderr, "error: no memory for %llu sprite tiles\n",
                     static_cast<unsigned long long>(count));
        result = 1;
    }

    uint64_t k = srom ? srom_size / srom_tile_bytes : 0;
    if (k > 0) {
        cart_fix_tiles = static_cast<uint8_t*>(std::malloc(k * fix_tile_bytes));
        if (cart_fix_tiles) {
            decode_fix_tiles(srom, k, cart_fix_tiles);
            cart_fix_count = k;
        } else {
            std::fprintf(stderr, "error: no memory for %llu fix tiles\n", static_cast<unsigned long long>(k));
            result = 1;
        }
    }

    system_fix_tiles = static_cast<uint8_t*>(std::malloc(system_fix_count * fix_tile_bytes));
    if (system_fix_tiles) {
        // A short image is read as if padded with zeros, never past its end.
        uint64_t size = system_fix ? system_fix_size : 0;
        for (uint64_t t = 0; t < system_fix_count; t++) {
            uint8_t tile[srom_tile_bytes] = {};
            uint64_t at = t * srom_tile_bytes;
            // The test also keeps size - at from wrapping below zero. With a 40-byte image, tile 1
            // starts at 32, takes 8 bytes and keeps 24 zeros.
            if (at < size)
                std::memcpy(tile, system_fix + at, size - at < srom_tile_bytes ? size - at : srom_tile_bytes);
            decode_fix_tile(tile, system_fix_tiles + t * fix_tile_bytes);
        }
    } else {
        std::fprintf(stderr, "error: no memory for the system fix tiles\n");
        result = 1;
    }

    fix_bank_type = bank_type;
    // 0x20000 bytes are 4096 tiles of 32 bytes; banking is active just for a larger ROM with a
    // non-zero bank type.
    fix_banking_active = (srom && srom_size > 0x20000 && bank_type != 0) ? 1 : 0;

    // Cleared first so that a short or absent line ROM leaves zeros, not entries from an earlier
    // call.
    std::memset(vshrink_table, 0, sizeof vshrink_table);
    if (line_rom)
        std::memcpy(vshrink_table, line_rom, line_rom_size < line_rom_bytes ? line_rom_size : line_rom_bytes);

    // Colours put in palette_rgb32 before this call are lost.
    for (auto& bank : palette_rgb32)
        for (auto& colour : bank) colour = 0xFF040404;
    return result;
}

// The choice outlasts prepare_graphics and free_graphics, as neither touches fix_source.
void select_fix_source(int value) { fix_source = value; }

void free_graphics() {
    free_buffer(sprite_tiles);
    free_buffer(cart_fix_tiles);
    free_buffer(system_fix_tiles);
    sprite_tile_mask = 0;
    cart_fix_count = 0;
}
