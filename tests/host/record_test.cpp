/*
 * Drives a recording from host_init through host_present to host_shutdown or host_abort and checks
 * what the encoder process received and how its end is reported. Four of the tests put a script
 * named ffmpeg first on PATH, which saves its arguments and input so that they can be compared
 * byte for byte; the others run with no ffmpeg at all or with the real one. All of them share the
 * process-wide host_state and environment, so each recording has to be ended, with its child
 * reaped, before the next begins.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/host.h"
#include "host/host_state.h"
#include "host/png.h"
#include "tests/host/test_util.h"

namespace {

// One picture as it goes down the pipe: 320 * 224 pixels of 4 bytes, 286,720 in all.
const size_t frame_bytes = 320 * 224 * 4;

// Gives each pixel a value that depends on its position and on k, so shifted, swapped or repeated
// frames do not compare equal. Pixel 0 is 0xFF000000 in frame 0 and 0xFF009E37 in frame 1. The top
// byte is forced to 0xFF, whatever the sum puts there.
void fill_frame(std::vector<uint32_t>& f, int k) {
    for (size_t i = 0; i < f.size(); i++)
        f[i] = 0xFF000000u | uint32_t(i * 2654435761u + uint32_t(k) * 40503u);
}

TEST(record, stand_in_gets_exact_arguments_and_every_frame) {
    // Each name would go wrong in some way if it were not passed on literally: blanks and quotes
    // in a shell, a leading dash as an option, "a:" as a protocol, and the last one as a command
    // that creates the file "pwned", which is looked for at the end.
    const char* paths[] = {"clip.mp4",          "with space.mp4", "it's \"quoted\".mp4",
                           "-leading-dash.mp4", "a:b.mp4",        "$(touch pwned);`x`.mp4"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        // Has to exist before host_init, because ffmpeg is looked up on PATH when the recording
        // starts. A new one for each path also gives each run an empty folder.
        stand_in fake;
        const int frames = 5;
        ASSERT_EQ(host_init("t", 3, 0, 1, path), 0);
        // An encoder that held the write end too would never see the end of its input.
        EXPECT_NE(fcntl(host_state.record_pipe, F_GETFD) & FD_CLOEXEC, 0);
        std::vector<uint32_t> frame(320 * 224);
        std::vector<std::string> sent;
        input_state in = {};
        EXPECT_EQ(host_present(nullptr, &in), 1);  // a poll without a picture writes nothing
        for (int k = 0; k < frames; k++) {
            fill_frame(frame, k);
            sent.emplace_back(reinterpret_cast<const char*>(frame.data()), frame_bytes);
            EXPECT_EQ(host_present(frame.data(), &in), 1);
        }
        // The script's files are read only after this. Closing the pipe ends its cat, and once no
        // child is left both files are complete.
        EXPECT_EQ(host_shutdown(), 0);
        EXPECT_TRUE(no_child_left());

        // Raw video has no header, so pixel format, size and rate must stand before -i. The order
        // bgra matches 0xAARRGGBB words in little-endian memory. The "file:" prefix keeps a dash
        // or colon in the name from being read as an option or a protocol.
        const std::vector<std::string> expected = {"-loglevel",
                                                   "error",
                                                   "-y",
                                                   "-f",
                                                   "rawvideo",
                                                   "-pixel_format",
                                                   "bgra",
                                                   "-video_size",
                                                   "320x224",
                                                   "-framerate",
                                                   "59.185606",
                                                   "-i",
                                                   "pipe:0",
                                                   "-vf",
                                                   "scale=640:448:flags=neighbor",
                                                   "-c:v",
                                                   "libx264",
                                                   "-pix_fmt",
                                                   "yuv420p",
                                                   "-crf",
                                                   "18",
                                                   std::string("file:") + path};
        EXPECT_EQ(fake.args(), expected);
        std::string got = read_file(fake.dir + "/stdin");
        // 5 * 286,720 = 1,433,600 bytes, so the poll without a picture added nothing. The
        // comparisons below also need this length, since compare throws when its start lies past
        // the end.
        ASSERT_EQ(got.size(), frame_bytes * frames);
        for (int k = 0; k < frames; k++)
            EXPECT_TRUE(got.compare(frame_bytes * k, frame_bytes, sent[k]) == 0) << k;
        EXPECT_FALSE(file_exists("pwned"));
    }
}

TEST(record, recorded_frame_equals_its_screenshot) {
    stand_in fake;
    ASSERT_EQ(host_init("t", 3, 0, 1, "x.mp4"), 0);
    std::vector<uint32_t> frame(320 * 224);
    std::string png = fake.dir + "/shot2.png";
    input_state in = {};
    for (int k = 0; k < 4; k++) {
        fill_frame(frame, k);
        if (k == 2) {
            ASSERT_EQ(write_png(png.c_str(), frame.data(), 320, 224), 0);
        }
        host_present(frame.data(), &in);
    }
    ASSERT_EQ(host_shutdown(), 0);
    std::string out;
    std::string python = file_exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // The last argument, 573,440, is the size of frames 0 and 1, which lie before the photographed
    // frame in the recorded stream.
    EXPECT_EQ(run_program({python, HOST_TEST_DIR "/check_png.py", png, "320", "224", fake.dir + "/stdin",
                           std::to_string(2 * frame_bytes)},
                          &out),
              0)
        << out;
}

TEST(record, encoder_failures_are_reported_at_shutdown) {
    host_preinit();  // as every run begins: SIGPIPE ignored
    // The two modes fail in different places. "fail" reads all its input and then exits with 3, so
    // only the exit status tells; "quit" closes its input and exits with 0, so only the failed
    // writes tell.
    const struct {
        const char* mode;
        const char* line;
    } cases[] = {
        {"fail", "error: ffmpeg exited with status 3 recording out.mp4\n"},
        {"quit", "error: cannot write frames to ffmpeg recording out.mp4\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        stand_in fake(c.mode);
        ASSERT_EQ(host_init("t", 3, 0, 1, "out.mp4"), 0);
        // At 286,720 bytes a frame is larger than Linux's default pipe of 64 KiB, so it cannot be
        // written in full unless the encoder reads.
        std::vector<uint32_t> frame(320 * 224);
        input_state in = {};
        // The stand-in that quits early makes these writes fail (EPIPE), never a SIGPIPE.
        for (int k = 0; k < 4; k++) EXPECT_EQ(host_present(frame.data(), &in), 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(host_shutdown(), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_TRUE(no_child_left());
    }
}

TEST(record, missing_ffmpeg_fails_cleanly) {
    std::string dir = make_temp_dir();
    const char* p = getenv("PATH");
    std::string old_path = p ? p : "";
    setenv("PATH", dir.c_str(), 1);  // an empty folder: no ffmpeg anywhere
    std::string out = dir + "/never.mp4";
    testing::internal::CaptureStderr();
    int r = host_init("t", 3, 0, 1, out.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    // Must come before remove_tree, which runs rm through the shell and would not find it in the
    // empty folder.
    setenv("PATH", old_path.c_str(), 1);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(err, "error: cannot start ffmpeg for --record\n");
    EXPECT_FALSE(file_exists(out));
    EXPECT_TRUE(no_child_left());
    EXPECT_EQ(host_state.record_pipe, -1);
    remove_tree(dir);
}

TEST(record, abort_leaves_no_child) {
    stand_in fake;
    ASSERT_EQ(host_init("t", 3, 0, 1, "a.mp4"), 0);
    std::vector<uint32_t> frame(320 * 224);
    input_state in = {};
    host_present(frame.data(), &in);
    testing::internal::CaptureStderr();
    // Ending a run this way must print nothing, yet still reap the encoder and set the pipe back
    // to -1.
    host_abort();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(no_child_left());
    EXPECT_EQ(host_state.record_pipe, -1);
}

TEST(record, real_ffmpeg_makes_h264_640x448) {
    if (!program_on_path("ffmpeg") || !program_on_path("ffprobe"))
        GTEST_SKIP() << "ffmpeg or ffprobe missing";
    std::string dir = make_temp_dir();
    char old_cwd[4096];
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // Relative, with a leading '-', a blank, a quote and a ':': only the file: URL names it safely.
    const char* name = "-my clip's:1.mp4";
    ASSERT_EQ(host_init("t", 3, 0, 1, name), 0);
    std::vector<uint32_t> frame(320 * 224);
    input_state in = {};
    const int frames = 12;
    for (int k = 0; k < frames; k++) {
        fill_frame(frame, k);
        host_present(frame.data(), &in);
    }
    EXPECT_EQ(host_shutdown(), 0);
    // Goes back before the folder is deleted, so that later tests do not run in a directory that
    // no longer exists.
    ASSERT_EQ(chdir(old_cwd), 0);
    std::string file = dir + "/" + name;
    ASSERT_TRUE(file_exists(file));
    std::string probe;
    // With -count_frames ffprobe decodes the stream and counts, so nb_read_frames = 12 shows that
    // the last frames were flushed and the file was finished properly.
    EXPECT_EQ(run_program({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                           "-show_entries", "stream=codec_name,width,height,pix_fmt,nb_read_frames", "-of",
                           "default=noprint_wrappers=1", "file:" + file},
                          &probe),
              0);
    EXPECT_NE(probe.find("codec_name=h264\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("width=640\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("height=448\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("pix_fmt=yuv420p\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_read_frames=" + std::to_string(frames) + "\n"), std::string::npos) << probe;
    remove_tree(dir);
}

}  // namespace
