// The video chip's register file, its timer and vertical blank, and palette RAM.
#pragma once
#include <cstdint>

void video_regs_reset();
int64_t next_timer_event();
void timer_expired();
void vblank();
uint16_t video_reg_read(uint32_t address);
void video_reg_write(uint32_t address, uint16_t value);
uint16_t palette_read(uint32_t address);
void palette_write(uint32_t address, uint16_t value);
void select_palette_bank(int value);
