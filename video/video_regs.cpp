// Placeholder.
#include "video/video_regs.h"

void video_regs_reset() {}
int64_t next_timer_event() { return INT64_MAX; }
void timer_expired() {}
void vblank() {}
uint16_t video_reg_read(uint32_t) { return 0xFFFF; }
void video_reg_write(uint32_t, uint16_t) {}
uint16_t palette_read(uint32_t) { return 0xFFFF; }
void palette_write(uint32_t, uint16_t) {}
void select_palette_bank(int) {}
