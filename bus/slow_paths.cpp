// Accesses to null pages and the device dispatch behind them.
#include "bus/slow_paths.h"
#include "bus/address_map.h"
#include "bus/board_io.h"
#include "core/verify.h"
#include "video/video_regs.h"

namespace {

// The mask keeps bits 17 to 23, so 0x3C0000 to 0x3DFFFF match. That range lies inside
// is_board_io's, so the dispatchers must test for video first.
bool is_video(uint32_t address) { return (address & 0xFE0000) == 0x3C0000; }
bool is_palette(uint32_t address) { return address >= 0x400000 && address <= 0x7FFFFF; }
bool is_board_io(uint32_t address) { return address >= 0x300000 && address <= 0x3FFFFF; }
// Only the write functions test this range; a read of it falls through to all ones.
bool is_bank_window(uint32_t address) { return address >= 0x200000 && address <= 0x2FFFFF; }

// The even address is the high byte, as on the 68000: of 0x1234, an even address gives 0x12 and an
// odd one 0x34.
uint8_t high_or_low(uint16_t word, uint32_t address) {
    return (address & 1) ? static_cast<uint8_t>(word) : static_cast<uint8_t>(word >> 8);
}

}  // namespace

uint8_t io_read8(uint32_t address) {
    // The video and palette functions work in words, so the even word is read and the addressed
    // half picked out.
    if (is_video(address)) return high_or_low(video_reg_read(address & 0xFFFFFE), address);
    if (is_palette(address)) return high_or_low(palette_read(address & 0xFFFFFE), address);
    if (is_board_io(address)) return board_io_read(address);
    return 0xFF;
}

uint16_t io_read16(uint32_t address) {
    if (is_video(address)) return video_reg_read(address);
    if (is_palette(address)) return palette_read(address);
    if (is_board_io(address)) {
        // Byte registers: the even (high) byte is read first, which matters for the sound reply.
        uint16_t high = board_io_read(address);
        return static_cast<uint16_t>(high << 8 | board_io_read(address | 1));
    }
    return 0xFFFF;
}

void io_write8(uint32_t address, uint8_t value) {
    if (is_video(address)) {
        // The chip sees the byte on both halves of the data bus.
        video_reg_write(address & 0xFFFFFE, static_cast<uint16_t>(value * 0x0101));
    } else if (is_palette(address)) {
        // A byte write must keep the other half, so the word is read, merged and written back:
        // 0x1234 with 0xAB written to the odd address becomes 0x12AB.
        uint32_t even = address & 0xFFFFFE;
        uint16_t word = palette_read(even);
        word = (address & 1) ? static_cast<uint16_t>((word & 0xFF00) | value)
                             : static_cast<uint16_t>((value << 8) | (word & 0x00FF));
        palette_write(even, word);
    } else if (is_board_io(address)) {
        board_io_write(address, value);
    } else if (is_bank_window(address)) {
        bank_switch_write(address, value);
    }
}

void io_write16(uint32_t address, uint16_t value) {
    if (is_video(address)) {
        video_reg_write(address, value);
    } else if (is_palette(address)) {
        palette_write(address, value);
    } else if (is_board_io(address)) {
        // High byte first, the same order as the reads in io_read16.
        board_io_write(address, static_cast<uint8_t>(value >> 8));
        board_io_write(address | 1, static_cast<uint8_t>(value));
    } else if (is_bank_window(address)) {
        bank_switch_write(address, value);
    }
}

// While logging, memory pages come from the map set aside; a read is logged after it happens and a
// write before, so the log keeps the order the block made them in.
uint8_t slow_read8(uint32_t address) {
    // The bus functions in core/bridge.h come here only for a null page, so without logging just
    // the devices are left to try.
    if (!access_logging) return io_read8(address);
    // Bits 16 to 23 pick the 64 KB page and the low 16 bits the byte in it: 0x10F300 is page 0x10,
    // offset 0xF300.
    const uint8_t* page = saved_page_table.read_pages[address >> 16 & 0xFF];
    uint8_t value = page ? page[address & 0xFFFF] : io_read8(address);
    log_access(0, 1, address, value);
    return value;
}

uint16_t slow_read16(uint32_t address) {
    if (!access_logging) return io_read16(address);
    const uint8_t* page = saved_page_table.read_pages[address >> 16 & 0xFF];
    // Dropping bit 0 keeps both bytes inside the page: the highest offset is 0xFFFE, and its
    // second byte is at 0xFFFF.
    uint32_t offset = address & 0xFFFE;
    uint16_t value = page ? static_cast<uint16_t>(page[offset] << 8 | page[offset + 1]) : io_read16(address);
    log_access(0, 2, address, value);
    return value;
}

void slow_write8(uint32_t address, uint8_t value) {
    if (!access_logging) return io_write8(address, value);
    log_access(1, 1, address, value);
    // Writes have a table of their own, so an address with a read page but no write page goes to
    // io_write8 and leaves that memory unchanged.
    uint8_t* page = saved_page_table.write_pages[address >> 16 & 0xFF];
    if (page) {
        page[address & 0xFFFF] = value;
    } else {
        io_write8(address, value);
    }
}

void slow_write16(uint32_t address, uint16_t value) {
    if (!access_logging) return io_write16(address, value);
    log_access(1, 2, address, value);
    uint8_t* page = saved_page_table.write_pages[address >> 16 & 0xFF];
    if (page) {
        uint32_t offset = address & 0xFFFE;
        // Stored high byte first, to match the way slow_read16 puts the word together.
        page[offset] = static_cast<uint8_t>(value >> 8);
        page[offset + 1] = static_cast<uint8_t>(value);
    } else {
        io_write16(address, value);
    }
}
