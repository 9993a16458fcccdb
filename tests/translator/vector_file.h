// The sample of the recorded 68000 vectors that the translator tests run as routines.
#pragma once
#include "tests/m68k/vector_reader.h"

// Vector files that are not sampled: STOP and RESET are never translated.
inline bool sampled_file(const std::string& file) { return file != "STOP" && file != "RESET"; }
constexpr int sampled_per_file = 8;

// Which vectors of a file are sampled: evenly spread, address-error vectors left out.
inline std::vector<size_t> sample_of(const std::vector<recorded_vector>& all) {
    std::vector<size_t> picked;
    const size_t step = all.size() / sampled_per_file + 1;
    for (size_t i = 0; i < all.size() && picked.size() < static_cast<size_t>(sampled_per_file); i += step) {
        size_t k = i;
        while (k < all.size() && all[k].v.address_error) k++;
        if (k < all.size()) picked.push_back(k);
    }
    return picked;
}
