// The adapter between the board and our YM2610 model, the mixer and the ring of audio frames.
#pragma once
#include <cstdint>
#include "sound/audio_frame.h"

void ym_setup(const uint8_t* const region_data[], const uint64_t region_size[], int count);
void ym_reset();
void ym_write(int offset, uint8_t value);
uint8_t ym_read(int offset);
void ym_generate(audio_frame* out, int n);
void audio_ring_fill(int64_t target);
void audio_ring_take(audio_frame* out, int n);
