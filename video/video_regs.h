// The video chip's register file, its timer and vertical blank, and palette RAM.
#pragma once
#include <cstdint>

struct video_regs_record {
    uint32_t timer_reload;
    uint8_t timer_control;  // 0x10 irq, 0x20 restart on reload-low write, 0x40 restart at vblank, 0x80 repeat
    uint8_t anim_disabled;
    uint8_t anim_countdown;
    uint8_t anim_speed;
    uint16_t vram_modulo;
    uint16_t vram_address;
};

constexpr uint8_t timer_irq_enable = 0x10;
constexpr uint8_t timer_restart_on_reload = 0x20;
constexpr uint8_t timer_restart_on_vblank = 0x40;
constexpr uint8_t timer_repeat = 0x80;
constexpr uint32_t timer_reload_stopped = 0xFFFFFFFF;
constexpr int palette_entries = 4096;
constexpr int backdrop_entry = 4095;

extern uint16_t vram[65536];
extern video_regs_record video_regs;
extern int64_t timer_due;  // cycle count of the next timer expiry, INT64_MAX when stopped
extern uint8_t auto_anim_counter;
extern uint16_t palette_ram[2][palette_entries];
extern uint32_t palette_rgb32[2][palette_entries];  // 0xFFRRGGBB
extern int32_t palette_bank;

// The word a 68000-side VRAM address selects: the upper half holds only 2,048 words, repeated.
inline uint32_t vram_word_index(uint16_t address) {
    return (address & 0x8000) ? 0x8000u | (address & 0x7FFu) : address;
}

// A colour word as the chip's DAC outputs it.
uint32_t convert_colour(uint16_t word);

void video_regs_reset();
int64_t next_timer_event();
void timer_expired();
void vblank();
uint16_t video_reg_read(uint32_t address);
void video_reg_write(uint32_t address, uint16_t value);
uint16_t palette_read(uint32_t address);
void palette_write(uint32_t address, uint16_t value);
void select_palette_bank(int value);
