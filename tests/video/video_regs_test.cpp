/*
 * Drives the video registers, timer, vertical blank and palette through their write functions and
 * checks the globals they change. That state is shared by the whole program, so the fixture puts
 * registers, clock, frame base and pending interrupts back to known values before each test. Tests
 * move time by assigning cpu_clock.cycles and deliver an expiry by calling timer_expired
 * themselves. A timer event is an absolute cycle count, and INT64_MAX means that none is armed.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "bus/address_map.h"
#include "core/bridge.h"
#include "core/cpu.h"
#include "m68k/interp.h"
#include "video/video_regs.h"

namespace {

// These offsets hold for writes. Reads decode fewer address bits, so the reload and acknowledge
// addresses read back as other registers.
constexpr uint32_t reg_address = 0x3C0000;
constexpr uint32_t reg_data = 0x3C0002;
constexpr uint32_t reg_modulo = 0x3C0004;
constexpr uint32_t reg_mode = 0x3C0006;
constexpr uint32_t reg_reload_high = 0x3C0008;
constexpr uint32_t reg_reload_low = 0x3C000A;
constexpr uint32_t reg_ack = 0x3C000C;

class video_regs_test : public ::testing::Test {
   protected:
    void SetUp() override {
        video_regs_reset();
        select_palette_bank(0);  // the bank survives the reset, as the palette does
        pending_irq = 0;
        // Timer tests that don't set the clock count from 1000: a reload of 9 armed here falls due
        // at 1020.
        cpu_clock.cycles = 1000;
        // Starts with no limit, so a scheduled event can lower the target but never finds it
        // already earlier.
        cpu_clock.run_target = INT64_MAX;
        frame_base = 0;
    }
};

TEST_F(video_regs_test, reset_state) {
    video_reg_write(reg_modulo, 7);
    video_reg_write(reg_mode, 0xFFF8);
    video_reg_write(reg_address, 0x1234);
    video_reg_write(reg_data, 0x5555);
    video_regs_reset();
    EXPECT_EQ(video_regs.vram_modulo, 1);
    EXPECT_EQ(video_regs.vram_address, 0);
    EXPECT_EQ(video_regs.timer_control, 0);
    EXPECT_EQ(video_regs.anim_disabled, 0);
    EXPECT_EQ(video_regs.anim_speed, 0);
    EXPECT_EQ(vram[0x1234], 0);
    EXPECT_EQ(next_timer_event(), INT64_MAX);
}

// The modulo is added to the low 15 bits and bit 15 of the address stays put. So 0x7FFF + 1 wraps
// to 0x0000 rather than entering the upper half, and 0x8000 + 0xFFFF, in effect minus one, gives
// 0xFFFF.
TEST_F(video_regs_test, data_write_advances_inside_its_half) {
    struct step_case {
        uint16_t address, modulo, next;
    };
    const step_case cases[] = {
        {0x7FFF, 1, 0x0000},      {0xFFFF, 1, 0x8000}, {0x1234, 0x20, 0x1254},
        {0x8000, 0xFFFF, 0xFFFF}, {0x0010, 0, 0x0010}, {0x7000, 0x9000, 0x0000},
    };
    for (const auto& c : cases) {
        video_reg_write(reg_modulo, c.modulo);
        video_reg_write(reg_address, c.address);
        video_reg_write(reg_data, 0xBEEF);
        EXPECT_EQ(video_regs.vram_address, c.next) << std::hex << c.address << " + " << c.modulo;
    }
}

// An address with bit 15 set keeps just that bit and its low 11 bits: 0xF9FF & 0x87FF = 0x81FF.
// Lower-half addresses are used whole.
TEST_F(video_regs_test, upper_half_repeats_every_2048_words) {
    struct index_case {
        uint16_t address;
        uint32_t word;
    };
    const index_case cases[] = {
        {0x8800, 0x8000}, {0xF9FF, 0x81FF}, {0x87FF, 0x87FF}, {0x7FFF, 0x7FFF}, {0xFFFF, 0x87FF}};
    for (const auto& c : cases) {
        vram[c.word] = 0;
        video_reg_write(reg_address, c.address);
        // The value is derived from the address, so a word left by an earlier case can't pass for
        // this one.
        video_reg_write(reg_data, static_cast<uint16_t>(c.address ^ 0x5A5A));
        EXPECT_EQ(vram[c.word], static_cast<uint16_t>(c.address ^ 0x5A5A)) << std::hex << c.address;
    }
    vram[0x81FF] = 0x4321;
    video_reg_write(reg_address, 0xF9FF);
    EXPECT_EQ(video_reg_read(reg_address), 0x4321);
}

// Reads ignore address bit 3 as well, so 0x3C0008 and 0x3C000A return the video memory word, and
// 0x3C001C returns the modulo. A read leaves the address where it is, whichever port is used.
TEST_F(video_regs_test, reads_do_not_advance_and_repeat_every_16_bytes) {
    vram[0x0100] = 0xABCD;
    video_reg_write(0x3DFFF0, 0x0100);  // the address register, near the top of the window
    video_reg_write(reg_modulo, 0x0042);
    EXPECT_EQ(video_reg_read(reg_address), 0xABCD);
    EXPECT_EQ(video_reg_read(reg_data), 0xABCD);
    EXPECT_EQ(video_reg_read(0x3C0008), 0xABCD);
    EXPECT_EQ(video_reg_read(0x3C000A), 0xABCD);
    EXPECT_EQ(video_reg_read(reg_modulo), 0x0042);
    EXPECT_EQ(video_reg_read(0x3C001C), 0x0042);
    EXPECT_EQ(video_regs.vram_address, 0x0100);
    video_reg_write(0x3C000E, 0x1111);  // no register
    EXPECT_EQ(video_regs.vram_address, 0x0100);
    EXPECT_EQ(vram[0x0100], 0xABCD);
}

// The high byte is the animation speed, bits 4 to 7 are kept in place as the timer control, and
// bit 3 disables the animation. The low three bits are dropped: 0xB0F7 gives speed 0xB0, control
// 0xF0, not disabled.
TEST_F(video_regs_test, mode_register_fields) {
    struct mode_case {
        uint16_t value;
        uint8_t speed, control, disabled;
    };
    const mode_case cases[] = {
        {0x0308, 3, 0x00, 1}, {0xB0F7, 0xB0, 0xF0, 0}, {0x00FF, 0, 0xF0, 1}, {0xFF00, 0xFF, 0, 0}};
    for (const auto& c : cases) {
        video_reg_write(reg_mode, c.value);
        EXPECT_EQ(video_regs.anim_speed, c.speed) << std::hex << c.value;
        EXPECT_EQ(video_regs.timer_control, c.control) << std::hex << c.value;
        EXPECT_EQ(video_regs.anim_disabled, c.disabled) << std::hex << c.value;
    }
}

// A vertical blank that finds the countdown at 0 advances the counter and reloads the countdown
// with the speed. Speed 3 therefore advances on blanks 1 and 5, with three blanks in between to
// count down.
TEST_F(video_regs_test, auto_animation_counter_by_speed) {
    struct anim_case {
        uint16_t mode;
        int counter_after[8];  // after each of eight vertical blanks
    };
    const anim_case cases[] = {
        {0x0000, {1, 2, 3, 4, 5, 6, 7, 8}},
        {0x0300, {1, 1, 1, 1, 2, 2, 2, 2}},
        {0x0308, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Each case counts from 0, so the counter and countdown of the previous case must go.
        video_regs_reset();
        video_reg_write(reg_mode, c.mode);
        for (int i = 0; i < 8; i++) {
            vblank();
            EXPECT_EQ(auto_anim_counter, c.counter_after[i])
                << "mode " << std::hex << c.mode << " vblank " << i;
        }
    }
}

// Bit 3 stops the counter without clearing it. The low three bits of a mode read come from that
// counter, not from the value last written there.
TEST_F(video_regs_test, disabled_animation_freezes_the_line_counter_bits) {
    for (int i = 0; i < 5; i++) vblank();
    video_reg_write(reg_mode, 0x0308);
    for (int i = 0; i < 20; i++) vblank();
    EXPECT_EQ(auto_anim_counter, 5);
    EXPECT_EQ(video_reg_read(reg_mode) & 7, 5);
}

TEST_F(video_regs_test, counter_wraps_at_256) {
    auto_anim_counter = 255;
    vblank();
    EXPECT_EQ(auto_anim_counter, 0);
}

TEST_F(video_regs_test, vblank_raises_level_1) {
    vblank();
    EXPECT_EQ(pending_irq, 1);
}

// Writing the mode leaves the countdown alone. The 2 loaded by the first blank is still worked off
// after the speed drops to 0, and from then on each blank advances.
TEST_F(video_regs_test, new_speed_waits_for_the_running_countdown) {
    video_reg_write(reg_mode, 0x0200);
    vblank();  // advances, countdown 2
    video_reg_write(reg_mode, 0x0000);
    vblank();
    vblank();
    EXPECT_EQ(auto_anim_counter, 1);
    vblank();  // countdown reached 0
    EXPECT_EQ(auto_anim_counter, 2);
    vblank();
    EXPECT_EQ(auto_anim_counter, 3);
}

TEST_F(video_regs_test, line_counter) {
    struct line_case {
        int64_t since_frame_base;
        uint16_t value;
    };
    const line_case cases[] = {
        {0, 0x8000},
        {767, 0x8000},
        {768, 0x8080},
        {255 * 768, 0xFF80},
        {256 * 768, 0x7C00},
        {263 * 768, 0x7F80},
        {263 * 768 + 767, 0x7F80},
        // The frame's last line runs after frame_base has moved on: it still reads as line 263.
        {-1, 0x7F80},
        {-768, 0x7F80},
        {-769, 0x7F00},
    };
    // 13 & 7 = 5, the value expected in the low bits of every read below.
    auto_anim_counter = 13;
    for (const auto& c : cases) {
        frame_base = 50 * 202752;
        cpu_clock.cycles = frame_base + c.since_frame_base;
        EXPECT_EQ(video_reg_read(reg_mode), c.value | 5) << c.since_frame_base;
        EXPECT_EQ(video_reg_read(0x3C001E), c.value | 5) << c.since_frame_base;
    }
}

// Line division must round down, not toward zero: -1000000 / 768 gives -1303, where truncation
// would give -1302 and a different count.
TEST_F(video_regs_test, line_counter_far_before_the_frame) {
    frame_base = 1000000;
    cpu_clock.cycles = 0;  // line -1303: v = -1047, whose low 9 bits are 0x1E9
    EXPECT_EQ(video_reg_read(reg_mode), 0x1E9 << 7);
}

// An event falls due (reload + 1) * 2 cycles after the restart, so reload 4 takes 10 cycles and 0
// takes 2. Flag 0x20 lets the low-half write restart the timer. 0xFFFFFFFE needs 64-bit
// arithmetic, and 0xFFFFFFFF means no event.
TEST_F(video_regs_test, reload_low_write_restarts_only_when_asked) {
    struct restart_case {
        uint16_t mode, high, low;
        int64_t due_after;  // -1: no event
    };
    const restart_case cases[] = {
        {0x0020, 0x0000, 0x0004, 10},      {0x0000, 0x0000, 0x0004, -1},         {0x0020, 0x0000, 0x0000, 2},
        {0x0020, 0x0001, 0x0000, 0x20002}, {0x0020, 0xFFFF, 0xFFFE, 8589934590}, {0x0020, 0xFFFF, 0xFFFF, -1},
        {0x00D0, 0x0000, 0x0004, -1},  // every flag but the reload restart
    };
    for (const auto& c : cases) {
        video_regs_reset();
        cpu_clock.cycles = 5000;
        video_reg_write(reg_mode, c.mode);
        // The high half goes first, since the low-half write computes the due time from both
        // halves.
        video_reg_write(reg_reload_high, c.high);
        EXPECT_EQ(next_timer_event(), INT64_MAX) << "the high half restarts nothing";
        video_reg_write(reg_reload_low, c.low);
        int64_t expected = c.due_after < 0 ? INT64_MAX : 5000 + c.due_after;
        EXPECT_EQ(next_timer_event(), expected) << std::hex << c.mode << " " << c.high << ":" << c.low;
    }
}

TEST_F(video_regs_test, all_ones_reload_cancels_a_pending_event) {
    video_reg_write(reg_mode, 0x0020);
    video_reg_write(reg_reload_low, 0x0100);
    ASSERT_NE(next_timer_event(), INT64_MAX);
    video_reg_write(reg_reload_high, 0xFFFF);
    video_reg_write(reg_reload_low, 0xFFFF);
    EXPECT_EQ(next_timer_event(), INT64_MAX);
}

// The next event is counted from the previous due time, not from the clock when the expiry is
// handled, so lateness doesn't build up. The largest lateness, 131071, is one cycle short of the
// 131072-cycle period.
TEST_F(video_regs_test, repeating_timer_keeps_its_phase) {
    video_reg_write(reg_mode, 0x00B0);
    video_reg_write(reg_reload_high, 0x0000);
    video_reg_write(reg_reload_low, 0xFFFF);
    int64_t due = 1000 + 131072;
    ASSERT_EQ(next_timer_event(), due);
    const int64_t lateness[] = {0, 5000, 1, 131071};
    for (int64_t late : lateness) {
        cpu_clock.cycles = due + late;
        pending_irq = 0;
        timer_expired();
        EXPECT_EQ(pending_irq, 2);
        due += 131072;
        EXPECT_EQ(next_timer_event(), due) << "late by " << late;
    }
}

// Flag 0x10 raises level 2 and flag 0x80 arms the next event, independently of each other. Reload
// 9 makes a 20-cycle period: due at 1020, then at 1040.
TEST_F(video_regs_test, expiry_by_control_bits) {
    struct expiry_case {
        uint16_t mode;
        uint8_t pending;
        bool rearmed;
    };
    const expiry_case cases[] = {
        {0x0030, 2, false}, {0x0020, 0, false}, {0x00A0, 0, true}, {0x00B0, 2, true}};
    for (const auto& c : cases) {
        video_regs_reset();
        pending_irq = 0;
        cpu_clock.cycles = 1000;
        video_reg_write(reg_mode, c.mode);
        video_reg_write(reg_reload_low, 0x0009);
        cpu_clock.cycles = 1020;
        timer_expired();
        EXPECT_EQ(pending_irq, c.pending) << std::hex << c.mode;
        EXPECT_EQ(next_timer_event(), c.rearmed ? 1040 : INT64_MAX) << std::hex << c.mode;
    }
}

// The scheduler never calls it then; were it called, a repeat counted from "no event" would overflow.
TEST_F(video_regs_test, expiry_with_nothing_armed_changes_nothing) {
    video_reg_write(reg_mode, 0x00B0);
    // Set directly because a low-half write under this mode would arm the timer.
    video_regs.timer_reload = 0x10;
    timer_expired();
    EXPECT_EQ(pending_irq, 0);
    EXPECT_EQ(next_timer_event(), INT64_MAX);
}

// The expiry still raises its interrupt; the new reload is looked at when the repeat is armed.
TEST_F(video_regs_test, repeat_stops_when_reload_becomes_all_ones) {
    video_reg_write(reg_mode, 0x00B0);
    video_reg_write(reg_reload_low, 0x0010);
    video_regs.timer_reload = 0xFFFFFFFF;  // high and low written without restarting
    cpu_clock.cycles = next_timer_event();
    timer_expired();
    EXPECT_EQ(pending_irq, 2);
    EXPECT_EQ(next_timer_event(), INT64_MAX);
}

// Flag 0x40 restarts the timer at the vertical blank instead of at the low-half write. Reload 0x63
// is 99, so the event comes 200 cycles after 7000.
TEST_F(video_regs_test, vblank_restart) {
    video_reg_write(reg_mode, 0x0040);
    video_reg_write(reg_reload_low, 0x0063);
    EXPECT_EQ(next_timer_event(), INT64_MAX);
    cpu_clock.cycles = 7000;
    vblank();
    EXPECT_EQ(next_timer_event(), 7200);

    // With an all-ones reload the vertical blank cancels the pending event.
    video_reg_write(reg_reload_high, 0xFFFF);
    video_reg_write(reg_reload_low, 0xFFFF);
    EXPECT_EQ(next_timer_event(), 7200);
    vblank();
    EXPECT_EQ(next_timer_event(), INT64_MAX);
}

// The run target is the cycle at which execution has to stop, so arming an event pulls it down to
// the due time when that is earlier and never raises it.
TEST_F(video_regs_test, scheduling_lowers_the_run_target) {
    cpu_clock.run_target = 1000 + 500;
    video_reg_write(reg_mode, 0x00A0);
    video_reg_write(reg_reload_low, 0x0009);
    EXPECT_EQ(cpu_clock.run_target, 1020);
    cpu_clock.run_target = 1030;
    cpu_clock.cycles = 1020;
    timer_expired();
    EXPECT_EQ(cpu_clock.run_target, 1030) << "an event after the target leaves it";
    cpu_clock.run_target = 5000;
    cpu_clock.cycles = 1040;
    timer_expired();
    EXPECT_EQ(cpu_clock.run_target, 1060);
}

// The bits run opposite to the pending mask: value bit 0 clears pending 4, bit 1 clears 2 and bit
// 2 clears 1. Higher bits are ignored, so 0xFFF8 clears nothing.
TEST_F(video_regs_test, acknowledge_clears_by_bit) {
    struct ack_case {
        uint8_t before;
        uint16_t value;
        uint8_t after;
    };
    const ack_case cases[] = {
        {7, 7, 0}, {7, 0, 7}, {7, 1, 3}, {7, 2, 5}, {7, 4, 6}, {3, 0xFFF8, 3}, {5, 0xFFFF, 0},
    };
    for (const auto& c : cases) {
        pending_irq = c.before;
        video_reg_write(reg_ack, c.value);
        EXPECT_EQ(pending_irq, c.after) << int(c.before) << " ack " << c.value;
    }
}

// The register state sits in the interpreter, stopped with mask 0, on a page holding the level 1 and
// level 2 vectors; the acknowledge must hand the core whatever level is still pending.
TEST_F(video_regs_test, acknowledge_updates_the_interpreters_level) {
    struct sync_case {
        uint8_t at_copy_in, before_ack;
        uint16_t value;
        uint32_t pc;  // after one step: 0x100 still stopped, else one NOP into the handler
    };
    const sync_case cases[] = {
        {0, 2, 0, 0x202},  // a write of 0 clears nothing and still hands the level
        {2, 2, 2, 0x100},  // the acknowledged level is no longer taken
        {2, 3, 2, 0x302},  // the vertical blank left pending is
    };
    static uint8_t ram[65536];
    const page_table_record saved = page_table;
    page_table.read_pages[0] = page_table.write_pages[0] = ram;
    // Vectors are four bytes, high byte first, at 0x64 and 0x68. Setting the third byte is enough,
    // as static storage starts out zero.
    ram[0x66] = 0x03;  // level 1 vector: 0x300
    ram[0x6A] = 0x02;  // level 2 vector: 0x200
    for (uint32_t at : {0x200u, 0x300u}) {
        ram[at] = 0x4E;  // NOP
        ram[at + 1] = 0x71;
    }
    interp_init();
    for (const auto& c : cases) {
        cpu_state = {};
        cpu_state.s = 1;
        // Taking an interrupt pushes a frame, so the stack has to lie in the mapped page, clear of
        // the vectors and handlers.
        cpu_state.a[7] = 0x8000;
        cpu_state.pc = 0x100;
        cpu_state.stopped = 1;
        pending_irq = c.at_copy_in;
        cpu_to_interpreter();
        // Changed after the copy in, so the interpreter can learn of it only through the
        // acknowledge write.
        pending_irq = c.before_ack;
        video_reg_write(reg_ack, c.value);
        interp_execute(1);
        cpu_from_interpreter();
        EXPECT_EQ(cpu_state.pc, c.pc) << int(c.at_copy_in) << ", " << int(c.before_ack) << " ack " << c.value;
    }
    // The page table is global and must not keep pointing at this test's memory.
    page_table = saved;
}

// Each channel has six bits: its nibble, then its own bit from 14, 13 or 12, then the inverse of
// bit 15, shared by all three. The results match value * 255 / 63 rounded down: 0x0F00 gives 61
// and so 0xF6 for the first channel, 1 and so 0x04 for the others.
TEST_F(video_regs_test, colour_conversion) {
    struct colour_case {
        uint16_t word;
        uint32_t rgb;
    };
    const colour_case cases[] = {
        {0x0000, 0xFF040404}, {0x8000, 0xFF000000}, {0x7FFF, 0xFFFFFFFF}, {0xFFFF, 0xFFFAFAFA},
        {0x0F00, 0xFFF60404}, {0x4000, 0xFF0C0404}, {0x2000, 0xFF040C04}, {0x1000, 0xFF04040C},
        {0x80F0, 0xFF00F200}, {0x0001, 0xFF040414},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(convert_colour(c.word), c.rgb) << std::hex << c.word;
        palette_write(0x400010, c.word);
        EXPECT_EQ(palette_rgb32[0][8], c.rgb) << std::hex << c.word;
        EXPECT_EQ(palette_read(0x400010), c.word);
    }
}

// The index is the low 13 address bits halved: 0x5ABCDE gives 0x1CDE, then 0xE6F.
TEST_F(video_regs_test, palette_addresses_repeat_every_8_kb) {
    select_palette_bank(0);
    struct index_case {
        uint32_t address;
        int index;
    };
    const index_case cases[] = {
        {0x400000, 0}, {0x401FFE, 4095}, {0x402000, 0}, {0x7FFFFE, 4095}, {0x5ABCDE, 0xE6F}};
    uint16_t w = 0x0100;
    for (const auto& c : cases) {
        palette_write(c.address, w);
        EXPECT_EQ(palette_ram[0][c.index], w) << std::hex << c.address;
        EXPECT_EQ(palette_rgb32[0][c.index], convert_colour(w)) << std::hex << c.address;
        // A new value per case keeps repeated addresses such as 0x400000 and 0x402000 from passing
        // on the earlier write.
        w = static_cast<uint16_t>(w + 0x0111);
    }
}

TEST_F(video_regs_test, palette_banks_are_separate) {
    select_palette_bank(0);
    palette_write(0x400020, 0x0F00);
    select_palette_bank(3);  // only bit 0 counts
    EXPECT_EQ(palette_bank, 1);
    palette_write(0x400020, 0x00F0);
    EXPECT_EQ(palette_read(0x400020), 0x00F0);
    EXPECT_EQ(palette_rgb32[1][16], 0xFF04F604);
    select_palette_bank(0);
    EXPECT_EQ(palette_read(0x400020), 0x0F00);
    EXPECT_EQ(palette_rgb32[0][16], 0xFFF60404);
}

// Both the raw word and its converted colour must survive, in a bank that isn't selected when they
// are checked.
TEST_F(video_regs_test, palette_survives_reset) {
    select_palette_bank(1);
    palette_write(0x400000, 0x7FFF);
    video_regs_reset();
    select_palette_bank(0);
    EXPECT_EQ(palette_ram[1][0], 0x7FFF);
    EXPECT_EQ(palette_rgb32[1][0], 0xFFFFFFFF);
}

}  // namespace
