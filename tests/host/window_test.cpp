// The window on an X server of our own (Xvfb, 1920 x 1080); skipped when Xvfb is not installed.
#include <gtest/gtest.h>

#include <SDL_syswm.h>
#include <vector>

#include "host/host.h"
#include "host/host_state.h"
#include "host/window.h"
#include "tests/host/test_util.h"

namespace {

// The X window id of the host's window, as xdotool takes it; empty when SDL cannot tell.
std::string x11_window_id() {
    SDL_SysWMinfo info;
    // SDL compares this version with its own before filling the structure, so it has to be set
    // before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(host_state.window, &info)) return "";
    return std::to_string((unsigned long)info.info.x11.window);
}

TEST(window, failure_to_open_ends_the_encoder) {
    stand_in fake;
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", ":65000", 1);  // no such X server
    testing::internal::CaptureStderr();
    // A recording is requested together with a window that cannot open. There is no host_shutdown
    // after the failure, so host_init itself must have ended the child process, reset the pipe to
    // -1 and left no window behind.
    int r = host_init("t", 3, 0, 0, "w.mp4");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, -1);
    EXPECT_NE(err.find("error: SDL_Init: "), std::string::npos) << err;
    EXPECT_TRUE(no_child_left());
    EXPECT_EQ(host_state.record_pipe, -1);
    EXPECT_EQ(host_state.window, nullptr);
}

// Gives each test its own X server and a fresh host_state, since the tests in one process share
// that global and the environment. A skip in SetUp also keeps the test body from running.
struct xvfb_window : testing::Test {
    xvfb_server x;
    void SetUp() override {
        if (!x.start()) GTEST_SKIP() << "Xvfb is not available, window tests skipped";
        setenv("SDL_VIDEODRIVER", "x11", 1);
        // SDL's dummy driver accepts sound without any hardware.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        host_state = host_record{};
    }
    // Runs even after a failed assertion, so a test that turned tracing on cannot affect the one
    // that expects no trace.
    void TearDown() override { unsetenv("VT_WINDOW_TRACE"); }

    // Picks the trace lines out of a log that may also hold warnings. Each result runs from the
    // tag through its newline, and the search resumes at that newline.
    static std::vector<std::string> window_lines(const std::string& log) {
        std::vector<std::string> out;
        size_t p = 0;
        while ((p = log.find("[window]", p)) != std::string::npos) {
            size_t e = log.find('\n', p);
            out.push_back(log.substr(p, e - p + 1));
            p = e;
        }
        return out;
    }
};

TEST_F(xvfb_window, trace_line_for_each_window_mode) {
    // A window is 320x224 times the scale, so scale 3 gives 960x672. Fullscreen fills the height
    // with a 4:3 picture instead: 1080 * 4 / 3 = 1440 wide, centred at (1920 - 1440) / 2 = 240.
    // Scale 0 ends up the same size as scale 1.
    const struct {
        int scale, fullscreen;
        const char* line;
    } cases[] = {
        {3, 0, "[window] output 960x672 dst 0,0 960x672 fullscreen=0\n"},
        {2, 0, "[window] output 640x448 dst 0,0 640x448 fullscreen=0\n"},
        {3, 1, "[window] output 1920x1080 dst 240,0 1440x1080 fullscreen=1\n"},
        {0, 0, "[window] output 320x224 dst 0,0 320x224 fullscreen=0\n"},  // after its warning
    };
    std::vector<uint32_t> frame(320 * 224, 0xFF204060u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        setenv("VT_WINDOW_TRACE", "1", 1);
        testing::internal::CaptureStderr();
        int r = host_init("quarvex test", c.scale, c.fullscreen, 0, nullptr);
        input_state in = {};
        // Three frames go out but one trace line is expected, so the line must not repeat per
        // frame. A failed start is asserted only after the capture has been collected, which lets
        // the log appear in the failure message.
        for (int k = 0; k < 3 && r == 0; k++) EXPECT_EQ(host_present(frame.data(), &in), 1);
        EXPECT_EQ(host_shutdown(), 0);
        std::string log = testing::internal::GetCapturedStderr();
        ASSERT_EQ(r, 0) << log;
        EXPECT_EQ(window_lines(log), std::vector<std::string>{c.line}) << log;
    }
}

TEST_F(xvfb_window, software_renderer_fallback_warns_and_runs) {
    // No GL library can be loaded, so no accelerated renderer can be made.
    setenv("SDL_OPENGL_LIBRARY", "/nonexistent/libGL.so", 1);
    setenv("SDL_VIDEO_GL_DRIVER", "/nonexistent/libGL.so", 1);
    setenv("SDL_VIDEO_EGL_DRIVER", "/nonexistent/libEGL.so", 1);
    setenv("VT_WINDOW_TRACE", "1", 1);
    std::vector<uint32_t> frame(320 * 224);
    testing::internal::CaptureStderr();
    // Calls the SDL layer directly, without host_init around it.
    int r = sdl_init("quarvex test", 1, 0);
    input_state in = {};
    if (r == 0) sdl_frame(frame.data(), &in);
    sdl_shutdown();
    // Cleared before the first assertion, because an early return would leave later tests without
    // a GL library.
    unsetenv("SDL_OPENGL_LIBRARY");
    unsetenv("SDL_VIDEO_GL_DRIVER");
    unsetenv("SDL_VIDEO_EGL_DRIVER");
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(r, 0) << log;
    // A match at position 0 means that the log starts with this text. The reason in the
    // parentheses comes from outside the test, so only the text on either side of it is compared,
    // with the trace line directly after the warning.
    EXPECT_EQ(log.rfind("warning: no accelerated renderer (", 0), 0u) << log;
    EXPECT_NE(log.find("), using software\n[window] output 320x224 dst 0,0 320x224 fullscreen=0\n"),
              std::string::npos)
        << log;
}

TEST_F(xvfb_window, no_trace_without_the_variable) {
    std::vector<uint32_t> frame(320 * 224);
    testing::internal::CaptureStderr();
    ASSERT_EQ(sdl_init("quarvex test", 1, 0), 0);
    input_state in = {};
    sdl_frame(frame.data(), &in);
    sdl_shutdown();
    // Only trace lines count here; other messages on stderr do not fail the test.
    EXPECT_TRUE(window_lines(testing::internal::GetCapturedStderr()).empty());
}

// Keys typed into the window with xdotool reach the input; F11 toggles fullscreen; Escape quits.
TEST_F(xvfb_window, xdotool_keys_reach_the_input) {
    if (!program_on_path("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_EQ(host_init("quarvex keys", 1, 0, 0, nullptr), 0);
    const std::string id = x11_window_id();
    ASSERT_FALSE(id.empty());
    input_state in = {};
    host_present(nullptr, &in);
    // xdotool sends its keys to the window that has the focus, so the test waits for the focus
    // before typing.
    ASSERT_EQ(run_program({"xdotool", "windowfocus", "--sync", id}), 0);

    // Key events travel through the X server and arrive some frames later, so the condition is
    // retried for up to 120 presents. The input is cleared each round, which means a match must
    // come from that very call. A 0 from host_present, a request to quit, ends the wait as a
    // failure.
    auto poll_until = [&](auto done) {
        for (int k = 0; k < 120; k++) {
            in = {};
            if (host_present(nullptr, &in) == 0) return false;
            if (done()) return true;
        }
        return false;
    };
    // The offset selects a byte of input_state, and the whole byte is compared: Up must give 0x01
    // in byte 0 with no other bit set. Each key is held until it is seen and then released until
    // the byte is 0 again, so no case leaks into the next.
    const struct {
        const char* key;
        size_t byte;
        uint8_t value;
    } cases[] = {{"z", 0, 0x10}, {"Up", 0, 0x01}, {"v", 0, 0x80}, {"1", 2, 1}, {"5", 6, 1}, {"F2", 9, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_EQ(run_program({"xdotool", "keydown", c.key}), 0);
        EXPECT_TRUE(poll_until([&] { return reinterpret_cast<const uint8_t*>(&in)[c.byte] == c.value; }));
        ASSERT_EQ(run_program({"xdotool", "keyup", c.key}), 0);
        EXPECT_TRUE(poll_until([&] { return reinterpret_cast<const uint8_t*>(&in)[c.byte] == 0; }));
    }
    ASSERT_EQ(run_program({"xdotool", "key", "F11"}), 0);
    EXPECT_TRUE(poll_until([&] { return host_state.fullscreen == 1; }));
    ASSERT_EQ(run_program({"xdotool", "key", "F11"}), 0);
    EXPECT_TRUE(poll_until([&] { return host_state.fullscreen == 0; }));

    ASSERT_EQ(run_program({"xdotool", "key", "Escape"}), 0);
    int answer = 1;
    // Here 0 is the wanted answer, which poll_until would treat as a failure, so the loop is
    // written out.
    for (int k = 0; k < 120 && answer; k++) answer = host_present(nullptr, &in);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(host_shutdown(), 0);
}

// Under a window manager, F11 from a fullscreen start gives the window a windowed start would have.
TEST_F(xvfb_window, f11_from_fullscreen_start_gives_the_windowed_size) {
    if (!program_on_path("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    openbox_wm wm;
    if (!wm.start()) GTEST_SKIP() << "openbox is not available, window manager test skipped";
    const struct { int scale, w, h; } cases[] = {{3, 960, 672}, {2, 640, 448}};
    auto size = [](int w, int h) { return std::to_string(w) + "x" + std::to_string(h); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        ASSERT_EQ(host_init("quarvex fullscreen", c.scale, 1, 0, nullptr), 0);
        // A failed ASSERT returns only from this lambda, so host_shutdown below still runs and the
        // next scale starts from a closed host.
        [&] {
            const std::string id = x11_window_id();
            ASSERT_FALSE(id.empty());
            input_state in = {};
            host_present(nullptr, &in);
            ASSERT_EQ(run_program({"xdotool", "windowactivate", "--sync", id}), 0);
            ASSERT_EQ(run_program({"xdotool", "key", "F11"}), 0);
            int w = 0, h = 0;
            // The window manager resizes the window in its own time, so the loop presents frames
            // until the mode and both dimensions agree, or 300 rounds have passed. The checks
            // after it then report what was still wrong.
            for (int k = 0; k < 300 && !(host_state.fullscreen == 0 && w == c.w && h == c.h); k++) {
                ASSERT_EQ(host_present(nullptr, &in), 1);
                SDL_GetWindowSize(host_state.window, &w, &h);
            }
            EXPECT_EQ(host_state.fullscreen, 0);
            EXPECT_EQ(size(w, h), size(c.w, c.h));
            // What the X server holds, not only what SDL was told.
            std::string geometry;
            ASSERT_EQ(run_program({"xdotool", "getwindowgeometry", id}, &geometry), 0);
            EXPECT_NE(geometry.find("Geometry: " + size(c.w, c.h) + "\n"), std::string::npos) << geometry;
        }();
        EXPECT_EQ(host_shutdown(), 0);
    }
}

// With a window and an audio device, --mute keeps sound off the device but not out of the WAV file.
TEST_F(xvfb_window, mute_changes_the_device_not_the_wav) {
    std::string dir = make_temp_dir();
    std::vector<audio_frame> batch(938);
    for (size_t i = 0; i < batch.size(); i++) batch[i] = {int16_t(i), int16_t(-int(i))};
    std::string files[2];
    for (int mute = 0; mute < 2; mute++) {
        ASSERT_EQ(host_init("quarvex audio", 1, 0, 0, nullptr), 0);
        if (mute) set_mute();
        std::string path = dir + "/" + std::to_string(mute) + ".wav";
        ASSERT_EQ(wav_open(path.c_str()), 0);
        for (int k = 0; k < 10; k++) host_audio(batch.data(), 938);
        // The device may be absent, in which case only the files are compared. With one, the
        // unmuted run feeds 10 * 938 = 9380 frames, while the muted run feeds none and leaves the
        // device paused.
        if (host_state.audio_device) {
            EXPECT_EQ(host_state.audio_frames_fed, mute ? 0 : 9380);
            EXPECT_EQ(SDL_GetAudioDeviceStatus(host_state.audio_device),
                      mute ? SDL_AUDIO_PAUSED : SDL_AUDIO_PLAYING);
        }
        EXPECT_EQ(host_shutdown(), 0);
        files[mute] = read_file(path);
    }
    // Rules out two files that match only because both lack sound: 44 + 9380 * 4 = 37564 bytes.
    EXPECT_EQ(files[0].size(), 44u + 9380 * 4);
    EXPECT_EQ(files[0], files[1]);
    remove_tree(dir);
}

}  // namespace
