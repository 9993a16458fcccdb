/*
 * Converts between signed PCM and two 4-bit ADPCM formats. Each format is a small state struct
 * whose step() applies one nibble and whose value() gives the resulting sample; the encode and
 * decode templates work with either. Both start from a default state and carry it from nibble to
 * nibble, so data must be decoded from its first byte.
 */
#include "tools/sound_driver/adpcm.h"

#include <cstdlib>

namespace {

constexpr int16_t a_steps[49] = {16,  17,  19,  21,  23,  25,   28,   31,   34,   37,  41,  45,  50,
                                 55,  60,  66,  73,  80,  88,   97,   107,  118,  130, 143, 157, 173,
                                 190, 209, 230, 253, 279, 307,  337,  371,  408,  449, 494, 544, 598,
                                 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
constexpr int8_t a_index_adjust[8] = {-1, -1, -1, -1, 2, 5, 7, 9};
constexpr int32_t b_step_scale[8] = {57, 57, 57, 57, 77, 102, 128, 153};

struct a_state {
    int32_t accumulator = 0;  // 12 bits, wrapping
    int32_t index = 0;

    void step(uint32_t nibble) {
        // The odd factor puts the change mid-step, so it is never zero: at index 0, nibble 0 adds
        // 1 * 16 / 8 = 2 and nibble 7 adds 15 * 16 / 8 = 30.
        int32_t delta = (2 * int32_t(nibble & 7) + 1) * a_steps[index] / 8;
        if (nibble & 8) delta = -delta;
        // The mask keeps the value in 0-4095 even after a negative delta; value() restores the
        // sign, so 2047 + 2 reads back as -2047.
        accumulator = (accumulator + delta) & 0xFFF;
        index += a_index_adjust[nibble & 7];
        index = index < 0 ? 0 : (index > 48 ? 48 : index);
    }
    int32_t value() const { return accumulator >= 0x800 ? accumulator - 0x1000 : accumulator; }
};

struct b_state {
    int32_t accumulator = 0;
    int32_t step_size = 127;

    void step(uint32_t nibble) {
        int32_t delta = (2 * int32_t(nibble & 7) + 1) * step_size / 8;
        if (nibble & 8) delta = -delta;
        int32_t a = accumulator + delta;
        accumulator = a < -32768 ? -32768 : (a > 32767 ? 32767 : a);
        // Scales are in 64ths: nibble 7 takes 127 to 127 * 153 / 64 = 303, while nibble 0 would
        // give 113 and is held at 127.
        int32_t s = step_size * b_step_scale[nibble & 7] / 64;
        step_size = s < 127 ? 127 : (s > 24576 ? 24576 : s);
    }
    int32_t value() const { return accumulator; }
};

// Greedy with one nibble of look-ahead: each nibble is chosen for the smallest error over it and
// the best nibble after it, which keeps the step size from lagging behind fast attacks.
template <typename state>
std::vector<uint8_t> encode(const std::vector<int32_t>& target) {
    std::vector<uint8_t> out((target.size() + 1) / 2, 0);
    state s;
    for (size_t i = 0; i < target.size(); i++) {
        int64_t best_cost = INT64_MAX;
        uint32_t best = 0;
        for (uint32_t n = 0; n < 16; n++) {
            state t = s;
            t.step(n);
            // Errors can reach 65535 for ADPCM-B, whose square does not fit in 32 bits.
            int64_t e = t.value() - target[i];
            int64_t cost = e * e;
            if (i + 1 < target.size()) {
                int64_t next_best = INT64_MAX;
                for (uint32_t m = 0; m < 16; m++) {
                    state u = t;
                    u.step(m);
                    int64_t f = u.value() - target[i + 1];
                    if (f * f < next_best) next_best = f * f;
                }
                cost += next_best;
            }
            // On a tie the lowest nibble wins, which keeps the output deterministic.
            if (cost < best_cost) {
                best_cost = cost;
                best = n;
            }
        }
        // Only the chosen nibble advances the real state; the trials above ran on copies.
        s.step(best);
        out[i / 2] |= uint8_t((i & 1) ? best : best << 4);
    }
    return out;
}

template <typename state>
std::vector<int16_t> decode(const std::vector<uint8_t>& data) {
    std::vector<int16_t> out;
    out.reserve(data.size() * 2);
    state s;
    for (uint8_t byte : data) {
        s.step(byte >> 4);
        out.push_back(int16_t(s.value()));
        s.step(byte & 15);
        out.push_back(int16_t(s.value()));
    }
    return out;
}

}  // namespace

std::vector<uint8_t> encode_adpcm_a(const std::vector<int16_t>& pcm) {
    // The accumulator holds 12 bits: the top 12 of each sample, kept clear of the wrap.
    std::vector<int32_t> target(pcm.size() + (pcm.size() & 1), 0);
    for (size_t i = 0; i < pcm.size(); i++) {
        int32_t v = pcm[i] / 16;
        // A wrap would flip the sign of a loud peak, so 32767 / 16 = 2047 becomes 2000.
        target[i] = v > 2000 ? 2000 : (v < -2000 ? -2000 : v);
    }
    return encode<a_state>(target);
}

std::vector<int16_t> decode_adpcm_a(const std::vector<uint8_t>& data) { return decode<a_state>(data); }

std::vector<uint8_t> encode_adpcm_b(const std::vector<int16_t>& pcm) {
    std::vector<int32_t> target(pcm.size() + (pcm.size() & 1), 0);
    // No scaling or margin is needed here, as this accumulator saturates at the 16-bit limits
    // instead of wrapping.
    for (size_t i = 0; i < pcm.size(); i++) target[i] = pcm[i];
    return encode<b_state>(target);
}

std::vector<int16_t> decode_adpcm_b(const std::vector<uint8_t>& data) { return decode<b_state>(data); }
