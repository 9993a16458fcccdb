/*
 * Computes the CRC-32 of the program ROM and of the system ROM's first system_rom_bytes.
 */
#include "bus/rom_checksums.h"
#include "bus/crc32.h"
#include "bus/rom_set.h"

rom_checksums checksum_code_roms(const uint8_t* prom, uint64_t prom_size, const uint8_t* system_rom) {
    return {crc32(prom, prom_size), crc32(system_rom, system_rom_bytes)};
}
