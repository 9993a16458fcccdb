// Interrupts, STOP, ending a slice from a callback and bus order, on programs assembled at
// build time (programs.s).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "m68k/interp.h"
#include "tests/m68k/flat_ram.h"

namespace {

constexpr uint32_t ssp = 0xF000;
constexpr uint32_t usp = 0xE000;

enum entry { irq_between, irq_after_sr, irq_from_callback, stop_wake, end_slice, write_order };

uint32_t read32(uint32_t a) { return ram_read16(a) << 16 | ram_read16(a + 2); }
uint32_t handler_calls(int level) { return ram_read16(0x1000 + 2 * level); }
uint32_t d1_seen(int level) { return read32(0x1100 + 4 * level); }

void test_hook(uint32_t address, uint32_t value) {
    if (address == 0xFF0000) interp_set_irq(int(value));
    if (address == 0xFF0004 && value == 3) interp_end_slice();
}

// Loads the programs and enters one with the given SR (mask and S), stacks at ssp/usp.
void enter(entry e, uint32_t sr) {
    std::memset(flat_ram, 0, 0x10000);
    ASSERT_EQ(ram_load_file(M68K_TEST_PROGRAMS, 0), 0) << "cannot read " << M68K_TEST_PROGRAMS;
    interp_init();
    interp_set_cpu_type(interp_cpu_68000);
    interp_set_reg(interp_reg_sr, sr);
    interp_set_reg(interp_reg_usp, usp);
    interp_set_reg(interp_reg_ssp, ssp);
    interp_set_reg(interp_reg_pc, read32(0x100 + 4 * e));
    interp_set_irq(0);
    write_hook = test_hook;
    bus_logging = false;
}

uint32_t pc() { return interp_get_reg(interp_reg_pc); }
uint32_t sr() { return interp_get_reg(interp_reg_sr); }

TEST(m68k_programs, interrupt_between_instructions) {
    // From supervisor and from user mode: the frame always goes on the supervisor stack.
    for (uint32_t start_sr : {0x2000u, 0x0000u}) {
        enter(irq_between, start_sr);
        uint32_t entry_pc = pc();
        EXPECT_EQ(interp_execute(1), 4);
        interp_set_irq(2);
        int used = interp_execute(1);  // takes the interrupt, then the handler's first instruction
        EXPECT_GT(used, 44);
        EXPECT_EQ(sr() & 0xA700, 0x2200u);
        EXPECT_EQ(interp_get_reg(interp_reg_usp), usp);
        uint32_t sp = interp_get_reg(15);
        EXPECT_EQ(sp, ssp - 6);
        EXPECT_EQ(ram_read16(sp), start_sr);
        EXPECT_EQ(read32(sp + 2), entry_pc + 2);
        interp_execute(200);
        EXPECT_EQ(handler_calls(2), 1u) << "the level is reset once taken";
        EXPECT_EQ(d1_seen(2), 1u);
        EXPECT_EQ(interp_get_reg(1), 3u);
        EXPECT_EQ(sr() & 0x2700, start_sr);
    }
}

TEST(m68k_programs, interrupt_after_sr_write) {
    enter(irq_after_sr, 0x2700);
    interp_set_irq(3);
    EXPECT_EQ(interp_execute(1), 16) << "masked at the start of the call";
    EXPECT_EQ(handler_calls(3), 0u);
    interp_execute(300);
    EXPECT_EQ(handler_calls(3), 1u);
    EXPECT_EQ(d1_seen(3), 1u) << "taken right after the SR write";
    EXPECT_EQ(interp_get_reg(1), 3u);
}

TEST(m68k_programs, level_set_in_a_callback_is_only_recorded) {
    enter(irq_from_callback, 0x2000);
    interp_execute(300);
    EXPECT_EQ(handler_calls(4), 1u);
    EXPECT_EQ(d1_seen(4), 2u) << "not taken before the next SR write";
}

TEST(m68k_programs, stop_and_wake_up) {
    enter(stop_wake, 0x2700);
    EXPECT_EQ(interp_execute(1000), 8) << "STOP ends the call";
    EXPECT_TRUE(interp_is_stopped());
    uint32_t after_stop = pc();
    EXPECT_EQ(sr() & 0xA71F, 0x2000u);
    EXPECT_EQ(interp_execute(500), 500) << "a stopped core spends the whole count";
    EXPECT_EQ(pc(), after_stop);
    interp_set_irq(1);
    EXPECT_GT(interp_execute(1), 44);
    EXPECT_FALSE(interp_is_stopped());
    EXPECT_EQ(read32(interp_get_reg(15) + 2), after_stop);
    interp_execute(200);
    EXPECT_EQ(handler_calls(1), 1u);
    EXPECT_EQ(interp_get_reg(1), 2u);

    // The stopped state set from outside holds until an interrupt above the mask.
    interp_set_stopped();
    EXPECT_EQ(interp_execute(77), 77);
    interp_clear_stopped();
    EXPECT_EQ(interp_execute(1), 10);
}

TEST(m68k_programs, end_slice_from_a_callback) {
    enter(end_slice, 0x2700);
    // moveq, then three rounds of addq.l (8) and move.w to abs.l (16), two bra (10) between.
    EXPECT_EQ(interp_execute(100000), 4 + 3 * 24 + 2 * 10);
    EXPECT_EQ(interp_get_reg(1), 3u);
    EXPECT_EQ(ram_read16(pc()), 0x60F6u) << "stopped right after the write, before the bra";
}

TEST(m68k_programs, bus_order) {
    enter(write_order, 0x2700);
    ram_write16(0x20FC, 0x0001);
    ram_write16(0x20FE, 0x0002);
    ram_write16(0x21FC, 0x0010);
    ram_write16(0x21FE, 0x0020);
    bus_log.clear();
    bus_logging = true;
    for (int i = 0; i < 13; ++i) interp_execute(1);
    bus_logging = false;
    struct access {
        uint8_t is_write;
        uint32_t address;
        uint32_t value;
    };
    const access want[] = {
        // move.l d0,-(a0): low word first
        {1, 0x200E, 0x2222},
        {1, 0x200C, 0x1111},
        // movem.l d0/a1,-(a0): from A1 down, each long low word first
        {1, 0x200A, 0x4444},
        {1, 0x2008, 0x3333},
        {1, 0x2006, 0x2222},
        {1, 0x2004, 0x1111},
        // ori.l #,-(a0): read high, low, then write high, low
        {0, 0x2000, 0},
        {0, 0x2002, 0},
        {1, 0x2000, 0x5555},
        {1, 0x2002, 0x0000},
        // clr.l -(a0): no read, high word first
        {1, 0x1FFC, 0},
        {1, 0x1FFE, 0},
        // move.l d0,(a0): high word first
        {1, 0x1FFC, 0x1111},
        {1, 0x1FFE, 0x2222},
        // addx.l -(a1),-(a2): source, destination, then the write
        {0, 0x20FC, 1},
        {0, 0x20FE, 2},
        {0, 0x21FC, 0x10},
        {0, 0x21FE, 0x20},
        {1, 0x21FC, 0x11},
        {1, 0x21FE, 0x22},
        // move.w (a1),(a2): source before destination
        {0, 0x20FC, 1},
        {1, 0x21FC, 1},
        // trap #0: PC high, PC low, SR, then the vector
        {1, ssp - 4, 0},
        {1, ssp - 2, 0},
        {1, ssp - 6, 0x2700},
        {0, 0x80, 0},
        {0, 0x82, 0},
    };
    ASSERT_EQ(bus_log.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(bus_log[i].is_write, want[i].is_write) << "access " << i;
        EXPECT_EQ(bus_log[i].size, 2) << "access " << i;
        EXPECT_EQ(bus_log[i].address, want[i].address) << "access " << i;
        // The trap frame's PC words depend on the program's layout.
        if (i < 22 || i == 24) {
            EXPECT_EQ(bus_log[i].value, want[i].value) << "access " << i;
        }
    }
}

// Single instructions where our rules are not the chip's or the vectors do not reach.
struct single_case {
    const char* name;
    uint16_t words[2];
    uint32_t d0, d1, sr;
    uint32_t want_d0, want_sr;
    int want_cycles;
};

TEST(m68k_programs, single_instructions) {
    const single_case cases[] = {
        // DIVS of 0x80000000 by -1 does not fit in 16 bits: V set, D0 and the other flags kept.
        {"divs overflow at the extreme",
         {0x81C1, 0x4E71},
         0x80000000,
         0xFFFF,
         0x2705,
         0x80000000,
         0x2707,
         158},
        {"divs 0x10000 by 1 overflows", {0x81C1, 0x4E71}, 0x00010000, 1, 0x2700, 0x00010000, 0x2702, 158},
        {"divu 5 by 10", {0x80C1, 0x4E71}, 5, 10, 0x2700, 0x00050000, 0x2704, 140},
        {"divu overflow keeps C", {0x80C1, 0x4E71}, 0x00010000, 1, 0x2701, 0x00010000, 0x2703, 140},
        {"muls -1 by 2", {0xC1C1, 0x4E71}, 2, 0xFFFF, 0x2700, 0xFFFFFFFE, 0x2708, 38},
        {"addq.w #1,a0 counts 4", {0x5248, 0x4E71}, 0, 0, 0x2700, 0, 0x2700, 4},
        {"add.l d1,d0 counts 6", {0xD081, 0x4E71}, 1, 2, 0x2700, 3, 0x2700, 6},
        {"st d0 counts 4", {0x50C0, 0x4E71}, 0, 0, 0x2700, 0xFF, 0x2700, 4},
        {"lsl.l d1,d0 by 64 is by 0", {0xE3A8, 0x4E71}, 0x80000001, 64, 0x2711, 0x80000001, 0x2718, 8},
    };
    for (const single_case& c : cases) {
        std::memset(flat_ram, 0, 0x10000);
        ram_write16(0x400, c.words[0]);
        ram_write16(0x402, c.words[1]);
        interp_init();
        interp_set_reg(interp_reg_sr, c.sr);
        interp_set_reg(interp_reg_ssp, ssp);
        interp_set_reg(0, c.d0);
        interp_set_reg(1, c.d1);
        interp_set_reg(interp_reg_pc, 0x400);
        EXPECT_EQ(interp_execute(1), c.want_cycles) << c.name;
        EXPECT_EQ(interp_get_reg(0), c.want_d0) << c.name;
        EXPECT_EQ(interp_get_reg(interp_reg_sr), c.want_sr) << c.name;
    }
}

}  // namespace

namespace {

// Opcodes of later 680x0 models and encodings with a mode the 68000 does not allow: each raises
// the illegal-instruction exception with its own address as the return address.
TEST(m68k_programs, opcodes_of_no_68000_instruction_are_illegal) {
    const uint16_t opcodes[] = {
        0x4AFC,  // ILLEGAL
        0x0E10,  // MOVES (68010)
        0x4E7A,  // MOVEC (68010)
        0x4848,  // BKPT (68010)
        0x49C0,  // EXTB.L (68020)
        0x4C00,  // MULL (68020)
        0x4100,  // CHK.L (68020)
        0x06C0,  // RTM (68020)
        0xE8C0,  // BFTST (68020)
        0x7100,  // MOVEQ with bit 8 set
        0x5108,  // SUBQ.B to an address register
        0x1048,  // MOVE.B from an address register
        0x0C3C,  // CMPI with an immediate destination
        0x4EFC,  // JMP #imm
        0x42C0,  // MOVE from CCR (68010)
        0x0AFC,  // CAS2 (68020)
        0x8140,  // PACK (68020)
    };
    for (uint16_t op : opcodes) {
        std::memset(flat_ram, 0, 0x10000);
        ram_write16(0x10, 0x0000);
        ram_write16(0x12, 0x3000);  // vector 4
        ram_write16(0x400, op);
        interp_init();
        interp_set_reg(interp_reg_sr, 0x2700);
        interp_set_reg(interp_reg_ssp, ssp);
        interp_set_reg(interp_reg_pc, 0x400);
        EXPECT_EQ(interp_execute(1), 34) << std::hex << op;
        EXPECT_EQ(interp_get_reg(interp_reg_pc), 0x3000u) << std::hex << op;
        EXPECT_EQ(read32(ssp - 4), 0x400u) << std::hex << op;
    }
}

}  // namespace
