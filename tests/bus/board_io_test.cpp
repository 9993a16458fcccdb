/*
 * Exercises the board's I/O registers: inputs, status bytes, watchdog, sound command, system latch
 * and the calendar chip's serial port. Effects on other devices are checked through the
 * device_events log, and effects on the map through page_table. The calendar tests send commands
 * bit by bit through the helpers below and set cpu_clock.cycles by hand, since the time pulse and
 * the one-hertz bit follow that count. Tests that depend on local time fix TZ for their duration.
 */
#include <cstdlib>
#include <ctime>
#include <string>
#include "core/cpu.h"
#include "tests/bus/bus_fixture.h"

namespace {

class board_io : public bus_fixture {
   protected:
    // Replaces the fixture's default build with a one-megabyte program ROM.
    void SetUp() override { build(0x100000); }
};

using events = std::vector<device_event>;

// Bits 0 to 5 are inputs, bit 6 is the time pulse and bit 7 the calendar's data output.
uint8_t status_a() { return board_io_read(0x320001); }

// Bit 0 is the data, bit 1 the clock and bit 2 the strobe.
void calendar_write(uint8_t value) { board_io_write(0x380051, value); }

// Four bits lowest first, each on a rising clock, then a strobe.
void send_command(int command) {
    for (int i = 0; i < 4; i++) {
        uint8_t bit = command >> i & 1;
        calendar_write(bit);
        calendar_write(bit | 2);
    }
    // The clock goes low before the strobe rises, and the last write lowers the strobe so that the
    // next command makes a fresh edge.
    calendar_write(0);
    calendar_write(4);
    calendar_write(0);
}

int pulse_at(int64_t cycles) {
    cpu_clock.cycles = cycles;
    return status_a() >> 6 & 1;
}

}  // namespace

TEST_F(board_io, PlayerInputsReadInverted) {
    // Pressed buttons read as 0: 0x11 becomes 0xEE and 0x82 becomes 0x7D.
    set_inputs(input_state{0x11, 0x82, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(board_io_read(0x300000), 0xEE);
    EXPECT_EQ(board_io_read(0x300002), 0xEE);
    EXPECT_EQ(board_io_read(0x31FFFE), 0xEE);
    EXPECT_EQ(board_io_read(0x340000), 0x7D);
    EXPECT_EQ(board_io_read(0x35FFFE), 0x7D);
    set_inputs(input_state{});
    EXPECT_EQ(board_io_read(0x300000), 0xFF);
}

TEST_F(board_io, FixedRegistersAndTestButton) {
    struct read_case {
        uint32_t address;
        uint8_t idle, with_test;
    };
    // Address bit 7 chooses between the two odd-byte registers at 0x300000. Where it is set, as in
    // 0x300081 and 0x31FFFF, the test button pulls bit 7 low and 0xBF becomes 0x3F; where it is
    // clear the button has no effect.
    const read_case cases[] = {
        {0x300001, 0xFF, 0xFF}, {0x300101, 0xFF, 0xFF}, {0x300081, 0xBF, 0x3F}, {0x300181, 0xBF, 0x3F},
        {0x31FFFF, 0xBF, 0x3F}, {0x340001, 0xFF, 0xFF}, {0x380001, 0xFF, 0xFF}, {0x3A0000, 0xFF, 0xFF},
        {0x360000, 0xFF, 0xFF}, {0x3E0001, 0xFF, 0xFF},
    };
    input_state test{};
    test.test = 1;
    for (const read_case& c : cases) {
        set_inputs(input_state{});
        EXPECT_EQ(board_io_read(c.address), c.idle) << std::hex << c.address;
        set_inputs(test);
        EXPECT_EQ(board_io_read(c.address), c.with_test) << std::hex << c.address;
    }
}

TEST_F(board_io, StatusBits) {
    struct status_case {
        input_state input;
        int type;
        uint8_t status_a_low;  // bits 0-5
        uint8_t status_b;
    };
    // The input fields do not follow the bit order: the third clears bit 0 of status B, the fifth
    // bit 1, the fourth bit 2 and the sixth bit 3. Type 0 clears bit 7 as well, so the last case
    // gives 0xFF - 0x0F - 0x80 = 0x70.
    const status_case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0x3F, 0xFF}, {{0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, 1, 0x3E, 0xFF},
        {{0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, 1, 0x3D, 0xFF}, {{0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 1, 0x3B, 0xFF},
        {{0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 1, 0x3F, 0xFE}, {{0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, 1, 0x3F, 0xFD},
        {{0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, 1, 0x3F, 0xFB}, {{0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 1, 0x3F, 0xF7},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0x3F, 0x7F}, {{0, 0, 1, 1, 1, 1, 1, 1, 1, 0}, 0, 0x38, 0x70},
    };
    for (const status_case& c : cases) {
        board_io_reset(c.type);
        set_inputs(c.input);
        // The mask drops the pulse and calendar bits, which depend on time and not on the inputs.
        EXPECT_EQ(status_a() & 0x3F, c.status_a_low);
        EXPECT_EQ(board_io_read(0x380000), c.status_b);
        EXPECT_EQ(board_io_read(0x39FFFE), c.status_b);
    }
}

TEST_F(board_io, WatchdogKickAddresses) {
    struct kick_case {
        uint32_t address;
        bool kicks;
    };
    const kick_case cases[] = {{0x300000, false}, {0x300001, true},  {0x3000FF, true},
                               {0x31FFFF, true},  {0x320001, false}, {0x3E0001, false}};
    for (const kick_case& c : cases) {
        device_events.clear();
        board_io_write(c.address, 0x5A);
        // Comparing the whole log demands exactly one kick and no other event.
        bool kicked = device_events == events{{"kick", 0, 0}};
        EXPECT_EQ(kicked, c.kicks) << std::hex << c.address;
    }
}

TEST_F(board_io, SoundCommandOnEvenAddressOnly) {
    board_io_write(0x320001, 0x09);
    board_io_write(0x320000, 0x07);
    board_io_write(0x33FFFE, 0x08);
    fake_sound_reply = 0x44;
    EXPECT_EQ(board_io_read(0x320000), 0x44);
    // The 0x09 sent to the odd address is absent, while the even mirror at 0x33FFFE counts.
    EXPECT_EQ(device_events, (events{{"command", 0, 0x07}, {"command", 0, 0x08}, {"reply", 0, 0x44}}));
}

TEST_F(board_io, SystemLatchAddresses) {
    struct latch_case {
        uint32_t address;
        events effects;
    };
    // The address carries the setting, since the same data byte 0xFF produces both values. Bits 1
    // to 3 give the register and bit 4 the new state: 0x3A000B is register 5 with bit 4 clear,
    // which selects source 1, and 0x3A001B selects 0. Even addresses do nothing.
    const latch_case cases[] = {
        {0x3A000B, {{"fix_source", 0, 1}, {"sound_rom", 0, 1}}},
        {0x3A001B, {{"fix_source", 0, 0}, {"sound_rom", 0, 0}}},
        {0x3BFFEB, {{"fix_source", 0, 1}, {"sound_rom", 0, 1}}},
        {0x3A000F, {{"palette_bank", 0, 1}}},
        {0x3A001F, {{"palette_bank", 0, 0}}},
        {0x3A0001, {}},
        {0x3A0005, {}},
        {0x3A0017, {}},
        {0x3A0019, {}},
        {0x3A000E, {}},
        {0x3A0002, {}},
    };
    for (const latch_case& c : cases) {
        device_events.clear();
        board_io_write(c.address, 0xFF);
        EXPECT_EQ(device_events, c.effects) << std::hex << c.address;
    }
    // Registers 1 and 6 edit the map.
    struct map_case {
        uint32_t address;
        bool system_vectors, backup_writable;
    };
    // These run in order and each keeps what the earlier ones set. 0x3A001D makes backup RAM
    // writable, and it stays so through 0x3A0033, which changes just the vectors, until 0x3A000D
    // locks it.
    const map_case map_cases[] = {
        {0x3A0013, false, false}, {0x3A0023, true, false},  {0x3A001D, true, true},
        {0x3A0033, false, true},  {0x3A000D, false, false}, {0x3A0003, true, false},
    };
    for (const map_case& c : map_cases) {
        board_io_write(c.address, 0);
        EXPECT_EQ(page_table.read_pages[0] == vector_page, c.system_vectors) << std::hex << c.address;
        EXPECT_EQ(page_table.write_pages[0xD0] == backup_ram, c.backup_writable) << std::hex << c.address;
    }
}

TEST_F(board_io, TimePulsePeriods) {
    struct pulse_case {
        int command;  // -1: as the reset leaves it
        int64_t half_period;
    };
    // Half periods are whole cycles, rounded down: at 12,000,000 cycles a second, 256 pulses a
    // second would need 23437.5 and gets 23437. Command 0 comes last because it keeps the period
    // already chosen, here that of command 11.
    const pulse_case cases[] = {
        {-1, 93750},  {4, 93750},    {5, 23437},      {6, 2929},       {7, 1464},
        {8, 6000000}, {9, 60000000}, {10, 180000000}, {11, 360000000}, {0, 360000000},
    };
    for (const pulse_case& c : cases) {
        SCOPED_TRACE(c.command);
        if (c.command >= 0) send_command(c.command);
        int64_t h = c.half_period;
        // The level is the parity of cycles / h counted from cycle 0, not from the command, so the
        // clock can be set back for each case. At 7 * h the quotient is odd and the pulse is high.
        EXPECT_EQ(pulse_at(0), 0);
        EXPECT_EQ(pulse_at(h - 1), 0);
        EXPECT_EQ(pulse_at(h), 1);
        EXPECT_EQ(pulse_at(2 * h - 1), 1);
        EXPECT_EQ(pulse_at(2 * h), 0);
        EXPECT_EQ(pulse_at(7 * h), 1);
    }
}

TEST_F(board_io, OneHertzBitOutsideShiftMode) {
    // The bit is low for the first 6,000,000 cycles of each second and high for the rest,
    // whichever of these commands is in force.
    const int64_t cases[][2] = {{0, 0},        {5999999, 0},  {6000000, 1},
                                {11999999, 1}, {12000000, 0}, {18000000, 1}};
    for (int command : {0, 3, 7}) {
        send_command(command);
        for (const auto& c : cases) {
            cpu_clock.cycles = c[0];
            EXPECT_EQ(status_a() >> 7, c[1]) << command << " " << c[0];
        }
    }
}

TEST_F(board_io, LevelsHeldHighCountAsOneEdge) {
    calendar.command = 0;
    // One rising clock shifts a single 1 into bit 3, giving 0x08. Had each write counted as an
    // edge, three shifts would have given 0x0E.
    for (int i = 0; i < 3; i++) calendar_write(3);
    EXPECT_EQ(calendar.command, 0x08);
    send_command(7);
    // Clocking in command 4 with STB held high latches nothing new.
    calendar_write(4);
    for (int i = 0; i < 4; i++) {
        uint8_t bit = 4 >> i & 1;
        calendar_write(bit | 4);
        calendar_write(bit | 6);
    }
    // The shifted bits have replaced the 7 in the command register, but the mode and pulse period
    // still belong to command 7.
    EXPECT_EQ(calendar.mode, 7);
    EXPECT_EQ(calendar.tp_half_period, 1464);
    // Lowering the strobe and raising it again is what finally latches command 4.
    calendar_write(0);
    calendar_write(4);
    EXPECT_EQ(calendar.mode, 4);
    // Only 0x380051 and its repeats every 128 bytes.
    uint8_t command = calendar.command;
    // An even address, one with bit 1 set and one with bit 6 clear. The writes of 2 and then 0
    // would clock in a 0 bit if any of them were decoded.
    for (uint32_t address : {0x380050u, 0x380053u, 0x380011u}) {
        board_io_write(address, 2);
        board_io_write(address, 0);
    }
    EXPECT_EQ(calendar.command, command);
    board_io_write(0x3800D1, 1);
    board_io_write(0x3800D1, 3);
    // 0x3800D1 is 0x380051 + 0x80, and its rising clock shifts in a 1: command 4 becomes 2 | 8 =
    // 10.
    EXPECT_EQ(calendar.command, (command >> 1) | 8);
}

namespace {

// Sets TZ for a scope and puts the old value back at its end, also when an ASSERT leaves the test
// early.
struct tz_setting {
    std::string old;
    bool had;
    explicit tz_setting(const char* tz) {
        const char* value = std::getenv("TZ");
        had = value != nullptr;
        // Copied, because the pointer from getenv may not survive the setenv below.
        if (had) old = value;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~tz_setting() {
        if (had) {
            setenv("TZ", old.c_str(), 1);
        } else {
            // A variable that was absent is removed again rather than left empty.
            unsetenv("TZ");
        }
        tzset();
    }
};

}  // namespace

TEST(calendar_time, WordOfAFixedTime) {
    struct time_case {
        const char* tz;
        std::time_t time;
        // From the top: two digits of year, one of month, one of weekday with Sunday as 0, then
        // two each of day, hour, minute and second. 0x242429235959 reads 24, 2, 4, 29, 23:59:59.
        uint64_t word;
    };
    // 1709251199 is Thursday 29 February 2024, 23:59:59 UTC.
    const time_case cases[] = {
        {"UTC0", 1709251199, 0x242429235959},
        {"JST-9", 1709251199, 0x243501085959},
        {"UTC0", 946684800, 0x001601000000},   // Saturday 1 January 2000
        {"EST5", 1735707600, 0x251301000000},  // Wednesday 1 January 2025, local midnight
    };
    for (const time_case& c : cases) {
        // In TZ notation the sign is reversed, so JST-9 is nine hours ahead of UTC and moves the
        // first time into Friday 1 March, 08:59:59.
        tz_setting tz(c.tz);
        EXPECT_EQ(calendar_word(c.time), c.word) << c.tz << " " << c.time;
    }
}

// Time read, then register shift: the word comes out bit 0 first and DATA IN enters at bit 47.
TEST_F(board_io, ShiftOutTheTimeWord) {
    tz_setting tz("UTC0");
    const uint64_t entered = 0xA5C3'0F1E'7B2D;
    // before and after start out different so that the loop runs at least once.
    uint64_t out = 0, before = 0, after = 1;
    // The second may change between the two readings, which would leave the expected word
    // uncertain; such an attempt is repeated, up to five in all.
    for (int attempt = 0; attempt < 5 && before != after; attempt++) {
        before = calendar_now();
        // Command 3 loads the time into the shift register, and command 1 then lets the clock move
        // it out.
        send_command(3);
        send_command(1);
        out = 0;
        for (int i = 0; i < 48; i++) {
            // The bit is sampled before its clock, as bit 0 is already on the output when shifting
            // begins. The cast comes first because shifts reach 47, too far for an int.
            out |= static_cast<uint64_t>(status_a() >> 7) << i;
            uint8_t bit = entered >> i & 1;
            calendar_write(bit);
            calendar_write(bit | 2);
        }
        after = calendar_now();
    }
    ASSERT_EQ(before, after);
    EXPECT_EQ(out, before);
    // After 48 clocks the first bit entered has travelled from bit 47 down to bit 0, so the new
    // word stands in its normal order.
    EXPECT_EQ(calendar.shift, entered);

    // A time set changes nothing; the next time read shows the host's time again.
    send_command(2);
    EXPECT_EQ(calendar.mode, 2);
    for (int attempt = 0; attempt < 5; attempt++) {
        before = calendar_now();
        send_command(3);
        after = calendar_now();
        if (before == after) break;
    }
    EXPECT_EQ(calendar.shift, before);
}
