// The 68000's register state and clock, the pending interrupts, the watchdog, the scheduler and the executor.
#pragma once
#include <cstdint>

struct entry_record;

struct cpu_state_record {
    uint32_t d[8];
    uint32_t a[8];  // a[7] is the active stack pointer
    uint32_t other_sp;  // USP while s is 1, SSP while s is 0
    uint32_t pc;
    uint8_t x, n, z, v, c;
    uint8_t s, t, imask;
    uint8_t stopped;
};

struct cpu_clock_record {
    uint64_t instructions;  // run by recompiled routines
    int64_t run_target;
    int64_t cycles;  // 12 MHz cycles since power-on
};

constexpr int64_t no_event = INT64_MAX;
constexpr int64_t watchdog_period = 1622015;

extern cpu_state_record cpu_state;
extern cpu_clock_record cpu_clock;
extern uint8_t pending_irq;  // bit 0 vblank (level 1), bit 1 timer (2), bit 2 reset (3)
extern int64_t frame_base;
extern int64_t watchdog_deadline;
extern int64_t reset_count;
extern int interp_only;
extern uint64_t native_blocks;
extern uint64_t native_instructions;
extern uint64_t interpreted_instructions;

// The level of the highest pending request.
int pending_irq_level();

void run_until(int64_t target);
void execute(int64_t target);
void kick_watchdog();
void lower_run_target(int64_t t);
void executor_init(const entry_record* table, uint64_t count, int interp_only_flag);
void cpu_reset();
void machine_reset();
