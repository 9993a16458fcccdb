// Yamaha 4-bit ADPCM as the YM2610 decodes it: ADPCM-A (12-bit accumulator, step-size table with its
// index adjust) and ADPCM-B (delta-T: 16-bit accumulator, multiplicative step). Two nibbles per
// byte, the high nibble first. The encoders run the chip's own decoder on every candidate nibble,
// so what they choose is exactly what the chip will play.
#pragma once
#include <cstdint>
#include <vector>

// pcm: signed 16-bit samples; an odd count is padded with one 0.
std::vector<uint8_t> encode_adpcm_a(const std::vector<int16_t>& pcm);
// The accumulator after each nibble, sign-extended from its 12 bits.
std::vector<int16_t> decode_adpcm_a(const std::vector<uint8_t>& data);

std::vector<uint8_t> encode_adpcm_b(const std::vector<int16_t>& pcm);
// The accumulator after each nibble.
std::vector<int16_t> decode_adpcm_b(const std::vector<uint8_t>& data);
