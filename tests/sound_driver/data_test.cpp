// The music data as the driver will walk it: every song and effect header names tracks whose events
// are well formed, and every loop jumps back to an event of its own track.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tools/sound_driver/samples.h"
#include "tools/sound_driver/sound_data.h"

namespace {

struct walk_result {
    bool ok = true;
    bool loops = false;
    int pass_ticks = 0;
};

// Walks one track from its first event to its end, or through its loop jump; window_base and
// image_offset place the Z80 window in the banked image.
walk_result walk_track(const std::vector<uint8_t>& banks, uint32_t image_offset, uint32_t window_base,
                       uint32_t window_size, uint32_t start) {
    walk_result r;
    std::set<uint32_t> events;
    std::vector<int> ticks_at;
    uint32_t pc = start;
    int ticks = 0;
    std::vector<std::pair<uint32_t, int>> seen;
    for (int guard = 0; guard < 100000; guard++) {
        if (pc < window_base || pc >= window_base + window_size) {
            ADD_FAILURE() << "event at " << pc << " outside the window";
            r.ok = false;
            return r;
        }
        events.insert(pc);
        seen.push_back({pc, ticks});
        uint8_t ev = banks[image_offset + (pc - window_base)];
        auto arg = [&](int k) { return banks[image_offset + (pc - window_base) + k]; };
        if (ev <= ev_rest) {
            EXPECT_GE(arg(1), 1);
            ticks += arg(1);
            pc += 2;
        } else if (ev == ev_instrument || ev == ev_volume) {
            pc += 2;
        } else if (ev == ev_jump) {
            uint32_t target = arg(1) | arg(2) << 8;
            EXPECT_TRUE(events.count(target))
                << "jump from " << pc << " to " << target << " is not an event passed";
            r.loops = true;
            for (auto& s : seen)
                if (s.first == target) r.pass_ticks = ticks - s.second;
            EXPECT_GT(r.pass_ticks, 0);
            return r;
        } else if (ev == ev_end) {
            r.pass_ticks = ticks;
            return r;
        } else {
            ADD_FAILURE() << "bad event " << int(ev) << " at " << pc;
            r.ok = false;
            return r;
        }
    }
    r.ok = false;
    return r;
}

TEST(SoundData, SongsAndEffectsWalkCleanlyAndLoopToThemselves) {
    // Only the sample table's entries reach the music data; no need to encode the samples here.
    sample_roms samples;
    samples.adpcm_a.assign(adpcm_a_sample_count, sample_entry{0, 0, 256, 0});
    samples.adpcm_b.assign(adpcm_b_sample_count, sample_entry{256, 256, 256, 0x5555});
    for (bool system : {false, true}) {
        SCOPED_TRACE(system ? "system" : "cartridge");
        driver_data d;
        ASSERT_TRUE(make_driver_data(system, samples, d));
        ASSERT_EQ(d.banks.size(), driver_rom_size - banks_start);
        for (size_t s = 0; s < d.songs.size(); s++) {
            SCOPED_TRACE(testing::Message() << "song " << s);
            uint32_t offset = songs_offset - banks_start + uint32_t(s) * 0x4000;
            EXPECT_EQ(d.banks[offset], d.songs[s].timer_b);
            int count = d.banks[offset + 1];
            ASSERT_GT(count, 0);
            ASSERT_LE(count, 8);
            for (int t = 0; t < count; t++) {
                const uint8_t* h = &d.banks[offset + 2 + 4 * t];
                EXPECT_LE(h[0], kind_adpcm_b);
                walk_result w = walk_track(d.banks, offset, song_window_base, 0x4000, h[2] | h[3] << 8);
                EXPECT_TRUE(w.ok) << "track " << t;
                EXPECT_EQ(w.loops, d.songs[s].loops) << "track " << t;
                if (w.loops) {
                    EXPECT_EQ(w.pass_ticks, d.songs[s].ticks) << "track " << t;
                }
            }
        }
        for (size_t e = 0; e < d.effects.size(); e++) {
            SCOPED_TRACE(testing::Message() << "effect " << e);
            uint32_t offset = effects_offset - banks_start;
            uint32_t header = offset + (d.effects[e] - effect_window_base);
            EXPECT_EQ(d.banks[header], 0);  // effects keep the running tempo
            int count = d.banks[header + 1];
            ASSERT_GT(count, 0);
            for (int t = 0; t < count; t++) {
                const uint8_t* h = &d.banks[header + 2 + 4 * t];
                walk_result w = walk_track(d.banks, offset, effect_window_base, 0x2000, h[2] | h[3] << 8);
                EXPECT_TRUE(w.ok) << "track " << t;
                EXPECT_FALSE(w.loops) << "track " << t;
            }
        }
    }
}

}  // namespace
