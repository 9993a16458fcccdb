// Crafted graphics ROMs for the video tests: tiles are written in the ROMs' bit-plane layouts.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

// Writes a 16 x 16 sprite tile of values 0-15 into C-ROM tile t: left half at +0x40, right half at +0,
// four bytes per half row (planes 0, 2, 1, 3 in address order).
inline void put_crom_tile(std::vector<uint8_t>& crom, uint64_t t,
                          const std::function<int(int x, int y)>& pixel) {
    uint8_t* base = crom.data() + t * 128;
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            int p = pixel(x, y);
            uint8_t* b = base + (x < 8 ? 0x40 : 0) + 4 * y;
            uint8_t bit = static_cast<uint8_t>(1 << (x & 7));
            if (p & 1) b[0] |= bit;
            if (p & 2) b[2] |= bit;
            if (p & 4) b[1] |= bit;
            if (p & 8) b[3] |= bit;
        }
    }
}

// Writes an 8 x 8 fix tile into S-ROM tile t: pixel pairs from bytes 0x10, 0x18, 0x00, 0x08 (+ row), low
// nibble first.
inline void put_srom_tile(std::vector<uint8_t>& srom, uint64_t t,
                          const std::function<int(int x, int y)>& pixel) {
    static const int pair_source[4] = {0x10, 0x18, 0x00, 0x08};
    uint8_t* base = srom.data() + t * 32;
    for (int r = 0; r < 8; r++) {
        for (int x = 0; x < 8; x++) {
            uint8_t p = static_cast<uint8_t>(pixel(x, r) & 0xF);
            base[pair_source[x / 2] + r] |= (x & 1) ? static_cast<uint8_t>(p << 4) : p;
        }
    }
}

// A line ROM whose every shrink value maps line l of a sprite straight to tile l >> 4, row l & 15.
inline std::vector<uint8_t> identity_line_rom() {
    std::vector<uint8_t> rom(0x10000);
    for (int i = 0; i < 0x10000; i++) rom[i] = static_cast<uint8_t>(i & 0xFF);
    return rom;
}
