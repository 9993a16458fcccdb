// Accesses to null pages: devices, logged memory in verify mode, all ones elsewhere.
#pragma once
#include <cstdint>

uint8_t slow_read8(uint32_t address);
uint16_t slow_read16(uint32_t address);
void slow_write8(uint32_t address, uint8_t value);
void slow_write16(uint32_t address, uint16_t value);

// The device behind an address: video chip, palette RAM, board I/O, bank switch, or nothing.
uint8_t io_read8(uint32_t address);
uint16_t io_read16(uint32_t address);
void io_write8(uint32_t address, uint8_t value);
void io_write16(uint32_t address, uint16_t value);
