// set_sr and raise_exception on the fake bus.
#include <gtest/gtest.h>
#include "core_fixture.h"

namespace {

// Checks how set_sr unpacks a status word into the separate fields of cpu_state, and how
// raise_exception saves the old state on the supervisor stack and loads the PC from the vector
// table. a[7] is the stack pointer in use and other_sp that of the other mode, so the two trade
// places when S changes and only then. The last test checks the message with which fatal_bad_entry
// ends the process.
class support_test : public fake_bus_test {};

// T is bit 15 of sr, S bit 13, the mask bits 8 to 10, and X, N, Z, V, C bits 4 down to 0. In
// 0x58EA only N and V are set among these; its other set bits are ignored.
struct sr_case {
    uint8_t s_before;
    uint16_t sr;
    bool exchanged;
    uint8_t t, s, imask, x, n, z, v, c;
};

TEST_F(support_test, set_sr_unpacks_and_exchanges_stacks_on_s_change) {
    const sr_case cases[] = {
        {1, 0x0000, true, 0, 0, 0, 0, 0, 0, 0, 0},  {1, 0x2700, false, 0, 1, 7, 0, 0, 0, 0, 0},
        {0, 0x2000, true, 0, 1, 0, 0, 0, 0, 0, 0},  {0, 0x0015, false, 0, 0, 0, 1, 0, 1, 0, 1},
        {1, 0xFFFF, false, 1, 1, 7, 1, 1, 1, 1, 1}, {0, 0x58EA, false, 0, 0, 0, 0, 1, 0, 1, 0},
    };
    for (const sr_case& k : cases) {
        cpu_state = {};
        cpu_state.s = k.s_before;
        cpu_state.a[7] = 0x1111;
        cpu_state.other_sp = 0x2222;
        set_sr(k.sr);
        SCOPED_TRACE(k.sr);
        EXPECT_EQ(cpu_state.a[7], k.exchanged ? 0x2222u : 0x1111u);
        EXPECT_EQ(cpu_state.other_sp, k.exchanged ? 0x1111u : 0x2222u);
        EXPECT_EQ(cpu_state.t, k.t);
        EXPECT_EQ(cpu_state.s, k.s);
        EXPECT_EQ(cpu_state.imask, k.imask);
        EXPECT_EQ(cpu_state.x, k.x);
        EXPECT_EQ(cpu_state.n, k.n);
        EXPECT_EQ(cpu_state.z, k.z);
        EXPECT_EQ(cpu_state.v, k.v);
        EXPECT_EQ(cpu_state.c, k.c);
    }
}

// TRAP #15 from user mode with T set: frame on the supervisor stack, new PC from 0xBC.
TEST_F(support_test, raise_exception_from_user_mode) {
    // Vector 47 lies at 47 * 4 = 0xBC, high byte first, and holds 0x00001234.
    fake_page0[0xBC] = 0x00;
    fake_page0[0xBD] = 0x00;
    fake_page0[0xBE] = 0x12;
    fake_page0[0xBF] = 0x34;
    cpu_state.s = 0;
    cpu_state.t = 1;
    cpu_state.imask = 3;
    cpu_state.n = 1;
    cpu_state.a[7] = 0x9000;
    cpu_state.other_sp = 0x8000;
    cpu_clock.cycles = 4;
    raise_exception(47, 0x01A054);
    EXPECT_EQ(cpu_state.s, 1);
    EXPECT_EQ(cpu_state.t, 0);
    EXPECT_EQ(cpu_state.imask, 3);
    EXPECT_EQ(cpu_state.n, 1);
    // The frame takes six bytes, two for SR and four for the PC: 0x8000 - 6 = 0x7FFA.
    EXPECT_EQ(cpu_state.a[7], 0x7FFAu);
    EXPECT_EQ(cpu_state.other_sp, 0x9000u);
    EXPECT_EQ(peek16(fake_page0, 0x7FFA), 0x8308);  // T and N, S clear, mask 3
    EXPECT_EQ(peek16(fake_page0, 0x7FFC), 0x0001);
    EXPECT_EQ(peek16(fake_page0, 0x7FFE), 0xA054);
    EXPECT_EQ(cpu_state.pc, 0x1234u);
    // The exception adds 34 cycles to the 4 already there but does not count as an instruction.
    EXPECT_EQ(cpu_clock.cycles, 38);
    EXPECT_EQ(cpu_clock.instructions, 0u);
}

// S is already set, so the frame goes on the current stack and other_sp is left alone. The saved
// SR is just the S bit, 0x2000.
TEST_F(support_test, raise_exception_in_supervisor_mode_keeps_the_stacks) {
    cpu_state.s = 1;
    cpu_state.a[7] = 0x8000;
    cpu_state.other_sp = 0x9000;
    raise_exception(4, 0x087E6A);
    EXPECT_EQ(cpu_state.a[7], 0x7FFAu);
    EXPECT_EQ(cpu_state.other_sp, 0x9000u);
    EXPECT_EQ(peek16(fake_page0, 0x7FFA), 0x2000);
    EXPECT_EQ(cpu_state.pc, 0u);  // vector 4 of the test image is empty
}

}  // namespace

namespace {

TEST(support_death_test, fatal_bad_entry_prints_and_aborts) {
    // This style runs the test binary anew for the dying child instead of only forking, which
    // matters if other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(fatal_bad_entry(0x0001A2),
                 "^fatal: recompiled routine entered at \\$0001A2, which it does not contain\n$");
}

}  // namespace
