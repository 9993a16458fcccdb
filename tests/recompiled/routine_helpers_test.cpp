/*
 * Checks the 68000 helpers of the recompiled routines against results and flags worked out by
 * hand: arithmetic, shifts, compares, SR packing, division, memory access and the stack. The
 * helpers work on the globals cpu_state and page_table, which keep their contents between tests. A
 * test therefore sets the flags or pages it depends on first, calls the helper, and then compares
 * both the returned value and the state left behind. The memory tests get their pages from a
 * fixture that maps two neighbouring 64 KB pages.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "recompiled/routine_helpers.h"

namespace {

struct flags {
    uint8_t x, n, z, v, c;
};

flags current_flags() { return {cpu_state.x, cpu_state.n, cpu_state.z, cpu_state.v, cpu_state.c}; }

void expect_flags(flags want, const char* what) {
    flags got = current_flags();
    EXPECT_EQ(got.x, want.x) << what << ": x";
    EXPECT_EQ(got.n, want.n) << what << ": n";
    EXPECT_EQ(got.z, want.z) << what << ": z";
    EXPECT_EQ(got.v, want.v) << what << ": v";
    EXPECT_EQ(got.c, want.c) << what << ": c";
}

void preset_flags(flags f) {
    cpu_state.x = f.x;
    cpu_state.n = f.n;
    cpu_state.z = f.z;
    cpu_state.v = f.v;
    cpu_state.c = f.c;
}

// The operands are passed in the order source, destination: sub16 with 1 and 0 computes 0 - 1 =
// 0xFFFF. For shifts, first is the value and second the count. The flags before matter for helpers
// that read X or leave a flag as it was.
struct arithmetic_case {
    const char* name;
    uint32_t (*op)(uint32_t, uint32_t);
    uint32_t first, second;
    flags before;
    uint32_t result;
    flags after;
};

TEST(RoutineHelpers, ArithmeticAndShiftFlags) {
    // The shift count is taken modulo 64, not 32. By 32, the last bit out of 3 is its bit 0, so C
    // and X become 1; by 33 a zero follows it out and both become 0. A count of 64 acts as 0: the
    // value and X stay, and C is cleared. For addx and subx, Z can be cleared but is not set by a
    // zero result, so that it holds for a whole multi-word number.
    const arithmetic_case cases[] = {
        {"add8 0x7F+1", add8, 0x7F, 0x01, {0, 0, 0, 0, 0}, 0x80, {0, 1, 0, 1, 0}},
        {"add16 carry out", add16, 0xFFFF, 0x0001, {0, 0, 0, 0, 0}, 0x0000, {1, 0, 1, 0, 1}},
        {"add32 wide operands use low bits", add32, 0xFFFFFFFF, 2, {0, 0, 0, 0, 0}, 1, {1, 0, 0, 0, 1}},
        {"sub16 0-1", sub16, 1, 0, {0, 0, 0, 0, 0}, 0xFFFF, {1, 1, 0, 0, 1}},
        {"sub8 overflow", sub8, 0x01, 0x80, {0, 0, 0, 0, 0}, 0x7F, {0, 0, 0, 1, 0}},
        {"addx16 zero keeps z", addx16, 0, 0, {0, 0, 1, 0, 0}, 0, {0, 0, 1, 0, 0}},
        {"addx16 zero result after carry keeps z clear", addx16, 0xFFFF, 0, {1, 0, 0, 0, 0}, 0, {1, 0, 0, 0, 1}},
        {"addx32 non-zero clears z", addx32, 1, 1, {1, 0, 1, 0, 0}, 3, {0, 0, 0, 0, 0}},
        {"subx16 equal with x", subx16, 0x1234, 0x1234, {1, 0, 1, 0, 0}, 0xFFFF, {1, 1, 0, 0, 1}},
        {"lsl32 by 32", lsl32, 0x00000003, 32, {0, 0, 0, 0, 0}, 0, {1, 0, 1, 0, 1}},
        {"lsl32 by 33", lsl32, 0xFFFFFFFF, 33, {1, 0, 0, 0, 1}, 0, {0, 0, 1, 0, 0}},
        {"lsl32 by 64 is by 0", lsl32, 0x80000001, 64, {1, 0, 0, 0, 1}, 0x80000001, {1, 1, 0, 0, 0}},
        {"lsl16 by 1", lsl16, 0xC000, 1, {0, 0, 0, 0, 0}, 0x8000, {1, 1, 0, 0, 1}},
        {"lsr16 0x8000 by 16", lsr16, 0x8000, 16, {0, 0, 0, 0, 0}, 0, {1, 0, 1, 0, 1}},
        {"lsr32 by 3", lsr32, 0x0000000C, 3, {0, 0, 0, 0, 0}, 1, {1, 0, 0, 0, 1}},
        {"asr16 0x8000 by 20", asr16, 0x8000, 20, {0, 0, 0, 0, 0}, 0xFFFF, {1, 1, 0, 0, 1}},
        {"asr32 0x40000000 by 31", asr32, 0x40000000, 31, {0, 0, 0, 0, 0}, 0, {1, 0, 1, 0, 1}},
        {"asr32 negative by 4", asr32, 0x80000000, 4, {0, 0, 0, 0, 0}, 0xF8000000, {0, 1, 0, 0, 0}},
    };
    for (const arithmetic_case& t : cases) {
        preset_flags(t.before);
        EXPECT_EQ(t.op(t.first, t.second), t.result) << t.name;
        expect_flags(t.after, t.name);
    }
}

TEST(RoutineHelpers, CompareLeavesX) {
    // X starts as 1 here and as 0 in the second case, so a compare that set or cleared it would
    // show in one of them.
    preset_flags({1, 1, 0, 1, 1});
    cmp32(0x12345678, 0x12345678);
    expect_flags({1, 0, 1, 0, 0}, "cmp32 equal");
    preset_flags({0, 0, 0, 0, 0});
    cmp8(0x01, 0x100);  // only the low byte of dst counts: 0 - 1
    expect_flags({0, 1, 0, 0, 1}, "cmp8 low bits");
}

TEST(RoutineHelpers, CcrPackingLeavesSupervisorState) {
    // Clearing everything first makes the whole SR predictable. S gives 0x2000, mask 7 gives
    // 0x0700 and the five flags 0x1F, together 0x271F; the top three bits of 0xFF are dropped. T
    // then adds 0x8000.
    std::memset(&cpu_state, 0, sizeof cpu_state);
    cpu_state.s = 1;
    cpu_state.imask = 7;
    set_ccr(0xFF);
    EXPECT_EQ(pack_sr(), 0x271F);
    cpu_state.t = 1;
    set_ccr(0x00);
    EXPECT_EQ(pack_sr(), 0xA700);
}

TEST(RoutineHelpers, DivideUnsignedWord) {
    uint32_t reg = 0x12345678;
    preset_flags({1, 1, 1, 1, 1});
    // The return value is 0 for a zero divisor alone; an overflow returns 1 like a finished
    // division.
    EXPECT_EQ(divu16(0x10000, &reg), 0);  // only the low 16 bits of the divisor count
    EXPECT_EQ(reg, 0x12345678u);
    expect_flags({1, 1, 1, 1, 1}, "divide by zero");

    // The quotient 0x10000 does not fit 16 bits, so the register keeps its value and V is set. C
    // starts as 1 to show that an overflow leaves it.
    reg = 0x00010000;
    preset_flags({0, 0, 0, 0, 1});
    EXPECT_EQ(divu16(1, &reg), 1);
    EXPECT_EQ(reg, 0x00010000u);
    expect_flags({0, 0, 0, 1, 1}, "overflow keeps c");

    // The remainder goes into the high word and the quotient into the low one: 5 / 10 leaves
    // 0x0005 and 0x0000. Z follows the quotient, not the whole register, and X is untouched.
    reg = 5;
    preset_flags({1, 1, 0, 1, 1});
    EXPECT_EQ(divu16(10, &reg), 1);
    EXPECT_EQ(reg, 0x00050000u);
    expect_flags({1, 0, 1, 0, 0}, "5/10");
}

class RoutineMemory : public ::testing::Test {
protected:
    // Pages are indexed by address bits 16-23, so entries 0x10 and 0x11 map 0x100000-0x11FFFF. The
    // same buffers serve reads and writes, which lets a test look at the bytes directly.
    void SetUp() override {
        std::memset(&page_table, 0, sizeof page_table);
        std::memset(ram, 0, sizeof ram);
        for (int p = 0; p < 2; p++) {
            page_table.read_pages[0x10 + p] = ram[p];
            page_table.write_pages[0x10 + p] = ram[p];
        }
    }
    uint8_t ram[2][65536];
};

TEST_F(RoutineMemory, WordsDropBitZeroAndLongsStraddlePages) {
    ram[0][0x0122] = 0xAB;
    ram[0][0x0123] = 0xCD;
    EXPECT_EQ(mem_read16(0x100123), 0xABCDu);
    EXPECT_EQ(mem_read8(0x100123), 0xCDu);
    // The first two bytes are the last of page 0x10 and the other two the first of page 0x11, so a
    // helper that looked up one page for the whole long would fail here.
    mem_write32(0x10FFFE, 0x11223344);
    EXPECT_EQ(ram[0][0xFFFE], 0x11);
    EXPECT_EQ(ram[0][0xFFFF], 0x22);
    EXPECT_EQ(ram[1][0x0000], 0x33);
    EXPECT_EQ(ram[1][0x0001], 0x44);
    EXPECT_EQ(mem_read32(0x10FFFE), 0x11223344u);
    // Bits 24-31 are not part of the address.
    EXPECT_EQ(mem_read32(0xFF10FFFE), 0x11223344u);
}

TEST_F(RoutineMemory, StackPushAndPop) {
    // A push lowers A7 by 4 before it stores: 0x10F300 - 4 = 0x10F2FC. The bytes there are CA FE
    // BA BE, high byte first.
    cpu_state.a[7] = 0x10F300;
    push32(0xCAFEBABE);
    EXPECT_EQ(cpu_state.a[7], 0x10F2FCu);
    EXPECT_EQ(ram[0][0xF2FC], 0xCA);
    EXPECT_EQ(ram[0][0xF2FE], 0xBA);
    EXPECT_EQ(pop32(), 0xCAFEBABEu);
    EXPECT_EQ(cpu_state.a[7], 0x10F300u);
}

}  // namespace
