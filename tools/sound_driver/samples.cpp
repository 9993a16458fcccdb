#include "tools/sound_driver/samples.h"

#include <cmath>

namespace {

// A fixed noise source, so every build makes the same samples.
struct noise {
    uint32_t state = 0x2545F491;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) / 2147483648.0 - 1.0;
    }
};

int16_t clip(double v) {
    double s = std::lround(v * 32767.0);
    return int16_t(s > 32767 ? 32767 : (s < -32768 ? -32768 : s));
}

// A sine whose frequency glides from f0 to f1 with time constant glide, decaying with time constant decay.
std::vector<int16_t> drum(size_t blocks, double f0, double f1, double glide, double decay, double tone,
                          double noise_level, double noise_decay, bool bright) {
    std::vector<int16_t> out(blocks * 512);
    noise n;
    double phase = 0, last = 0;
    for (size_t i = 0; i < out.size(); i++) {
        double t = double(i) / adpcm_a_rate;
        double f = f1 + (f0 - f1) * std::exp(-t / glide);
        phase += 2 * M_PI * f / adpcm_a_rate;
        double r = n.next();
        // A first difference tilts the noise towards the top of the band (cymbal rather than rumble).
        double hiss = bright ? (r - last) * 0.5 : r;
        last = r;
        double v =
            tone * std::sin(phase) * std::exp(-t / decay) + noise_level * hiss * std::exp(-t / noise_decay);
        out[i] = clip(v);
    }
    return out;
}

}  // namespace

std::vector<int16_t> make_adpcm_a_sample(int which) {
    switch (which) {
        case sample_kick:
            return drum(8, 170, 48, 0.03, 0.09, 0.95, 0.10, 0.004, false);
        case sample_snare:
            return drum(6, 240, 180, 0.02, 0.035, 0.45, 0.55, 0.06, false);
        case sample_hat:
            return drum(2, 0, 0, 1, 1, 0, 0.9, 0.018, true);
        case sample_tom:
            return drum(6, 150, 95, 0.05, 0.09, 0.9, 0.08, 0.01, false);
        case sample_boom:
            return drum(16, 90, 35, 0.1, 0.22, 0.6, 0.6, 0.18, false);
        default:
            return {};
    }
}

std::vector<int16_t> make_adpcm_b_sample(int which) {
    if (which != sample_bell) return {};
    // C4 with a few harmonics, a short attack and a long decay: about one second.
    std::vector<int16_t> out(36 * 512);
    const double f = 261.626;
    const double partials[4][2] = {{1, 0.55}, {2, 0.25}, {3, 0.12}, {4.2, 0.06}};
    for (size_t i = 0; i < out.size(); i++) {
        double t = double(i) / adpcm_b_rate;
        double v = 0;
        for (const auto& p : partials)
            v += p[1] * std::sin(2 * M_PI * f * p[0] * t) * std::exp(-t * p[0] / 0.9);
        double attack = t < 0.01 ? t / 0.01 : 1.0;
        out[i] = clip(v * attack);
    }
    return out;
}
