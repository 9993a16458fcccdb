// Placeholder.
#include "sound/ym_adapter.h"

void ym_setup(const uint8_t* const[], const uint64_t[], int) {}
void ym_reset() {}
void ym_write(int, uint8_t) {}
uint8_t ym_read(int) { return 0; }
void ym_generate(audio_frame*, int) {}
void audio_ring_fill(int64_t) {}
void audio_ring_take(audio_frame*, int) {}
