// The main board's byte registers in 0x300000-0x3FFFFF, decoded by 128 KB block and address bit 0.
#include "bus/board_io.h"
#include "bus/address_map.h"
#include "core/cpu.h"
#include "sound/sound_board.h"
#include "video/graphics.h"
#include "video/video_regs.h"

// Turns byte accesses to the board's registers into input levels, calendar and sound traffic, and
// switches of ROM, palette and backup RAM. Inputs are stored as 1 for pressed and inverted when
// read, so set_inputs can replace the whole record at any time. Reads that match no register give
// 0xFF, and such writes are dropped.
input_state board_inputs;
int32_t board_type;

namespace {

// A pressed control pulls its line low.
uint8_t low_when(uint8_t pressed, int bit) { return pressed ? 0 : static_cast<uint8_t>(1 << bit); }

uint8_t status_a() {
    // Bits 3 to 5 are fixed high. With only coin1 pressed this gives 0x3E, before the calendar
    // bits are merged in.
    uint8_t value = 0x38 | low_when(board_inputs.coin1, 0) | low_when(board_inputs.coin2, 1) |
                    low_when(board_inputs.service, 2);
    return value | calendar_status_bits(cpu_clock.cycles);
}

uint8_t status_b() {
    uint8_t value = 0x70 | low_when(board_inputs.start1, 0) | low_when(board_inputs.select1, 1) |
                    low_when(board_inputs.start2, 2) | low_when(board_inputs.select2, 3);
    // Bit 7 reports a nonzero board type.
    return board_type ? value | 0x80 : value;
}

void system_latch(uint32_t address) {
    // The address carries everything and the data byte is not used: bits 1 to 3 pick the latch and
    // bit 4 clear means on. 0x3A0003 selects the vector page, 0x3A0013 puts the PROM back.
    int on = (address & 0x10) == 0;
    switch (address >> 1 & 7) {
        case 1:
            select_vector_page(on);
            break;
        case 5:
            // One latch switches the fix tiles and the sound ROM together.
            select_fix_source(on);
            sound_select_rom(on);
            break;
        case 6:
            lock_backup_ram(on);
            break;
        case 7:
            select_palette_bank(on);
            break;
        default:
            break;
    }
}

}  // namespace

uint8_t board_io_read(uint32_t address) {
    bool odd = address & 1;
    // The mask drops the low 17 bits, so each register repeats through its 128 KB block.
    switch (address & 0xFE0000) {
        case 0x300000:
            if (!odd) return static_cast<uint8_t>(~board_inputs.p1);
            // DIP switches, or the test register with address bit 7 set.
            if (!(address & 0x80)) return 0xFF;
            // Bit 7 goes low while the test input is held.
            return board_inputs.test ? 0x3F : 0xBF;
        case 0x320000:
            return odd ? status_a() : sound_read_reply();
        case 0x340000:
            return odd ? 0xFF : static_cast<uint8_t>(~board_inputs.p2);
        case 0x380000:
            return odd ? 0xFF : status_b();
        default:
            return 0xFF;
    }
}

void board_io_write(uint32_t address, uint8_t value) {
    bool odd = address & 1;
    switch (address & 0xFE0000) {
        case 0x300000:
            // The write itself is the kick, whatever its value.
            if (odd) kick_watchdog();
            break;
        case 0x320000:
            if (!odd) sound_write_command(value);
            break;
        case 0x380000:
            // Only the low seven address bits count, so 0x3800D1 works like 0x380051.
            if ((address & 0x7F) == 0x51) calendar_control(value);
            break;
        case 0x3A0000:
            if (odd) system_latch(address);
            break;
        default:
            break;
    }
}

void set_inputs(const input_state& input) { board_inputs = input; }

void board_io_reset(int type) {
    board_type = type;
    // Zero means released, so the lines read high until set_inputs is called.
    board_inputs = input_state{};
    calendar_reset();
}
