// Verify mode: every recompiled block re-run in the interpreter with its bus accesses compared.
#pragma once
#include <cstdint>
#include "bus/address_map.h"

struct access_record {
    uint8_t is_write;
    uint8_t size;  // 1 or 2
    uint32_t address;
    uint32_t value;
};

struct access_log_record {
    access_record* records;
    uint64_t capacity;
    uint64_t count;
};

extern access_log_record access_log;
extern int access_logging;
extern page_table_record saved_page_table;
extern int32_t verify_mode;
extern int32_t replay_active;
extern uint64_t verify_blocks;
extern uint64_t verify_mismatches;

void set_verify(int32_t on);
void begin_access_log();
// Returns the log's records; its count goes to count_out.
access_record* end_access_log(uint64_t* count_out);
// Appends one access; called by the slow paths while access_logging is on.
void log_access(uint8_t is_write, uint8_t size, uint32_t address, uint32_t value);
uint16_t fetch16_unlogged(uint32_t address);
uint32_t replay_read16(uint32_t address, uint8_t size);
