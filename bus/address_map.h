// The 68000 address map: page pointers for direct access, null pages for the slow paths.
#pragma once
#include <cstdint>

struct page_table_record {
    uint8_t* write_pages[256];
    uint8_t* read_pages[256];
};

struct bus_config {
    const uint8_t* prom;
    uint64_t prom_size;
    const uint8_t* system_rom;
    uint32_t has_backup_ram;
};

extern page_table_record page_table;
extern bus_config bus_setup;  // the record bus_init was given
extern uint8_t work_ram[65536];
extern uint8_t backup_ram[65536];
extern uint8_t vector_page[65536];
extern uint32_t bank_offset;

void bus_init(const bus_config& config);
void bus_reset();
void map_bank_window();
void bank_switch_write(uint32_t address, uint32_t value);
void select_vector_page(int on);
void lock_backup_ram(int lock);
