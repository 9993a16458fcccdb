// Verify mode against hand-written routines for the block at 0x500 of the test program:
// move.w d0,(a0) then addq.l #1,d0.
#include <gtest/gtest.h>
#include <string>
#include "core_fixture.h"
#include "m68k/interp.h"
#include "recompiled/routine_helpers.h"

namespace {

// Hand-written routines go through verify_block, which runs the routine, replays the block in the
// interpreter and reports on stderr where registers or bus accesses differ. The instruction count
// a routine adds to cpu_clock tells how far the replay may go, so a routine must keep that count
// itself. Several of them run good_block and then change one thing, to show whether that counts as
// a difference. The tests compare the report, the counters and the state left behind, which is the
// routine's and not the replay's.
void block_start() {
    if (cpu_state.pc != 0x000500) fatal_bad_entry(cpu_state.pc);
}

// The value to store is a parameter so that a caller can store a wrong one while the rest stays
// right. Both instructions together count as 2 instructions and 16 cycles.
void store_and_add(uint32_t stored) {
    cpu_clock.cycles += 8;
    cpu_clock.instructions += 1;
    mem_write16(cpu_state.a[0], stored);
    // The flags are those of a word move: N is bit 15, and Z looks at the low 16 bits alone, so
    // 0x10000 would set it.
    cpu_state.n = (stored >> 15) & 1;
    cpu_state.z = (stored & 0xFFFF) == 0;
    cpu_state.v = cpu_state.c = 0;
    cpu_clock.cycles += 8;
    cpu_clock.instructions += 1;
    cpu_state.d[0] = add32(1, cpu_state.d[0]);
}

void good_block() {
    block_start();
    store_and_add(cpu_state.d[0]);
    cpu_state.pc = 0x000504;
}

// Stores 6 where the replay stores 5 and also sets D1, so that one report holds both a bus and a
// register difference.
void wrong_value_block() {
    block_start();
    store_and_add(cpu_state.d[0] + 1);
    cpu_state.d[1] = 1;
    cpu_state.pc = 0x000504;
}

// The T bit is left out of the comparison, so this passes as a match.
void trace_bit_block() {
    good_block();
    cpu_state.t = 1;
}

// Only the low 24 bits of the PC count, so 0xFF000504 equals the replay's 0x000504.
void high_pc_block() {
    good_block();
    cpu_state.pc = 0xFF000504;
}

// Differs in the low 24 bits as well, which is reported.
void wrong_high_pc_block() {
    good_block();
    cpu_state.pc = 0xFF000506;
}

// S changed without the stacks exchanged, and the mask alone: each differs in SR only.
void supervisor_bit_block() {
    good_block();
    cpu_state.s = 0;
}

void interrupt_mask_block() {
    good_block();
    cpu_state.imask = 3;
}

// The stopped flag is not compared either.
void stopped_block() {
    good_block();
    cpu_state.stopped = 1;
}

// Claims three instructions for the STOP at 0x120 and leaves D1 set, so the report lists the steps.
void stop_block() {
    if (cpu_state.pc != 0x000120) fatal_bad_entry(cpu_state.pc);
    cpu_clock.cycles += 4;
    cpu_clock.instructions += 3;
    set_sr(0x2000);
    cpu_state.d[1] = 1;
    // The PC just past the four-byte STOP, where the replay ends too, so that D1 stays the only
    // difference.
    cpu_state.pc = 0x000124;
}

// Claims no instructions, so the replay has nothing to run and the two sides agree.
void empty_block() { block_start(); }

// The read is logged for the routine, while the replay of zero instructions makes no access to
// match it.
void reading_empty_block() {
    block_start();
    mem_read16(0x100000);
}

// Claims 100 branches at the spin loop and leaves D1 set, so the report lists the last 48 steps.
void long_block() {
    // The PC is left alone because the branch leads back to itself.
    cpu_clock.cycles += 1000;
    cpu_clock.instructions += 100;
    cpu_state.d[1] = 1;
}

// A long store reaches the bus as two words, the high one first. With low_first the memory ends up
// the same and only the order of the writes differs.
void long_store(bool low_first) {
    if (cpu_state.pc != 0x000520) fatal_bad_entry(cpu_state.pc);
    cpu_clock.cycles += 12;
    cpu_clock.instructions += 1;
    const uint32_t value = cpu_state.d[0];
    if (low_first) {
        mem_write16(cpu_state.a[0] + 2, value);
        mem_write16(cpu_state.a[0], value >> 16);
    } else {
        mem_write32(cpu_state.a[0], value);
    }
    cpu_state.n = value >> 31;
    cpu_state.z = value == 0;
    cpu_state.v = cpu_state.c = 0;
    cpu_state.pc = 0x000522;
}

void long_store_high_first() { long_store(false); }
void long_store_low_first() { long_store(true); }

// Seventy reads and no instruction: the listing stops at 64 lines.
void many_reads_block() {
    // The addresses run from 0x100000 to 0x10008A, all different, so a test can tell which read
    // was listed last.
    for (int i = 0; i < 70; i++) mem_read16(0x100000 + 2 * i);
}

class verify_test : public fake_bus_test {
   protected:
    // Tests that loop over cases call this again, as it also sets the verify counters back to 0;
    // without that, one case's mismatch would count in the next.
    void SetUp() override {
        fake_bus_test::SetUp();
        start(nullptr, 0, 0);
        cpu_state.pc = 0x500;
        cpu_state.a[0] = 0x100000;
        cpu_state.d[0] = 5;
    }

    // Expected reports take the instruction text from the interpreter's own disassembler, so they
    // do not depend on its wording.
    std::string disasm(uint32_t address) {
        char text[256];
        interp_disassemble(text, address, interp_cpu_68000);
        return text;
    }
};

TEST_F(verify_test, matching_block_through_the_executor) {
    const entry_record table[] = {{0x000500, good_block}};
    ASSERT_EQ(executor_init(table, 1, 0), 0);
    // From here the executor sends the block through the check, which the count of 1 in the
    // statistics line shows.
    set_verify(1);
    testing::internal::CaptureStderr();
    execute(1);
    print_verify_stats();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[verify] 1 blocks checked, 0 mismatches\n");
    EXPECT_EQ(native_blocks, 1u);
    // Only the routine's two instructions count; the replay adds none here and no cycles below.
    EXPECT_EQ(native_instructions, 2u);
    EXPECT_EQ(cpu_state.d[0], 6u);
    EXPECT_EQ(cpu_state.pc, 0x504u);
    EXPECT_EQ(cpu_clock.cycles, 16);
    EXPECT_EQ(peek16(fake_page10, 0), 5);  // the routine's write happened, the replay's did not add one
    EXPECT_EQ(page_table.read_pages[0], fake_page0);  // the real map is back
    EXPECT_EQ(access_logging, 0);
    EXPECT_EQ(replay_active, 0);
    EXPECT_EQ(interp_active, 0);
}

TEST_F(verify_test, report_of_a_wrong_store) {
    testing::internal::CaptureStderr();
    verify_block(wrong_value_block, 0x500);
    // The 12 spaces bring the 13 characters of the native entry up to the interpreter's column.
    // The steps at the end are the instructions the replay ran.
    const std::string expected =
        "[verify] MISMATCH in block entered at $000500 (2 instructions)\n"
        "  bus: interpreter write16 $100000=5 where native did write16 $100000=6\n"
        "    native W16 $100000=6" +
        std::string(12, ' ') +
        "interp W16 $100000=5\n"
        "  D1 native 00000001 interp 00000000\n"
        "    000500  " +
        disasm(0x500) +
        "\n"
        "    000502  " +
        disasm(0x502) + "\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    EXPECT_EQ(verify_mismatches, 1u);
    EXPECT_EQ(verify_blocks, 1u);
    EXPECT_EQ(cpu_state.d[1], 1u);  // the routine's result is kept
    EXPECT_EQ(peek16(fake_page10, 0), 6);
}

// The PC has 24 significant bits: compared and printed as such, at dispatch too.
TEST_F(verify_test, pc_is_compared_and_printed_in_24_bits) {
    testing::internal::CaptureStderr();
    // The entry address has its high byte set as well, and the header still prints $000500.
    verify_block(wrong_high_pc_block, 0xFF000500);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[verify] MISMATCH in block entered at $000500 (2 instructions)\n"
              "  PC native 000506 interp 000504\n"
              "    000500  " +
                  disasm(0x500) + "\n    000502  " + disasm(0x502) + "\n");
}

// The replay stops where the interpreter stops, however many instructions the routine claimed.
TEST_F(verify_test, replay_ends_at_a_stop) {
    cpu_state.pc = 0x120;
    testing::internal::CaptureStderr();
    // The routine claims three instructions, yet the report lists a single step, the STOP.
    verify_block(stop_block, 0x120);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[verify] MISMATCH in block entered at $000120 (3 instructions)\n"
              "  D1 native 00000001 interp 00000000\n"
              "    000120  " +
                  disasm(0x120) + "\n");
    EXPECT_EQ(cpu_state.stopped, 0);  // the routine's result, which never stops
}

// A null line means that the report must be empty. a0 is where the block stores its word.
struct quiet_case {
    routine_fn routine;
    uint64_t mismatches;
    const char* line;  // a line the report holds
    uint32_t a0 = 0x100000;
};

TEST_F(verify_test, what_counts_as_a_difference) {
    // S cleared turns 2700 into 0700, and mask 3 turns it into 2300. Both show as an SR line
    // because the condition flags are not the only bits compared.
    const quiet_case cases[] = {
        {good_block, 0, nullptr},
        {trace_bit_block, 0, nullptr},
        {high_pc_block, 0, nullptr},
        {empty_block, 0, nullptr},
        {stopped_block, 0, nullptr},
        {reading_empty_block, 1, "  bus: interpreter made 0 accesses, native 1\n"},
        // The interpreter's word store at an odd address keeps it; the routine's lands on the even one.
        {good_block, 1, "  bus: interpreter write16 $100001=5 where native did write16 $100000=5\n",
         0x100001},
        {supervisor_bit_block, 1, "  SR native 0700 interp 2700 (XNZVC)\n"},
        {interrupt_mask_block, 1, "  SR native 2300 interp 2700 (XNZVC)\n"},
    };
    for (const quiet_case& c : cases) {
        SetUp();
        // Must follow SetUp, which puts 0x100000 back into A0.
        cpu_state.a[0] = c.a0;
        testing::internal::CaptureStderr();
        verify_block(c.routine, 0x500);
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_EQ(verify_mismatches, c.mismatches);
        if (c.line)
            EXPECT_NE(out.find(c.line), std::string::npos) << out;
        else
            EXPECT_EQ(out, "");
    }
}

TEST_F(verify_test, long_store_compares_as_two_words_high_first) {
    struct long_case {
        routine_fn routine;
        uint64_t mismatches;
    };
    for (const long_case& c : {long_case{long_store_high_first, 0}, long_case{long_store_low_first, 1}}) {
        SetUp();
        cpu_state.pc = 0x520;
        // The high word 5 belongs at 0x100000 and the low word 6 at 0x100002. Written low first,
        // the very first access differs, so the summary line sets 5 against 6.
        cpu_state.d[0] = 0x00050006;
        testing::internal::CaptureStderr();
        verify_block(c.routine, 0x520);
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_EQ(verify_mismatches, c.mismatches) << out;
        if (c.mismatches) {
            EXPECT_NE(out.find("  bus: interpreter write16 $100000=5 where native did write16 $100002=6\n"),
                      std::string::npos)
                << out;
            EXPECT_NE(out.find("    native W16 $100002=6" + std::string(12, ' ') + "interp W16 $100000=5\n"),
                      std::string::npos);
            EXPECT_NE(out.find("    native W16 $100000=5" + std::string(12, ' ') + "interp W16 $100002=6\n"),
                      std::string::npos);
        }
    }
}

TEST_F(verify_test, bus_listing_stops_at_64_lines) {
    testing::internal::CaptureStderr();
    verify_block(many_reads_block, 0x500);
    const std::string out = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    // Moving on by one character after a match is enough to find the next one and not the same one
    // again.
    for (size_t at = 0; (at = out.find("    native ", at)) != std::string::npos; at++) lines++;
    EXPECT_EQ(lines, 64u);
    EXPECT_NE(out.find("  bus: interpreter made 0 accesses, native 70\n"), std::string::npos);
    // The 64th read is at 0x100000 + 2 * 63 = 0x10007E. Its interpreter column is empty because
    // the replay made no access. The summary line still counts all 70.
    EXPECT_NE(out.find("    native R16 $10007E=0" + std::string(12, ' ') + "interp \n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("$100080"), std::string::npos);
}

TEST_F(verify_test, reports_stop_after_twenty) {
    testing::internal::CaptureStderr();
    for (int i = 0; i < 21; i++) {
        // The routine's result is kept, so the start state is set anew each time: at PC 0x504
        // block_start would abort, and a D1 already at 1 would no longer differ.
        cpu_state.pc = 0x500;
        cpu_state.d[0] = 5;
        cpu_state.d[1] = 0;
        verify_block(wrong_value_block, 0x500);
    }
    const std::string out = testing::internal::GetCapturedStderr();
    size_t reports = 0;
    for (size_t at = 0; (at = out.find("MISMATCH", at)) != std::string::npos; at++) reports++;
    EXPECT_EQ(reports, 20u);
    // The 21st mismatch is counted but not printed.
    EXPECT_EQ(verify_mismatches, 21u);
    EXPECT_EQ(verify_blocks, 21u);
}

TEST_F(verify_test, long_replay_lists_its_last_48_steps) {
    cpu_state.pc = 0x140;
    testing::internal::CaptureStderr();
    verify_block(long_block, 0x140);
    const std::string out = testing::internal::GetCapturedStderr();
    // The loop runs the same instruction each time, so counting this one line counts the listed
    // steps: 48 of the 100 claimed.
    const std::string step = "    000140  " + disasm(0x140) + "\n";
    size_t steps = 0;
    for (size_t at = 0; (at = out.find(step, at)) != std::string::npos; at += step.size()) steps++;
    EXPECT_EQ(steps, 48u) << out;
    // Instruction fetches are not compared as bus accesses, and the branch makes no others.
    EXPECT_EQ(out.find("bus:"), std::string::npos);
}

}  // namespace
