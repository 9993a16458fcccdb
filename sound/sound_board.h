// The Z80 side of the machine: memory map, ROM banks, ports, command and reply latches, NMI.
#pragma once
#include <cstdint>

int sound_init(const uint8_t* cart_rom, uint64_t cart_rom_size, const uint8_t* bios_rom,
               const uint8_t* const region_data[], const uint64_t region_size[], int region_count);
void sound_reset();
void sound_select_rom(int select);
void sound_shutdown();
void sound_write_command(uint8_t value);
uint8_t sound_read_reply();
