// The YM2610 timers as the Z80 sees them, the Z80 catch-up and the frame's audio.
#pragma once
#include "sound/audio_frame.h"

void advance_ym_timers();
void sound_catch_up();
int sound_frame_audio(audio_frame* out, int max);
