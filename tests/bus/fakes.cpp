/*
 * Records what the bus asks of the devices around it, so a test can check both the calls and their
 * order. Video, palette, sound, watchdog and log calls append to the one device_events list, and
 * reads answer from a fixed pattern or from values set beforehand. Cases that compare the whole
 * list need it emptied first, which reset_fakes does.
 */
#include "tests/bus/fakes.h"
#include <cstring>
#include "core/cpu.h"
#include "sound/sound_board.h"
#include "video/graphics.h"
#include "video/video_regs.h"

std::vector<device_event> device_events;
std::vector<access_record> logged_accesses;
uint8_t fake_sound_reply;
static uint16_t fake_palette[0x10000];

cpu_clock_record cpu_clock;
int access_logging;
page_table_record saved_page_table;

uint16_t fake_video_word(uint32_t address) { return static_cast<uint16_t>(0xA500 | (address & 0xFF)); }
// The index is the word number cut to 16 bits: 0x7FFFFE gives 0xFFFF, and addresses 0x20000 bytes
// apart share a word. palette_read and palette_write index the same way.
void set_fake_palette(uint32_t address, uint16_t word) { fake_palette[address >> 1 & 0xFFFF] = word; }

void reset_fakes() {
    device_events.clear();
    logged_accesses.clear();
    fake_sound_reply = 0;
    std::memset(fake_palette, 0, sizeof fake_palette);
    cpu_clock = cpu_clock_record{};
    access_logging = 0;
}

// Goes into both lists: logged_accesses keeps direction and size, device_events keeps the place of
// the log call among the device calls.
void log_access(uint8_t is_write, uint8_t size, uint32_t address, uint32_t value) {
    logged_accesses.push_back({is_write, size, address, value});
    device_events.push_back({"log", address, value});
}

void kick_watchdog() { device_events.push_back({"kick", 0, 0}); }

uint16_t video_reg_read(uint32_t address) {
    device_events.push_back({"video_read", address, 0});
    return fake_video_word(address);
}
void video_reg_write(uint32_t address, uint16_t value) {
    device_events.push_back({"video_write", address, value});
}
uint16_t palette_read(uint32_t address) {
    device_events.push_back({"palette_read", address, 0});
    return fake_palette[address >> 1 & 0xFFFF];
}
void palette_write(uint32_t address, uint16_t value) {
    device_events.push_back({"palette_write", address, value});
    fake_palette[address >> 1 & 0xFFFF] = value;
}
void select_palette_bank(int value) {
    device_events.push_back({"palette_bank", 0, static_cast<uint32_t>(value)});
}
void select_fix_source(int value) {
    device_events.push_back({"fix_source", 0, static_cast<uint32_t>(value)});
}

uint8_t sound_read_reply() {
    device_events.push_back({"reply", 0, fake_sound_reply});
    return fake_sound_reply;
}
void sound_write_command(uint8_t value) { device_events.push_back({"command", 0, value}); }
void sound_select_rom(int select) {
    device_events.push_back({"sound_rom", 0, static_cast<uint32_t>(select)});
}
