// Miss list, profile table, watch and PC traces, exit statistics.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t miss_list_size = 65536;
constexpr int profile_slots = 4096;
constexpr int64_t frame_cycles = 202752;

struct profile_slot {
    uint32_t address;
    uint64_t count;  // 0: free
};

extern uint32_t miss_list[miss_list_size];
extern size_t miss_count;
extern uint8_t* miss_bitmap;
extern profile_slot profile_table[profile_slots];
extern int32_t pc_trace_mode;  // 0 off, 1 every 60th frame, 2 all, 3 hops
extern int64_t trace_from;
extern int64_t trace_to;
extern uint32_t watch_addr;
extern uint8_t watch_value;
extern int64_t last_trace_frame;

// Reads VT_PC_TRACE, VT_PC_FROM, VT_PC_TO and VT_WATCH, and the watched byte's first value.
void read_trace_settings();
void record_miss(uint32_t pc);
// Adds a hop's steps to the slot of its start PC.
void profile_sample(uint32_t address, uint64_t steps);
void watch_check();
void pc_trace();
void print_exec_stats();
// qsort order of the miss list: unsigned 32-bit ascending.
int miss_compare(const void* a, const void* b);
// Merges the miss list into the file; 0, or -1 with an "error:" line when it cannot be read or written
// (the old file is left whole).
int dump_misses(const char* path);
