// The audio device through SDL's dummy driver, which drains in real time: a test that feeds
// much faster than that is a device that drains slowly.
#include <gtest/gtest.h>

#include <vector>

#include "host/audio_out.h"
#include "host/host.h"
#include "host/host_state.h"

namespace {

TEST(audio_bounds, fractions_of_the_device_rate) {
    const struct {
        double r;
        uint32_t start, above, to;
    } cases[] = {
        {192000.0, 11520, 28800, 15360},    // 48 kHz, 16-bit stereo
        {1058400.0, 63504, 158760, 84672},  // 44.1 kHz, float, 6 channels
        {222220.0, 13333, 33333, 17777},    // our own rate, 16-bit stereo
    };
    for (const auto& c : cases) {
        EXPECT_EQ(audio_start_at(c.r), c.start) << c.r;
        EXPECT_EQ(audio_trim_above(c.r), c.above) << c.r;
        EXPECT_EQ(audio_trim_to(c.r), c.to) << c.r;
    }
}

struct dummy_device : testing::Test {
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("VT_AUDIO_TRACE", "1", 1);
        testing::internal::CaptureStderr();
        sdl_audio_init();
        setup_log = testing::internal::GetCapturedStderr();
        if (host_state.audio_device == 0) GTEST_SKIP() << "no dummy audio driver: " << setup_log;
    }
    void TearDown() override {
        sdl_audio_shutdown();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        host_state = host_record{};
        unsetenv("VT_AUDIO_TRACE");
    }
    std::string setup_log;
};

double device_rate() {
    const SDL_AudioSpec& s = host_state.audio_obtained;
    return double(s.freq) * (SDL_AUDIO_BITSIZE(s.format) / 8) * s.channels;
}

TEST_F(dummy_device, set_up_line_names_the_device) {
    const SDL_AudioSpec& s = host_state.audio_obtained;
    char want[200];
    snprintf(want, sizeof want,
             "[audio-sdl] device %d Hz, %d ch, %d-bit, %u-sample chunks; source 55555 Hz stereo\n", s.freq,
             s.channels, int(SDL_AUDIO_BITSIZE(s.format)), unsigned(s.samples));
    EXPECT_EQ(setup_log, want);
    EXPECT_EQ(host_state.audio_started, 0);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(host_state.audio_device), SDL_AUDIO_PAUSED);
}

TEST_F(dummy_device, latency_bound_holds_when_the_device_drains_slowly) {
    double r = device_rate();
    std::vector<audio_frame> batch(938);
    for (size_t i = 0; i < batch.size(); i++) batch[i] = {int16_t(i * 17), int16_t(-int(i) * 5)};
    // One call adds at most this many device bytes (and a little the converter held back).
    uint32_t per_call = uint32_t(938.0 / 55555.0 * r) + 4096;
    testing::internal::CaptureStderr();
    uint32_t largest = 0;
    int calls = 400;  // 6.8 s of sound in a fraction of a second
    for (int k = 0; k < calls; k++) {
        sdl_queue_audio(batch.data(), 938);
        uint32_t q = SDL_GetQueuedAudioSize(host_state.audio_device);
        if (q > largest) largest = q;
        ASSERT_LE(q, audio_trim_above(r) + per_call) << "call " << k;
        if (host_state.audio_stalls > 0) {
            // A trim keeps the newest 0.08 s rather than emptying the queue.
            ASSERT_GE(q + 16384, audio_trim_to(r)) << "call " << k;
        }
    }
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(host_state.audio_started, 1);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(host_state.audio_device), SDL_AUDIO_PLAYING);
    EXPECT_GT(host_state.audio_stalls, 0);
    EXPECT_GT(largest, audio_trim_to(r));
    EXPECT_EQ(host_state.audio_frames_fed, 938LL * calls);
    // One "fed" line each time the total passes a multiple of 55,555: first at 60 x 938 = 56,280.
    size_t first = log.find("[audio-sdl] fed ");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.compare(first, 35, "[audio-sdl] fed 56280 frames, queue"), 0) << log;
    size_t lines = 0;
    for (size_t p = 0; (p = log.find("[audio-sdl] fed ", p)) != std::string::npos; p++) lines++;
    EXPECT_EQ(lines, size_t(938LL * calls / 55555));
}

TEST_F(dummy_device, playback_waits_for_sixty_ms) {
    double r = device_rate();
    std::vector<audio_frame> batch(100);
    int k = 0;
    while (host_state.audio_started == 0 && k < 1000) {
        uint32_t before = SDL_GetQueuedAudioSize(host_state.audio_device);
        EXPECT_LT(before, audio_start_at(r));
        sdl_queue_audio(batch.data(), 100);
        k++;
    }
    EXPECT_EQ(host_state.audio_started, 1);
    EXPECT_GE(SDL_GetQueuedAudioSize(host_state.audio_device) + 4096, audio_start_at(r));
    // 0.06 s at 55,555 Hz is 3,333 frames: 34 calls of 100.
    EXPECT_NEAR(k, 34, 2);
}

// Devices whose frame is no divisor of the scratch buffer: 44.1 kHz float with 3, 5 and 6 channels.
TEST(audio_formats, odd_frame_sizes_are_fed_and_bounded) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    std::vector<audio_frame> batch(938);
    for (size_t i = 0; i < batch.size(); i++) batch[i] = {int16_t(i * 17), int16_t(-int(i) * 5)};
    for (int channels : {3, 5, 6}) {
        SCOPED_TRACE(channels);
        host_state = host_record{};
        SDL_AudioSpec want;
        SDL_zero(want);
        want.freq = 44100;
        want.format = AUDIO_F32SYS;
        want.channels = uint8_t(channels);
        want.samples = 1024;
        // No change allowed: the dummy device grants exactly this.
        SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &host_state.audio_obtained, 0);
        ASSERT_NE(dev, 0u) << SDL_GetError();
        sdl_audio_use_device(dev);
        ASSERT_EQ(host_state.audio_device, dev);
        const double r = 44100.0 * 4 * channels;
        const uint32_t per_call = uint32_t(938.0 / 55555.0 * r) + 16384;
        for (int k = 0; k < 200; k++) {
            sdl_queue_audio(batch.data(), 938);
            ASSERT_LE(SDL_GetQueuedAudioSize(dev), audio_trim_above(r) + per_call) << "call " << k;
            // What the converter holds back stays below one take instead of piling up.
            ASSERT_LT(SDL_AudioStreamAvailable(host_state.audio_stream), 16384) << "call " << k;
        }
        EXPECT_GT(SDL_GetQueuedAudioSize(dev), audio_start_at(r) / 2);
        EXPECT_EQ(host_state.audio_started, 1);
        sdl_audio_shutdown();
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    host_state = host_record{};
}

TEST(audio_off, headless_and_muted_runs_never_feed_the_device) {
    // Without a device every call returns at once.
    host_state = host_record{};
    std::vector<audio_frame> batch(938);
    sdl_queue_audio(batch.data(), 938);
    EXPECT_EQ(host_state.audio_frames_fed, 0);
    ASSERT_EQ(host_init("t", 3, 0, 1, nullptr), 0);
    set_mute();
    host_audio(batch.data(), 938);
    EXPECT_EQ(host_state.audio_frames_fed, 0);
    EXPECT_EQ(host_shutdown(), 0);
}

}  // namespace
