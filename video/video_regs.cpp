// The video chip's register file, its timer and vertical blank, and palette RAM.
#include "video/video_regs.h"

#include <cstring>

#include "core/bridge.h"
#include "core/cpu.h"

// Keeps the video state that the line renderer reads: VRAM, the animation counter and the palette.
// Register writes fill VRAM through an auto-advancing address and set up the timer, whose next
// expiry is held in timer_due as a cycle count. The vertical blank and the timer expiry set bits
// in pending_irq, which a register write clears again. Palette writes go to the selected bank, as
// the raw word and as converted RGB.
uint16_t vram[65536];
video_regs_record video_regs;
int64_t timer_due = INT64_MAX;
uint8_t auto_anim_counter;
uint16_t palette_ram[2][palette_entries];
uint32_t palette_rgb32[2][palette_entries];
int32_t palette_bank;

namespace {

constexpr int64_t cycles_per_line = 768;

// Widened to 64 bits before the addition, so a large reload value cannot wrap. A reload of 383
// gives 768 cycles, exactly one line.
int64_t timer_period() { return (static_cast<int64_t>(video_regs.timer_reload) + 1) * 2; }

void restart_timer() {
    if (video_regs.timer_reload == timer_reload_stopped) {
        timer_due = INT64_MAX;
        return;
    }
    timer_due = cpu_clock.cycles + timer_period();
    lower_run_target(timer_due);
}

// The raster line, floored so that the frame's last line (run after frame_base has moved on to the next
// frame) reads as line 263 rather than as line 0.
uint16_t line_counter() {
    int64_t elapsed = cpu_clock.cycles - frame_base;
    int64_t line = elapsed / cycles_per_line;
    if (elapsed % cycles_per_line < 0) line -= 1;
    int64_t v = line + 256 <= 511 ? line + 256 : line - 8;
    // Through unsigned: v is negative for lines before the frame, and only bits 7-15 are kept anyway.
    uint32_t bits = static_cast<uint32_t>(static_cast<uint64_t>(v)) << 7;
    return static_cast<uint16_t>(bits | (auto_anim_counter & 7));
}

}  // namespace

// Each channel has six bits: four from its nibble, one of its own from bits 12-14, and a lowest
// bit shared by all three that is set when bit 15 is clear. So 0x7FFF gives 0xFFFFFFFF, 0x8000
// gives 0xFF000000 and 0x0000 gives 0xFF040404.
uint32_t convert_colour(uint16_t w) {
    uint32_t nd = (w & 0x8000) ? 0 : 1;
    uint32_t r6 = ((w >> 8) & 0xF) << 2 | ((w >> 14) & 1) << 1 | nd;
    uint32_t g6 = ((w >> 4) & 0xF) << 2 | ((w >> 13) & 1) << 1 | nd;
    uint32_t b6 = (w & 0xF) << 2 | ((w >> 12) & 1) << 1 | nd;
    return 0xFF000000u | (r6 * 255 / 63) << 16 | (g6 * 255 / 63) << 8 | (b6 * 255 / 63);
}

void video_regs_reset() {
    std::memset(vram, 0, sizeof vram);
    video_regs = video_regs_record{};
    video_regs.vram_modulo = 1;
    auto_anim_counter = 0;
    timer_due = INT64_MAX;
}

int64_t next_timer_event() { return timer_due; }

void timer_expired() {
    int64_t due = timer_due;
    if (due == INT64_MAX) return;  // nothing armed: a stray call must not raise the interrupt
    // Disarmed first, so a timer without repeat stays stopped until something restarts it.
    timer_due = INT64_MAX;
    if (video_regs.timer_control & timer_irq_enable) pending_irq |= 2;
    if ((video_regs.timer_control & timer_repeat) && video_regs.timer_reload != timer_reload_stopped) {
        // Counted from the due time, so a late event keeps the timer's phase.
        timer_due = due + timer_period();
        lower_run_target(timer_due);
    }
}

void vblank() {
    pending_irq |= 1;
    if (!video_regs.anim_disabled) {
        // The counter steps once every anim_speed + 1 blanks: a speed of 3 means every fourth. A
        // new speed is picked up only when the countdown has run out.
        if (video_regs.anim_countdown != 0) {
            video_regs.anim_countdown--;
        } else {
            auto_anim_counter++;
            video_regs.anim_countdown = video_regs.anim_speed;
        }
    }
    if (video_regs.timer_control & timer_restart_on_vblank) restart_timer();
}

uint16_t video_reg_read(uint32_t address) {
    switch (address & 6) {
        case 4:
            return video_regs.vram_modulo;
        case 6:
            return line_counter();
        default:
            // Reading leaves vram_address where it is; only a data write advances it.
            return vram[vram_word_index(video_regs.vram_address)];
    }
}

void video_reg_write(uint32_t address, uint16_t value) {
    switch (address & 0xE) {
        case 0x0:
            video_regs.vram_address = value;
            break;
        // With a modulo of 1, 0x7FFF is followed by 0x0000 and 0xFFFF by 0x8000.
        case 0x2: {
            uint16_t a = video_regs.vram_address;
            vram[vram_word_index(a)] = value;
            // The address advances inside its half and never crosses bit 15.
            video_regs.vram_address =
                static_cast<uint16_t>(((a + video_regs.vram_modulo) & 0x7FFF) | (a & 0x8000));
            break;
        }
        case 0x4:
            video_regs.vram_modulo = value;
            break;
        case 0x6:
            video_regs.anim_speed = static_cast<uint8_t>(value >> 8);
            video_regs.timer_control = static_cast<uint8_t>(value & 0xF0);
            video_regs.anim_disabled = (value >> 3) & 1;
            break;
        case 0x8:
            video_regs.timer_reload = (video_regs.timer_reload & 0x0000FFFFu) | static_cast<uint32_t>(value)
                                                                                    << 16;
            break;
        case 0xA:
            // Only the low half can restart the timer, so the high half must be written first for
            // the restart to use the full new value.
            video_regs.timer_reload = (video_regs.timer_reload & 0xFFFF0000u) | value;
            if (video_regs.timer_control & timer_restart_on_reload) restart_timer();
            break;
        case 0xC: {
            // The acknowledge bits run in reverse order to pending_irq: writing 4 clears the
            // vertical blank's bit 1, while writing 2 clears the timer's bit 2.
            uint8_t clear = 0;
            if (value & 1) clear |= 4;
            if (value & 2) clear |= 2;
            if (value & 4) clear |= 1;
            pending_irq &= static_cast<uint8_t>(~clear);
            sync_interpreter_irq();
            break;
        }
        default:
            break;
    }
}

uint16_t palette_read(uint32_t address) { return palette_ram[palette_bank][(address >> 1) & 0xFFF]; }

void palette_write(uint32_t address, uint16_t value) {
    uint32_t index = (address >> 1) & 0xFFF;
    palette_ram[palette_bank][index] = value;
    // Converted on write, so both copies stay in step and drawing needs no conversion per pixel.
    palette_rgb32[palette_bank][index] = convert_colour(value);
}

// The mask keeps the bank a valid index into the two-bank arrays.
void select_palette_bank(int value) { palette_bank = value & 1; }
