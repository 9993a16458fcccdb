// Placeholder.
#include "core/verify.h"

access_log_record access_log;
int access_logging;
page_table_record saved_page_table;
int32_t verify_mode;
int32_t replay_active;
uint64_t verify_blocks;
uint64_t verify_mismatches;

void set_verify(int32_t on) { verify_mode = on; }
void begin_access_log() {}
access_record* end_access_log(uint64_t* count_out) { *count_out = 0; return nullptr; }
void log_access(uint8_t, uint8_t, uint32_t, uint32_t) {}
uint16_t fetch16_unlogged(uint32_t) { return 0xFFFF; }
uint32_t replay_read16(uint32_t, uint8_t) { return 0; }
