// quarvex-demo's shutdown hands the last frame over: --frames N records exactly N frames (through a
// stand-in encoder that keeps its input), and the screenshot of frame N - 1, the last one run, is written.
#include <gtest/gtest.h>
#include <string>
#include "tests/host/test_util.h"

namespace {

constexpr size_t frame_bytes = 320 * 224 * 4;

TEST(shutdown, last_frame_is_recorded_and_its_screenshot_written) {
    for (int n : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "--frames " << n);
        stand_in encoder;
        const std::string shot = encoder.dir + "/last.png";
        EXPECT_EQ(run_program({QUARVEX_DEMO_BIN, "--rom-path", DEMO_ROM_DIR, "--headless", "--mute",
                               "--frames", std::to_string(n), "--record", encoder.dir + "/clip.mp4",
                               "--screenshot", std::to_string(n - 1) + ":" + shot}),
                  0);
        EXPECT_EQ(read_file(encoder.dir + "/stdin").size(), n * frame_bytes);
        EXPECT_EQ(read_file(shot).substr(0, 4), "\x89PNG");
    }
}

}  // namespace
