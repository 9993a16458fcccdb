// The 68000 address map: page pointers for direct access, null pages for the slow paths.
#include "bus/address_map.h"
#include <cstring>
#include "core/verify.h"

// Entry k of each table covers the 64 KB at k << 16, and a null entry leaves the access to the
// slow path. bus_init builds the whole map once and ends in bus_reset; the later calls change only
// page 0, the bank window at 0x200000 or the write side of backup RAM.
page_table_record page_table;
bus_config bus_setup;
uint8_t work_ram[65536];
uint8_t backup_ram[65536];
uint8_t vector_page[65536];
uint32_t bank_offset;

namespace {

// While a block runs logged the live table stays empty, so map edits go to the one set aside.
page_table_record& live_map() { return access_logging ? saved_page_table : page_table; }

// The cast is needed because both tables share one pointer type; PROM pages are entered only for
// reading.
uint8_t* prom_page(uint64_t offset) { return const_cast<uint8_t*>(bus_setup.prom) + offset; }

}  // namespace

void bus_init(const bus_config& config) {
    bus_setup = config;
    std::memset(&page_table, 0, sizeof page_table);
    uint64_t first_mb = bus_setup.prom_size < 0x100000 ? bus_setup.prom_size : 0x100000;
    // A smaller PROM repeats through the first megabyte: with 0x80000 bytes, page 9 shows offset
    // 0x10000.
    for (uint64_t k = 0; k < 16; k++) page_table.read_pages[k] = prom_page((k * 0x10000) % first_mb);
    for (int k = 0x10; k < 0x20; k++) {
        page_table.read_pages[k] = work_ram;
        page_table.write_pages[k] = work_ram;
    }
    uint8_t* system_rom = const_cast<uint8_t*>(bus_setup.system_rom);
    for (int i = 0; i < 8; i++) {
        page_table.read_pages[0xC0 + 2 * i] = system_rom;
        page_table.read_pages[0xC1 + 2 * i] = system_rom + 0x10000;
    }
    if (bus_setup.has_backup_ram) {
        for (int k = 0xD0; k < 0xE0; k++) page_table.read_pages[k] = backup_ram;
    }
    std::memcpy(vector_page, bus_setup.prom, sizeof vector_page);
    // Must follow the PROM copy: the system ROM's 128 bytes of vectors replace the start of it.
    std::memcpy(vector_page, bus_setup.system_rom, 128);
    bus_reset();
}

void bus_reset() {
    // Cleared first, since map_bank_window works from it.
    bank_offset = 0;
    map_bank_window();
    page_table_record& map = live_map();
    map.read_pages[0x00] = vector_page;
    for (int k = 0xD0; k < 0xE0; k++) map.write_pages[k] = nullptr;
}

void map_bank_window() {
    page_table_record& map = live_map();
    for (uint32_t k = 0; k < 16; k++) {
        if (bus_setup.prom_size > 0x100000) {
            // Banks wrap modulo what lies beyond the first megabyte.
            uint32_t remainder = static_cast<uint32_t>(bus_setup.prom_size - 0x100000);
            // With a 0x300000-byte PROM the remainder is 0x200000, so bank offset 0x300000 wraps
            // to 0x100000 and the window starts at PROM offset 0x200000.
            map.read_pages[0x20 + k] = prom_page(0x100000 + (bank_offset + k * 0x10000) % remainder);
        } else {
            map.read_pages[0x20 + k] = prom_page((k * 0x10000) % bus_setup.prom_size);
        }
    }
}

void bank_switch_write(uint32_t address, uint32_t value) {
    if (address < 0x2FFFF0 || address > 0x2FFFFF || bus_setup.prom_size <= 0x100000) return;
    // The offset counts from the end of the first megabyte and is stored unwrapped: value 3 gives
    // 0x300000.
    bank_offset = (value & 7) << 20;
    map_bank_window();
}

void select_vector_page(int on) { live_map().read_pages[0x00] = on ? vector_page : prom_page(0); }

void lock_backup_ram(int lock) {
    page_table_record& map = live_map();
    // Only writes are affected; reads of backup RAM stay mapped while it is locked.
    uint8_t* page = (bus_setup.has_backup_ram && !lock) ? backup_ram : nullptr;
    for (int k = 0xD0; k < 0xE0; k++) map.write_pages[k] = page;
}
