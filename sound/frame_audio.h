// The Z80 catch-up and the frame's audio.
#pragma once
#include "sound/audio_frame.h"
#include "sound/ym_timers.h"

// Runs the Z80 until it is level with the 68000: z80_time >= the 68000 cycle counter / 3.
void sound_catch_up();
// Catches up, fills the ring to now and hands out at most max frames; returns how many.
int sound_frame_audio(audio_frame* out, int max);
