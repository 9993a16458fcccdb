// 16 MB of flat RAM behind the interpreter's memory callbacks, with an optional bus log and a
// hook on writes, for the interpreter tests and the benchmark.
#pragma once
#include <cstdint>
#include <vector>

struct bus_event {
    uint8_t is_write;
    uint8_t size;  // 1 or 2: longs reach the log as two words, high word first
    uint32_t address;
    uint32_t value;
};

extern uint8_t flat_ram[0x1000000];
extern bool bus_logging;
extern std::vector<bus_event> bus_log;
// Called after every data write (not fetches), with the address and the byte or word written.
extern void (*write_hook)(uint32_t address, uint32_t value);

void ram_write16(uint32_t address, uint32_t value);
uint32_t ram_read16(uint32_t address);
// Copies a binary image into RAM at address; returns 0, or 1 when the file cannot be read.
int ram_load_file(const char* path, uint32_t address);
