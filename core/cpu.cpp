// Placeholder.
#include "core/cpu.h"

cpu_state_record cpu_state;
cpu_clock_record cpu_clock;
uint8_t pending_irq;
int64_t frame_base;
int64_t watchdog_deadline;
int64_t reset_count;
int interp_only;
uint64_t native_blocks;
uint64_t native_instructions;
uint64_t interpreted_instructions;

int pending_irq_level() { return pending_irq & 4 ? 3 : pending_irq & 2 ? 2 : pending_irq & 1 ? 1 : 0; }
void run_until(int64_t) {}
void execute(int64_t) {}
void kick_watchdog() { watchdog_deadline = cpu_clock.cycles + watchdog_period; }
void lower_run_target(int64_t) {}
void executor_init(const entry_record*, uint64_t, int) {}
void cpu_reset() {}
void machine_reset() {}
