// The window's arithmetic, without SDL: letterbox, keyboard map, frame pacing.
#include <gtest/gtest.h>

#include <vector>

#include "host/window.h"

namespace {

// Fullscreen fits a centred 4:3 picture; a window is filled whole. At 1920x1080 the height is the
// limit: 1080 * 4 / 3 = 1440 wide, with (1920 - 1440) / 2 = 240 on the left. At 1001x750 one
// column is left over, and half of it truncates to x = 0.
TEST(letterbox, rectangles) {
    const struct {
        int w, h, fullscreen;
        present_rect want;
    } cases[] = {
        {1920, 1080, 1, {240, 0, 1440, 1080}}, {1080, 1920, 1, {0, 555, 1080, 810}},
        {640, 480, 1, {0, 0, 640, 480}},       {1920, 1080, 0, {0, 0, 1920, 1080}},
        {333, 1000, 0, {0, 0, 333, 1000}},     {0, 0, 1, {0, 0, 0, 0}},
        {1001, 750, 1, {0, 0, 1000, 750}},     {1000, 751, 1, {0, 0, 1000, 750}},
    };
    for (const auto& c : cases) {
        present_rect r = letterbox(c.w, c.h, c.fullscreen);
        EXPECT_EQ(r.x, c.want.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.want.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.w, c.want.w) << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.want.h) << c.w << "x" << c.h;
    }
}

// SDL opens no window above 16,384 pixels: 51 x 320 is the widest; the warning names the value as given.
TEST(window_scale, clamped_to_what_sdl_opens) {
    const struct {
        // Needs 64 bits: 4294967299 is 2^32 + 3 and would pass as a scale of 3 if it were cut to
        // 32 bits before the check, and -4294967295 would pass as 1 without its warning.
        int64_t requested;
        int use;
        const char* line;
    } cases[] = {
        {3, 3, ""},
        {1, 1, ""},
        {51, 51, ""},
        {52, 51, "warning: --scale 52 out of range, using 51\n"},
        {100, 51, "warning: --scale 100 out of range, using 51\n"},
        {0, 1, "warning: --scale 0 out of range, using 1\n"},
        {-7, 1, "warning: --scale -7 out of range, using 1\n"},
        {4294967299, 51, "warning: --scale 4294967299 out of range, using 51\n"},
        {-4294967295, 1, "warning: --scale -4294967295 out of range, using 1\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(window_scale(c.requested), c.use) << c.requested;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.requested;
    }
}

TEST(keyboard, map) {
    const struct {
        SDL_Scancode key;
        // Offset into input_state where the key must show. Rows with value 0 are keys that must
        // change nothing.
        size_t byte;
        uint8_t value;
    } cases[] = {
        {SDL_SCANCODE_UP, 0, 0x01},    {SDL_SCANCODE_DOWN, 0, 0x02}, {SDL_SCANCODE_LEFT, 0, 0x04},
        {SDL_SCANCODE_RIGHT, 0, 0x08}, {SDL_SCANCODE_Z, 0, 0x10},    {SDL_SCANCODE_X, 0, 0x20},
        {SDL_SCANCODE_C, 0, 0x40},     {SDL_SCANCODE_V, 0, 0x80},    {SDL_SCANCODE_1, 2, 1},
        {SDL_SCANCODE_2, 3, 1},        {SDL_SCANCODE_3, 4, 1},       {SDL_SCANCODE_5, 6, 1},
        {SDL_SCANCODE_6, 7, 1},        {SDL_SCANCODE_9, 8, 1},       {SDL_SCANCODE_F2, 9, 1},
        {SDL_SCANCODE_4, 0, 0},        {SDL_SCANCODE_W, 0, 0},       {SDL_SCANCODE_RETURN, 0, 0},
    };
    std::vector<uint8_t> keys(SDL_NUM_SCANCODES, 0);
    input_state none = {};
    read_keyboard(keys.data(), &none);
    const uint8_t* nb = reinterpret_cast<const uint8_t*>(&none);
    for (size_t i = 0; i < sizeof none; i++) EXPECT_EQ(nb[i], 0) << i;
    for (const auto& c : cases) {
        keys.assign(SDL_NUM_SCANCODES, 0);
        keys[c.key] = 1;
        input_state in = {};
        read_keyboard(keys.data(), &in);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&in);
        for (size_t i = 0; i < sizeof in; i++)
            EXPECT_EQ(b[i], i == c.byte ? c.value : 0) << c.key << " byte " << i;
    }
    // All of player 1's keys at once; nothing reaches player 2 or select 2.
    keys.assign(SDL_NUM_SCANCODES, 1);
    input_state all = {};
    read_keyboard(keys.data(), &all);
    // The bits 0x01 to 0x80 together give 0xFF, so opposite directions held at once are both
    // passed on, not cancelled.
    EXPECT_EQ(all.p1, 0xFF);
    EXPECT_EQ(all.p2, 0);
    EXPECT_EQ(all.select2, 0);
}

const uint64_t freq = 1000000;  // a microsecond counter
const uint64_t period = 16896;  // 1e6 / 59.185606, truncated

// Each call moves the deadline on by one period and returns the whole milliseconds left. From 5000
// it becomes 21,896, so 16,896 us remain and 16 comes back. The next call comes 2,000 us into its
// frame with 14,896 us left: 14. Rounding down keeps the requested sleep from reaching past the
// deadline.
TEST(pacing, on_time_frames_sleep_to_the_deadline) {
    uint64_t deadline = 5000;
    EXPECT_EQ(pace_frame(&deadline, 5000, freq), 16u);
    EXPECT_EQ(deadline, 5000 + period);
    EXPECT_EQ(pace_frame(&deadline, 5000 + period + 2000, freq), 14u);
    EXPECT_EQ(deadline, 5000 + 2 * period);
}

TEST(pacing, fifty_ms_late_is_caught_up_by_frames_that_do_not_sleep) {
    uint64_t deadline = 0;
    uint64_t now = period + 50000;  // this frame ends 50 ms late
    EXPECT_EQ(pace_frame(&deadline, now, freq), 0u);
    EXPECT_EQ(deadline, period);  // kept: the lost time is made up
    // Each following frame takes 5 ms of work.
    int frames_without_sleep = 0;
    uint32_t ms = 0;
    // On entry now is 66,896 and the deadline 16,896. Frames k = 2 to 5 are late by 38,104,
    // 26,208, 14,312 and 2,416 us and get 0; at k = 6 now is 91,896 against 101,376, so 9 ms come
    // back and the loop ends.
    for (int k = 2; k < 40; k++) {
        now += 5000;
        ms = pace_frame(&deadline, now, freq);
        EXPECT_EQ(deadline, uint64_t(k) * period);
        if (ms) break;
        frames_without_sleep++;
    }
    // 50 ms of lateness at 11.9 ms gained per frame: four frames run straight on.
    EXPECT_EQ(frames_without_sleep, 4);
    EXPECT_GT(ms, 0u);
    EXPECT_LT(ms, 17u);
}

TEST(pacing, one_hundred_fifty_ms_late_resets_the_deadline) {
    uint64_t deadline = 0;
    uint64_t now = period + 150000;
    EXPECT_EQ(pace_frame(&deadline, now, freq), 0u);
    // 150 ms is beyond the tenth of a second that is caught up, so the schedule restarts from now
    // instead of rushing frames. The next call, 1,000 us later, has 15,896 us left and returns 15.
    EXPECT_EQ(deadline, now);
    EXPECT_EQ(pace_frame(&deadline, now + 1000, freq), uint32_t((period - 1000) * 1000 / freq));
    EXPECT_EQ(deadline, now + period);
    // Exactly a tenth of a second late is still caught up; a tick more is given up.
    deadline = 0;
    EXPECT_EQ(pace_frame(&deadline, period + freq / 10, freq), 0u);
    EXPECT_EQ(deadline, period);
    deadline = 0;
    EXPECT_EQ(pace_frame(&deadline, period + freq / 10 + 1, freq), 0u);
    EXPECT_EQ(deadline, period + freq / 10 + 1);
}

TEST(pacing, nanosecond_counter_keeps_the_rate) {
    const uint64_t f = 1000000000;
    uint64_t deadline = 0;
    // Passing the deadline itself as the time makes each frame exactly on time, so the deadline
    // must grow by the truncated period alone, 59 times over.
    for (int k = 0; k < 59; k++) pace_frame(&deadline, deadline, f);
    // 59 periods of 16,896,000 ns.
    EXPECT_EQ(deadline, 59ull * 16896000ull);
}

}  // namespace
