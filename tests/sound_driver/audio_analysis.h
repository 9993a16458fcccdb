// Measuring our sound output in tests: level and pitch of a stretch of mono samples.
#pragma once
#include <cmath>
#include <cstddef>
#include <vector>

// Output frames per second: the YM2610's 8 MHz clock divided by 144.
constexpr double audio_output_rate = 8000000.0 / 144.0;

// The level of frames [from, to) around their mean.
inline double audio_rms(const std::vector<int>& a, size_t from, size_t to) {
    double mean = 0, s = 0;
    for (size_t i = from; i < to; i++) mean += a[i];
    mean /= double(to - from);
    for (size_t i = from; i < to; i++) s += (a[i] - mean) * (a[i] - mean);
    return std::sqrt(s / double(to - from));
}

// The strongest frequency between lo and hi, in 0.25 Hz steps (one Goertzel filter per step).
inline double audio_pitch(const std::vector<int>& a, size_t from, size_t to, double lo, double hi) {
    double mean = 0;
    for (size_t i = from; i < to; i++) mean += a[i];
    mean /= double(to - from);
    double best = 0, best_power = -1;
    for (double f = lo; f <= hi; f += 0.25) {
        double w = 2 * std::cos(2 * M_PI * f / audio_output_rate), s1 = 0, s2 = 0;
        for (size_t i = from; i < to; i++) {
            double s0 = a[i] - mean + w * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        double power = s1 * s1 + s2 * s2 - w * s1 * s2;
        if (power > best_power) {
            best_power = power;
            best = f;
        }
    }
    return best;
}
