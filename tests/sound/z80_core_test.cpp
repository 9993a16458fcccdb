// The Z80 adapter over z80ex, on a flat 64 KB memory with the scenarios of adapter.asm.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sound/z80_core.h"
#include "sound_test_util.h"

namespace {

uint8_t memory[65536];

struct port_access {
    int out;
    uint8_t port;
    uint8_t value;
    uint16_t pc;  // the core's PC while the callback runs
};
std::vector<port_access> accesses;

uint8_t flat_read(void*, uint16_t address) { return memory[address]; }
void flat_write(void*, uint16_t address, uint8_t value) { memory[address] = value; }
uint8_t flat_in(z80_core* core, uint8_t port) {
    accesses.push_back({0, port, 0, z80_pc(core)});
    return 0x99;
}
int nmi_on_output;
void flat_out(z80_core* core, uint8_t port, uint8_t value) {
    accesses.push_back({1, port, value, z80_pc(core)});
    if (nmi_on_output) z80_raise_nmi(core);
}

enum scenario { s_prefixes, s_irq_im1, s_irq_im2, s_irq_im0, s_halted, s_nmi, s_ports };

z80_core core;

// Powers on and runs the jump at 0 into the scenario; returns the scenario's address.
uint16_t start(scenario s) {
    static const std::vector<uint8_t> image = load_z80_program("sound_adapter_z80.bin");
    std::memset(memory, 0, sizeof memory);
    std::memcpy(memory, image.data(), image.size());
    uint16_t entry = memory[0x80 + 2 * s] | memory[0x81 + 2 * s] << 8;
    memory[1] = entry & 0xFF;
    memory[2] = entry >> 8;
    EXPECT_EQ(z80_power_on(&core), 0);
    EXPECT_EQ(core.mem_read, nullptr);
    EXPECT_EQ(z80_pc(&core), 0);
    core.mem_read = flat_read;
    core.mem_write = flat_write;
    core.port_in = flat_in;
    core.port_out = flat_out;
    core.tstates = 0;
    accesses.clear();
    nmi_on_output = 0;
    EXPECT_EQ(z80_exec_one(&core), 10);
    EXPECT_EQ(z80_pc(&core), entry);
    return entry;
}

uint16_t stacked_word() { return memory[z80_sp(&core)] | memory[uint16_t(z80_sp(&core) + 1)] << 8; }

TEST(Z80Core, PrefixedInstructionsAreOneStepEach) {
    uint16_t pc = start(s_prefixes);
    core.tstates = uint64_t(1) << 40;  // the counter is 64-bit
    const int tstates[] = {14, 19, 20, 20};
    uint64_t total = core.tstates;
    for (int t : tstates) {
        EXPECT_EQ(z80_exec_one(&core), t);
        total += t;
        pc += 4;
        EXPECT_EQ(z80_pc(&core), pc);
    }
    EXPECT_EQ(core.tstates, total);
    EXPECT_EQ(memory[0x1239], 0x77);
}

struct irq_case {
    scenario s;
    int steps_before;  // steps that must not take the request (IM, LD, EI and the one after EI's delay)
    int entry_step_tstates;
    uint16_t handler;
};

TEST(Z80Core, InterruptRequestIsALevelTakenAtTheEndOfAStep) {
    const irq_case cases[] = {
        {s_irq_im1, 2, 4 + 13, 0x0038},  // IM 1; EI; NOP takes it
        {s_irq_im2, 4, 4 + 19, 0x0500},  // vector word at I:0xFF
        {s_irq_im0, 2, -1, 0x0038},      // 0xFF on the bus is RST 38h
    };
    for (const irq_case& c : cases) {
        SCOPED_TRACE(c.s);
        start(c.s);
        for (int i = 0; i < c.steps_before; i++) {
            core.z80_irq_line = 1;
            z80_exec_one(&core);
            EXPECT_EQ(core.z80_irq_line, 1) << "taken at step " << i;
        }
        uint16_t next = z80_pc(&core) + 1;  // past the NOP
        core.z80_irq_line = 1;
        int t = z80_exec_one(&core);
        if (c.entry_step_tstates > 0) {
            EXPECT_EQ(t, c.entry_step_tstates);
        }
        EXPECT_EQ(z80_pc(&core), c.handler);
        EXPECT_EQ(core.z80_irq_line, 0);
        EXPECT_EQ(stacked_word(), next);
    }
}

TEST(Z80Core, HaltedCoreStillCountsAndWakesOnInterrupt) {
    start(s_halted);
    z80_exec_one(&core);  // IM 1
    z80_exec_one(&core);  // EI
    uint16_t halt_pc = z80_pc(&core);
    z80_exec_one(&core);  // HALT
    uint16_t halted_pc = z80_pc(&core);
    for (int i = 0; i < 3; i++) {
        uint64_t before = core.tstates;
        EXPECT_EQ(z80_exec_one(&core), 4);
        EXPECT_EQ(core.tstates, before + 4);
        EXPECT_EQ(z80_pc(&core), halted_pc);
    }
    core.z80_irq_line = 1;
    z80_exec_one(&core);
    EXPECT_EQ(z80_pc(&core), 0x0038);
    EXPECT_EQ(stacked_word(), halt_pc + 1);
}

TEST(Z80Core, PowerOnLeavesHaltAndPendingRequests) {
    start(s_halted);
    z80_exec_one(&core);  // IM 1
    z80_exec_one(&core);  // EI
    z80_exec_one(&core);  // HALT
    z80_raise_nmi(&core);
    core.z80_irq_line = 1;
    uint16_t entry = start(s_prefixes);  // powers on again: runs the jump at 0, takes nothing
    EXPECT_EQ(core.nmi_pending, 0);
    EXPECT_EQ(core.z80_irq_line, 0);
    EXPECT_EQ(z80_exec_one(&core), 14);
    EXPECT_EQ(z80_pc(&core), entry + 4);
}

TEST(Z80Core, NmiTakenAtTheEndOfTheStepEvenWithInterruptsDisabled) {
    start(s_nmi);
    z80_exec_one(&core);  // DI
    uint16_t pc = z80_pc(&core);
    z80_raise_nmi(&core);
    EXPECT_EQ(z80_exec_one(&core), 4 + 11);
    EXPECT_EQ(z80_pc(&core), 0x0066);
    EXPECT_EQ(stacked_word(), pc + 1);
    EXPECT_EQ(core.nmi_pending, 0);
}

TEST(Z80Core, NmiGoesBeforeAnInterruptRequest) {
    start(s_irq_im1);
    z80_exec_one(&core);  // IM 1
    z80_exec_one(&core);  // EI
    core.z80_irq_line = 1;
    z80_raise_nmi(&core);
    z80_exec_one(&core);
    EXPECT_EQ(z80_pc(&core), 0x0066);
    EXPECT_EQ(core.z80_irq_line, 1);
}

TEST(Z80Core, PortCallbacksSeeTheLowByteAndPcPastTheInstruction) {
    uint16_t pc = start(s_ports);
    z80_exec_one(&core);  // LD A,0x12
    z80_exec_one(&core);  // IN A,(0x34): A:0x34 on the bus
    EXPECT_EQ(z80_a(&core), 0x99);
    z80_exec_one(&core);  // LD BC,0xAB56
    EXPECT_EQ(z80_b(&core), 0xAB);
    z80_exec_one(&core);  // OUT (C),A
    ASSERT_EQ(accesses.size(), 2u);
    EXPECT_EQ(accesses[0].out, 0);
    EXPECT_EQ(accesses[0].port, 0x34);
    EXPECT_EQ(accesses[0].pc, pc + 4);
    EXPECT_EQ(accesses[1].out, 1);
    EXPECT_EQ(accesses[1].port, 0x56);
    EXPECT_EQ(accesses[1].value, 0x99);
    EXPECT_EQ(accesses[1].pc, pc + 9);
}

TEST(Z80Core, NmiRaisedByAPortWriteIsTakenAtTheEndOfThatStep) {
    uint16_t pc = start(s_ports);
    nmi_on_output = 1;
    z80_exec_one(&core);                      // LD A,0x12
    z80_exec_one(&core);                      // IN A,(0x34)
    z80_exec_one(&core);                      // LD BC,0xAB56
    EXPECT_EQ(z80_exec_one(&core), 12 + 11);  // OUT (C),A, then the NMI entry
    EXPECT_EQ(z80_pc(&core), 0x0066);
    EXPECT_EQ(stacked_word(), pc + 9);
}

}  // namespace
