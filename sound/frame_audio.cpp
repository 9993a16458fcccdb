// Placeholder: no audio yet.
#include "sound/frame_audio.h"

void advance_ym_timers() {}
void sound_catch_up() {}
int sound_frame_audio(audio_frame*, int) { return 0; }
