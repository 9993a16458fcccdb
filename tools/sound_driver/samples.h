// The driver's samples, made in code: drums from noise and decaying sines for ADPCM-A, a tone for
// ADPCM-B.
#pragma once
#include <cstdint>
#include <vector>

// ADPCM-A plays one nibble per three output frames: 8 MHz / 144 / 3.
constexpr double adpcm_a_rate = 8000000.0 / 144.0 / 3.0;
// ADPCM-B steps its nibble position by delta-N / 65536 per output frame; 0x5555 is nearly the same rate.
constexpr uint16_t adpcm_b_delta_n = 0x5555;
constexpr double adpcm_b_rate = 8000000.0 / 144.0 * adpcm_b_delta_n / 65536.0;

// ADPCM-A samples, in the order of the driver's table.
enum adpcm_a_sample { sample_kick, sample_snare, sample_hat, sample_tom, sample_boom, adpcm_a_sample_count };
// ADPCM-B samples.
enum adpcm_b_sample { sample_bell, adpcm_b_sample_count };

// Lengths are whole 256-byte blocks: a multiple of 512 samples.
std::vector<int16_t> make_adpcm_a_sample(int which);
std::vector<int16_t> make_adpcm_b_sample(int which);
