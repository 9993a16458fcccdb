// The register copy between cpu_state and the interpreter core, and the memory callbacks.
#include <gtest/gtest.h>
#include "core_fixture.h"
#include "m68k/interp.h"

namespace {

uint8_t fake_page11[65536];

bool same_state(const cpu_state_record& a, const cpu_state_record& b) {
    for (int r = 0; r < 8; r++)
        if (a.d[r] != b.d[r] || a.a[r] != b.a[r]) return false;
    return a.other_sp == b.other_sp && a.pc == b.pc && a.x == b.x && a.n == b.n && a.z == b.z && a.v == b.v &&
           a.c == b.c && a.s == b.s && a.t == b.t && a.imask == b.imask && a.stopped == b.stopped;
}

class bridge_test : public fake_bus_test {
   protected:
    void SetUp() override {
        fake_bus_test::SetUp();
        start(nullptr, 0, 0);
        std::memset(fake_page11, 0, sizeof fake_page11);
        page_table.read_pages[0x11] = fake_page11;  // readable, while its write page stays null
    }
};

// Copied in and straight back out, every field comes back as it was, in either mode.
TEST_F(bridge_test, round_trip_without_a_step) {
    for (uint8_t s : {0, 1}) {
        SCOPED_TRACE(int(s));
        cpu_state_record in{};
        for (int r = 0; r < 8; r++) {
            in.d[r] = 0x11111111u * r + 1;
            in.a[r] = 0x01000000u + 0x100u * r;
        }
        in.a[7] = 0x9000;
        in.other_sp = 0x8000;
        in.pc = 0x140;
        in.x = in.z = in.c = 1;
        in.s = s;
        in.t = 1;
        in.imask = 5;
        cpu_state = in;
        pending_irq = 0;
        cpu_to_interpreter();
        EXPECT_EQ(interp_active, 1);
        EXPECT_EQ(interp_get_reg(interp_reg_a0 + 7), 0x9000u);  // always the active stack pointer
        EXPECT_EQ(interp_get_reg(s ? interp_reg_usp : interp_reg_ssp), 0x8000u);
        EXPECT_EQ(interp_get_reg(interp_reg_sr), 0x8515u | s << 13);
        cpu_state = {};
        cpu_from_interpreter();
        EXPECT_EQ(interp_active, 0);
        EXPECT_TRUE(same_state(cpu_state, in));
    }
}

// An interrupt taken from user mode inside the interpreter comes back in supervisor mode with the
// stack pointers exchanged.
TEST_F(bridge_test, interrupt_in_the_interpreter_switches_stacks) {
    cpu_state.pc = 0x140;
    cpu_state.s = 0;
    cpu_state.imask = 0;
    cpu_state.a[7] = 0x9000;
    cpu_state.other_sp = 0x8000;
    pending_irq = 2;
    cpu_to_interpreter();
    interp_execute(1);
    cpu_from_interpreter();
    EXPECT_EQ(cpu_state.s, 1);
    EXPECT_EQ(cpu_state.imask, 2);
    EXPECT_EQ(cpu_state.a[7], 0x7FFAu);
    EXPECT_EQ(cpu_state.other_sp, 0x9000u);
    EXPECT_EQ(cpu_state.d[7], 2u);                  // the handler's first instruction ran
    EXPECT_EQ(peek16(fake_page0, 0x7FFA), 0x0000);  // the pushed SR has S clear
}

TEST_F(bridge_test, stop_state_both_ways) {
    cpu_state.pc = 0x120;  // stop #0x2000
    cpu_to_interpreter();
    interp_execute(1);
    cpu_from_interpreter();
    EXPECT_EQ(cpu_state.stopped, 1);
    EXPECT_EQ(cpu_state.pc, 0x124u);

    cpu_to_interpreter();
    EXPECT_EQ(interp_is_stopped(), 1);
    EXPECT_EQ(interp_execute(500), 500);  // the whole count, no instruction
    cpu_from_interpreter();
    EXPECT_EQ(cpu_state.pc, 0x124u);

    cpu_state.stopped = 0;
    cpu_to_interpreter();
    EXPECT_EQ(interp_is_stopped(), 0);
    cpu_from_interpreter();
}

// The acknowledge hands the core the level that is still pending, or none: the handlers at 0x300
// and 0x310 leave their level in D7.
TEST_F(bridge_test, sync_hands_the_current_level_while_inside) {
    struct sync_case {
        uint8_t at_copy_in, after_ack;
        uint32_t d7;
        uint8_t imask;
    };
    const sync_case cases[] = {{0, 2, 2, 2}, {2, 0, 0, 0}, {2, 1, 1, 1}};
    for (const sync_case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.at_copy_in) << " then " << int(c.after_ack));
        cpu_state = {};
        cpu_state.s = 1;
        cpu_state.pc = 0x140;
        cpu_state.a[7] = 0x8000;
        pending_irq = c.at_copy_in;
        cpu_to_interpreter();
        pending_irq = c.after_ack;
        sync_interpreter_irq();
        interp_execute(1);
        cpu_from_interpreter();
        EXPECT_EQ(cpu_state.d[7], c.d7);
        EXPECT_EQ(cpu_state.imask, c.imask);
    }
}

TEST_F(bridge_test, callbacks_on_mapped_pages) {
    fake_page10[0x10] = 0x12;
    fake_page10[0x11] = 0x34;
    fake_page10[0xFFFE] = 0xAB;
    fake_page10[0xFFFF] = 0xCD;
    fake_page11[0] = 0xEF;
    fake_page11[1] = 0x01;
    struct read_case {
        uint32_t (*read)(uint32_t);
        uint32_t address, value;
    };
    const read_case reads[] = {
        {cb_read8, 0x100011, 0x34},
        {cb_read16, 0x100010, 0x1234},
        {cb_read16, 0x100011, 0x1234},      // bit 0 ignored
        {cb_read16, 0xFF100010, 0x1234},    // bits 24-31 ignored
        {cb_read32, 0x10FFFE, 0xABCDEF01},  // the low word from the next page
        {cb_fetch16, 0x100010, 0x1234},
        {cb_fetch32, 0x10FFFE, 0xABCDEF01},
        {cb_read_pcrel8, 0x100010, 0x12},
        {cb_read_pcrel16, 0x100010, 0x1234},
        {cb_read_pcrel32, 0x10FFFE, 0xABCDEF01},
        {cb_read_disasm16, 0x100011, 0x1234},
        {cb_read_disasm32, 0x10FFFE, 0xABCDEF01},
    };
    for (const read_case& r : reads) EXPECT_EQ(r.read(r.address), r.value) << std::hex << r.address;

    cb_write8(0x100021, 0x5A);
    cb_write16(0x100023, 0xBEEF);  // lands on 0x100022
    cb_write32(0x100030, 0x01020304);
    EXPECT_EQ(fake_page10[0x21], 0x5A);
    EXPECT_EQ(peek16(fake_page10, 0x22), 0xBEEF);
    EXPECT_EQ(peek16(fake_page10, 0x30), 0x0102);
    EXPECT_EQ(peek16(fake_page10, 0x32), 0x0304);
}

// A long write to a null write page reaches the slow path as two word writes, high word first; the
// access log records them in the order they came.
TEST_F(bridge_test, long_write_to_a_null_page_is_two_slow_words) {
    begin_access_log();
    cb_write32(0x10FFFE, 0x11223344);
    cb_write8(0x100041, 0x77);
    uint64_t n = 0;
    const access_record* log = end_access_log(&n);
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(log[0].is_write, 1);
    EXPECT_EQ(log[0].size, 2);
    EXPECT_EQ(log[0].address, 0x10FFFEu);
    EXPECT_EQ(log[0].value, 0x1122u);
    EXPECT_EQ(log[1].address, 0x110000u);
    EXPECT_EQ(log[1].value, 0x3344u);
    EXPECT_EQ(log[2].size, 1);
    EXPECT_EQ(log[2].address, 0x100041u);
    EXPECT_EQ(log[2].value, 0x77u);
    EXPECT_EQ(peek16(fake_page10, 0xFFFE), 0x1122);  // performed through the real map
    EXPECT_EQ(fake_page10[0x41], 0x77);
}

}  // namespace
