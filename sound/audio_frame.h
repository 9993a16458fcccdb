#pragma once
#include <cstdint>

// One stereo output sample, one per 72 Z80 cycles.
struct audio_frame {
    int16_t left;
    int16_t right;
};
