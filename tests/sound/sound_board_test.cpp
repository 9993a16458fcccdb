// The sound board: memory map, banks, ports, latches, NMI rules, ROM selection, reset and traces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sound/ym_adapter.h"
#include "sound/ym_timers.h"
#include "sound_test_util.h"

namespace {

// Mixes higher address bits into the byte so that the same place in different banks tends to
// differ: offset 0 gives 0x00, 0x2000 gives 0x5D and 0x4000 gives 0xBA.
uint8_t pattern(uint32_t i) { return static_cast<uint8_t>(i ^ (i >> 7) ^ ((i >> 13) * 29)); }

std::vector<uint8_t> patterned(size_t size) {
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; i++) v[i] = pattern(static_cast<uint32_t>(i));
    return v;
}

// bank_base is a byte offset into the image, the bank number times the window's size, and not the
// bank number itself.
struct map_case {
    const char* what;
    int select;       // 1 system sound ROM, 0 the game's
    size_t rom_size;  // of the selected image
    int window;       // bank set before the read, -1 for none
    uint32_t bank_base;
    uint16_t address;
    int64_t offset;  // of the byte expected, -1 for the floating bus
};

TEST(SoundBoard, MemoryMapChoosesRomMasksBanksAndWraps) {
    // Windows 3, 2, 1 and 0 start at 0x8000, 0xC000, 0xE000 and 0xF000 and are 16, 8, 4 and 2 KB
    // long. The byte read is at bank_base plus the distance into the window: 31 * 0x2000 + 0x1FFF
    // = 0x3FFFF. For the 192 KB image, the bank after the last one shows offset 0x20000, not 0 as
    // a plain remainder would give.
    const map_case cases[] = {
        {"fixed window, system ROM", 1, 0x20000, -1, 0, 0x1234, 0x1234},
        {"power-on bank shows its own address", 1, 0x20000, -1, 0, 0xE123, 0xE123},
        {"power-on bank 0", 1, 0x20000, -1, 0, 0xF7FF, 0xF7FF},
        {"bank 3 at 0x4000", 1, 0x20000, 3, 0x4000, 0x9000, 0x5000},
        {"system ROM mask", 1, 0x20000, 3, 255 * 0x4000, 0xBFFF, 0x1FFFF},
        {"system ROM mask, window 0", 1, 0x20000, 0, 255 * 0x800, 0xF7FF, 0x1FFFF},
        {"512 KB game ROM folds at 256 KB", 0, 0x80000, 3, 16 * 0x4000, 0x8000, 0},
        {"512 KB game ROM, bank 17", 0, 0x80000, 3, 17 * 0x4000, 0x8123, 0x4123},
        {"512 KB game ROM, window 2 below 256 KB", 0, 0x80000, 2, 31 * 0x2000, 0xDFFF, 0x3FFFF},
        {"512 KB game ROM, fixed window", 0, 0x80000, -1, 0, 0x7FFF, 0x7FFF},
        {"16 KB game ROM shows twice", 0, 0x4000, -1, 0, 0x4001, 0x0001},
        {"16 KB game ROM, banked window", 0, 0x4000, 1, 3 * 0x1000, 0xE010, 0x3010},
        {"192 KB game ROM: offset mask then size", 0, 0x30000, 3, 11 * 0x4000, 0xBFFF, 0x2FFFF},
        {"192 KB game ROM, bank past the end", 0, 0x30000, 3, 12 * 0x4000, 0x8000, 0x20000},
        // A broken set must not crash the board or read outside its image.
        {"empty game ROM", 0, 0, -1, 0, 0x0000, -1},
        {"empty game ROM, banked", 0, 0, 3, 5 * 0x4000, 0x8000, -1},
        {"short system ROM", 1, 1000, -1, 0, 0x1234, 0x1234 % 1000},
        {"short system ROM, banked", 1, 1000, 2, 0x2000, 0xC010, (0x2000 + 0x10) % 1000},
        {"no system ROM", 1, 0, -1, 0, 0x0100, -1},
    };
    for (const map_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> rom = patterned(c.rom_size);
        std::vector<uint8_t> other = patterned(0x20000);
        if (c.select)
            boot_board(rom, other, 1);
        else
            boot_board(other, rom, 0);
        // Set directly, without a port access, so this test depends on the mapping alone. With -1
        // the power-on banks stay.
        if (c.window >= 0) sound_board.bank_base[c.window] = c.bank_base;
        uint8_t expected = c.offset < 0 ? 0xFF : rom[c.offset];
        EXPECT_EQ(sound_mem_read(nullptr, c.address), expected);
    }
}

TEST(SoundBoard, RamReadsBackAndRomIgnoresWrites) {
    std::vector<uint8_t> rom = patterned(0x20000);
    boot_board(rom, {}, 1);
    // The odd step lands on even and odd addresses in the fixed area and in the four windows. None
    // of these writes may reach the sound RAM, which the next loop checks.
    for (uint32_t a = 0; a < 0xF800; a += 0x123) sound_mem_write(nullptr, uint16_t(a), 0x5A);
    for (int i = 0; i < 2048; i++) EXPECT_EQ(sound_board.sound_ram[i], 0);
    // The expected byte is simply pattern(a), since with the power-on banks every window shows the
    // part of the ROM at its own address.
    for (uint32_t a = 0; a < 0xF800; a += 0x123) EXPECT_EQ(sound_mem_read(nullptr, uint16_t(a)), pattern(a));
    sound_mem_write(nullptr, 0xF800, 0x11);
    sound_mem_write(nullptr, 0xFFFF, 0x22);
    EXPECT_EQ(sound_mem_read(nullptr, 0xF800), 0x11);
    EXPECT_EQ(sound_mem_read(nullptr, 0xFFFF), 0x22);
    EXPECT_EQ(sound_board.sound_ram[0x7FF], 0x22);
    sound_reset();
    EXPECT_EQ(sound_mem_read(nullptr, 0xF800), 0);
    EXPECT_EQ(sound_mem_read(nullptr, 0xFFFF), 0);
}

TEST(SoundBoard, RunsSafelyOnEmptyOrShortRoms) {
    std::vector<uint8_t> empty_cart(1);  // a real pointer with size 0 below
    cpu_clock.cycles = 0;
    sound_init(empty_cart.data(), 0, nullptr, nullptr, nullptr, 0, 0);
    for (int select : {0, 1}) {
        sound_select_rom(select);
        run_z80(20000);
        // The Z80 runs at a third of the rate of cpu_clock. The check shows that it kept up with
        // the machine even while it had no program to fetch.
        EXPECT_GE(sound_board.z80_time, cpu_clock.cycles / 3);
    }
    std::vector<uint8_t> short_bios = load_z80_program("sound_monitor_z80.bin");
    cpu_clock.cycles = 0;
    sound_init(nullptr, 0, short_bios.data(), nullptr, nullptr, 0, short_bios.size());
    sound_select_rom(1);
    monitor_do(r_in_n8, 0, 5);  // the monitor still runs from its own short image
    EXPECT_EQ(sound_board.bank_base[0], 0x2800u);
}

class MonitorBoard : public ::testing::Test {
   protected:
    // Boots the monitor as the system ROM, with no game ROM, and lets it run a little. The tests
    // then use monitor_do to make the Z80 itself perform the port accesses.
    void SetUp() override {
        boot_board(monitor_bios(), {}, 1);
        run_z80(200);
    }
};

struct bank_case {
    const char* what;
    int request;
    uint8_t arg1, arg2;
    int window;
    uint32_t bank_base;
};

// A bank is selected by an input, not an output. The low four bits of the port, 8 to 11, choose
// window 0 to 3, and the upper half of the address bus is the bank number. BC = 0x030B thus puts
// bank 3 into window 3: 3 * 0x4000 = 0xC000. INI has to use B as it is before the instruction
// counts it down.
TEST_F(MonitorBoard, BankSelectTakesTheBankFromTheInstruction) {
    const bank_case cases[] = {
        {"IN A,(0x08) with A = 5", r_in_n8, 0, 5, 0, 0x2800},
        {"IN A,(C) with BC = 0x030B", r_in_c, 0x0B, 0x03, 3, 0xC000},
        {"IN A,(C) with BC = 0x0709", r_in_c, 0x09, 0x07, 1, 0x7000},
        {"only the low four bits decode", r_in_c, 0x1A, 0x02, 2, 0x4000},
        {"INI puts B on the bus", r_ini, 0x0A, 0x05, 2, 0xA000},
        {"IN A,(n) run from RAM", r_stub, 0x0B, 0x06, 3, 0x18000},
        {"bank 255 of window 0", r_stub, 0x08, 0xFF, 0, 0x7F800},
    };
    for (const bank_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A value that no bank select returns, so the 0 found afterwards must have come from the
        // input. INI stores into the buffer instead, which is why it is left out of that check.
        sound_board.sound_ram[m_result] = 0xEE;
        monitor_do(c.request, c.arg1, c.arg2);
        EXPECT_EQ(sound_board.bank_base[c.window], c.bank_base);
        if (c.request != r_ini) {
            EXPECT_EQ(sound_board.sound_ram[m_result], 0);
        }
    }
    EXPECT_EQ(sound_board.sound_ram[m_buffer], 0);  // what INI stored
    // The banked window now shows the bank: window 3 at 0x18000.
    EXPECT_EQ(sound_mem_read(nullptr, 0x8005), monitor_bios()[0x18005]);
}

TEST_F(MonitorBoard, PortInputs) {
    struct port_case {
        uint8_t port;
        uint8_t expected;
    };
    ym_mirror.timer_status = 2;  // stays: no timer runs
    sound_board.command = 0x77;
    // Ports decode by their low four bits: 0x14 reads the timer status like 0x04, and 0x10 the
    // command like 0x00.
    const port_case cases[] = {{0x01, 0}, {0x02, 0}, {0x03, 0}, {0x04, 2}, {0x14, 2},   {0x07, 0},
                               {0x0C, 0}, {0x0D, 0}, {0x0E, 0}, {0x0F, 0}, {0x10, 0x77}};
    for (const port_case& c : cases) {
        SCOPED_TRACE(c.port);
        monitor_do(r_in_c, c.port, 0);
        EXPECT_EQ(sound_board.sound_ram[m_result], c.expected);
    }
    monitor_do(r_status);
    EXPECT_EQ(sound_board.sound_ram[m_result], 2);
    EXPECT_EQ(sound_board.sound_ram[m_result2], 2);
    monitor_do(r_ym_lo, 0x26, 0xAB);
    monitor_do(r_ym_read, 0x26);
    EXPECT_EQ(sound_board.sound_ram[m_result], 0xAB);  // the mirror of the register
    EXPECT_EQ(ym_mirror.registers[0][0x26], 0xAB);
    // The second half of the chip has its own address latch and registers, so this write must show
    // up under index 1.
    monitor_do(r_ym_hi, 0x10, 0xCD);
    EXPECT_EQ(ym_mirror.registers[1][0x10], 0xCD);
    EXPECT_EQ(ym_mirror.address_latch[1], 0x10);
}

TEST_F(MonitorBoard, TwoCommandsBeforeTheZ80ReadsGiveOneNmi) {
    monitor_do(r_out, 0x08);
    EXPECT_EQ(sound_board.nmi_enabled, 1);
    // The second command replaces the first in the latch while the NMI is still asserted. The Z80
    // takes an NMI on an edge, so there is no second one.
    sound_write_command(0x11);
    sound_write_command(0x22);
    run_z80(2000);
    EXPECT_EQ(ram16(m_nmi_count), 1);
    // The handler did not read the command: a rewrite while it is pending gives none either.
    sound_write_command(0x22);
    run_z80(2000);
    EXPECT_EQ(ram16(m_nmi_count), 1);
    EXPECT_EQ(sound_board.command, 0x22);
    EXPECT_EQ(sound_board.command_pending, 1);
    // Once read, the next command gives its own NMI.
    monitor_do(r_in_0);
    EXPECT_EQ(sound_board.sound_ram[m_result], 0x22);
    sound_write_command(0x33);
    run_z80(2000);
    EXPECT_EQ(ram16(m_nmi_count), 2);
}

TEST_F(MonitorBoard, EnablingGivesTheNmiOfAPendingCommand) {
    sound_write_command(0x33);
    run_z80(2000);
    EXPECT_EQ(ram16(m_nmi_count), 0);
    EXPECT_EQ(sound_board.nmi_asserted, 0);
    monitor_do(r_out, 0x08);
    EXPECT_EQ(ram16(m_nmi_count), 1);
    // The NMI is still asserted from the first enable, so enabling again makes no new edge.
    // Disabling drops it, and the next enable raises it anew for the command that still waits.
    monitor_do(r_out, 0x08);  // already given
    EXPECT_EQ(ram16(m_nmi_count), 1);
    monitor_do(r_out, 0x18);
    EXPECT_EQ(sound_board.nmi_enabled, 0);
    monitor_do(r_out, 0x08);  // the same command, still pending, gets a second one
    EXPECT_EQ(ram16(m_nmi_count), 2);
}

TEST_F(MonitorBoard, ReadingTheCommandFirstMeansNoNmiOnEnable) {
    // NMIs are off here, yet reading port 0 still takes the command as received, so nothing is
    // left to signal when they are enabled.
    sound_write_command(0x44);
    monitor_do(r_in_0);
    EXPECT_EQ(sound_board.sound_ram[m_result], 0x44);
    EXPECT_EQ(sound_board.command_pending, 0);
    monitor_do(r_out, 0x08);
    EXPECT_EQ(ram16(m_nmi_count), 0);
}

TEST_F(MonitorBoard, NmiControlIsDecidedByPortBit4) {
    // 0x38 has bit 4 set and disables, 0x28 has it clear and enables. The data bytes 0xFF and 0x00
    // are sent to show that the value written plays no part.
    monitor_do(r_out, 0x38);
    EXPECT_EQ(sound_board.nmi_enabled, 0);
    sound_write_command(0x01);
    monitor_do(r_out, 0x28, 0xFF);
    EXPECT_EQ(sound_board.nmi_enabled, 1);
    EXPECT_EQ(ram16(m_nmi_count), 1);
    monitor_do(r_out, 0x38, 0x00);
    EXPECT_EQ(sound_board.nmi_enabled, 0);
    EXPECT_EQ(sound_board.nmi_asserted, 0);
}

TEST_F(MonitorBoard, OutputToPort0ClearsTheLatchButNotThePendingCommand) {
    sound_write_command(0x55);
    // The byte written, 0x99, is not kept: the latch becomes 0. The pending mark goes away with
    // the Z80's next read of port 0, which then gets that 0.
    monitor_do(r_out, 0x00, 0x99);
    EXPECT_EQ(sound_board.command, 0);
    EXPECT_EQ(sound_board.command_pending, 1);
    monitor_do(r_in_0);
    EXPECT_EQ(sound_board.sound_ram[m_result], 0);
    EXPECT_EQ(sound_board.command_pending, 0);
}

TEST_F(MonitorBoard, CommandAndReplyRoundTripThroughTheNmi) {
    // In this mode the handler reads the command and sends it back as the reply.
    sound_board.sound_ram[m_nmi_mode] = 1;
    monitor_do(r_out, 0x08);
    cpu_clock.cycles += 30;
    sound_write_command(0x42);
    EXPECT_GE(sound_board.z80_time, cpu_clock.cycles / 3);  // caught up before the command
    // The Z80 is brought up to the present before the command is latched, so its handler cannot
    // have run yet and the reply is still the old one.
    EXPECT_EQ(sound_board.reply, 0);
    // 3000 machine cycles are 1000 Z80 cycles, enough for the handler to answer once the read lets
    // the Z80 run.
    cpu_clock.cycles += 3000;
    EXPECT_EQ(sound_read_reply(), 0x42);  // the read catches the Z80 up
    EXPECT_GE(sound_board.z80_time, cpu_clock.cycles / 3);
    EXPECT_EQ(sound_read_reply(), 0x42);
    EXPECT_EQ(sound_board.sound_ram[m_nmi_cmd], 0x42);
    EXPECT_EQ(sound_board.command_pending, 0);
    EXPECT_EQ(sound_board.command, 0x42);
    monitor_do(r_out, 0x1C, 0x5E);  // reply through any port with low four bits 12
    EXPECT_EQ(sound_read_reply(), 0x5E);
}

// Captures standard error around f.
template <class F>
std::string stderr_of(F f) {
    // GoogleTest allows one capture of standard error at a time, so f must not start its own.
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

TEST_F(MonitorBoard, SelectingTheRomResetsTheZ80IntoIt) {
    // An empty value is enough: the variable's presence turns the trace on. It is looked up when
    // the board boots, so it can be unset right after and the lines still appear.
    setenv("VT_AUDIO_TRACE", "", 1);
    std::vector<uint8_t> cart = load_z80_program("sound_monitor_z80.bin");
    boot_board(monitor_bios(), cart, 1);
    unsetenv("VT_AUDIO_TRACE");
    run_z80(500);
    EXPECT_EQ(stderr_of([] { sound_write_command(0x12); }), "[audio] cmd 12 frame 0 bios=1\n");
    monitor_do(r_out, 0x0C, 0x34);
    monitor_do(r_in_n8, 0, 3);
    int64_t before = sound_board.z80_time;

    // Puts the machine 5000 Z80 cycles ahead. Selecting the ROM that is already selected must
    // return at once, so the Z80 stays behind and its bank keeps the value 3 * 0x800 = 0x1800.
    cpu_clock.cycles = before * 3 + 3 * 5000;
    EXPECT_EQ(stderr_of([] { sound_select_rom(1); }), "");
    EXPECT_EQ(sound_board.z80_time, before);  // no catch-up, no reset
    EXPECT_EQ(sound_board.bank_base[0], 0x1800u);

    // A frame is 202752 cycles, so this is early in frame 2. The Z80 does not run up to it on the
    // old ROM's terms: its time must equal 405511 / 3 = 135170 exactly, with the PC at 0.
    cpu_clock.cycles = 2 * 202752 + 7;
    EXPECT_EQ(stderr_of([] { sound_select_rom(0); }), "[audio] select cart frame 2\n");
    EXPECT_EQ(rom_select, 0);
    EXPECT_EQ(sound_board.z80_time, cpu_clock.cycles / 3);
    EXPECT_EQ(z80_pc(&sound_board.core), 0);
    EXPECT_EQ(sound_board.bank_base[0], 0xF000u);
    // The two latches survive the switch, but the pending mark does not, so the new program gets
    // no NMI for a command meant for the old one.
    EXPECT_EQ(sound_board.command, 0x12);
    EXPECT_EQ(sound_board.reply, 0x34);
    EXPECT_EQ(sound_board.command_pending, 0);
    EXPECT_EQ(audio_ring.generated, sound_board.z80_time / 72);
    monitor_do(r_in_n8, 0, 2);  // the game's copy of the monitor runs
    EXPECT_EQ(sound_board.bank_base[0], 0x1000u);

    cpu_clock.cycles += 202752;
    EXPECT_EQ(stderr_of([] { sound_select_rom(1); }), "[audio] select BIOS frame 3\n");
    EXPECT_EQ(rom_select, 1);
}

TEST_F(MonitorBoard, ResetStartsTheSoundSideAtTheMachinesTime) {
    // Leaves a command, a reply, running timers and an enabled NMI behind, so that the checks
    // after the reset can tell what is cleared from what is kept.
    sound_write_command(0x66);
    monitor_do(r_out, 0x0C, 0x77);
    monitor_do(r_ym_lo, 0x27, 0x03);
    monitor_do(r_out, 0x08);
    cpu_clock.cycles = 1000003;
    sound_reset();
    // 1000003 / 3 is rounded down. The board's time follows the machine while the core's own count
    // starts from 0, and the sample count follows at one per 72 Z80 cycles: 4629.
    EXPECT_EQ(sound_board.z80_time, 333334);
    EXPECT_EQ(sound_board.core.tstates, 0u);
    EXPECT_EQ(audio_ring.generated, 333334 / 72);
    EXPECT_EQ(sound_board.command, 0x66);
    EXPECT_EQ(sound_board.reply, 0x77);
    EXPECT_EQ(sound_board.nmi_enabled, 0);
    EXPECT_EQ(sound_board.command_pending, 0);
    EXPECT_EQ(ym_mirror.ym_control, 0);
    // INT64_MAX stands for a timer that is not running, as its due time is never reached.
    EXPECT_EQ(ym_mirror.timer_a_due, INT64_MAX);
    EXPECT_EQ(ym_mirror.timer_b_due, INT64_MAX);
    for (int i = 0; i < 4; i++) EXPECT_EQ(sound_board.bank_base[i], power_on_bank[i]);
    EXPECT_EQ(sound_board.sound_ram[m_nmi_count], 0);
}

TEST(SoundBoardTrace, CommandLinesOnlyWithTheVariableAndAtMost400) {
    unsetenv("VT_AUDIO_TRACE");
    boot_board(monitor_bios(), {}, 1);
    EXPECT_EQ(stderr_of([] { sound_write_command(0x07); }), "");
    setenv("VT_AUDIO_TRACE", "1", 1);
    boot_board(monitor_bios(), {}, 1);
    unsetenv("VT_AUDIO_TRACE");
    // Two lines are left before the limit of 400, so the third command prints nothing. The counter
    // still goes up for it, which is why it ends at 401.
    sound_board.traced_commands = 398;
    cpu_clock.cycles = 5 * 202752 + 100;
    std::string out = stderr_of([] {
        sound_write_command(0x07);
        sound_write_command(0xA0);
        sound_write_command(0xA1);
    });
    EXPECT_EQ(out, "[audio] cmd 07 frame 5 bios=1\n[audio] cmd A0 frame 5 bios=1\n");
    EXPECT_EQ(sound_board.traced_commands, 401);
}

}  // namespace
