// The scheduler and executor on the fake bus, with the interpreter core running the test program.
#include <gtest/gtest.h>
#include "core_fixture.h"
#include "sound/sound_board.h"
#include "video/video_regs.h"

namespace {

class executor_test : public fake_bus_test {};

TEST_F(executor_test, target_not_above_the_clock_runs_nothing) {
    start(nullptr, 0, 0);
    cpu_clock.cycles = 100;
    execute(100);
    EXPECT_EQ(cpu_clock.run_target, 100);
    EXPECT_EQ(cpu_clock.cycles, 100);
    EXPECT_EQ(cpu_state.pc, 0x100u);
    EXPECT_EQ(miss_count, 0u);
}

TEST_F(executor_test, cpu_reset_takes_the_vectors_and_clears_the_rest) {
    start(nullptr, 0, 0);
    cpu_state.d[3] = 7;
    cpu_state.stopped = 1;
    cpu_reset();
    EXPECT_EQ(cpu_state.a[7], 0x8000u);
    EXPECT_EQ(cpu_state.pc, 0x100u);
    EXPECT_EQ(cpu_state.s, 1);
    EXPECT_EQ(cpu_state.imask, 7);
    EXPECT_EQ(cpu_state.d[3], 0u);
    EXPECT_EQ(cpu_state.stopped, 0);
    EXPECT_EQ(reset_count, 1);
}

// moveq (4 cycles) then addq.l (8): the hop stops at the first step that reaches the run target.
TEST_F(executor_test, hop_runs_to_the_run_target) {
    start(nullptr, 0, 0);
    execute(10);
    EXPECT_EQ(cpu_clock.cycles, 12);
    EXPECT_EQ(cpu_state.d[0], 6u);
    EXPECT_EQ(cpu_state.pc, 0x104u);
    EXPECT_EQ(interpreted_instructions, 2u);
    ASSERT_EQ(miss_count, 1u);
    EXPECT_EQ(miss_list[0], 0x100u);
    EXPECT_EQ(profile_table[(0x100u * 0x9E3779B1u) & 0xFFF].count, 2u);
}

struct irq_case {
    uint8_t pending;
    uint8_t imask;
    bool taken;
    uint32_t handler;
    uint8_t new_mask;
};

// Entry from supervisor mode at the spin loop, with a target one cycle ahead: the entry's 44 cycles
// end the slice and the hop that follows makes no step.
TEST_F(executor_test, interrupt_entry_by_level) {
    const irq_case cases[] = {
        {1, 0, true, 0x300, 1}, {2, 0, true, 0x310, 2}, {4, 0, true, 0x320, 3}, {3, 0, true, 0x310, 2},
        {7, 2, true, 0x320, 3}, {2, 2, false, 0, 2},    {4, 7, false, 0, 7},    {1, 1, false, 0, 1},
    };
    for (const irq_case& c : cases) {
        SetUp();
        start(nullptr, 0, 0);
        cpu_state.pc = 0x140;
        cpu_state.imask = c.imask;
        cpu_state.z = 1;
        pending_irq = c.pending;
        execute(1);
        SCOPED_TRACE(testing::Message() << "pending " << int(c.pending) << " mask " << int(c.imask));
        EXPECT_EQ(cpu_state.imask, c.new_mask);
        EXPECT_EQ(pending_irq, c.pending);  // taking an interrupt clears no request
        if (c.taken) {
            EXPECT_EQ(cpu_clock.cycles, 44);
            EXPECT_EQ(cpu_state.pc, c.handler);
            EXPECT_EQ(cpu_state.a[7], 0x8000u - 6);
            EXPECT_EQ(peek16(fake_page0, 0x7FFA), 0x2004 | c.imask << 8);
            EXPECT_EQ(peek16(fake_page0, 0x7FFC), 0x0000);
            EXPECT_EQ(peek16(fake_page0, 0x7FFE), 0x0140);
            EXPECT_EQ(interpreted_instructions, 0u);
            ASSERT_EQ(miss_count, 1u);
            EXPECT_EQ(miss_list[0], c.handler);
        } else {
            EXPECT_EQ(cpu_clock.cycles, 10);
            EXPECT_EQ(cpu_state.pc, 0x140u);
            EXPECT_EQ(cpu_state.a[7], 0x8000u);
        }
    }
}

// The frame goes out PC high word, PC low word, then SR, each at its place below the old stack pointer;
// T is cleared, and kept in the pushed SR.
TEST_F(executor_test, interrupt_entry_clears_trace_and_writes_pc_high_pc_low_then_sr) {
    start(nullptr, 0, 0);
    cpu_state.pc = 0x123456;
    cpu_state.t = 1;
    cpu_state.imask = 0;
    begin_access_log();
    interrupt_entry(2);
    uint64_t n = 0;
    const access_record* log = end_access_log(&n);
    EXPECT_EQ(cpu_state.t, 0);
    EXPECT_EQ(cpu_state.s, 1);
    EXPECT_EQ(cpu_state.imask, 2);
    EXPECT_EQ(cpu_state.pc, 0x310u);
    const access_record want[] = {
        {1, 2, 0x7FFC, 0x0012}, {1, 2, 0x7FFE, 0x3456}, {1, 2, 0x7FFA, 0xA000},  // the frame
        {0, 2, 0x0068, 0x0000}, {0, 2, 0x006A, 0x0310},                          // the vector
    };
    ASSERT_EQ(n, std::size(want));
    for (size_t i = 0; i < n; i++) {
        SCOPED_TRACE(testing::Message() << "access " << i);
        EXPECT_EQ(log[i].is_write, want[i].is_write);
        EXPECT_EQ(log[i].size, want[i].size);
        EXPECT_EQ(log[i].address, want[i].address);
        EXPECT_EQ(log[i].value, want[i].value);
    }
}

TEST_F(executor_test, interrupt_from_user_mode_uses_the_supervisor_stack) {
    start(nullptr, 0, 0);
    cpu_state.pc = 0x140;
    cpu_state.s = 0;
    cpu_state.imask = 0;
    cpu_state.a[7] = 0x9000;      // user stack
    cpu_state.other_sp = 0x8000;  // supervisor stack
    pending_irq = 2;
    execute(1);
    EXPECT_EQ(cpu_state.s, 1);
    EXPECT_EQ(cpu_state.a[7], 0x7FFAu);
    EXPECT_EQ(cpu_state.other_sp, 0x9000u);
    EXPECT_EQ(peek16(fake_page0, 0x7FFA), 0x0000);  // the pushed SR still has S clear
    EXPECT_EQ(peek16(fake_page0, 0x7FFE), 0x0140);
    EXPECT_EQ(cpu_state.pc, 0x310u);
    EXPECT_EQ(cpu_clock.cycles, 44);
}

TEST_F(executor_test, reset_request_waits_for_the_mask_and_level_two_goes_first) {
    start(nullptr, 0, 0);
    pending_irq = 4;
    cpu_state.pc = 0x140;
    execute(30);
    EXPECT_EQ(cpu_state.pc, 0x140u);  // mask 7 holds it off
    EXPECT_EQ(cpu_clock.cycles, 30);
    cpu_state.imask = 2;
    execute(31);
    EXPECT_EQ(cpu_state.pc, 0x320u);

    SetUp();
    start(nullptr, 0, 0);
    cpu_state.pc = 0x140;
    cpu_state.imask = 0;
    pending_irq = 3;
    execute(1);
    EXPECT_EQ(cpu_state.pc, 0x310u);
    execute(cpu_clock.cycles + 1);
    EXPECT_EQ(cpu_state.d[7], 2u);  // level 2 in force holds level 1 off
    EXPECT_EQ(cpu_state.imask, 2);
    pending_irq = 1;      // the handler acknowledged the timer
    cpu_state.imask = 0;  // and returned
    execute(cpu_clock.cycles + 1);
    EXPECT_EQ(cpu_state.pc, 0x300u);
}

TEST_F(executor_test, stop_idles_to_the_run_target_and_an_interrupt_wakes_it) {
    start(nullptr, 0, 0);
    cpu_state.pc = 0x120;
    execute(1000);
    EXPECT_EQ(cpu_clock.cycles, 1000);
    EXPECT_EQ(cpu_state.stopped, 1);
    EXPECT_EQ(cpu_state.pc, 0x124u);
    EXPECT_EQ(cpu_state.imask, 0);
    EXPECT_EQ(interpreted_instructions, 1u);
    execute(5000);
    EXPECT_EQ(cpu_clock.cycles, 5000);  // no step, the clock jumps
    EXPECT_EQ(interpreted_instructions, 1u);

    pending_irq = 1;
    execute(5001);
    EXPECT_EQ(cpu_state.stopped, 0);
    EXPECT_EQ(cpu_clock.cycles, 5044);
    EXPECT_EQ(cpu_state.pc, 0x300u);
    EXPECT_EQ(peek16(fake_page0, 0x7FFE), 0x0124);
    EXPECT_EQ(miss_list[miss_count - 1], 0x300u);  // the hop made no step but recorded its start
}

TEST_F(executor_test, interpreter_only_runs_chunks_and_counts_nothing) {
    start(nullptr, 0, 1);
    cpu_state.pc = 0x140;
    execute(1005);
    EXPECT_EQ(cpu_clock.cycles, 1010);  // 101 branches of 10 cycles
    EXPECT_EQ(interpreted_instructions, 0u);
    EXPECT_EQ(miss_count, 0u);
    EXPECT_EQ(native_blocks, 0u);
    execute(250000);  // more than one chunk of 100,000
    EXPECT_EQ(cpu_clock.cycles, 250000);
}

// A device scheduling an event inside an interpreter-only chunk ends the chunk there.
TEST_F(executor_test, lower_run_target_ends_the_chunk) {
    start(nullptr, 0, 1);
    cpu_state.pc = 0x140;
    execute(100);
    cpu_clock.run_target = 1000;
    lower_run_target(2000);
    EXPECT_EQ(cpu_clock.run_target, 1000);
    lower_run_target(500);
    EXPECT_EQ(cpu_clock.run_target, 500);
}

// A step up to 10 bytes ahead is the next instruction; a step back or further ahead is an entry.
TEST_F(executor_test, hop_records_jumps_but_not_short_steps) {
    struct hop_case {
        uint32_t start;
        std::vector<uint32_t> misses;
    };
    const hop_case cases[] = {
        {0x400, {0x400, 0x420, 0x410}},  // 0x20 ahead, a nop, then back
        {0x440, {0x440, 0x456}},         // 10 ahead, then 12
    };
    for (const hop_case& c : cases) {
        SetUp();
        start(nullptr, 0, 0);
        cpu_state.pc = c.start;
        execute(100);
        EXPECT_EQ(std::vector<uint32_t>(miss_list, miss_list + miss_count), c.misses) << std::hex << c.start;
    }
}

// The video chip restarting its timer inside an interpreter-only chunk ends the chunk at the event,
// not at the end of the slice the chunk was started for.
TEST_F(executor_test, device_event_ends_the_running_chunk) {
    start(nullptr, 0, 1);
    cpu_state.pc = 0x480;
    video_regs = {};
    video_regs.timer_control = timer_restart_on_reload;
    execute(50000);
    EXPECT_EQ(timer_due, 200);  // restarted at the chunk's start time
    EXPECT_EQ(cpu_clock.run_target, 200);
    EXPECT_EQ(cpu_clock.cycles, 200);  // the store's 20 cycles, then 18 branches of 10
    video_regs = {};
    timer_due = no_event;
}

// Slices end at the video timer's events; each event that falls due fires once, and the interrupt it
// requests is taken in the next pass.
TEST_F(executor_test, scheduler_fires_timer_events_between_slices) {
    start(nullptr, 0, 0);
    cpu_state.pc = 0x140;
    cpu_state.imask = 1;
    cpu_clock.cycles = 3;
    watchdog_deadline = no_event;
    video_regs.timer_control = timer_irq_enable | timer_repeat;
    video_regs.timer_reload = 499;  // 1,000 cycles
    timer_due = 1000;
    run_until(1500);
    EXPECT_EQ(pending_irq, 2);
    EXPECT_EQ(timer_due, 2000);  // counted from the due time, not from 1,003
    EXPECT_EQ(cpu_state.d[7], 2u);
    EXPECT_EQ(peek16(fake_page0, 0x7FFE), 0x0140);
    EXPECT_GE(cpu_clock.cycles, 1500);
    EXPECT_LT(cpu_clock.cycles, 1515);
    run_until(1400);  // a target already passed does nothing
    EXPECT_LT(cpu_clock.cycles, 1515);
    video_regs = {};
    timer_due = no_event;
}

// Stands for a write to the watchdog register: 8 cycles, then on to 0x204.
void kicking_routine() {
    cpu_clock.cycles += 8;
    cpu_clock.instructions += 1;
    kick_watchdog();
    cpu_state.pc = 0x204;
}

// The slice is cut at the old deadline; the kick inside it moved the deadline, so no reset follows.
TEST_F(executor_test, kick_inside_a_slice_cut_at_the_old_deadline) {
    const entry_record table[] = {{0x000200, kicking_routine}};
    start(table, 1, 0);
    cpu_state.pc = 0x200;
    watchdog_deadline = 50;
    run_until(100);
    EXPECT_EQ(reset_count, 0);
    EXPECT_GE(cpu_clock.cycles, 100);
    EXPECT_GT(watchdog_deadline, watchdog_period);
    EXPECT_LE(watchdog_deadline, cpu_clock.cycles + watchdog_period);
}

// The whole machine on our own ROM images: the program stops, takes the reset request and spins
// in its handler without kicking the watchdog.
TEST(machine_test, watchdog_resets_every_period_and_the_clock_goes_on) {
    static std::vector<uint8_t> prom(0x100000), system_rom(0x20000), mrom(0x10000), sound_rom(0x20000);
    const std::vector<uint8_t> prog = read_binary(EXEC_PROG_BIN);
    ASSERT_FALSE(prog.empty());
    std::copy(prog.begin(), prog.end(), prom.begin());
    std::copy(prog.begin(), prog.end(), system_rom.begin());
    bus_init(bus_config{prom.data(), prom.size(), system_rom.data(), 1});
    sound_init(mrom.data(), mrom.size(), sound_rom.data(), nullptr, nullptr, 0);
    clear_core_state();
    ASSERT_EQ(executor_init(nullptr, 0, 0), 0);
    machine_reset();
    EXPECT_EQ(pending_irq, 4);
    EXPECT_EQ(watchdog_deadline, watchdog_period);
    EXPECT_EQ(reset_count, 1);

    run_until(watchdog_period - 100);
    EXPECT_EQ(reset_count, 1);
    EXPECT_EQ(cpu_state.d[7], 3u);  // the level-3 handler is running
    cpu_state.d[7] = 0;
    run_until(2 * watchdog_period + 1000);
    EXPECT_EQ(reset_count, 3);
    EXPECT_GE(cpu_clock.cycles, 2 * watchdog_period + 1000);
    EXPECT_EQ(frame_base, 0);
    EXPECT_EQ(pending_irq, 4);
    EXPECT_EQ(cpu_state.d[7], 3u);
    EXPECT_GT(watchdog_deadline, 2 * watchdog_period);

    kick_watchdog();
    const int64_t kicked = cpu_clock.cycles;
    EXPECT_EQ(watchdog_deadline, kicked + watchdog_period);
    run_until(kicked + watchdog_period - 100);
    EXPECT_EQ(reset_count, 3);
}

}  // namespace
