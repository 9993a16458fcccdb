// Routine dispatch with hand-written routines that keep the routine contract.
#include <gtest/gtest.h>
#include "core_fixture.h"

namespace {

int calls_200, calls_c00400, calls_c20400, calls_bank;

// Serves 0x200 only: one 8-cycle instruction, then on to 0x204.
void routine_200() {
    if (cpu_state.pc != 0x000200) fatal_bad_entry(cpu_state.pc);
    calls_200++;
    cpu_clock.cycles += 8;
    cpu_clock.instructions += 1;
    cpu_state.d[0] += 1;
    cpu_state.pc = 0x000204;
}

void routine_c00400() {
    if (cpu_state.pc != 0xC00400) fatal_bad_entry(cpu_state.pc);
    calls_c00400++;
    cpu_clock.cycles += 4;
    cpu_clock.instructions += 1;
    cpu_state.pc = 0xC00402;
}

void routine_c20400() {
    if (cpu_state.pc != 0xC20400) fatal_bad_entry(cpu_state.pc);
    calls_c20400++;
    cpu_clock.cycles += 4;
    cpu_clock.instructions += 1;
    cpu_state.pc = 0xC20402;
}

void routine_bank() {
    if (cpu_state.pc != 0x200400) fatal_bad_entry(cpu_state.pc);
    calls_bank++;
    cpu_clock.cycles += 4;
    cpu_clock.instructions += 2;
    cpu_state.pc = 0x200402;
}

int calls_idle;

// Breaks the contract: returns at its own entry point without running an instruction.
void routine_idle_200() {
    if (cpu_state.pc != 0x000200) fatal_bad_entry(cpu_state.pc);
    calls_idle++;
}

int entered_600, entered_604;

// Serves 0x600 and 0x604; the code of 0x600 runs on into that of 0x604 without a check.
void routine_600() {
    switch (cpu_state.pc) {
        case 0x000600:
            entered_600++;
            cpu_clock.cycles += 4;
            cpu_clock.instructions += 1;
            [[fallthrough]];
        case 0x000604:
            if (cpu_state.pc == 0x000604) entered_604++;
            cpu_clock.cycles += 4;
            cpu_clock.instructions += 1;
            cpu_state.pc = 0x000140;
            return;
        default:
            fatal_bad_entry(cpu_state.pc);
    }
}

class dispatch_test : public fake_bus_test {
   protected:
    void SetUp() override {
        fake_bus_test::SetUp();
        calls_200 = calls_c00400 = calls_c20400 = calls_bank = 0;
        // The test program also shows through the system ROM, its mirror and the bank window.
        page_table.read_pages[0xC0] = page_table.read_pages[0xC2] = fake_page0;
        page_table.read_pages[0x20] = fake_page0;
    }
};

// The routine (8 cycles) and the interpreted branch back to it (10) take turns until the target.
TEST_F(dispatch_test, routine_and_hop_take_turns) {
    const entry_record table[] = {{0x000200, routine_200}};
    start(table, 1, 0);
    cpu_state.pc = 0x200;
    execute(100);
    EXPECT_EQ(cpu_clock.cycles, 108);
    EXPECT_EQ(calls_200, 6);
    EXPECT_EQ(native_blocks, 6u);
    EXPECT_EQ(native_instructions, 6u);
    EXPECT_EQ(interpreted_instructions, 6u);
    EXPECT_EQ(cpu_state.d[0], 6u);
    EXPECT_EQ(cpu_state.pc, 0x200u);
    ASSERT_EQ(miss_count, 1u);
    EXPECT_EQ(miss_list[0], 0x204u);
    EXPECT_EQ(lookup_routine(0x200), routine_200);
}

// A PC that only shares a routine's slot runs in the interpreter instead of reaching fatal_bad_entry.
TEST_F(dispatch_test, pc_that_only_shares_a_slot_is_interpreted) {
    const entry_record table[] = {{0x000200, routine_200}, {0xC00400, routine_c00400}};
    const uint32_t pcs[] = {0x000201, 0x01000200, 0xFF000200, 0xC20400, 0xC40400, 0x01C00400};
    for (uint32_t pc : pcs) {
        SetUp();
        start(table, 2, 0);
        cpu_state.pc = pc;
        execute(1);
        SCOPED_TRACE(pc);
        EXPECT_EQ(native_blocks, 0u);
        EXPECT_EQ(interpreted_instructions, 1u);
        EXPECT_EQ(lookup_routine(pc), nullptr);
    }
    EXPECT_EQ(calls_200 + calls_c00400, 0);
}

// The machine goes on through the interpreter instead of calling such a routine for ever.
TEST_F(dispatch_test, routine_that_runs_nothing_hands_the_instruction_to_the_interpreter) {
    const entry_record table[] = {{0x000200, routine_idle_200}};
    start(table, 1, 0);
    calls_idle = 0;
    cpu_state.pc = 0x200;
    execute(100);
    EXPECT_GE(cpu_clock.cycles, 100);
    EXPECT_EQ(native_instructions, 0u);
    EXPECT_GT(interpreted_instructions, 0u);
    EXPECT_EQ(calls_idle, static_cast<int>(native_blocks));
    EXPECT_GT(calls_idle, 1);
}

TEST_F(dispatch_test, multi_entry_routine_is_called_at_each_entry) {
    const entry_record table[] = {{0x000600, routine_600}, {0x000604, routine_600}};
    start(table, 2, 0);
    entered_600 = entered_604 = 0;
    cpu_state.pc = 0x600;
    execute(1);
    EXPECT_EQ(cpu_state.pc, 0x140u);
    EXPECT_EQ(native_instructions, 2u);
    cpu_state.pc = 0x604;
    execute(cpu_clock.cycles + 1);
    EXPECT_EQ(entered_600, 1);
    EXPECT_EQ(entered_604, 1);
    EXPECT_EQ(native_blocks, 2u);
    EXPECT_EQ(native_instructions, 3u);
    EXPECT_EQ(cpu_clock.cycles, 12);
}

TEST_F(dispatch_test, later_record_wins_a_shared_system_slot) {
    const entry_record table[] = {{0xC00400, routine_c00400}, {0xC20400, routine_c20400}};
    start(table, 2, 0);
    cpu_state.pc = 0xC20400;
    execute(1);
    EXPECT_EQ(calls_c20400, 1);
    cpu_state.pc = 0xC00400;
    execute(cpu_clock.cycles + 1);
    EXPECT_EQ(calls_c00400, 0);
    EXPECT_EQ(native_blocks, 1u);
}

TEST_F(dispatch_test, bank_window_routines_only_while_bank_zero_is_selected) {
    const entry_record table[] = {{0x200400, routine_bank}};
    start(table, 1, 0);
    bank_offset = 0x100000;
    cpu_state.pc = 0x200400;
    execute(1);
    EXPECT_EQ(calls_bank, 0);
    EXPECT_EQ(miss_list[0], 0x200400u);  // listed although the slot holds a routine
    bank_offset = 0;
    cpu_state.pc = 0x200400;
    execute(cpu_clock.cycles + 1);
    EXPECT_EQ(calls_bank, 1);
    EXPECT_EQ(native_instructions, 2u);
}

TEST_F(dispatch_test, interpreter_only_calls_no_routine_and_odd_records_are_skipped) {
    const entry_record table[] = {{0x000200, routine_200}, {0x100000, routine_200}, {0x400000, routine_200}};
    start(table, 3, 1);
    cpu_state.pc = 0x200;
    execute(200);
    EXPECT_EQ(calls_200, 0);
    EXPECT_EQ(native_blocks, 0u);
    EXPECT_EQ(lookup_routine(0x100000), nullptr);
}

}  // namespace
