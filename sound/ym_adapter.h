// The adapter between the board and our YM2610 model, the mixer and the ring of audio frames.
#pragma once
#include <cstdint>

#include "sound/audio_frame.h"

constexpr uint64_t audio_ring_size = 16384;

struct audio_ring_record {
    audio_frame frames[audio_ring_size];
    int64_t generated;    // next frame made covers Z80 time 72 * generated onward
    uint64_t fill;        // frames waiting to be handed out, 0 to 16,384
    uint64_t read_index;  // oldest waiting frame, 0 to 16,383
};

extern audio_ring_record audio_ring;

void ym_setup(const uint8_t* const region_data[], const uint64_t region_size[], int count);
void ym_reset();
void ym_write(int offset, uint8_t value);
uint8_t ym_read(int offset);
void ym_generate(audio_frame* out, int n);
void audio_ring_fill(int64_t target);
void audio_ring_take(audio_frame* out, int n);

// The byte the chip reads at the address of sample memory (0 before ym_setup).
uint8_t ym_sample_byte(uint32_t access_class, uint32_t address);

// The mixer's rule for one frame of model outputs: FM+ADPCM left, right, SSG.
audio_frame ym_mix(int32_t fm_left, int32_t fm_right, int32_t ssg);
