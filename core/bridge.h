// Copies the register state into and out of the 68000 interpreter; its memory callbacks live in bridge.cpp.
#pragma once
#include <cstdint>
#include "bus/address_map.h"
#include "bus/slow_paths.h"

extern int32_t interp_active;

void cpu_to_interpreter();
void cpu_from_interpreter();
void sync_interpreter_irq();

// The bus as the core sees it outside a replay: a mapped page, else the slow path.
inline uint32_t bus_read8(uint32_t address) {
    address &= 0xFFFFFF;
    const uint8_t* page = page_table.read_pages[address >> 16];
    if (page) return page[address & 0xFFFF];
    return slow_read8(address);
}

inline uint32_t bus_read16(uint32_t address) {
    address &= 0xFFFFFE;
    const uint8_t* page = page_table.read_pages[address >> 16];
    if (page) return static_cast<uint32_t>(page[address & 0xFFFF]) << 8 | page[(address & 0xFFFF) + 1];
    return slow_read16(address);
}

inline void bus_write8(uint32_t address, uint32_t value) {
    address &= 0xFFFFFF;
    uint8_t* page = page_table.write_pages[address >> 16];
    if (page)
        page[address & 0xFFFF] = static_cast<uint8_t>(value);
    else
        slow_write8(address, static_cast<uint8_t>(value));
}

inline void bus_write16(uint32_t address, uint32_t value) {
    address &= 0xFFFFFE;
    uint8_t* page = page_table.write_pages[address >> 16];
    if (page) {
        page[address & 0xFFFF] = static_cast<uint8_t>(value >> 8);
        page[(address & 0xFFFF) + 1] = static_cast<uint8_t>(value);
    } else {
        slow_write16(address, static_cast<uint16_t>(value));
    }
}
