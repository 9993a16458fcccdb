/*
 * Keeps memory as big-endian bytes in one array and serves the interpreter's accesses from it.
 * Data reads and writes pass through note, which logs them while bus_logging is set, and writes
 * then call write_hook if there is one. Fetches and disassembly reads go straight to ram_read16
 * and leave no log entry.
 */
#include "tests/m68k/flat_ram.h"

#include <cstdio>

#include "m68k/interp.h"

uint8_t flat_ram[0x1000000];
bool bus_logging;
std::vector<bus_event> bus_log;
void (*write_hook)(uint32_t address, uint32_t value);

void ram_write16(uint32_t address, uint32_t value) {
    // Keeps 24 address bits and drops bit 0, so address + 1 stays inside the array: 0x1001 uses
    // bytes 0x1000 and 0x1001.
    address &= 0xFFFFFE;
    flat_ram[address] = uint8_t(value >> 8);
    flat_ram[address + 1] = uint8_t(value);
}
uint32_t ram_read16(uint32_t address) {
    address &= 0xFFFFFE;
    return uint32_t(flat_ram[address]) << 8 | flat_ram[address + 1];
}

int ram_load_file(const char* path, uint32_t address) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return 1;
    size_t n = std::fread(flat_ram + address, 1, sizeof flat_ram - address, f);
    std::fclose(f);
    // An empty file counts as a failure too. An image that reaches past the end of RAM is cut
    // there.
    return n == 0;
}

static void note(uint8_t is_write, uint8_t size, uint32_t address, uint32_t value) {
    if (bus_logging) bus_log.push_back({is_write, size, address, value});
}

uint32_t cb_read8(uint32_t address) {
    address &= 0xFFFFFF;
    note(0, 1, address, flat_ram[address]);
    return flat_ram[address];
}
uint32_t cb_read16(uint32_t address) {
    address &= 0xFFFFFF;
    uint32_t v = ram_read16(address);
    note(0, 2, address, v);
    return v;
}
uint32_t cb_read32(uint32_t address) {
    // Read in its own statement so that the high word is logged first; within one expression the
    // order would be open.
    uint32_t hi = cb_read16(address);
    return hi << 16 | cb_read16((address + 2) & 0xFFFFFE);
}
void cb_write8(uint32_t address, uint32_t value) {
    address &= 0xFFFFFF;
    note(1, 1, address, value & 0xFF);
    flat_ram[address] = uint8_t(value);
    // The hook runs after the store, so it sees the new memory contents.
    if (write_hook) write_hook(address, value & 0xFF);
}
void cb_write16(uint32_t address, uint32_t value) {
    address &= 0xFFFFFF;
    note(1, 2, address, value & 0xFFFF);
    ram_write16(address, value);
    if (write_hook) write_hook(address, value & 0xFFFF);
}
void cb_write32(uint32_t address, uint32_t value) {
    cb_write16(address, value >> 16);
    // The second word wraps from 0xFFFFFE to 0. A long write calls the hook twice, once per word.
    cb_write16((address + 2) & 0xFFFFFE, value & 0xFFFF);
}
uint32_t cb_fetch16(uint32_t address) { return ram_read16(address); }
uint32_t cb_fetch32(uint32_t address) { return ram_read16(address) << 16 | ram_read16(address + 2); }
uint32_t cb_read_pcrel8(uint32_t address) { return cb_read8(address); }
uint32_t cb_read_pcrel16(uint32_t address) { return cb_read16(address); }
uint32_t cb_read_pcrel32(uint32_t address) { return cb_read32(address); }
uint32_t cb_read_disasm16(uint32_t address) { return ram_read16(address); }
uint32_t cb_read_disasm32(uint32_t address) { return ram_read16(address) << 16 | ram_read16(address + 2); }
