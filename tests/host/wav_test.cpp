/*
 * Drives the host through host_init, wav_open, batches of frames to host_audio and host_shutdown,
 * then compares the bytes left on disk with a WAV layout computed by hand. The size fields are
 * filled in at shutdown, so the file is read back after it except where the unfinished state is
 * the point. The runs share the global host_state, which is why each host_init is paired with a
 * host_shutdown. The later tests make opening, writing, seeking or the size limit fail and check
 * the exact message and the shutdown result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/host.h"
#include "host/host_state.h"
#include "tests/host/test_util.h"

namespace {

uint32_t le32(const std::string& s, size_t at) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data()) + at;
    // The top byte is widened before its shift: as a plain int, a byte of 0x80 or more shifted by
    // 24 would reach the sign bit. The caller must make sure that at + 3 lies inside the string.
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint32_t le16(const std::string& s, size_t at) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data()) + at;
    return p[0] | p[1] << 8;
}

// A headless run that hands `calls` batches of n frames to host_audio.
std::string headless_wav(const std::string& path, int n, int calls, bool mute) {
    // The batch holds 4096 frames, so n must not exceed that. Samples depend on both batch j and
    // frame i, so a lost, repeated or swapped batch changes the bytes.
    EXPECT_EQ(host_init("t", 3, 0, 1, nullptr), 0);
    if (mute) set_mute();
    EXPECT_EQ(wav_open(path.c_str()), 0);
    std::vector<audio_frame> batch(4096);
    input_state in = {};
    for (int j = 0; j < calls; j++) {
        for (int i = 0; i < n; i++) batch[size_t(i)] = {int16_t(j * 7 - i), int16_t(i * 3 - 30000 + j)};
        host_audio(batch.data(), n);
        EXPECT_EQ(host_present(nullptr, &in), 1);
    }
    EXPECT_EQ(host_shutdown(), 0);
    return read_file(path);
}

TEST(wav, header_fields_and_sizes) {
    const struct {
        int n, calls;
        uint32_t data_bytes;
    } cases[] = {{0, 0, 0}, {938, 60, 225120}, {4096, 3, 49152}, {1, 1, 4}};
    std::string dir = make_temp_dir();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " x " + std::to_string(c.calls));
        std::string f = headless_wav(dir + "/a.wav", c.n, c.calls, false);
        // An assertion, because the reads below index the string without a bounds check.
        ASSERT_EQ(f.size(), 44 + size_t(c.data_bytes));
        EXPECT_EQ(f.substr(0, 4), "RIFF");
        // The RIFF size leaves out its own 8 leading bytes, so it is 44 - 8 = 36 plus the data.
        EXPECT_EQ(le32(f, 4), 36 + c.data_bytes);
        EXPECT_EQ(f.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(le32(f, 16), 16u);
        EXPECT_EQ(le16(f, 20), 1u);
        EXPECT_EQ(le16(f, 22), 2u);
        EXPECT_EQ(le32(f, 24), 55555u);
        // Bytes per second: 55555 frames of 2 channels times 2 bytes, 55555 * 4 = 222220.
        EXPECT_EQ(le32(f, 28), 222220u);
        EXPECT_EQ(le16(f, 32), 4u);
        EXPECT_EQ(le16(f, 34), 16u);
        EXPECT_EQ(f.substr(36, 4), "data");
        EXPECT_EQ(le32(f, 40), c.data_bytes);
        // Frame 1 needs a batch of at least two frames. For 938 x 60 it starts at byte 44 + 59 *
        // 938 * 4 + 4 = 221416 and holds 59 * 7 - 1 = 412 on the left and 3 - 30000 + 59 = -29938
        // on the right.
        if (c.calls > 0 && c.n > 1) {
            // Last batch, frame 1: left then right, signed little-endian.
            size_t at = 44 + size_t(c.calls - 1) * size_t(c.n) * 4 + 4;
            int j = c.calls - 1;
            EXPECT_EQ(int16_t(le16(f, at)), int16_t(j * 7 - 1));
            EXPECT_EQ(int16_t(le16(f, at + 2)), int16_t(3 - 30000 + j));
        }
    }
    remove_tree(dir);
}

TEST(wav, open_file_reads_36_and_0_until_shutdown) {
    std::string dir = make_temp_dir(), path = dir + "/open.wav";
    ASSERT_EQ(host_init("t", 3, 0, 1, nullptr), 0);
    ASSERT_EQ(wav_open(path.c_str()), 0);
    std::vector<audio_frame> batch(938);
    host_audio(batch.data(), 938);
    // The file is read by name while still open, so whatever stdio has buffered must be pushed out
    // first. The counter already stands at 3752 while the header still describes an empty file.
    fflush(host_state.wav_file);
    std::string f = read_file(path);
    EXPECT_EQ(le32(f, 4), 36u);
    EXPECT_EQ(le32(f, 40), 0u);
    EXPECT_EQ(host_state.wav_data_bytes, 938u * 4);
    EXPECT_EQ(host_shutdown(), 0);
    remove_tree(dir);
}

TEST(wav, mute_leaves_the_file_identical) {
    std::string dir = make_temp_dir();
    std::string plain = headless_wav(dir + "/plain.wav", 939, 30, false);
    std::string muted = headless_wav(dir + "/muted.wav", 939, 30, true);
    // Without the size check, two equally empty files would pass the comparison.
    EXPECT_EQ(plain.size(), 44u + 939 * 4 * 30);
    EXPECT_EQ(plain, muted);
    remove_tree(dir);
}

TEST(wav, unwritable_path_fails_with_its_line) {
    ASSERT_EQ(host_init("t", 3, 0, 1, nullptr), 0);
    // Capturing starts after host_init, so only what wav_open prints is compared. The failed open
    // leaves nothing to finish, hence the 0 from host_shutdown.
    testing::internal::CaptureStderr();
    EXPECT_EQ(wav_open("/nonexistent-dir/a.wav"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: cannot write /nonexistent-dir/a.wav\n");
    EXPECT_EQ(host_shutdown(), 0);
}

TEST(wav, failed_writes_are_reported_at_shutdown) {
    if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ASSERT_EQ(host_init("t", 3, 0, 1, nullptr), 0);
    ASSERT_EQ(wav_open("/dev/full"), 0);
    std::vector<audio_frame> batch(4096);
    testing::internal::CaptureStderr();
    // /dev/full opens normally but refuses written data. The 20 batches come to 327680 bytes, and
    // however many writes fail, exactly one line may appear between here and the end of shutdown.
    for (int j = 0; j < 20; j++) host_audio(batch.data(), 4096);
    int r = host_shutdown();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, -1);
    EXPECT_EQ(err, "error: cannot write /dev/full\n");
}

// A pipe takes every sample but cannot be rewound: the line says that only the header failed.
TEST(wav, output_that_cannot_seek_keeps_its_samples) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string path = "/dev/fd/" + std::to_string(fds[1]);
    ASSERT_EQ(host_init("t", 3, 0, 1, nullptr), 0);
    ASSERT_EQ(wav_open(path.c_str()), 0);
    // The host has opened the pipe through its path by now. Our own write end must go, or the read
    // loop below would never see end of file and would block.
    close(fds[1]);
    std::vector<audio_frame> batch(100, audio_frame{1, -1});
    for (int j = 0; j < 10; j++) host_audio(batch.data(), 100);  // well within the pipe's buffer
    testing::internal::CaptureStderr();
    EXPECT_EQ(host_shutdown(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "error: cannot rewrite the WAV header of " + path + "\n");
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    close(fds[0]);
    // 10 batches of 100 frames are 4000 bytes. They arrive behind the header as first written,
    // with sizes 36 and 0.
    ASSERT_EQ(got.size(), 44u + 4000);
    EXPECT_EQ(le32(got, 4), 36u);
    EXPECT_EQ(le32(got, 40), 0u);
    EXPECT_EQ(le16(got, 44), 1u);
}

TEST(wav, stops_at_the_format_size_limit) {
    std::string dir = make_temp_dir(), path = dir + "/long.wav";
    ASSERT_EQ(host_init("t", 3, 0, 1, nullptr), 0);
    ASSERT_EQ(wav_open(path.c_str()), 0);
    std::vector<audio_frame> batch(4096);
    host_audio(batch.data(), 4096);
    // As if five hours of sound had gone before: the next batch would overflow the RIFF size.
    host_state.wav_data_bytes = 0xFFFFFFFFu - 36 - 4 * 4096 + 1;
    testing::internal::CaptureStderr();
    // One more batch would make 36 + count + 16384 equal 0x100000000, one past the largest 32-bit
    // size. Two batches are refused to show that the warning comes once and the counter stays put.
    host_audio(batch.data(), 4096);
    host_audio(batch.data(), 4096);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "warning: " + path + " has reached the WAV size limit, the rest of the sound is not written\n");
    EXPECT_EQ(host_state.wav_data_bytes, 0xFFFFFFFFu - 36 - 4 * 4096 + 1);
    EXPECT_EQ(host_shutdown(), 0);
    std::string f = read_file(path);
    EXPECT_EQ(f.size(), 44u + 4 * 4096);
    // The header follows the counter, not the real file length: 36 plus the forged count is
    // 0xFFFFC000, though only the first batch is on disk.
    EXPECT_EQ(le32(f, 4), 0xFFFFFFFFu - 4 * 4096 + 1);
    remove_tree(dir);
}

}  // namespace
