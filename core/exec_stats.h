// Miss list, profile table, watch and PC traces, exit statistics.
#pragma once
#include <cstdint>
#include <cstddef>

extern uint32_t miss_list[65536];
extern size_t miss_count;
extern uint8_t* miss_bitmap;

void record_miss(uint32_t pc);
void print_exec_stats();
int dump_misses(const char* path);
