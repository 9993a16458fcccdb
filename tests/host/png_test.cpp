#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <sys/resource.h>
#include <vector>

#include "host/png.h"
#include "tests/host/test_util.h"

namespace {

struct png_case {
    int w, h;
    long file_size;  // -1: only the independent reader's checks
};

std::vector<uint32_t> pattern(int w, int h) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    uint32_t v = 0x12345u;
    for (auto& p : px) {
        v = v * 1103515245u + 12345u;
        p = v;  // random top bytes too: they must not reach the file
    }
    return px;
}

// The system's interpreter starts faster than a version manager's shim.
std::string python_program() { return file_exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

std::string raw_bytes(const std::vector<uint32_t>& px) {
    return std::string(reinterpret_cast<const char*>(px.data()), px.size() * 4);
}

TEST(png, independent_reader_accepts_size_crcs_and_pixels) {
    // 28 x 771 is exactly one full block, which is also the last.
    const png_case cases[] = {
        {320, 224, 215347}, {1, 1, -1},    {3, 5, -1},    {21845, 1, -1},
        {21844, 3, -1},     {7, 9363, -1}, {28, 771, -1},
    };
    std::string dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        auto px = pattern(c.w, c.h);
        std::string png = dir + "/shot.png", raw = dir + "/raw.bin";
        ASSERT_TRUE(write_file(raw, raw_bytes(px)));
        ASSERT_EQ(write_png(png.c_str(), px.data(), c.w, c.h), 0);
        std::string file = read_file(png);
        size_t s = (3 * size_t(c.w) + 1) * size_t(c.h);
        size_t k = (s + 65534) / 65535;
        EXPECT_EQ(file.size(), 8 + 25 + 12 + (2 + 5 * k + s + 4) + 12);
        if (c.file_size >= 0) {
            EXPECT_EQ(long(file.size()), c.file_size);
        }
        std::string out;
        EXPECT_EQ(run_program({python_program(), HOST_TEST_DIR "/check_png.py", png, std::to_string(c.w),
                               std::to_string(c.h), raw},
                              &out),
                  0)
            << out;
    }
    remove_tree(dir);
}

TEST(png, stored_block_headers_of_the_frame) {
    std::string dir = make_temp_dir();
    std::vector<uint32_t> px(320 * 224, 0xFF123456u);
    std::string png = dir + "/f.png";
    ASSERT_EQ(write_png(png.c_str(), px.data(), 320, 224), 0);
    std::string f = read_file(png);
    ASSERT_EQ(f.size(), 215347u);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(f.data());
    // IDAT length, then the zlib header and the first stored block's header.
    const uint8_t idat_head[] = {0x00, 0x03, 0x48, 0xFA, 'I',  'D',  'A', 'T',
                                 0x78, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00};
    EXPECT_EQ(memcmp(b + 33, idat_head, sizeof idat_head), 0);
    // The first pixel after the first row's filter byte.
    EXPECT_EQ(b[33 + 15], 0);
    EXPECT_EQ(b[33 + 16], 0x12);
    EXPECT_EQ(b[33 + 17], 0x34);
    EXPECT_EQ(b[33 + 18], 0x56);
    // The last block: three full ones lie before it.
    size_t last = 33 + 8 + 2 + 3 * (5 + 65535);
    const uint8_t last_head[] = {0x01, 0xE3, 0x48, 0x1C, 0xB7};
    EXPECT_EQ(memcmp(b + last, last_head, 5), 0);
    // A second picture in the same run reuses the table and gives the same bytes.
    std::string png2 = dir + "/g.png";
    ASSERT_EQ(write_png(png2.c_str(), px.data(), 320, 224), 0);
    EXPECT_EQ(read_file(png2), f);
    remove_tree(dir);
}

size_t open_fds() {
    size_t n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) n++;
        closedir(d);
    }
    return n;
}

TEST(png, failures_return_minus_one_and_leave_no_partial_file) {
    size_t fds = open_fds();
    uint32_t px[4] = {};
    EXPECT_EQ(write_png("/nonexistent-dir/x.png", px, 2, 2), -1);
    EXPECT_EQ(write_png("", px, 2, 2), -1);
    std::string dir = make_temp_dir();
    EXPECT_EQ(write_png(dir.c_str(), px, 2, 2), -1);  // a folder
    // A plain file that fills up part way (a file size limit stands in for a full disk).
    std::vector<uint32_t> frame(320 * 224);
    std::string cut = dir + "/cut.png";
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {100000, old_limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int r = write_png(cut.c_str(), frame.data(), 320, 224);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(r, -1);
    EXPECT_FALSE(file_exists(cut));
    remove_tree(dir);
    EXPECT_EQ(open_fds(), fds);
    if (file_exists("/dev/full")) {
        // Every write fails on /dev/full; the device itself must survive the clean-up.
        std::vector<uint32_t> big(320 * 224);
        EXPECT_EQ(write_png("/dev/full", big.data(), 320, 224), -1);
        struct stat st;
        ASSERT_EQ(stat("/dev/full", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

}  // namespace
