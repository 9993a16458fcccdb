// Placeholder: every page null, so every access takes a slow path.
#include "bus/address_map.h"

page_table_record page_table;
uint8_t work_ram[65536];
uint8_t backup_ram[65536];
uint8_t vector_page[65536];
uint32_t bank_offset;

void bus_init(const bus_config&) {}
void bus_reset() {}
void map_bank_window() {}
void bank_switch_write(uint32_t, uint32_t) {}
void select_vector_page(int) {}
void lock_backup_ram(int) {}
