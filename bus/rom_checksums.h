// What ties recompiled routines to the ROM files they were translated from.
#pragma once
#include <cstdint>

// CRC-32 of the P-ROM image and of the system ROM's 128 KB, both in 68000 byte order as loaded.
struct rom_checksums {
    uint32_t prom;
    uint32_t system_rom;
    bool operator==(const rom_checksums&) const = default;
};

rom_checksums checksum_code_roms(const uint8_t* prom, uint64_t prom_size, const uint8_t* system_rom);
