/*
 * Models the Z80's memory, ports and ROM banks, and the latches through which the two processors
 * talk. A command from the 68000 is latched and may raise an NMI; the Z80 reads it at port 0 and
 * answers through port 12. Entry points used by the 68000 side catch the Z80 up before they touch
 * shared state, so each side sees the other at the right moment. All of it lives in the one
 * sound_board record, and sound_init must come first to supply the ROMs.
 */
#include "sound/sound_board.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cpu.h"
#include "sound/frame_audio.h"
#include "sound/ym_adapter.h"
#include "sound/ym_timers.h"

sound_board_record sound_board;
int32_t rom_select = 1;
int64_t last_audio_trace_frame = -1;

namespace {

constexpr uint64_t bios_window = 0x20000;
constexpr int64_t cycles_per_frame = 202752;

// A ROM smaller than the window it shows repeats within it; sizes are powers of two in practice.
inline uint8_t rom_byte(const uint8_t* rom, uint64_t size, uint32_t offset) {
    // For a power of two the mask equals the remainder: offset 0x18000 in a 64 KB ROM reads
    // 0x8000. The caller has already turned away size 0.
    if ((size & (size - 1)) == 0) return rom[offset & (size - 1)];
    return rom[offset % size];
}

void bank_select(z80_core* core, int window) {
    // The bank number rides on the high half of the port address, which the core does not pass:
    // IN A,(n) puts A there, every other input (IN r,(C), INI, INIR...) puts B.
    uint16_t pc = z80_pc(core);
    // Relies on pc already being past the two-byte input instruction, so pc - 2 is its first byte.
    uint8_t opcode = sound_mem_read(nullptr, static_cast<uint16_t>(pc - 2));
    uint8_t bank = opcode == 0xDB ? z80_a(core) : z80_b(core);
    // Banks count in units of their window: bank 2 in window 3 starts at 2 * 0x4000 = 0x8000.
    // Offsets past the ROM are wrapped when read.
    sound_board.bank_base[window] = bank * window_size[window];
}

// Bit 4 of the port number turns NMIs off. That also forgets an NMI already given, so turning them
// on again raises a new one if the command is still unread.
void nmi_control(uint8_t port) {
    sound_board_record& b = sound_board;
    if (port & 0x10) {
        b.nmi_enabled = 0;
        b.nmi_asserted = 0;
        return;
    }
    b.nmi_enabled = 1;
    // A command that arrived while NMIs were off gets its NMI now.
    if (b.command_pending && !b.nmi_asserted) z80_raise_nmi(&b.core);
    b.nmi_asserted = b.command_pending ? 1 : 0;
}

// The order matters: the ring is filled up to now before the chip sees the write, so earlier
// samples keep the old register values.
void ym_output(uint8_t port, uint8_t value) {
    advance_ym_timers();
    ym_mirror_write(port, value);
    // Each write lands on the audio frame of its own moment.
    audio_ring_fill(sound_board.z80_time / 72);
    ym_write(port & 3, value);
}

}  // namespace

int64_t audio_trace_frame() { return cpu_clock.cycles / cycles_per_frame; }

uint8_t sound_mem_read(void*, uint16_t address) {
    const sound_board_record& b = sound_board;
    if (address >= 0xF800) return b.sound_ram[address & 0x7FF];
    const uint8_t* rom;
    uint64_t size;
    uint32_t mask;
    if (rom_select) {
        rom = b.bios_rom;
        size = b.bios_rom_size;
        mask = 0x1FFFF;
    } else {
        rom = b.cart_rom;
        size = b.cart_rom_size;
        // Bank offsets wrap at the ROM size, or at 256 KB for a larger ROM: 128 KB gives the mask
        // 0x1FFFF.
        mask = static_cast<uint32_t>(size - 1) & 0x3FFFF;
    }
    // No ROM behind the window: the bus floats high.
    if (size == 0) return 0xFF;
    // The first 32 KB are fixed and the four windows above shrink from 16 KB to 2 KB. With the
    // power-on banks each window shows the ROM offset equal to its address, such as 0xE000 + 0x123
    // for 0xE123.
    uint32_t offset;
    if (address < 0x8000)
        offset = address;
    else if (address < 0xC000)
        offset = (mask & b.bank_base[3]) + (address & 0x3FFF);
    else if (address < 0xE000)
        offset = (mask & b.bank_base[2]) + (address & 0x1FFF);
    else if (address < 0xF000)
        offset = (mask & b.bank_base[1]) + (address & 0x0FFF);
    else
        offset = (mask & b.bank_base[0]) + (address & 0x07FF);
    return rom_byte(rom, size, offset);
}

// Writes below 0xF800 are dropped, since ROM is mapped there.
void sound_mem_write(void*, uint16_t address, uint8_t value) {
    if (address >= 0xF800) sound_board.sound_ram[address & 0x7FF] = value;
}

uint8_t sound_port_in(z80_core* core, uint8_t port) {
    sound_board_record& b = sound_board;
    switch (port & 15) {
        case 0:
            // Reading the command acknowledges it, so the next one can raise an NMI again. The
            // byte stays and can be read again.
            b.command_pending = 0;
            b.nmi_asserted = 0;
            return b.command;
        case 4:
            advance_ym_timers();
            return ym_mirror.timer_status;
        case 5:
            advance_ym_timers();
            return ym_mirror.registers[0][ym_mirror.address_latch[0]];
        case 6:
            advance_ym_timers();
            audio_ring_fill(b.z80_time / 72);
            return ym_read(2);
        case 7:
            advance_ym_timers();
            return 0;
        case 8:
        case 9:
        case 10:
        case 11:
            // Ports 8-11 select windows 0-3; the read is made for this effect and returns 0.
            bank_select(core, (port & 15) - 8);
            return 0;
        default:
            return 0;
    }
}

void sound_port_out(z80_core*, uint8_t port, uint8_t value) {
    switch (port & 15) {
        case 0:
            // Clears the byte only; a pending command stays pending.
            sound_board.command = 0;
            break;
        case 4:
        case 5:
        case 6:
        case 7:
            ym_output(port, value);
            break;
        case 8:
            // The port number carries the setting, not the value: 0x08 turns NMIs on, 0x18 off.
            nmi_control(port);
            break;
        case 12:
            sound_board.reply = value;
            break;
        default:
            break;
    }
}

int sound_init(const uint8_t* cart_rom, uint64_t cart_rom_size, const uint8_t* bios_rom,
               const uint8_t* const region_data[], const uint64_t region_size[], int region_count,
               uint64_t bios_rom_size) {
    sound_board_record& b = sound_board;
    b.trace_on = std::getenv("VT_AUDIO_TRACE") != nullptr;
    ym_setup(region_data, region_size, region_count);
    // A missing or short image must not let the memory map read past its end.
    b.cart_rom = cart_rom;
    b.cart_rom_size = cart_rom ? cart_rom_size : 0;
    b.bios_rom = bios_rom;
    // Capped at the 128 KB window; a null image gets size 0, for which sound_mem_read returns
    // 0xFF.
    b.bios_rom_size = bios_rom ? (bios_rom_size < bios_window ? bios_rom_size : bios_window) : 0;
    b.command = 0;
    b.reply = 0;
    sound_reset();
    return 0;
}

// Restarts the Z80 and the YM state but keeps the ROM pointers and the command and reply bytes. A
// command not yet read loses its pending mark.
void sound_reset() {
    sound_board_record& b = sound_board;
    z80_power_on(&b.core);
    b.core.mem_read = sound_mem_read;
    b.core.mem_write = sound_mem_write;
    b.core.port_in = sound_port_in;
    b.core.port_out = sound_port_out;
    b.core.tstates = 0;
    b.nmi_enabled = 0;
    b.command_pending = 0;
    b.nmi_asserted = 0;
    std::memset(b.sound_ram, 0, sizeof b.sound_ram);
    ym_mirror_reset();
    for (int i = 0; i < 4; i++) b.bank_base[i] = power_on_bank[i];
    // The Z80 starts at the present, so the next catch-up does not run it through time already
    // gone.
    b.z80_time = cpu_clock.cycles / 3;
    ym_reset();
    // Audio already in the ring is still handed out; the time since the last fill makes none.
    audio_ring.generated = b.z80_time / 72;
}

void sound_select_rom(int select) {
    select = select ? 1 : 0;
    // Selecting the current ROM again must not reset a running sound program.
    if (select == rom_select) return;
    // The old program runs up to the moment of the switch, while its ROM is still mapped.
    sound_catch_up();
    if (sound_board.trace_on)
        std::fprintf(stderr, "[audio] select %s frame %lld\n", select ? "BIOS" : "cart",
                     static_cast<long long>(audio_trace_frame()));
    rom_select = select;
    sound_reset();
}

void sound_shutdown() {}

void sound_write_command(uint8_t value) {
    sound_board_record& b = sound_board;
    // The Z80 first reaches the present, so it cannot see the command too early.
    sound_catch_up();
    b.command = value;
    b.command_pending = 1;
    // One NMI edge per command, however often it is rewritten before the Z80 reads it.
    if (b.nmi_enabled) {
        if (!b.nmi_asserted) z80_raise_nmi(&b.core);
        b.nmi_asserted = 1;
    } else {
        b.nmi_asserted = 0;
    }
    if (b.trace_on) {
        // Only the first 400 commands are traced.
        if (b.traced_commands++ < 400)
            std::fprintf(stderr, "[audio] cmd %02X frame %lld bios=%d\n", value,
                         static_cast<long long>(audio_trace_frame()), rom_select);
    }
}

uint8_t sound_read_reply() {
    // Lets the Z80 write any reply due by now before the latch is read.
    sound_catch_up();
    return sound_board.reply;
}
