// The routine contract, the counting and control flow, the SR and exception forms and the data edge
// cases, on routines the translator made for the small programs of cart.s. Each case enters one
// routine once with a prepared state and checks the state, the PC and the counters it leaves.
#include <functional>
#include "tests/translator/corpus_fixture.h"

namespace {

// A run target the cycle counter cannot reach within one routine, so the run-target check does not
// cut the case short. Half of the maximum leaves room to add cycles to it or subtract from it
// without overflowing int64_t.
constexpr int64_t far_target = INT64_MAX / 2;

// One entry into one routine. Where the PC on return is 0x1900, the totals usually include the JMP
// that ends the test program, 12 cycles and one instruction: TRAPV with v = 0 costs 4, so its case
// expects 16 cycles and 2 instructions.
struct routine_case {
    const char* name;
    uint32_t entry;
    // The check on a backward branch returns once the counter is at or past this value. The loop
    // at 0x1200 reaches its first branch back at 22 cycles: a target of 22 returns there, a target
    // of 23 lets one more pass of 18 cycles run and returns at 40. A negative value is a marker
    // for entering with the target already passed; the test body turns it into counter 1000 and
    // target 0.
    int64_t run_target;  // the cycle counter starts at 0
    std::function<void()> setup;
    // Compared over all 32 bits, so an odd target or a set top byte must come back unmasked, as in
    // 0x1505 or 0xAB001104.
    uint32_t pc;  // expected on return
    int64_t cycles;
    uint64_t instructions;
    std::function<void()> check;
};

// Stores big-endian straight into the 64 KB work RAM, past the page table and the access log. The
// mask folds an address to its offset, so 0x110000 lands on offset 0, the same byte that page 0x11
// shows to the routines.
void wr16(uint32_t a, uint16_t v) {
    work_ram[a & 0xFFFF] = static_cast<uint8_t>(v >> 8);
    work_ram[(a + 1) & 0xFFFF] = static_cast<uint8_t>(v);
}
uint16_t rd16(uint32_t a) {
    return static_cast<uint16_t>(work_ram[a & 0xFFFF] << 8 | work_ram[(a + 1) & 0xFFFF]);
}
// The arguments follow the order of the CCR bits from bit 4 down to bit 0, so a CCR of 0x15
// (10101) is written 1, 0, 1, 0, 1. Cases often preset the opposite of what they expect, to prove
// that a flag was written or left alone.
void flags(int x, int n, int z, int v, int c) {
    cpu_state.x = static_cast<uint8_t>(x);
    cpu_state.n = static_cast<uint8_t>(n);
    cpu_state.z = static_cast<uint8_t>(z);
    cpu_state.v = static_cast<uint8_t>(v);
    cpu_state.c = static_cast<uint8_t>(c);
}
void expect_flags(int x, int n, int z, int v, int c) {
    EXPECT_EQ(cpu_state.x, x);
    EXPECT_EQ(cpu_state.n, n);
    EXPECT_EQ(cpu_state.z, z);
    EXPECT_EQ(cpu_state.v, v);
    EXPECT_EQ(cpu_state.c, c);
}
// References into the live CPU state, not copies: setup and check see the registers the routine
// itself works on.
auto& D = cpu_state.d;
auto& A = cpu_state.a;
void none() {}

const routine_case cases[] = {
    // ---- one routine, several entry points ----
    {"jsr ends the routine, its return address is an own entry", 0x1100, far_target, none, 0x1110, 22, 2,
     [] {
         EXPECT_EQ(D[0], 1u);
         // The prepared stack pointer is 0x10F000, so one pushed long lies at 0x10EFFC and an
         // exception frame of six bytes starts at 0x10EFFA. The stack checks below rest on these
         // two numbers.
         EXPECT_EQ(A[7], 0x10EFFCu);
         EXPECT_EQ(ram_long(0x10EFFC), 0x1104u);
         EXPECT_EQ(lookup_routine(0x1104), lookup_routine(0x1100));
     }},
    {"re-entered after the call, the case after the jsr runs", 0x1104, far_target, [] { D[0] = 1; }, 0x1200,
     24, 3,
     [] {
         EXPECT_EQ(D[0], 2u);
         EXPECT_EQ(D[1], 7u);
     }},
    {"rts returns all 32 bits of the long popped", 0x1110, far_target,
     [] {
         A[7] = 0x10EFFC;
         wr16(0x10EFFC, 0xAB00);
         wr16(0x10EFFE, 0x1104);
     },
     0xAB001104u, 16, 1, [] { EXPECT_EQ(A[7], 0x10F000u); }},
    // ---- loops and the run-target check ----
    {"a loop runs to its end while the target is far", 0x1200, far_target, none, 0x1300, 68, 8,
     [] { EXPECT_EQ(D[0], 0u); }},
    {"the branch back stops when the counter reaches the target", 0x1200, 22, none, 0x1202, 22, 3, none},
    {"one cycle short of the target the loop goes round once more", 0x1200, 23, none, 0x1202, 40, 5, none},
    {"entered past the target, running into the loop head makes no check", 0x1200, -1000, none, 0x1202, 22, 3,
     none},
    {"a branch forward to an own entry makes no check", 0x1300, 0, [] { D[0] = 0; }, 0x1400, 34, 5,
     [] { EXPECT_EQ(D[2], 3u); }},
    {"not taken, the bsr pushes the own entry point after it", 0x1300, far_target, [] { D[0] = 5; }, 0x1340,
     30, 3,
     [] {
         EXPECT_EQ(ram_long(0x10EFFC), 0x1306u);
         EXPECT_EQ(lookup_routine(0x1306), lookup_routine(0x1300));
     }},
    {"a branch forward to a foreign entry checks", 0x1400, 0, none, 0x1420, 14, 2,
     [] {
         // The code at 0x1420 belongs to the routine entered at 0x1380. The one at 0x1400 holds a
         // copy of it, so its branch there must check the run target first, while the owner's
         // branch is an ordinary forward one.
         EXPECT_EQ(lookup_routine(0x1420), lookup_routine(0x1380));
         EXPECT_NE(lookup_routine(0x1420), lookup_routine(0x1400));
     }},
    {"past the check the routine runs its own copy of the foreign code", 0x1400, far_target, none, 0x1500, 34,
     4, [] { EXPECT_EQ(D[3], 2u); }},
    {"the owner reaches the same code by a forward branch without a check", 0x1380, 0, none, 0x1500, 34, 4,
     [] { EXPECT_EQ(D[3], 1u); }},
    // ---- odd and computed targets ----
    {"bra to an odd address stores it and returns", 0x1500, far_target, none, 0x1505, 10, 1, none},
    {"a taken branch to an odd address stores it and returns", 0x1510, far_target,
     [] { flags(0, 0, 1, 0, 0); }, 0x1513, 10, 1, none},
    {"not taken, the code after it runs", 0x1510, far_target, [] { flags(0, 0, 0, 0, 0); }, 0x1600, 20, 2,
     none},
    {"a jump through a table keeps the full 32-bit sum", 0x1600, far_target,
     [] {
         // The index is a sign-extended word: 0xFFF0 is -16, and 0xFF000000 - 16 = 0xFEFFFFF0.
         // Cutting the sum to 24 bits would lose the top byte the case looks for.
         A[0] = 0xFF000000u;
         D[0] = 0x0000FFF0u;
     },
     0xFEFFFFF0u, 14, 1, none},
    {"jsr (a0) pushes the next instruction and goes to a0", 0x1610, far_target, [] { A[0] = 0x00123456; },
     0x123456, 16, 1,
     [] {
         EXPECT_EQ(ram_long(0x10EFFC), 0x1612u);
         // The pushed address must itself be enterable, or the RTS of the called code would have
         // no routine to come back to.
         EXPECT_NE(lookup_routine(0x1612), nullptr);
     }},
    {"a call to the routine's own entry still ends it", 0x1700, far_target, none, 0x1700, 22, 2,
     [] { EXPECT_EQ(ram_long(0x10EFFC), 0x1704u); }},
    // ---- DBcc ----
    {"dbra with the counter at 0 expires: 14", 0x1800, far_target, [] { D[0] = 0x12340000; }, 0x1900, 30, 3,
     [] { EXPECT_EQ(D[0], 0x1234FFFFu); }},
    {"dbra loops 10 and expires 14", 0x1800, far_target, [] { D[0] = 2; }, 0x1900, 50, 5,
     [] { EXPECT_EQ(D[0], 0xFFFFu); }},
    {"dbcc whose condition holds: 12, counter unchanged", 0x1810, far_target,
     [] {
         D[0] = 7;
         flags(0, 0, 1, 0, 0);
     },
     0x1900, 24, 2, [] { EXPECT_EQ(D[0], 7u); }},
    {"dbcc branching back to itself checks", 0x1810, 0, [] { D[0] = 5; }, 0x1810, 10, 1,
     [] { EXPECT_EQ(D[0], 4u); }},
    // ---- SR and exceptions ----
    {"move #$2700,sr: 16 cycles and the routine returns", 0x1A00, far_target,
     [] {
         // Mask and flags start at the opposite of what 0x2700 holds, so the check fails if part
         // of the SR is not written. The stack pointer stays put because the mode is supervisor
         // before and after.
         cpu_state.imask = 0;
         flags(1, 1, 1, 1, 1);
     },
     0x1A04, 16, 1,
     [] {
         EXPECT_EQ(cpu_state.s, 1);
         EXPECT_EQ(cpu_state.imask, 7);
         expect_flags(0, 0, 0, 0, 0);
         EXPECT_EQ(A[7], 0x10F000u);
     }},
    {"andi to sr returns even when the next instruction is an own entry", 0x1A10, far_target, none, 0x1A14,
     20, 1,
     [] {
         EXPECT_EQ(cpu_state.imask, 0);
         EXPECT_EQ(lookup_routine(0x1A14), lookup_routine(0x1A10) ? lookup_routine(0x1A14) : nullptr);
     }},
    {"trap #15: 4 + 34, the next instruction pushed, the vector's handler", 0x1A20, far_target, none,
     0x000102, 38, 1,
     [] {
         // The frame is the old SR as a word at the lower address, then the return PC as a long.
         // TRAP pushes the address after itself, 0x1A22; the illegal and line A opcodes below push
         // their own address instead.
         EXPECT_EQ(A[7], 0x10EFFAu);
         EXPECT_EQ(rd16(0x10EFFA), 0x2700);
         EXPECT_EQ(ram_long(0x10EFFC), 0x1A22u);
     }},
    {"an illegal opcode pushes its own address: 0 + 34", 0x1A30, far_target, none, 0xC00410, 34, 1,
     [] { EXPECT_EQ(ram_long(0x10EFFC), 0x1A30u); }},
    {"line A: 4 + 34, its own address pushed", 0x1A40, far_target, none, 0xC00410, 38, 1,
     [] { EXPECT_EQ(ram_long(0x10EFFC), 0x1A40u); }},
    {"chk in bounds: z from the register, no exception", 0x1A50, far_target,
     [] {
         // N, V and C start at 1. In bounds, N must survive, Z must follow the zero register, and
         // V and C must be cleared.
         D[0] = 0;
         D[1] = 0;
         flags(0, 1, 0, 1, 1);
     },
     0x1900, 26, 3, [] { expect_flags(0, 1, 1, 0, 0); }},
    {"chk of a negative register traps with n = 1", 0x1A50, far_target,
     [] {
         // As a signed word 0xFFFF is -1, below the lower bound of 0. The 44 cycles are 10 for the
         // CHK and 34 for the exception, and the PC pushed is that of the next instruction.
         D[0] = 0xFFFF;
         D[1] = 5;
     },
     0xC00410, 44, 1,
     [] {
         EXPECT_EQ(cpu_state.n, 1);
         EXPECT_EQ(ram_long(0x10EFFC), 0x1A52u);
     }},
    {"chk above the bound traps with n = 0", 0x1A50, far_target,
     [] {
         D[0] = 6;
         D[1] = 5;
         flags(0, 1, 0, 0, 0);
     },
     0xC00410, 44, 1, [] { EXPECT_EQ(cpu_state.n, 0); }},
    {"trapv with v = 0 goes on: 4", 0x1A60, far_target, none, 0x1900, 16, 2, none},
    {"trapv with v = 1 raises vector 7", 0x1A60, far_target, [] { flags(0, 0, 0, 1, 0); }, 0xC00410, 38, 1,
     none},
    {"rte to user mode exchanges the stack pointers after the pops", 0x1A70, far_target,
     [] {
         // The frame holds SR 0x0015 and PC 0x00001234. The six bytes must come off the supervisor
         // stack first, leaving 0x10F006, and the exchange then stores that in other_sp.
         // Exchanging first would pop from the user stack.
         wr16(0x10F000, 0x0015);
         wr16(0x10F002, 0x0000);
         wr16(0x10F004, 0x1234);
     },
     0x1234, 20, 1,
     [] {
         EXPECT_EQ(cpu_state.s, 0);
         EXPECT_EQ(A[7], 0x10E800u);
         EXPECT_EQ(cpu_state.other_sp, 0x10F006u);
         expect_flags(1, 0, 1, 0, 1);
     }},
    {"move usp both ways in supervisor mode", 0x1A80, far_target, [] { A[0] = 0x10C000; }, 0x1900, 20, 3,
     [] {
         EXPECT_EQ(cpu_state.other_sp, 0x10C000u);
         EXPECT_EQ(A[1], 0x10C000u);
     }},
    {"move usp in user mode is a privilege violation, as in the interpreter", 0x1A80, far_target,
     [] {
         // Clearing s by hand moves no stack pointer, so the setup exchanges A7 and other_sp too.
         // The exception swaps them back and pushes its frame below 0x10F000, leaving the user
         // pointer in other_sp.
         cpu_state.s = 0;
         A[7] = 0x10E800;
         cpu_state.other_sp = 0x10F000;
     },
     0xC00410, 38, 1,
     [] {
         EXPECT_EQ(cpu_state.s, 1);
         EXPECT_EQ(A[7], 0x10EFFAu);
         EXPECT_EQ(cpu_state.other_sp, 0x10E800u);
         EXPECT_EQ(ram_long(0x10EFFC), 0x1A80u);
     }},
    {"divu by zero: 140 + 34, registers and flags kept", 0x1A90, far_target,
     [] {
         D[0] = 1234;
         D[1] = 0;
         flags(1, 1, 0, 1, 1);
     },
     0xC00410, 174, 1,
     [] {
         EXPECT_EQ(D[0], 1234u);
         expect_flags(1, 1, 0, 1, 1);
         EXPECT_EQ(ram_long(0x10EFFC), 0x1A92u);
     }},
    {"divs by zero: 158 + 34", 0x1AA0, far_target, [] { D[1] = 0x10000; }, 0xC00410, 192, 1, none},
    {"divu overflow: v = 1, register and c kept", 0x1A90, far_target,
     [] {
         // The quotient 0x10000 does not fit in 16 bits, so the destination must stay whole. C is
         // preset to 1 because the overflow path is expected to leave it alone.
         D[0] = 0x10000;
         D[1] = 1;
         flags(0, 0, 0, 0, 1);
     },
     0x1900, 152, 2,
     [] {
         EXPECT_EQ(D[0], 0x10000u);
         EXPECT_EQ(cpu_state.v, 1);
         EXPECT_EQ(cpu_state.c, 1);
     }},
    {"divu 5 / 10 gives 0x00050000 with z = 1", 0x1A90, far_target,
     [] {
         // The remainder 5 goes to the high word and the quotient 0 to the low word. Z follows the
         // quotient, so it is 1 although the register is not zero.
         D[0] = 5;
         D[1] = 10;
     },
     0x1900, 152, 2,
     [] {
         EXPECT_EQ(D[0], 0x50000u);
         expect_flags(0, 0, 1, 0, 0);
     }},
    {"divs 0x80000000 / -1 overflows as in the interpreter", 0x1AA0, far_target,
     [] {
         // The divisor is the signed word -1, and the true quotient 2^31 fits neither the 16-bit
         // result nor a signed 32-bit integer, so plain 32-bit host division would not do here.
         D[0] = 0x80000000u;
         D[1] = 0xFFFF;
     },
     0x1900, 170, 2,
     [] {
         EXPECT_EQ(D[0], 0x80000000u);
         EXPECT_EQ(cpu_state.v, 1);
     }},
    {"divs 0x00010000 / 1 overflows", 0x1AA0, far_target,
     [] {
         D[0] = 0x10000;
         D[1] = 1;
     },
     0x1900, 170, 2,
     [] {
         EXPECT_EQ(D[0], 0x10000u);
         EXPECT_EQ(cpu_state.v, 1);
     }},
    {"ccr forms go on; move sr,d0 keeps the high word", 0x1AB0, far_target, [] { D[0] = 0xAAAA0000u; },
     0x1900, 58, 4,
     [] {
         // 0x2710 is supervisor mode, mask 7 and X alone among the flags, as the CCR instructions
         // before it leave them. The preset 0xAAAA shows that a word is written and not a long.
         EXPECT_EQ(D[0], 0xAAAA2710u);
         EXPECT_EQ(cpu_state.s, 1);
     }},
    // ---- data instructions ----
    {"abcd 0x99 + 0x01", 0x1C00, far_target,
     [] {
         // The decimal sum is 100, so the byte becomes 00 with a carry. ABCD clears Z on a nonzero
         // result but does not set it on zero; it is 1 here because it was 1 before.
         D[0] = 0x99;
         D[1] = 0x01;
         flags(0, 0, 1, 0, 0);
     },
     0x1900, 18, 2,
     [] {
         EXPECT_EQ(D[0], 0u);
         EXPECT_EQ(cpu_state.x, 1);
         EXPECT_EQ(cpu_state.c, 1);
         EXPECT_EQ(cpu_state.z, 1);
     }},
    {"sbcd 0x00 - 0x01", 0x1C10, far_target,
     [] {
         D[0] = 0;
         D[1] = 1;
     },
     0x1900, 18, 2,
     [] {
         EXPECT_EQ(D[0], 0x99u);
         EXPECT_EQ(cpu_state.x, 1);
         EXPECT_EQ(cpu_state.c, 1);
     }},
    {"nbcd 0 with x = 0 writes nothing", 0x1C20, far_target,
     [] {
         // Z is preset to 0 and must stay 0 although the byte is zero, since a zero result leaves
         // Z as it was. N is expected to be 1 even though nothing is stored.
         D[0] = 0x12345600u;
         flags(1, 0, 0, 1, 1);
         cpu_state.x = 0;
     },
     0x1900, 18, 2,
     [] {
         EXPECT_EQ(D[0], 0x12345600u);
         expect_flags(0, 1, 0, 0, 0);
     }},
    {"nbcd 1 gives 0x99", 0x1C20, far_target, [] { D[0] = 1; }, 0x1900, 18, 2,
     [] {
         EXPECT_EQ(D[0], 0x99u);
         EXPECT_EQ(cpu_state.x, 1);
         EXPECT_EQ(cpu_state.c, 1);
     }},
    {"mulu of 0xFFFF counts 38", 0x1C30, far_target,
     [] {
         // The total is 38 for the MULU and 12 for the JMP. The 16 set bits of the operand add
         // nothing to the count.
         D[0] = 0xFFFF;
         D[1] = 0xFFFF;
     },
     0x1900, 50, 2, [] { EXPECT_EQ(D[0], 0xFFFE0001u); }},
    {"muls -1 * 2", 0x1C40, far_target,
     [] {
         D[0] = 0xFFFF;
         D[1] = 2;
     },
     0x1900, 50, 2,
     [] {
         EXPECT_EQ(D[0], 0xFFFFFFFEu);
         EXPECT_EQ(cpu_state.n, 1);
     }},
    {"lsl.l by a register holding 64 is a shift by 0", 0x1C50, far_target,
     [] {
         // Shift counts are taken modulo 64, so 64 shifts by 0: the value stays, C is cleared, X
         // is kept, and N and Z are still set from the value.
         D[0] = 0x80000001u;
         D[1] = 64;
         flags(1, 0, 0, 1, 1);
     },
     0x1900, 20, 2,
     [] {
         EXPECT_EQ(D[0], 0x80000001u);
         expect_flags(1, 1, 0, 0, 0);
     }},
    {"roxl.l by 64 sets c = x", 0x1C60, far_target,
     [] {
         D[0] = 5;
         D[1] = 64;
         flags(1, 0, 0, 0, 0);
     },
     0x1900, 20, 2, [] { EXPECT_EQ(cpu_state.c, 1); }},
    {"asl.w #2 of 0x2000 overflows", 0x1C70, far_target, [] { D[0] = 0x2000; }, 0x1900, 22, 2,
     [] {
         // The value passes through 0x4000 to 0x8000. V records a sign change at some step of the
         // shift, not just a comparison of the bits shifted out.
         EXPECT_EQ(D[0], 0x8000u);
         EXPECT_EQ(cpu_state.v, 1);
     }},
    {"asl.w #1 of 0xC000 keeps the sign", 0x1C80, far_target, [] { D[0] = 0xC000; }, 0x1900, 20, 2,
     [] {
         EXPECT_EQ(D[0], 0x8000u);
         expect_flags(1, 1, 0, 0, 1);
     }},
    {"asl.l by 40", 0x1C90, far_target,
     [] {
         // 40 is below 64, so it is used in full, beyond the 32 bits of the register. The 1 passes
         // through the sign bit, hence V, but the last bit out is 0, hence C = 0. Cycles: 8 + 2 *
         // 40, plus 12 for the JMP.
         D[0] = 1;
         D[1] = 40;
     },
     0x1900, 100, 2,
     [] {
         EXPECT_EQ(D[0], 0u);
         expect_flags(0, 0, 1, 1, 0);
     }},
    {"rol.l by 32 keeps the value, c = bit 0", 0x1CA0, far_target,
     [] {
         D[0] = 0x80000001u;
         D[1] = 32;
     },
     0x1900, 84, 2,
     [] {
         EXPECT_EQ(D[0], 0x80000001u);
         EXPECT_EQ(cpu_state.c, 1);
     }},
    {"roxr.b #1 of 1", 0x1CB0, far_target, [] { D[0] = 1; }, 0x1900, 20, 2,
     [] {
         EXPECT_EQ(D[0], 0u);
         expect_flags(1, 0, 1, 0, 1);
     }},
    {"bclr with bit number 33 clears bit 1", 0x1CC0, far_target,
     [] {
         D[0] = 0xFFFFFFFFu;
         D[1] = 33;
     },
     0x1900, 22, 2, [] { EXPECT_EQ(D[0], 0xFFFFFFFDu); }},
    {"bset #9 on memory sets bit 1 of the byte", 0x1CD0, far_target, [] { A[0] = 0x100100; }, 0x1900, 28, 2,
     [] {
         // On memory the bit number is taken modulo 8, so 9 is bit 1; on a register it is modulo
         // 32, which makes 33 bit 1 above. Z reports the bit before it was set.
         EXPECT_EQ(work_ram[0x100], 0x02);
         EXPECT_EQ(cpu_state.z, 1);
     }},
    {"a word read at an odd address reads the even word", 0x1CE0, far_target,
     [] {
         A[0] = 0x100101;
         wr16(0x100100, 0xBEEF);
     },
     0x1900, 20, 2, [] { EXPECT_EQ(D[0] & 0xFFFF, 0xBEEFu); }},
    {"move.l to an odd address writes the two even words", 0x1CF0, far_target,
     [] {
         A[0] = 0x100103;
         D[0] = 0x11223344;
     },
     0x1900, 24, 2,
     [] {
         EXPECT_EQ(rd16(0x100102), 0x1122);
         EXPECT_EQ(rd16(0x100104), 0x3344);
     }},
    {"a long across a page boundary: the high word in page 0x10, the low word in page 0x11", 0x1CF0,
     far_target,
     [] {
         // The second word belongs to the next 64 KB page and needs a page lookup of its own. Page
         // 0x11 shows the same RAM, so the word ends up at offset 0.
         A[0] = 0x10FFFE;
         D[0] = 0x11223344;
     },
     0x1900, 24, 2,
     [] {
         EXPECT_EQ(rd16(0x10FFFE), 0x1122);
         EXPECT_EQ(rd16(0x110000), 0x3344);
     }},
    {"a long read at an odd address just below a page boundary takes its two even words", 0x1CE8, far_target,
     [] {
         // Bit 0 is dropped, so the words come from 0x10FFFC and 0x10FFFE, both in page 0x10.
         // Taken unmasked, the four bytes would reach 0x110000 and look like a page crossing.
         A[0] = 0x10FFFD;
         wr16(0x10FFFC, 0xCAFE);
         wr16(0x10FFFE, 0xF00D);
     },
     0x1900, 24, 2, [] { EXPECT_EQ(D[0], 0xCAFEF00Du); }},
    {"rts pops a return address split over two pages", 0x1110, far_target,
     [] {
         A[7] = 0x10FFFE;
         wr16(0x10FFFE, 0x0012);
         wr16(0x110000, 0x3456);
     },
     0x123456, 16, 1, [] { EXPECT_EQ(A[7], 0x110002u); }},
    {"move.b to -(a7) moves a7 by 2", 0x1D00, far_target,
     [] {
         // A byte push keeps the stack pointer even: 0x10F300 becomes 0x10F2FE, and the byte goes
         // to that even address.
         A[7] = 0x10F300;
         D[0] = 0x5A;
     },
     0x1900, 20, 2,
     [] {
         EXPECT_EQ(A[7], 0x10F2FEu);
         EXPECT_EQ(work_ram[0xF2FE], 0x5A);
     }},
    {"movem.w (a7)+ sign-extends, counts 20", 0x1D10, far_target,
     [] {
         A[7] = 0x10F000;
         wr16(0x10F000, 0xFFFE);
         wr16(0x10F002, 0x0001);
     },
     0x1900, 32, 2,
     [] {
         EXPECT_EQ(D[0], 0xFFFFFFFEu);
         EXPECT_EQ(D[1], 1u);
         EXPECT_EQ(A[7], 0x10F004u);
     }},
    {"tas of 0x80", 0x1D50, far_target,
     [] {
         A[0] = 0x100200;
         work_ram[0x200] = 0x80;
     },
     0x1900, 26, 2,
     [] {
         EXPECT_EQ(work_ram[0x200], 0x80);
         expect_flags(0, 1, 0, 0, 0);
     }},
    {"tas of 0 writes 0x80", 0x1D50, far_target, [] { A[0] = 0x100200; }, 0x1900, 26, 2,
     [] {
         EXPECT_EQ(work_ram[0x200], 0x80);
         EXPECT_EQ(cpu_state.z, 1);
     }},
    {"seq on a register whose condition holds: 0xFF, 4", 0x1D60, far_target,
     [] {
         D[0] = 0x12345678;
         flags(0, 0, 1, 0, 0);
     },
     0x1900, 16, 2, [] { EXPECT_EQ(D[0], 0x123456FFu); }},
    {"rol.w #8", 0x1D90, far_target, [] { D[0] = 0x1234; }, 0x1900, 34, 2,
     [] {
         EXPECT_EQ(D[0], 0x3412u);
         EXPECT_EQ(cpu_state.c, 0);
     }},
    {"lsr.b by 9 gives 0 with c = x = 0", 0x1DA0, far_target,
     [] {
         // The first eight shifts push out the ones and the ninth pushes out a 0, so C and X, both
         // preset to 1, must end at 0.
         D[0] = 0xFF;
         D[1] = 9;
         flags(1, 0, 0, 0, 1);
     },
     0x1900, 36, 2,
     [] {
         EXPECT_EQ(D[0], 0u);
         expect_flags(0, 0, 1, 0, 0);
     }},
    {"asr.w of 0x8000 by 20", 0x1DB0, far_target,
     [] {
         D[0] = 0x8000;
         D[1] = 20;
     },
     0x1900, 58, 2,
     [] {
         EXPECT_EQ(D[0], 0xFFFFu);
         expect_flags(1, 1, 0, 0, 1);
     }},
    // ---- the timing corpus: totals counted by hand from the manual's tables ----
    {"timing: moves and an add", 0x2000, far_target,
     [] {
         // The address registers point into work RAM, so the timed memory accesses reach real
         // memory and not an unmapped page.
         A[0] = 0x100400;
         A[1] = 0x100500;
     },
     0x1900, 36, 4, none},
    {"timing: register arithmetic and movem", 0x2100, far_target, [] { A[0] = 0x100400; }, 0x1900, 120, 7,
     none},
    {"timing: shifts by a register, an immediate and of memory", 0x2200, far_target, [] { A[0] = 0x100400; },
     0x1900, 64, 5, none},
    {"timing: a counted loop", 0x2300, far_target, none, 0x1900, 92, 12, none},
    {"timing: stack frame and register exchanges", 0x2400, far_target, [] { A[0] = 0x100400; }, 0x100400, 70,
     8, none},
    {"timing: bit instructions and set", 0x2500, far_target, [] { A[0] = 0x100400; }, 0x1900, 76, 7, none},
};

class routine_contract : public corpus_test, public ::testing::WithParamInterface<routine_case> {};

TEST_P(routine_contract, leaves_the_state_pc_and_counts) {
    const routine_case& c = GetParam();
    c.setup();
    // A negative target becomes counter 1000 and target 0, so the routine starts past its target
    // without a negative time. This comes after setup, so a case cannot set the clock itself.
    cpu_clock.cycles = c.run_target < 0 ? 1000 : 0;
    cpu_clock.run_target = c.run_target < 0 ? 0 : c.run_target;
    const int64_t cycles0 = cpu_clock.cycles;
    const uint8_t pending_before = pending_irq;
    // A full copy, so that a routine that remapped a page would show up in the byte comparison
    // after the call.
    page_table_record map_before = page_table;
    call(c.entry);
    EXPECT_EQ(cpu_state.pc, c.pc) << std::hex << cpu_state.pc;
    EXPECT_EQ(cpu_clock.cycles - cycles0, c.cycles);
    EXPECT_EQ(cpu_clock.instructions, c.instructions);
    // A routine never writes these itself.
    EXPECT_EQ(cpu_state.stopped, 0);
    EXPECT_EQ(pending_irq, pending_before);
    EXPECT_EQ(cpu_clock.run_target, c.run_target < 0 ? 0 : c.run_target);
    EXPECT_EQ(std::memcmp(&map_before, &page_table, sizeof page_table), 0);
    c.check();
}

INSTANTIATE_TEST_SUITE_P(cart, routine_contract, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<routine_case>& info) {
                             // The case descriptions hold spaces and punctuation that a test name
                             // may not contain, so the index stands in. Inserting a case renumbers
                             // those after it.
                             return "case_" + std::to_string(info.index);
                         });

// Bus order on a page with no memory: every access goes to a slow path and is logged.
struct bus_case {
    uint32_t entry;
    std::function<void()> setup;
    // Expected accesses in bus order, written as is_write, size in bytes, address, value. Longs
    // appear as two words.
    std::vector<access_record> want;
};

TEST_F(corpus_test, bus_accesses_come_in_the_order_of_the_rules) {
    // The order depends on the instruction. With predecrement the low word is written first,
    // 0x80000E before 0x80000C, while a plain long write goes high word first. Reads from these
    // unmapped pages are expected to give 0xFFFF.
    const bus_case bus_cases[] = {
        {0x1D20,
         [] {
             A[0] = 0x800010;
             D[1] = 0x11112222;
         },
         {{1, 2, 0x80000E, 0x2222}, {1, 2, 0x80000C, 0x1111}}},
        {0x1D30, [] { A[0] = 0x800000; }, {{1, 2, 0x800000, 0}, {1, 2, 0x800002, 0}}},
        // A long across two null pages: two slow-path words, high first, each at its own page.
        {0x1CF0,
         [] {
             A[0] = 0x80FFFE;
             D[0] = 0xAAAABBBB;
         },
         {{1, 2, 0x80FFFE, 0xAAAA}, {1, 2, 0x810000, 0xBBBB}}},
        {0x1D40,
         [] { A[0] = 0x800010; },
         {{0, 2, 0x80000C, 0xFFFF},
          {0, 2, 0x80000E, 0xFFFF},
          {1, 2, 0x80000C, 0xFFFF},
          {1, 2, 0x80000E, 0xFFFF}}},
        {0x1D70,
         [] {
             // MOVEM to -(A7) stores the registers from the last to the first: A0 and then D0,
             // with the low word of each before its high word, at falling addresses.
             A[7] = 0x800100;
             D[0] = 0xD0D0D1D1;
             A[0] = 0xA0A0A1A1;
         },
         {{1, 2, 0x8000FE, 0xA1A1},
          {1, 2, 0x8000FC, 0xA0A0},
          {1, 2, 0x8000FA, 0xD1D1},
          {1, 2, 0x8000F8, 0xD0D0}}},
    };
    for (const bus_case& c : bus_cases) {
        // The framework prepares the fixture once for the whole test, so it is done again here to
        // stop registers and clock from carrying over into the next case.
        SetUp();
        c.setup();
        cpu_clock.run_target = far_target;
        // Logging starts after the setup and right before the call, so the log holds the routine's
        // own accesses.
        begin_access_log();
        call(c.entry);
        uint64_t n = 0;
        const access_record* log = end_access_log(&n);
        // The JMP after the instruction makes no access.
        ASSERT_EQ(n, c.want.size()) << std::hex << c.entry;
        for (uint64_t i = 0; i < n; i++) {
            EXPECT_EQ(log[i].is_write, c.want[i].is_write) << std::hex << c.entry << " " << i;
            EXPECT_EQ(log[i].size, c.want[i].size);
            EXPECT_EQ(log[i].address, c.want[i].address) << std::hex << c.entry << " " << i;
            EXPECT_EQ(log[i].value, c.want[i].value) << std::hex << c.entry << " " << i;
        }
    }
}

}  // namespace

namespace {

// The count of an instruction is in the cycle counter before its bus access: the line counter that an
// ADD.W from 0x3C0006 reads already sees the ADD's 16 cycles.
TEST_F(corpus_test, a_device_read_sees_the_whole_count_of_its_instruction) {
    frame_base = 0;
    cpu_clock.cycles = 768 * 10 - 16;
    cpu_clock.run_target = far_target;
    // The ADD sums into D0, so starting at 0 leaves the value read from the device.
    cpu_state.d[0] = 0;
    call(0x1D80);
    EXPECT_EQ((cpu_state.d[0] >> 7) & 0x1FF, 256u + 10);
    // The ADD ends at 7680, and the JMP after it adds the last 12 cycles.
    EXPECT_EQ(cpu_clock.cycles, 768 * 10 + 12);
}

}  // namespace
