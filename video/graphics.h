// Decoding the sprite and fix ROMs once at start-up into what the renderer reads.
#pragma once
#include <cstdint>

int prepare_graphics(const uint8_t* crom, uint64_t crom_size, const uint8_t* srom, uint64_t srom_size,
                     const uint8_t* system_fix, const uint8_t* line_rom, uint32_t fix_bank_type);
void select_fix_source(int value);
void free_graphics();
