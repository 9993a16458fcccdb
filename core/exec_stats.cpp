// Placeholder.
#include "core/exec_stats.h"

uint32_t miss_list[65536];
size_t miss_count;
uint8_t* miss_bitmap;

void record_miss(uint32_t) {}
void print_exec_stats() {}
int dump_misses(const char*) { return 0; }
