/*
 * Runs the Z80 lazily, only when asked, and hands out its sound. Catching up steps one instruction
 * at a time and advances the YM timers after each, so interrupts appear between instructions. A
 * frame request catches up first, then fills the ring to that time, then takes from it.
 */
#include "sound/frame_audio.h"

#include <cstdio>

#include "core/cpu.h"
#include "sound/sound_board.h"
#include "sound/ym_adapter.h"

void sound_catch_up() {
    sound_board_record& b = sound_board;
    // At 68000 cycle 300 the target is 100. The last instruction may overshoot it, and a later
    // call then returns early until the target has passed z80_time.
    int64_t target = cpu_clock.cycles / 3;
    if (b.z80_time >= target) return;
    // The interrupt level of each step is what the previous steps left.
    do {
        b.core.z80_irq_line = (ym_mirror.timer_status & 3) != 0;
        uint64_t before = b.core.tstates;
        z80_exec_one(&b.core);
        b.z80_time += static_cast<int64_t>(b.core.tstates - before);
        advance_ym_timers();
    } while (b.z80_time < target);
}

int sound_frame_audio(audio_frame* out, int max) {
    const sound_board_record& b = sound_board;
    sound_catch_up();
    audio_ring_fill(b.z80_time / 72);
    if (b.trace_on) {
        int64_t frame = audio_trace_frame();
        if (frame != last_audio_trace_frame && frame % 60 == 0) {
            std::fprintf(stderr,
                         "[audio] f=%lld pc=%04X bios=%d banks=%05X/%05X/%05X/%05X cmd=%02X rpy=%02X "
                         "ring=%zu n=%lld\n",
                         static_cast<long long>(frame), z80_pc(&b.core), rom_select, b.bank_base[0],
                         b.bank_base[1], b.bank_base[2], b.bank_base[3], b.command, b.reply,
                         static_cast<size_t>(audio_ring.fill), static_cast<long long>(audio_ring.generated));
            last_audio_trace_frame = frame;
        }
    }
    // A negative max counts as zero; a ring holding less gives a short result.
    uint64_t n = max > 0 ? static_cast<uint64_t>(max) : 0;
    if (audio_ring.fill < n) n = audio_ring.fill;
    audio_ring_take(out, static_cast<int>(n));
    return static_cast<int>(n);
}
