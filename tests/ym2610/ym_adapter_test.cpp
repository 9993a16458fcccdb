// The adapter's sample regions, the mixer and the audio ring.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sound/ym_adapter.h"

namespace {

// The adapter lives for the rest of the process once set up, so the state before the first
// ym_setup is looked at in a fresh copy of this program, whatever ran before.
int no_chip_checks() {
    bool ok = ym_read(2) == 0 && ym_sample_byte(1, 0) == 0;
    // A loud SSG tone, written before and after a reset, had there been a chip to take it.
    const uint8_t tone[][2] = {{0x00, 0x40}, {0x07, 0x3E}, {0x08, 0x0F}};
    for (int pass = 0; pass < 2; pass++) {
        if (pass) ym_reset();
        for (auto& w : tone) {
            ym_write(0, w[0]);
            ym_write(1, w[1]);
        }
    }
    std::vector<audio_frame> out(200, audio_frame{5, 5});
    ym_generate(out.data(), 200);
    for (const audio_frame& f : out) ok &= f.left == 0 && f.right == 0;
    if (!ok) std::fprintf(stderr, "a chip answers before ym_setup\n");
    return ok ? 0 : 1;
}

TEST(ym_adapter_fresh, before_setup_there_is_no_chip) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(no_chip_checks()), ::testing::ExitedWithCode(0), "");
}

// Each test starts from a silent chip without regions and an empty ring, and leaves no
// pointer to its own storage behind.
class ym_adapter : public ::testing::Test {
   protected:
    void SetUp() override { start(); }
    void TearDown() override { start(); }
    static void start() {
        ym_setup(nullptr, nullptr, 0);
        audio_ring.generated = 0;
        audio_ring.fill = 0;
        audio_ring.read_index = 0;
    }
};

std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; i++) v[i] = uint8_t(seed + i * 7 + (i >> 8));
    return v;
}

TEST_F(ym_adapter, regions_are_laid_end_to_end) {
    std::vector<uint8_t> a = pattern(0x100000, 1), b = pattern(0x80000, 99);
    const uint8_t* data[] = {a.data(), b.data()};
    const uint64_t size[] = {a.size(), b.size()};
    ym_setup(data, size, 2);
    struct case_t {
        uint32_t access_class, address;
        int expect;
    };
    const case_t cases[] = {
        {1, 0x000000, a[0]},       {2, 0x0FFFFF, a[0xFFFFF]}, {1, 0x100000, b[0]},
        {2, 0x17FFFF, b[0x7FFFF]}, {1, 0x180000, 0},          {2, 0xFFFFFFFF, 0},
        {0, 0x000010, 0},          {3, 0x000010, 0},          {0, 0x100000, 0},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(ym_sample_byte(c.access_class, c.address), c.expect)
            << "class " << c.access_class << " address " << std::hex << c.address;
}

TEST_F(ym_adapter, region_count_limits) {
    std::vector<std::vector<uint8_t>> roms;
    const uint8_t* data[10];
    uint64_t size[10];
    for (int i = 0; i < 10; i++) {
        roms.push_back(std::vector<uint8_t>(16, uint8_t(0x40 + i)));
        data[i] = roms.back().data();
        size[i] = 16;
    }
    struct case_t {
        int count;
        uint32_t address;
        int expect;
    };
    const case_t cases[] = {
        {9, 7 * 16, 0x47},  // the eighth region is read
        {9, 8 * 16, 0},     // the ninth is not
        {10, 8 * 16 + 3, 0}, {3, 2 * 16 + 15, 0x42}, {3, 3 * 16, 0}, {0, 0, 0}, {0, 5, 0}, {-1, 0, 0},
    };
    for (const case_t& c : cases) {
        ym_setup(data, size, c.count);
        EXPECT_EQ(ym_sample_byte(1, c.address), c.expect) << "count " << c.count << " address " << c.address;
    }
    ym_setup(nullptr, nullptr, 4);
    EXPECT_EQ(ym_sample_byte(1, 0), 0) << "no list, no regions";
}

TEST_F(ym_adapter, mixer) {
    struct case_t {
        int32_t o0, o1, o2;
        int left, right;
    };
    const case_t cases[] = {
        {32767, -32768, 32767, 32767, -4588},  // 59,635 clamped; -458,836 / 100 truncated
        {-1, 1, 0, 0, 0},
        {-40000, 0, 0, -32768, 0},
        {0, 0, -2, -1, -1},  // -168 / 100 toward zero
        {100, -100, 100, 182, -14},
        {0, 0, 49146, 32767, 32767},
        {-32768, -32768, 0, -32112, -32112},
    };
    for (const case_t& c : cases) {
        audio_frame f = ym_mix(c.o0, c.o1, c.o2);
        EXPECT_EQ(f.left, c.left) << c.o0 << "," << c.o1 << "," << c.o2;
        EXPECT_EQ(f.right, c.right) << c.o0 << "," << c.o1 << "," << c.o2;
    }
}

void clear_ring(uint64_t read_index, uint64_t fill, int64_t generated, audio_frame mark) {
    for (audio_frame& f : audio_ring.frames) f = mark;
    audio_ring.read_index = read_index;
    audio_ring.fill = fill;
    audio_ring.generated = generated;
}

TEST_F(ym_adapter, ring_fill_wraps_at_the_end_of_storage) {
    const audio_frame mark{7, -7};
    clear_ring(16000, 300, 1000, mark);
    audio_ring_fill(1200);
    EXPECT_EQ(audio_ring.generated, 1200);
    EXPECT_EQ(audio_ring.fill, 500u);
    EXPECT_EQ(audio_ring.read_index, 16000u);
    for (uint64_t i = 0; i < audio_ring_size; i++) {
        bool written = (i >= 16300) || i < 116;
        EXPECT_EQ(audio_ring.frames[i].left, written ? 0 : 7) << i;
    }

    // Nothing is made for a target at or below generated.
    audio_ring_fill(1200);
    audio_ring_fill(-5);
    EXPECT_EQ(audio_ring.fill, 500u);
    EXPECT_EQ(audio_ring.generated, 1200);
}

TEST_F(ym_adapter, ring_take_wraps_and_removes) {
    clear_ring(16380, 10, 0, audio_frame{0, 0});
    for (uint64_t i = 0; i < audio_ring_size; i++)
        audio_ring.frames[i] = audio_frame{int16_t(i), int16_t(-int(i & 0x7FFF))};
    audio_frame out[12];
    audio_ring_take(out, 6);
    EXPECT_EQ(audio_ring.read_index, 2u);
    EXPECT_EQ(audio_ring.fill, 4u);
    const int expect[] = {16380, 16381, 16382, 16383, 0, 1};
    for (int i = 0; i < 6; i++) EXPECT_EQ(out[i].left, expect[i]);

    // Asking for more than waits hands out what there is, then silence.
    audio_ring_take(out, 12);
    EXPECT_EQ(audio_ring.fill, 0u);
    EXPECT_EQ(audio_ring.read_index, 6u);
    for (int i = 0; i < 4; i++) EXPECT_EQ(out[i].left, 2 + i);
    for (int i = 4; i < 12; i++) EXPECT_EQ(out[i].left, 0);
}

// An SSG tone, so that every frame can be told apart by where it lies in the tone.
void start_tone() {
    const uint8_t writes[][2] = {{0x00, 0x37}, {0x01, 0x02}, {0x02, 0x11}, {0x03, 0x01},
                                 {0x07, 0x3C}, {0x08, 0x0F}, {0x09, 0x0A}};
    for (auto& w : writes) {
        ym_write(0, w[0]);
        ym_write(1, w[1]);
    }
}

TEST_F(ym_adapter, ring_overflow_keeps_the_newest_frames) {
    std::vector<audio_frame> direct(20000);
    start_tone();
    ym_generate(direct.data(), 20000);

    ym_reset();
    start_tone();
    clear_ring(0, 0, 0, audio_frame{0, 0});
    audio_ring_fill(20000);
    EXPECT_EQ(audio_ring.fill, 16384u);
    EXPECT_EQ(audio_ring.read_index, 3616u);
    EXPECT_EQ(audio_ring.generated, 20000);
    std::vector<audio_frame> out(16384);
    audio_ring_take(out.data(), 16384);
    int differ = 0;
    for (int i = 0; i < 16384; i++)
        if (out[size_t(i)].left != direct[size_t(3616 + i)].left ||
            out[size_t(i)].right != direct[size_t(3616 + i)].right)
            differ++;
    EXPECT_EQ(differ, 0);
    int changes = 0;
    for (int i = 1; i < 16384; i++) changes += out[size_t(i)].left != out[size_t(i - 1)].left;
    EXPECT_GT(changes, 100) << "the tone makes frames that differ";
}

}  // namespace
