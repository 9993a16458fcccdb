// A machine map built over made-up ROM images, with memory reached the way the CPU reaches it.
#pragma once
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "bus/address_map.h"
#include "bus/board_io.h"
#include "bus/slow_paths.h"
#include "tests/bus/fakes.h"

inline uint8_t prom_byte(uint64_t offset) {
    return static_cast<uint8_t>(offset * 7 + (offset >> 8) * 13 + (offset >> 16) * 29 + (offset >> 20) * 101);
}

// Through the page if there is one, else through the slow path, as the routines and callbacks do.
inline uint8_t cpu_read8(uint32_t address) {
    const uint8_t* page = page_table.read_pages[address >> 16];
    return page ? page[address & 0xFFFF] : slow_read8(address);
}
inline uint16_t cpu_read16(uint32_t address) {
    const uint8_t* page = page_table.read_pages[address >> 16];
    if (!page) return slow_read16(address);
    return static_cast<uint16_t>(page[address & 0xFFFF] << 8 | page[(address & 0xFFFF) + 1]);
}
inline void cpu_write8(uint32_t address, uint8_t value) {
    uint8_t* page = page_table.write_pages[address >> 16];
    if (page) {
        page[address & 0xFFFF] = value;
    } else {
        slow_write8(address, value);
    }
}

class bus_fixture : public testing::Test {
   protected:
    std::vector<uint8_t>& prom = shared_prom();
    std::vector<uint8_t> system_rom;

    // Made once: every map test reads the same 5 MB, or its start.
    static std::vector<uint8_t>& shared_prom() {
        static std::vector<uint8_t> image = [] {
            std::vector<uint8_t> bytes(0x500000);
            for (uint64_t i = 0; i < bytes.size(); i++) bytes[i] = prom_byte(i);
            return bytes;
        }();
        return image;
    }

    void build(uint64_t prom_size, uint32_t has_backup_ram = 1) {
        reset_fakes();
        system_rom.resize(131072);
        for (uint64_t i = 0; i < system_rom.size(); i++)
            system_rom[i] = static_cast<uint8_t>(0x5A ^ (i * 3 + (i >> 16)));
        std::memset(work_ram, 0, sizeof work_ram);
        std::memset(backup_ram, 0, sizeof backup_ram);
        bus_init({prom.data(), prom_size, system_rom.data(), has_backup_ram});
        board_io_reset(1);
        device_events.clear();
    }
    void SetUp() override { build(0x500000); }
};
