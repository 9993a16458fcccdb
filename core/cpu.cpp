// The 68000's register state and clock, the scheduler, the executor, interrupt entry and reset.
#include "core/cpu.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "bus/address_map.h"
#include "core/bridge.h"
#include "core/exec_stats.h"
#include "core/verify.h"
#include "m68k/interp.h"
#include "sound/sound_board.h"
#include "video/graphics.h"
#include "video/video_regs.h"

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
dispatch_slot* dispatch_program;
dispatch_slot* dispatch_bank;
dispatch_slot* dispatch_system;

// Bits 0, 1 and 2 request levels 1, 2 and 3, and the highest wins: pending_irq 3 gives level 2. 0
// means nothing is pending.
int pending_irq_level() { return pending_irq & 4 ? 3 : pending_irq & 2 ? 2 : pending_irq & 1 ? 1 : 0; }

// The fields are shifted without masking, so each flag must be 0 or 1 and imask at most 7, or they
// would spill into other bits.
uint16_t cpu_packed_sr() {
    const cpu_state_record& s = cpu_state;
    return static_cast<uint16_t>(s.t << 15 | s.s << 13 | s.imask << 8 | s.x << 4 | s.n << 3 | s.z << 2 |
                                 s.v << 1 | s.c);
}

// Numbers the slots of the three dispatch arrays as if they lay end to end: program, bank, system.
// 0x200010 gives dispatch_program_slots + 8. The system range repeats every 128 KB, so 0xC20000
// gets the same index as 0xC00000. Other addresses give -1.
int32_t dispatch_index(uint32_t address) {
    const uint32_t p = address & 0xFFFFFE;
    if (p <= 0x0FFFFF) return static_cast<int32_t>(p >> 1);
    if (p >= 0x200000 && p <= 0x2FFFFF)
        return static_cast<int32_t>(dispatch_program_slots + ((p - 0x200000) >> 1));
    if (p >= 0xC00000 && p <= 0xCFFFFF)
        return static_cast<int32_t>(dispatch_program_slots + dispatch_bank_slots + ((p >> 1) & 0xFFFF));
    return -1;
}

routine_fn lookup_routine(uint32_t pc) {
    const uint32_t p = pc & 0xFFFFFE;
    const dispatch_slot* slot;
    if (p <= 0x0FFFFF) {
        slot = &dispatch_program[p >> 1];
    } else if (p >= 0x200000 && p <= 0x2FFFFF) {
        // The window's slots count only while bank_offset is 0; with any other bank its code goes
        // to the interpreter.
        if (bank_offset != 0) return nullptr;
        slot = &dispatch_bank[(p - 0x200000) >> 1];
    } else if (p >= 0xC00000 && p <= 0xCFFFFF) {
        slot = &dispatch_system[(p >> 1) & 0xFFFF];
    } else {
        return nullptr;
    }
    // The full PC is compared because an odd address or a system ROM mirror shares the slot of
    // another address. An empty slot yields null either way.
    return slot->address == pc ? slot->routine : nullptr;
}

void kick_watchdog() { watchdog_deadline = cpu_clock.cycles + watchdog_period; }

// Only ever brings the target closer. The interpreter works to a cycle count it was given earlier,
// so its slice has to be ended as well for the new target to take effect.
void lower_run_target(int64_t t) {
    if (t >= cpu_clock.run_target) return;
    cpu_clock.run_target = t;
    if (interp_active) interp_end_slice();
}

int executor_init(const entry_record* table, uint64_t count, int interp_only_flag) {
    read_trace_settings();
    // Freed first only so that a test may set the executor up more than once.
    std::free(dispatch_program);
    std::free(dispatch_bank);
    std::free(dispatch_system);
    std::free(miss_bitmap);
    // Zeroed memory matters: a slot with a null routine is how lookup_routine reports that there
    // is none.
    dispatch_program =
        static_cast<dispatch_slot*>(std::calloc(dispatch_program_slots, sizeof(dispatch_slot)));
    dispatch_bank = static_cast<dispatch_slot*>(std::calloc(dispatch_bank_slots, sizeof(dispatch_slot)));
    dispatch_system = static_cast<dispatch_slot*>(std::calloc(dispatch_system_slots, sizeof(dispatch_slot)));
    miss_bitmap = static_cast<uint8_t*>(std::calloc(miss_bitmap_bytes, 1));
    if (!dispatch_program || !dispatch_bank || !dispatch_system || !miss_bitmap) {
        std::fprintf(stderr, "error: out of memory for the dispatch arrays\n");
        return -1;
    }
    interp_only = interp_only_flag;
    // Addresses outside the three ranges are skipped, and if two entries fall on one slot the
    // later one stays.
    for (uint64_t i = 0; i < count; i++) {
        const uint32_t p = table[i].address & 0xFFFFFE;
        dispatch_slot* slot;
        if (p <= 0x0FFFFF)
            slot = &dispatch_program[p >> 1];
        else if (p >= 0x200000 && p <= 0x2FFFFF)
            slot = &dispatch_bank[(p - 0x200000) >> 1];
        else if (p >= 0xC00000 && p <= 0xCFFFFF)
            slot = &dispatch_system[(p >> 1) & 0xFFFF];
        else
            continue;
        slot->routine = table[i].routine;
        slot->address = table[i].address;
    }
    interp_init();
    interp_set_cpu_type(interp_cpu_68000);
    return 0;
}

static uint32_t read_long(uint32_t address) {
    const uint32_t high = bus_read16(address);
    return high << 16 | bus_read16(address + 2);
}

// Starts in supervisor mode with interrupts masked at 7, taking the stack pointer from address 0
// and the PC from address 4. cpu_clock is left alone, so cycles go on counting across a reset.
void cpu_reset() {
    std::memset(&cpu_state, 0, sizeof cpu_state);
    reset_count += 1;
    cpu_state.s = 1;
    cpu_state.imask = 7;
    cpu_state.a[7] = read_long(0);
    cpu_state.pc = read_long(4);
}

void machine_reset() {
    // Level 3 is pending from the start, but cpu_reset masks it until the program lowers imask
    // below 3.
    pending_irq = 4;
    bus_reset();
    video_regs_reset();
    select_palette_bank(0);
    select_fix_source(1);
    sound_select_rom(1);
    sound_reset();
    // Comes after bus_reset because the two start vectors are read over the bus.
    cpu_reset();
    watchdog_deadline = cpu_clock.cycles + watchdog_period;
}

void interrupt_entry(int level) {
    const uint16_t old = cpu_packed_sr();
    cpu_state.stopped = 0;
    // Sets S, clears T and replaces the mask: SR 0x2004 at level 2 becomes 0x2204. It precedes the
    // pushes, which belong on the supervisor stack, while old keeps the value to be stacked.
    set_sr(static_cast<uint16_t>(((old | 0x2000) & 0x78FF) | level << 8));
    cpu_state.a[7] -= 4;
    bus_write16(cpu_state.a[7], cpu_state.pc >> 16);
    bus_write16(cpu_state.a[7] + 2, cpu_state.pc & 0xFFFF);
    cpu_state.a[7] -= 2;
    bus_write16(cpu_state.a[7], old);
    // Levels 1, 2 and 3 take their handlers from 0x64, 0x68 and 0x6C. The request stays pending;
    // the raised mask is what stops it from being taken again at once.
    cpu_state.pc = read_long(0x60 + 4 * static_cast<uint32_t>(level));
    cpu_clock.cycles += 44;
}

// One excursion of the interpreter: a chunk in interpreter-only mode, else a hop that ends at the
// first address with a routine.
static void run_interpreter() {
    cpu_to_interpreter();
    if (interp_only) {
        // run_target is read again for each chunk, since lower_run_target may have moved it during
        // the last one.
        while (cpu_clock.cycles < cpu_clock.run_target && !interp_is_stopped()) {
            const int64_t left = cpu_clock.run_target - cpu_clock.cycles;
            cpu_clock.cycles +=
                interp_execute(static_cast<int>(left < interp_chunk_cycles ? left : interp_chunk_cycles));
        }
    } else {
        const uint32_t start = cpu_state.pc;
        record_miss(start);
        const uint64_t before = interpreted_instructions;
        uint32_t prev = start;
        if (cpu_clock.cycles < cpu_clock.run_target) {
            for (;;) {
                if (interp_is_stopped()) break;
                // A budget of one cycle runs a single instruction, so the PC can be checked for a
                // routine after each.
                const int n = interp_execute(1);
                interpreted_instructions += 1;
                cpu_clock.cycles += n;
                const uint32_t u = interp_get_reg(interp_reg_pc);
                if (lookup_routine(u)) break;
                // The longest 68000 instruction is 10 bytes, so a step back or further ahead must
                // be a jump. After 0x1000, 0x100A may be plain fall-through, but 0x100C is
                // recorded as a miss.
                if (u < prev || u > prev + 10) record_miss(u);
                if (cpu_clock.cycles >= cpu_clock.run_target) break;
                prev = u;
            }
        }
        profile_sample(start, interpreted_instructions - before);
    }
    cpu_from_interpreter();
}

void execute(int64_t target) {
    cpu_clock.run_target = target;
    // The loop below tests its condition last, so a target already reached has to be caught here.
    if (cpu_clock.cycles >= target) return;
    do {
        if (watch_addr) watch_check();
        if (pc_trace_mode) pc_trace();
        const int level = pending_irq_level();
        // Interrupts are taken only here, between blocks, and only above the current mask.
        if (level > cpu_state.imask) {
            interrupt_entry(level);
        } else if (cpu_state.stopped) {
            // Only an interrupt can wake a stopped CPU, so the idle time is skipped in one step.
            cpu_clock.cycles = cpu_clock.run_target;
            return;
        }
        routine_fn routine = interp_only ? nullptr : lookup_routine(cpu_state.pc);
        if (routine) {
            const uint64_t before = cpu_clock.instructions;
            if (verify_mode)
                verify_block(routine, cpu_state.pc);
            else
                routine();
            native_blocks += 1;
            native_instructions += cpu_clock.instructions - before;
            // A routine that ran nothing would be called at the same PC for ever: the interpreter
            // takes the instruction instead.
            if (cpu_clock.instructions == before) run_interpreter();
        } else {
            run_interpreter();
        }
    } while (cpu_clock.cycles < cpu_clock.run_target);
}

void run_until(int64_t target) {
    while (cpu_clock.cycles < target) {
        const int64_t event = next_timer_event();
        // Each stretch ends at the nearest of target, watchdog and timer: with 1000, 900 and 400
        // it runs to 400. Blocks run whole, so cycles may end up past the limit.
        int64_t limit = target;
        if (watchdog_deadline < limit) limit = watchdog_deadline;
        if (event < limit) limit = event;
        if (cpu_clock.cycles < limit) execute(limit);
        // The timer is asked again because the code just run may have changed it.
        if (next_timer_event() <= cpu_clock.cycles) timer_expired();
        if (cpu_clock.cycles >= watchdog_deadline) machine_reset();
    }
}
