/*
 * Keeps each timer as the Z80 time of its next overflow instead of counting cycles. Port writes
 * land in the register mirror, and a low-bank write to 0x27 also starts, stops or acknowledges the
 * timers. advance_ym_timers then compares the due times with sound_board.z80_time and sets the
 * status flags, so z80_time has to be current before either call.
 */
#include "sound/ym_timers.h"

#include <cstring>

#include "sound/sound_board.h"

ym_mirror_record ym_mirror;

namespace {

constexpr int64_t stopped = INT64_MAX;

// Control bits of register 0x27.
constexpr uint8_t load_a = 0x01, load_b = 0x02, enable_a = 0x04, enable_b = 0x08;
constexpr uint8_t reset_a = 0x10, reset_b = 0x20;

void timer_control(uint8_t v) {
    int64_t now = sound_board.z80_time;
    uint8_t old = ym_mirror.ym_control;
    // A load bit already set lets the timer run on; only a 0 to 1 change restarts it.
    if (!(v & load_a))
        ym_mirror.timer_a_due = stopped;
    else if (!(old & load_a))
        ym_mirror.timer_a_due = now + timer_a_period();
    if (!(v & load_b))
        ym_mirror.timer_b_due = stopped;
    else if (!(old & load_b))
        ym_mirror.timer_b_due = now + timer_b_period();
    if (v & reset_a) ym_mirror.timer_status &= static_cast<uint8_t>(~1);
    if (v & reset_b) ym_mirror.timer_status &= static_cast<uint8_t>(~2);
    ym_mirror.ym_control = v;
}

// Moves due to the first overflow after now; true when at least one overflow passed.
bool run_timer(int64_t* due, int64_t now, int64_t period) {
    // A due time equal to now counts as passed. A stopped timer leaves here, before the addition
    // could overflow INT64_MAX.
    if (*due > now) return false;
    *due += period;
    // Skips whole periods at once: due 100, now 1000 and period 72 give 172, then 12 more periods
    // to reach 1036.
    if (*due <= now) *due += ((now - *due) / period + 1) * period;
    return true;
}

}  // namespace

void ym_mirror_reset() {
    std::memset(&ym_mirror, 0, sizeof ym_mirror);
    // A due time left at 0 would look like an overflow already passed.
    ym_mirror.timer_a_due = stopped;
    ym_mirror.timer_b_due = stopped;
}

int64_t timer_a_period() {
    // Ten bits, eight from 0x24 and two from 0x25, so the period runs from 72 to 73728 cycles and
    // is never zero as a divisor in run_timer.
    int ta = (ym_mirror.registers[0][0x24] << 2) | (ym_mirror.registers[0][0x25] & 3);
    return (1024 - ta) * 72;
}

int64_t timer_b_period() { return (256 - ym_mirror.registers[0][0x26]) * 1152; }

void ym_mirror_write(int port, uint8_t value) {
    switch (port & 15) {
        case 4:
            ym_mirror.address_latch[0] = value;
            break;
        case 5:
            ym_mirror.registers[0][ym_mirror.address_latch[0]] = value;
            if (ym_mirror.address_latch[0] == 0x27) timer_control(value);
            break;
        case 6:
            ym_mirror.address_latch[1] = value;
            break;
        case 7:
            ym_mirror.registers[1][ym_mirror.address_latch[1]] = value;
            break;
        default:
            break;
    }
}

void advance_ym_timers() {
    int64_t now = sound_board.z80_time;
    // run_timer stands first so that the due time moves on even while the enable bit is off and no
    // flag is set.
    if (run_timer(&ym_mirror.timer_a_due, now, timer_a_period()) && (ym_mirror.ym_control & enable_a))
        ym_mirror.timer_status |= 1;
    if (run_timer(&ym_mirror.timer_b_due, now, timer_b_period()) && (ym_mirror.ym_control & enable_b))
        ym_mirror.timer_status |= 2;
}
