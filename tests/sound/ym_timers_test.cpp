// The YM timers as the Z80 sees them, the catch-up and the frame's audio.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "sound/frame_audio.h"
#include "sound/ym_adapter.h"
#include "sound/ym_timers.h"
#include "sound_test_util.h"

namespace {

// Drives the sound board in two ways. The timer tests set sound_board.z80_time by hand and call
// the port callbacks, so each due time can be checked to the cycle. The catch-up and frame tests
// move cpu_clock instead, three of its cycles to one Z80 cycle, and let sound_catch_up run the
// monitor program. Board, timer mirror and audio ring are globals that outlive a test, so each
// test boots the board first, and those that count handed-out frames also empty the ring.
constexpr int64_t never = INT64_MAX;

// The board's own port callbacks at a chosen Z80 time, without running the Z80.
void ym_low(int64_t time, uint8_t reg, uint8_t value) {
    // Both writes happen at this one moment: port 4 latches the register number, port 5 then
    // writes its value.
    sound_board.z80_time = time;
    sound_port_out(&sound_board.core, 4, reg);
    sound_port_out(&sound_board.core, 5, value);
}

// The read brings the timers up to the given time, so run_script also calls it just for that
// effect and ignores the result.
uint8_t status_at(int64_t time) {
    sound_board.z80_time = time;
    return sound_port_in(&sound_board.core, 4);
}

// Callers rely on the boot to leave both timers stopped and time at 0.
void quiet_board() { boot_board(monitor_bios(), {}, 1); }

// Register values and the periods they must give, in Z80 cycles. Timer A counts 1024 - TA steps of
// 72 cycles, with TA = r24 * 4 + the low two bits of r25; timer B counts 256 - r26 steps of 1152.
struct period_case {
    uint8_t r24, r25, r26;
    int64_t period_a, period_b;
};

TEST(YmTimers, PeriodsFromTheMirroredRegisters) {
    const period_case cases[] = {
        {0xFF, 0x03, 0xFF, 72, 1152},
        {0x00, 0x00, 0x00, 73728, 294912},
        {0x80, 0x01, 0xC0, (1024 - 513) * 72, 64 * 1152},
        {0xFF, 0xFE, 0x01, (1024 - 1022) * 72, 255 * 1152},  // only the low two bits of 0x25
    };
    for (const period_case& c : cases) {
        // A load bit that is already set does not restart its timer, so each case needs a fresh
        // board.
        quiet_board();
        ym_low(0, 0x24, c.r24);
        ym_low(0, 0x25, c.r25);
        ym_low(0, 0x26, c.r26);
        // Bits 0 and 1 load A and B. Loading at 1000 rather than 0 shows that the due times are
        // absolute: a period of 72 gives 1072.
        ym_low(1000, 0x27, 0x03);
        EXPECT_EQ(ym_mirror.timer_a_due - 1000, c.period_a);
        EXPECT_EQ(ym_mirror.timer_b_due - 1000, c.period_b);
    }
}

// One step of a timer script: write 0x27 (or another low-bank register) or just look, at a time.
struct timer_step {
    int64_t time;
    int reg;  // -1: only advance (an input from port 4)
    uint8_t value;
    // Expected after the step: the absolute time of each timer's next overflow, or never while it
    // is stopped. In status, bit 0 is A's flag and bit 1 is B's.
    int64_t a_due, b_due;
    uint8_t status;
};

// Plays the steps on a fresh board and compares the mirror after each one. Times must not go
// backwards, as each step sets the Z80's clock directly.
void run_script(const char* what, const std::vector<timer_step>& steps) {
    SCOPED_TRACE(what);
    quiet_board();
    ym_low(0, 0x24, 0x06);  // TA = 24: 72,000 cycles
    ym_low(0, 0x25, 0x00);
    ym_low(0, 0x26, 0xC0);  // TB = 192: 73,728 cycles
    for (size_t i = 0; i < steps.size(); i++) {
        const timer_step& s = steps[i];
        SCOPED_TRACE(i);
        if (s.reg < 0)
            status_at(s.time);
        else
            ym_low(s.time, uint8_t(s.reg), s.value);
        EXPECT_EQ(ym_mirror.timer_a_due, s.a_due);
        EXPECT_EQ(ym_mirror.timer_b_due, s.b_due);
        EXPECT_EQ(ym_mirror.timer_status, s.status);
    }
}

TEST(YmTimers, ControlRegisterRules) {
    // In 0x27, bits 0 and 1 load, 2 and 3 enable the flags, 4 and 5 clear them, for A and B in
    // turn. Loaded at 100, A is due at 72100; the look at 80000 finds that overflow past and moves
    // the due time on one period to 144100.
    run_script("load starts, a repeated load runs on, clearing stops, loading again restarts",
               {{100, 0x27, 0x05, 72100, never, 0},
                {50000, 0x27, 0x05, 72100, never, 0},
                {80000, -1, 0, 144100, never, 1},
                {90000, 0x27, 0x05, 144100, never, 1},
                {110000, 0x27, 0x04, never, never, 1},  // stopping keeps the flag
                {300000, -1, 0, never, never, 1},
                {300000, 0x27, 0x15, 372000, never, 0},
                {372000, -1, 0, 444000, never, 1}});
    run_script("reset bit clears the flag and leaves the timer running",
               {{0, 0x27, 0x05, 72000, never, 0},
                {72000, -1, 0, 144000, never, 1},
                {100000, 0x27, 0x15, 144000, never, 0},
                {144000, -1, 0, 216000, never, 1}});
    // The overflow at 72000 leaves no flag, and enabling flags at 100000 does not bring it back.
    // The looks at 143999 and 144000 pin the edge: an overflow counts from its exact cycle on.
    run_script("flag enable clear: overflows without a flag until enabled",
               {{0, 0x27, 0x01, 72000, never, 0},
                {72000, -1, 0, 144000, never, 0},
                {100000, 0x27, 0x05, 144000, never, 0},
                {143999, -1, 0, 144000, never, 0},
                {144000, -1, 0, 216000, never, 1}});
    // 1,000,000 / 72,000 is 13.9, so 13 overflows have passed and the next is number 14, at
    // 1,008,000.
    run_script("several periods behind: one flag, due the first overflow after now",
               {{0, 0x27, 0x05, 72000, never, 0}, {1000000, -1, 0, 1008000, never, 1}});
    // Starting A at 80000 must not disturb B, still due at 147466. By 152000 both have overflowed,
    // giving status 3; 0x2F then clears only B's flag and 0x1F only A's.
    run_script("timer B with its own bits", {{10, 0x27, 0x0A, never, 73738, 0},
                                             {73738, -1, 0, never, 147466, 2},
                                             {80000, 0x27, 0x0F, 152000, 147466, 2},
                                             {152000, -1, 0, 224000, 221194, 3},
                                             {152000, 0x27, 0x2F, 224000, 221194, 1},
                                             {160000, 0x27, 0x1F, 224000, 221194, 0}});
    // TA becomes 1023, a period of 72, while the timer runs. The overflow at 72000 stays put and
    // only the one after it, at 72072, uses the new value.
    run_script("a new period takes effect at the next overflow", {{0, 0x27, 0x05, 72000, never, 0},
                                                                  {10, 0x24, 0xFF, 72000, never, 0},
                                                                  {20, 0x25, 0x03, 72000, never, 0},
                                                                  {72000, -1, 0, 72072, never, 1}});
}

// Ports 6 and 7 reach the second register bank. The same 0x3F written through ports 4 and 5 would
// load both timers.
TEST(YmTimers, HighBankRegister27IsNoTimerControl) {
    quiet_board();
    sound_board.z80_time = 100;
    sound_port_out(&sound_board.core, 6, 0x27);
    sound_port_out(&sound_board.core, 7, 0x3F);
    EXPECT_EQ(ym_mirror.registers[1][0x27], 0x3F);
    EXPECT_EQ(ym_mirror.ym_control, 0);
    EXPECT_EQ(ym_mirror.timer_a_due, never);
    EXPECT_EQ(ym_mirror.timer_b_due, never);
}

TEST(YmTimers, ChipAccessesFillTheRingToTheirMoment) {
    quiet_board();
    const int port[] = {4, 5, 6, 7};
    int64_t time = 1000;
    for (int p : port) {
        time += 7300;
        sound_board.z80_time = time;
        sound_port_out(&sound_board.core, uint8_t(p), 0x10);
        // One audio frame takes 72 Z80 cycles, rounded down: the first access, at 8300, must leave
        // 115 frames generated.
        EXPECT_EQ(audio_ring.generated, time / 72);
    }
    sound_board.z80_time = time + 720;
    sound_port_in(&sound_board.core, 6);
    EXPECT_EQ(audio_ring.generated, (time + 720) / 72);
    sound_board.z80_time = time + 7200;
    sound_port_in(&sound_board.core, 4);  // the status read makes no audio
    EXPECT_EQ(audio_ring.generated, (time + 720) / 72);
}

TEST(SoundCatchUp, StepsNothingWhenTheZ80IsLevel) {
    quiet_board();
    run_z80(1000);
    int64_t t = sound_board.z80_time;
    uint64_t tstates = sound_board.core.tstates;
    // A target is divided by three and rounded down, so t * 3 + 2 still means t. The last one lies
    // in the past and must not move the Z80 back.
    const int64_t cycles[] = {t * 3, t * 3 + 2, t * 3 - 300};
    for (int64_t c : cycles) {
        cpu_clock.cycles = c;
        sound_catch_up();
        EXPECT_EQ(sound_board.core.tstates, tstates);
        EXPECT_EQ(sound_board.z80_time, t);
    }
    cpu_clock.cycles = t * 3 + 3;
    sound_catch_up();
    EXPECT_GT(sound_board.z80_time, t);
    EXPECT_LT(sound_board.z80_time, t + 1 + 23);  // at most one instruction past the target
}

TEST(SoundCatchUp, TimerFlagsInterruptTheZ80OnlyWhenEnabled) {
    quiet_board();
    run_z80(200);
    sound_board.sound_ram[m_ctl] = 0x03;
    monitor_do(r_ym_lo, 0x26, 0xC0);  // 73,728 cycles, longer than a request
    monitor_do(r_ym_lo, 0x27, 0x03);
    monitor_do(r_ei);
    // Long enough for several overflows of both timers, which run here with their flag enables
    // clear.
    run_z80(300000);
    EXPECT_EQ(ram16(m_irq_count), 0);
    EXPECT_EQ(ym_mirror.timer_status, 0);
    // Clearing the load bits stops the timers, so the next write starts them afresh instead of
    // letting them run on.
    monitor_do(r_ym_lo, 0x27, 0x00);
    sound_board.sound_ram[m_ctl] = 0x0B;
    // Loads both timers but enables only B's flag, so A overflows without being counted.
    monitor_do(r_ym_lo, 0x27, 0x0B);
    // The Z80 makes the write at a moment the test does not choose, so the start is worked back
    // from the due time. That holds because the request ends well before the first overflow.
    int64_t start = ym_mirror.timer_b_due - 73728;
    // The extra 1000 cycles give the handler time to count the tenth overflow.
    cpu_clock.cycles = (start + 10 * 73728 + 1000) * 3;
    sound_catch_up();
    EXPECT_EQ(ram16(m_b_count), 10);
    EXPECT_EQ(ram16(m_a_count), 0);
    EXPECT_EQ(ram16(m_irq_count), 10);
}

// The runtime's end of frame: catch up, then hand out the frame's audio.
int end_of_frame(int64_t frame, audio_frame* batch) {
    // A frame is 202,752 clock cycles, which is 67,584 Z80 cycles or about 938.67 audio frames.
    cpu_clock.cycles = frame * 202752;
    sound_catch_up();
    return sound_frame_audio(batch, 4096);
}

void drain_ring() {
    static audio_frame sink[16384];
    // The sink must hold whatever is waiting, up to 16384 frames.
    audio_ring_take(sink, int(audio_ring.fill));
}

TEST(SoundCatchUp, TimerTicksOverManyFramesAreExact) {
    static audio_frame batch[4096];
    quiet_board();
    drain_ring();
    run_z80(200);
    sound_board.sound_ram[m_ctl] = 0x0F;
    monitor_do(r_ym_lo, 0x24, 0x06);  // TA = 24: 72,000 cycles
    monitor_do(r_ym_lo, 0x25, 0x00);
    monitor_do(r_ym_lo, 0x26, 0xC0);  // TB = 192: 73,728 cycles
    monitor_do(r_ym_lo, 0x27, 0x0F);
    int64_t start_a = ym_mirror.timer_a_due - 72000;
    int64_t start_b = ym_mirror.timer_b_due - 73728;
    // Number of the oldest frame still in the ring, from which the frames handed out are counted.
    int64_t first_waiting = audio_ring.generated - int64_t(audio_ring.fill);
    monitor_do(r_ei);
    int64_t handed = 0;
    const int frames = 600;  // ten seconds
    for (int f = 1; f <= frames; f++) {
        int n = end_of_frame(f, batch);
        // The fraction of a frame and the Z80's overshoot past its target make the count vary a
        // little around 938.
        EXPECT_GE(n, 937);
        EXPECT_LE(n, 940);
        handed += n;
    }
    int64_t now = sound_board.z80_time;
    EXPECT_GE(now, int64_t(frames) * 67584);
    // The handler counts an overflow a few hundred cycles after it; keep clear of that window.
    ASSERT_GT((now - start_a) % 72000, 600);
    ASSERT_GT((now - start_b) % 73728, 600);
    EXPECT_EQ(ram16(m_a_count), (now - start_a) / 72000);
    EXPECT_EQ(ram16(m_b_count), (now - start_b) / 73728);
    EXPECT_EQ(handed, now / 72 - first_waiting);
    EXPECT_EQ(audio_ring.generated, now / 72);
    EXPECT_EQ(audio_ring.fill, 0u);
}

TEST(SoundFrameAudio, MaxZeroLeavesTheFramesInTheRing) {
    static audio_frame batch[4096];
    // Must come before the boot, where the variable is looked up.
    unsetenv("VT_AUDIO_TRACE");
    quiet_board();
    drain_ring();
    // 67,584 cycles are 938 frames and 48 cycles over; an overshoot of under 24 cycles cannot
    // complete another.
    EXPECT_EQ(end_of_frame(1, batch), 938);
    cpu_clock.cycles = 2 * 202752;
    // No sound_catch_up comes first, so the frames expected in the ring must be produced by this
    // call itself.
    EXPECT_EQ(sound_frame_audio(batch, 0), 0);
    uint64_t waiting = audio_ring.fill;
    EXPECT_GE(waiting, 938u);
    EXPECT_EQ(sound_frame_audio(batch, 100), 100);
    EXPECT_EQ(sound_frame_audio(batch, 4096), int(waiting - 100));
    // Without VT_AUDIO_TRACE at set-up, frame 60 prints nothing.
    testing::internal::CaptureStderr();
    end_of_frame(60, batch);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SoundFrameAudio, TraceLineEverySixtyFramesOnce) {
    static audio_frame batch[4096];
    setenv("VT_AUDIO_TRACE", "", 1);
    quiet_board();
    unsetenv("VT_AUDIO_TRACE");
    drain_ring();
    // The number survives from earlier tests, and a stale one could suppress a line.
    last_audio_trace_frame = -1;
    std::vector<std::string> expected;
    testing::internal::CaptureStderr();
    for (int f = 1; f <= 121; f++) {
        uint64_t before = audio_ring.fill;
        int n = end_of_frame(f, batch);
        if (f % 60 == 0) {
            char line[200];
            std::snprintf(line, sizeof line,
                          "[audio] f=%d pc=%04X bios=1 banks=0F000/0E000/0C000/08000 cmd=00 rpy=00 ring=%d "
                          "n=%lld\n",
                          f, z80_pc(&sound_board.core), n + int(before),
                          (long long)(sound_board.z80_time / 72));
            expected.push_back(line);
            sound_frame_audio(batch, 4096);  // the same frame again: no second line
        }
    }
    std::string out = testing::internal::GetCapturedStderr();
    // Exact equality proves that frames 60 and 120 print once each and nothing else prints.
    EXPECT_EQ(out, expected[0] + expected[1]);
    EXPECT_EQ(last_audio_trace_frame, 120);
}

}  // namespace
