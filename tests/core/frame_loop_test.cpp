// The frame loop on the fake bus, with a hand-written routine at 0x200 that watches the clock, the
// sound side on blank ROMs and the front end headless or in a window of SDL's dummy driver.
#include <gtest/gtest.h>
#include <SDL.h>
#include <cstdlib>
#include <vector>
#include "core/runtime.h"
#include "core_fixture.h"
#include "host/host.h"
#include "sound/sound_board.h"

namespace {

int64_t frame_base_in_last_line;

// Stands for a loop of 16-cycle instructions; notes frame_base once the frame's last line has begun.
void watching_routine() {
    if (frame_base_in_last_line < 0 && cpu_clock.cycles >= (247 + 16) * line_cycles)
        frame_base_in_last_line = frame_base;
    cpu_clock.cycles += 16;
    cpu_clock.instructions += 1;
    cpu_state.pc = 0x200;
}

const entry_record watching_table[] = {{0x000200, watching_routine}};

class frame_loop_test : public fake_bus_test {
   protected:
    std::vector<uint8_t> mrom = std::vector<uint8_t>(0x10000), sound_rom = std::vector<uint8_t>(0x20000);

    void SetUp() override {
        fake_bus_test::SetUp();
        ASSERT_EQ(sound_init(mrom.data(), mrom.size(), sound_rom.data(), nullptr, nullptr, 0), 0);
        start(watching_table, 1, 0);
        cpu_state.pc = 0x200;
        frame_base_in_last_line = -1;
    }

    void TearDown() override {
        host_shutdown();
        sound_shutdown();
    }
};

// The video chip's line counter reads the frame's last line from the next frame's start.
TEST_F(frame_loop_test, frame_base_moves_on_before_the_last_line_runs) {
    ASSERT_EQ(host_init("t", 1, 0, 1, nullptr), 0);
    runtime_options options;
    options.frame_limit = 1;
    EXPECT_EQ(run_frame_loop(options), 0);
    EXPECT_EQ(frame_base_in_last_line, frame_cycles);
    EXPECT_EQ(frame_base, frame_cycles);
    EXPECT_GE(cpu_clock.cycles, frame_cycles);
}

// A quit waiting before frame 0 is seen by the poll before it: no frame runs.
TEST_F(frame_loop_test, quit_before_frame_zero_runs_no_frame) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing::internal::CaptureStderr();  // the software-renderer warning
    ASSERT_EQ(host_init("t", 1, 0, 0, nullptr), 0);
    testing::internal::GetCapturedStderr();
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    runtime_options options;
    options.frame_limit = 3;
    EXPECT_EQ(run_frame_loop(options), 0);
    EXPECT_EQ(frame_base, 0);
    EXPECT_EQ(cpu_clock.cycles, 0);
}

}  // namespace
