// Verify mode: every recompiled block re-run in the interpreter with its bus accesses compared.
#pragma once
#include <cstdint>
#include "bus/address_map.h"
#include "recompiled/routine.h"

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

constexpr int interp_log_size = 64;
constexpr int replay_ring_size = 48;
constexpr uint64_t verify_report_limit = 20;

extern access_log_record access_log;
extern int access_logging;
extern page_table_record saved_page_table;
extern int32_t verify_mode;
extern int32_t replay_active;
extern uint64_t verify_blocks;
extern uint64_t verify_mismatches;
extern uint64_t replay_pos;
extern uint32_t replay_mismatch;
extern char replay_message[256];
extern access_record interp_log[interp_log_size];
extern uint64_t interp_log_count;
extern int32_t replay_pc_ring[replay_ring_size];

void set_verify(int32_t on);
void begin_access_log();
// Returns the log's records; its count goes to count_out.
access_record* end_access_log(uint64_t* count_out);
// Appends one access; called by the slow paths while access_logging is on.
void log_access(uint8_t is_write, uint8_t size, uint32_t address, uint32_t value);
uint16_t fetch16_unlogged(uint32_t address);
// A read of size 1 or 2 bytes in a replay: the logged value when it matches the next record, else 0.
uint32_t replay_read16(uint32_t address, uint8_t size);
// A write of size 1 or 2 bytes in a replay: compared with the next record, never performed.
void replay_write(uint32_t address, uint8_t size, uint32_t value);
// Runs the routine logged, replays it in the interpreter and reports a difference; the routine's
// result is kept. pc is the PC at dispatch.
void verify_block(routine_fn routine, uint32_t pc);
// "[verify] N blocks checked, M mismatches".
void print_verify_stats();
