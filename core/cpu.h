// The 68000's register state and clock, the pending interrupts, the watchdog, the scheduler and the executor.
#pragma once
#include <cstdint>
#include "recompiled/routine.h"

struct cpu_state_record {
    uint32_t d[8];
    uint32_t a[8];      // a[7] is the active stack pointer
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

// One slot of a dispatch array. The entry address is kept beside the routine, so that a PC which only
// shares the slot (odd, bits 24-31 set, a system-ROM mirror) goes to the interpreter instead.
struct dispatch_slot {
    routine_fn routine;
    uint32_t address;
};

constexpr int64_t no_event = INT64_MAX;
constexpr int64_t watchdog_period = 1622015;
constexpr int64_t interp_chunk_cycles = 100000;
constexpr uint32_t dispatch_program_slots = 0x80000;
constexpr uint32_t dispatch_bank_slots = 0x80000;
constexpr uint32_t dispatch_system_slots = 0x10000;
constexpr uint32_t miss_bitmap_bytes = 0x22000;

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
extern dispatch_slot* dispatch_program;
extern dispatch_slot* dispatch_bank;
extern dispatch_slot* dispatch_system;

// The level of the highest pending request.
int pending_irq_level();
// SR packed from the flag bytes of cpu_state.
uint16_t cpu_packed_sr();

// The index of an address's dispatch slot across the three arrays (program, bank, system: the miss
// bitmap's numbering), or -1 outside them. Bit 0 and bits 24-31 are dropped.
int32_t dispatch_index(uint32_t address);
// The routine whose entry point is exactly pc, or null (no routine, another bank in the window, or a
// PC that only shares the slot).
routine_fn lookup_routine(uint32_t pc);

void run_until(int64_t target);
void execute(int64_t target);
void kick_watchdog();
void lower_run_target(int64_t t);
// 0, or -1 with its line when the dispatch arrays cannot be allocated.
int executor_init(const entry_record* table, uint64_t count, int interp_only_flag);
void cpu_reset();
// The machine reset sequence of power-on and the watchdog.
void machine_reset();
// Takes the interrupt of the level given (above the mask).
void interrupt_entry(int level);
