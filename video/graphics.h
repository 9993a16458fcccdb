// Decoding the sprite and fix ROMs once at start-up into what the renderer reads.
#pragma once
#include <cstdint>

constexpr uint64_t crom_tile_bytes = 128;
constexpr uint64_t sprite_tile_bytes = 256;  // 16 x 16, one byte per pixel
constexpr uint64_t srom_tile_bytes = 32;
constexpr uint64_t fix_tile_bytes = 64;  // 8 x 8, one byte per pixel
constexpr uint64_t system_fix_rom_bytes = 0x20000;
constexpr uint64_t system_fix_count = 4096;
constexpr uint64_t line_rom_bytes = 0x10000;
// Sprite tile codes have 20 bits, so tiles past 2^20 can never be drawn.
constexpr uint64_t max_sprite_tiles = 1u << 20;

extern uint8_t* sprite_tiles;
extern uint32_t sprite_tile_mask;
extern uint8_t* system_fix_tiles;
extern uint8_t* cart_fix_tiles;
extern uint64_t cart_fix_count;
extern uint32_t fix_bank_type;
extern int32_t fix_banking_active;
extern int32_t fix_source;            // non-zero: system fix tiles
extern uint8_t vshrink_table[65536];  // (v << 8 | line) -> tile << 4 | row

// clang-format off
// [h][column]: 1 when the column is drawn; row h holds h + 1 ones.
inline constexpr uint8_t hshrink_table[16][16] = {
    {0,0,0,0, 0,0,0,0, 1,0,0,0, 0,0,0,0},
    {0,0,0,0, 1,0,0,0, 1,0,0,0, 0,0,0,0},
    {0,0,0,0, 1,0,0,0, 1,0,0,0, 1,0,0,0},
    {0,0,1,0, 1,0,0,0, 1,0,0,0, 1,0,0,0},
    {0,0,1,0, 1,0,0,0, 1,0,0,0, 1,0,1,0},
    {0,0,1,0, 1,0,1,0, 1,0,0,0, 1,0,1,0},
    {0,0,1,0, 1,0,1,0, 1,0,1,0, 1,0,1,0},
    {1,0,1,0, 1,0,1,0, 1,0,1,0, 1,0,1,0},
    {1,0,1,0, 1,0,1,0, 1,1,1,0, 1,0,1,0},
    {1,0,1,1, 1,0,1,0, 1,1,1,0, 1,0,1,0},
    {1,0,1,1, 1,0,1,0, 1,1,1,0, 1,0,1,1},
    {1,0,1,1, 1,0,1,1, 1,1,1,0, 1,0,1,1},
    {1,0,1,1, 1,0,1,1, 1,1,1,0, 1,1,1,1},
    {1,1,1,1, 1,0,1,1, 1,1,1,0, 1,1,1,1},
    {1,1,1,1, 1,0,1,1, 1,1,1,1, 1,1,1,1},
    {1,1,1,1, 1,1,1,1, 1,1,1,1, 1,1,1,1},
};
// clang-format on

// The images are only read; the caller may free them afterwards. A system fix or line ROM shorter than
// the part read is taken as padded with zeros. Returns 0, or 1 with a line on standard error when memory
// for the decoded tiles runs out, which ends the run with status 1.
int prepare_graphics(const uint8_t* crom, uint64_t crom_size, const uint8_t* srom, uint64_t srom_size,
                     const uint8_t* system_fix, const uint8_t* line_rom, uint32_t fix_bank_type,
                     uint64_t system_fix_size = system_fix_rom_bytes,
                     uint64_t line_rom_size = line_rom_bytes);
void select_fix_source(int value);
void free_graphics();

// The rounded tile count for a C-ROM of crom_size bytes: a power of two, at least 1, at most 2^20.
uint64_t sprite_tile_count(uint64_t crom_size);
