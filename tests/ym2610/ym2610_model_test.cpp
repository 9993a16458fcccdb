// Behaviour of the model at the register level, caught without the reference recordings: the
// host callbacks, end flags with their flag control, start-up register values, the frequency
// latch, SSG-EG, data-port reads, multi-frame generation and reset.
#include <gtest/gtest.h>

#include <vector>

#include "sound/ym2610/ym2610.h"

namespace {

// Sample memory of 0x1000-byte pages, each filled with its page number; reads are logged.
class logging_host : public vym::ym_interface {
   public:
    struct read {
        uint32_t access_class, address;
    };
    std::vector<read> reads;
    std::vector<uint8_t> mode_writes;
    bool forward_mode = true;

    uint8_t on_sample_read(uint32_t access_class, uint32_t address) override {
        reads.push_back({access_class, address});
        return uint8_t(0x17 + (address >> 12));
    }
    void on_mode_write(uint8_t data) override {
        mode_writes.push_back(data);
        if (forward_mode) vym::ym_interface::on_mode_write(data);
    }
};

struct chip_fixture {
    logging_host host;
    vym::ym2610_chip chip;
    chip_fixture() {
        ymchip_construct(chip, host, 0x36);
        ymchip_set_output_rate(chip);
        ymchip_reset(chip);
    }
    void low(uint8_t reg, uint8_t value) {
        ymchip_write(chip, 0, reg);
        ymchip_write(chip, 1, value);
    }
    void high(uint8_t reg, uint8_t value) {
        ymchip_write(chip, 2, reg);
        ymchip_write(chip, 3, value);
    }
    void run(int frames) {
        int32_t o[3];
        for (int i = 0; i < frames; i++) ymchip_generate(chip, o, 1);
    }
    // ADPCM-A channel c over the 256-byte pages first..last, full levels, both sides.
    void adpcm_a(int c, uint16_t first, uint16_t last) {
        high(uint8_t(0x10 + c), uint8_t(first));
        high(uint8_t(0x18 + c), uint8_t(first >> 8));
        high(uint8_t(0x20 + c), uint8_t(last));
        high(uint8_t(0x28 + c), uint8_t(last >> 8));
        high(uint8_t(0x08 + c), 0xDF);
        high(0x01, 0x3F);
    }
    void adpcm_b(uint16_t first, uint16_t last, uint16_t delta_n, uint8_t control) {
        low(0x12, uint8_t(first));
        low(0x13, uint8_t(first >> 8));
        low(0x14, uint8_t(last));
        low(0x15, uint8_t(last >> 8));
        low(0x19, uint8_t(delta_n));
        low(0x1A, uint8_t(delta_n >> 8));
        low(0x1B, 0xFF);
        low(0x11, 0xC0);
        low(0x10, control);
    }
};

// True when output o (0 left, 1 right, 2 SSG) of frames of three values is ever non-zero.
bool heard(const std::vector<int32_t>& out, int o) {
    for (size_t i = size_t(o); i < out.size(); i += 3)
        if (out[i] != 0) return true;
    return false;
}

TEST(ym2610_model, sample_reads_carry_access_class_and_address) {
    struct case_t {
        bool adpcm_b;
        uint16_t first;
        uint32_t access_class;
        uint32_t address;
    };
    const case_t cases[] = {
        {false, 0x0012, vym::access_adpcm_a, 0x1200},
        {false, 0x0C00, vym::access_adpcm_a, 0xC0000},
        {true, 0x0034, vym::access_adpcm_b, 0x3400},
        {true, 0x0E00, vym::access_adpcm_b, 0xE0000},
    };
    for (const case_t& c : cases) {
        chip_fixture f;
        if (c.adpcm_b) {
            f.adpcm_b(c.first, uint16_t(c.first + 1), 0xFFFF, 0x80);
        } else {
            f.adpcm_a(0, c.first, uint16_t(c.first + 1));
            f.high(0x00, 0x01);
        }
        f.run(12);
        ASSERT_GE(f.host.reads.size(), 2u);
        for (size_t i = 0; i < f.host.reads.size(); i++) {
            EXPECT_EQ(f.host.reads[i].access_class, c.access_class);
            EXPECT_EQ(f.host.reads[i].address, c.address + i) << "read " << i;
        }
    }
}

TEST(ym2610_model, end_flags_and_flag_control) {
    chip_fixture f;
    // Channel 2: one page, 512 nibbles at one per three frames; ADPCM-B: one page at full rate.
    f.adpcm_a(2, 0x0040, 0x0040);
    f.high(0x00, 0x04);
    f.adpcm_b(0x0050, 0x0050, 0xFFFF, 0x80);
    EXPECT_EQ(ymchip_read(f.chip, 2), 0x00);
    f.run(600);
    EXPECT_EQ(ymchip_read(f.chip, 2), 0x80) << "ADPCM-B ends after 512 nibbles";
    f.run(1000);
    EXPECT_EQ(ymchip_read(f.chip, 2), 0x84) << "ADPCM-A channel 2 ends after 512 nibbles";

    // A set bit of 0x1C clears an ADPCM-A flag and hides it; the flag latches meanwhile.
    f.low(0x1C, 0x04);
    EXPECT_EQ(ymchip_read(f.chip, 2), 0x80);
    f.high(0x00, 0x04);
    f.run(1600);
    EXPECT_EQ(ymchip_read(f.chip, 2), 0x80) << "hidden while the bit is set";
    f.low(0x1C, 0x00);
    EXPECT_EQ(ymchip_read(f.chip, 2), 0x84) << "the end met while hidden shows once the bit is cleared";
    f.low(0x1C, 0x04);
    f.low(0x1C, 0x00);
    EXPECT_EQ(ymchip_read(f.chip, 2), 0x80) << "the set bit cleared it";

    // ADPCM-B's flag is the channel's end state: 0x1C only hides it, and it clears on the
    // sample after a write of the control register.
    f.low(0x1C, 0xBF);
    EXPECT_EQ(ymchip_read(f.chip, 2), 0x00);
    f.low(0x1C, 0x00);
    EXPECT_EQ(ymchip_read(f.chip, 2), 0x80);
    f.low(0x10, 0x00);
    EXPECT_EQ(ymchip_read(f.chip, 2), 0x80);
    f.run(1);
    EXPECT_EQ(ymchip_read(f.chip, 2), 0x00);

    // An ADPCM-B end while hidden shows once released.
    f.low(0x1C, 0x80);
    f.low(0x10, 0x80);
    f.run(600);
    EXPECT_EQ(ymchip_read(f.chip, 2), 0x00);
    f.low(0x1C, 0x00);
    EXPECT_EQ(ymchip_read(f.chip, 2), 0x80);
}

TEST(ym2610_model, key_off_stops_adpcm_a_without_end_flag) {
    chip_fixture f;
    f.adpcm_a(0, 0x0010, 0x001F);
    f.high(0x00, 0x01);
    f.run(30);
    size_t reads = f.host.reads.size();
    EXPECT_GT(reads, 0u);
    f.high(0x00, 0x81);
    f.run(3000);
    EXPECT_EQ(f.host.reads.size(), reads);
    EXPECT_EQ(ymchip_read(f.chip, 2), 0x00);
}

TEST(ym2610_model, mode_register_goes_through_the_host) {
    chip_fixture f;
    f.low(0x27, 0x40);
    ASSERT_EQ(f.host.mode_writes.size(), 1u);
    EXPECT_EQ(f.host.mode_writes[0], 0x40);
    EXPECT_EQ(f.chip.mode, 0x40) << "the default body hands the value to the chip";

    chip_fixture g;
    g.host.forward_mode = false;
    g.low(0x27, 0x40);
    EXPECT_EQ(g.host.mode_writes.size(), 1u);
    EXPECT_EQ(g.chip.mode, 0x00) << "a host that keeps the write leaves the chip as it was";
    g.high(0x27, 0x40);
    EXPECT_EQ(g.host.mode_writes.size(), 1u) << "0x27 exists only in the low bank";
}

TEST(ym2610_model, adpcm_a_level_and_pan_start_full_on_both_sides) {
    chip_fixture f;
    f.high(0x10, 0x10);  // pages 0x10-0x1F; no write of 0x08
    f.high(0x18, 0x00);
    f.high(0x20, 0x1F);
    f.high(0x28, 0x00);
    f.high(0x01, 0x3F);
    f.high(0x00, 0x01);
    std::vector<int32_t> out(3 * 300);
    ymchip_generate(f.chip, out.data(), 300);
    EXPECT_TRUE(heard(out, 0));
    EXPECT_TRUE(heard(out, 1));
}

TEST(ym2610_model, stopped_adpcm_a_channel_clears_its_output_unheard) {
    chip_fixture f;
    f.adpcm_a(0, 0x0010, 0x001F);
    f.high(0x08, 0x1F);  // neither side
    f.high(0x00, 0x01);
    f.run(30);
    ASSERT_NE(f.chip.adpcm_a[0].accumulator, 0);
    f.high(0x00, 0x81);
    f.run(10);
    f.high(0x08, 0xDF);  // heard again: what it held is gone
    int32_t o[3];
    ymchip_generate(f.chip, o, 1);
    EXPECT_EQ(o[0], 0);
    EXPECT_EQ(o[1], 0);
}

TEST(ym2610_model, frequency_low_byte_needs_a_latched_high_byte) {
    chip_fixture f;
    f.low(0xA5, 0x22);
    f.low(0xA1, 0x69);
    EXPECT_EQ(f.chip.channel[1].block_freq, 0x2269u);
    f.low(0xA1, 0x10);
    EXPECT_EQ(f.chip.channel[1].block_freq, 0x2269u) << "a bare low byte is lost";
    f.low(0xA6, 0x1A);  // the latch is shared: channel 1's low byte takes it
    f.low(0xA1, 0x30);
    EXPECT_EQ(f.chip.channel[1].block_freq, 0x1A30u);
    f.low(0xA2, 0x44);
    EXPECT_EQ(f.chip.channel[2].block_freq, 0u) << "committed once only";
    f.low(0xAD, 0x13);  // channel 2's extra frequencies have their own latch
    f.low(0xA2, 0x55);
    EXPECT_EQ(f.chip.channel[2].block_freq, 0u);
    f.low(0xA9, 0x77);
    EXPECT_EQ(f.chip.multi_block_freq[1], 0x1377u);
    f.low(0xA9, 0x78);
    EXPECT_EQ(f.chip.multi_block_freq[1], 0x1377u);
}

TEST(ym2610_model, ssg_eg_switched_off_drops_the_inversion) {
    chip_fixture f;
    const uint8_t voice[][2] = {{0xB1, 0x07}, {0x31, 0x01}, {0x41, 0x00}, {0x51, 0x1F},
                                {0x81, 0x0F}, {0x91, 0x0C}, {0xA5, 0x24}, {0xA1, 0x0E}};
    for (auto& w : voice) f.low(w[0], w[1]);
    f.low(0x28, 0x11);
    f.run(20);
    const vym::fm_operator& op = f.chip.channel[1].op[0];
    ASSERT_EQ(op.ssg_inverted, 1) << "attack bit set: the level starts mirrored";
    f.low(0x91, 0x00);
    f.run(1);
    EXPECT_EQ(op.ssg_inverted, 0);
}

TEST(ym2610_model, data_port_reads) {
    struct case_t {
        uint8_t address_port, address;
        uint8_t expect;
    };
    const case_t cases[] = {
        {0, 0x00, 0xA5}, {0, 0x07, 0xA5}, {0, 0x0D, 0xA5}, {0, 0x0E, 0xFF}, {0, 0x0F, 0xFF},
        {0, 0xFF, 0x01}, {0, 0x10, 0x00}, {0, 0x1C, 0x00}, {2, 0x00, 0x00}, {2, 0xFF, 0x00},
    };
    chip_fixture f;
    for (uint8_t r = 0; r < 0x10; r++) f.low(r, 0xA5);
    for (const case_t& c : cases) {
        ymchip_write(f.chip, c.address_port, c.address);
        EXPECT_EQ(ymchip_read(f.chip, 1), c.expect)
            << "address port " << int(c.address_port) << " address " << std::hex << int(c.address);
    }
}

// A tone on FM channel 1, an SSG tone and an ADPCM-A sample, made in one call or frame by frame.
TEST(ym2610_model, frames_made_together_equal_frames_made_one_by_one) {
    auto setup = [](chip_fixture& f) {
        const uint8_t fm[][2] = {{0xB1, 0x07}, {0xB5, 0xC0}, {0x3D, 0x01}, {0x4D, 0x00},
                                 {0x5D, 0x1F}, {0x8D, 0x0F}, {0xA5, 0x24}, {0xA1, 0x0E},
                                 {0x28, 0xF1}, {0x00, 0x40}, {0x08, 0x0F}, {0x07, 0x3E}};
        for (auto& w : fm) f.low(w[0], w[1]);
        f.adpcm_a(1, 0x0001, 0x0002);
        f.high(0x00, 0x02);
    };
    chip_fixture a, b;
    setup(a);
    setup(b);
    std::vector<int32_t> together(3 * 500), single(3 * 500);
    ymchip_generate(a.chip, together.data(), 500);
    for (int i = 0; i < 500; i++) ymchip_generate(b.chip, &single[size_t(i) * 3], 1);
    EXPECT_EQ(together, single);
    EXPECT_TRUE(heard(together, 0));
    EXPECT_TRUE(heard(together, 2));

    // A reset silences everything from the next frame.
    ymchip_reset(a.chip);
    ymchip_generate(a.chip, together.data(), 500);
    for (int32_t v : together) ASSERT_EQ(v, 0);
}

TEST(ym2610_model, fm_channels_outside_the_mask_are_silent) {
    // Channels 0 and 3 do not exist on the YM2610.
    for (uint8_t ch : {0, 4}) {
        chip_fixture f;
        uint8_t bank = ch >= 4 ? 1 : 0, c = ch & 3;
        auto w = [&](uint8_t r, uint8_t v) { bank ? f.high(uint8_t(r + c), v) : f.low(uint8_t(r + c), v); };
        w(0xB0, 0x07);
        w(0x3C, 0x01);
        w(0x4C, 0x00);
        w(0x5C, 0x1F);
        w(0xA4, 0x24);
        w(0xA0, 0x0E);
        f.low(0x28, uint8_t(0xF0 | ch));
        std::vector<int32_t> out(3 * 200);
        ymchip_generate(f.chip, out.data(), 200);
        for (int32_t v : out) ASSERT_EQ(v, 0) << "channel " << int(ch);
    }
}

}  // namespace

namespace {

// The SSG passes unheard stretches in one step; its counters must end where clocking one by
// one leaves them, so that a tone, the noise and the envelope go on in phase when heard again.
TEST(ym2610_model, ssg_advance_equals_single_clocks) {
    struct case_t {
        uint8_t regs[14];
        uint32_t clocks;
    };
    const case_t cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0, 0, 0, 0x0E}, 5},
        {{0x1C, 0x01, 0xD5, 0, 0x8E, 0, 0x1F, 0x38, 0, 0, 0, 0x40, 0, 0x0C}, 4},
        {{3, 0, 1, 0, 7, 0, 0, 0, 0, 0, 0, 1, 0, 0x08}, 4},
        {{0xFF, 0x0F, 2, 0, 1, 0, 5, 0x07, 0, 0, 0, 3, 0, 0x0A}, 5},
        {{9, 0, 9, 0, 9, 0, 1, 0x00, 0, 0, 0, 0, 0, 0x0D}, 5},
    };
    for (const case_t& c : cases) {
        vym::ssg_engine one, batch;
        for (uint32_t r = 0; r < 14; r++) {
            one.write(r, c.regs[r]);
            batch.write(r, c.regs[r]);
        }
        for (int frame = 0; frame < 3000; frame++) {
            for (uint32_t i = 0; i < c.clocks; i++) one.clock();
            batch.advance(c.clocks);
            ASSERT_EQ(one.noise_state, batch.noise_state) << "frame " << frame;
            ASSERT_EQ(one.noise_count, batch.noise_count) << "frame " << frame;
            ASSERT_EQ(one.env_step, batch.env_step) << "frame " << frame;
            ASSERT_EQ(one.env_count, batch.env_count) << "frame " << frame;
            for (int t = 0; t < 3; t++) {
                ASSERT_EQ(one.tone_state[t], batch.tone_state[t]) << "frame " << frame;
                ASSERT_EQ(one.tone_count[t], batch.tone_count[t]) << "frame " << frame;
            }
            // A lowered period leaves a counter above it; both must handle that alike.
            if (frame == 1500) {
                one.write(0, 2);
                batch.write(0, 2);
                one.write(6, 0);
                batch.write(6, 0);
            }
        }
    }
}

}  // namespace

namespace {

// A host that runs the timers itself: the chip asks for them and is told when they run out.
class timer_host : public vym::ym_interface {
   public:
    std::vector<std::pair<uint32_t, int32_t>> requests;
    std::vector<bool> irq;
    void on_timer_request(uint32_t timer, int32_t duration) override {
        requests.push_back({timer, duration});
    }
    void on_irq_change(bool asserted) override { irq.push_back(asserted); }
};

TEST(ym2610_model, timers_for_a_host_that_runs_them) {
    timer_host host;
    static vym::ym2610_chip chip;
    ymchip_construct(chip, host, 0x36);
    ymchip_reset(chip);
    auto low = [&](uint8_t r, uint8_t v) {
        ymchip_write(chip, 0, r);
        ymchip_write(chip, 1, v);
    };
    low(0x24, 0xFF);  // TA = 1023: 144 input clocks
    low(0x25, 0x03);
    low(0x26, 0x00);  // TB = 0: 256 * 2304 input clocks
    low(0x27, 0x0F);  // both loaded, both flags enabled
    ASSERT_EQ(host.requests.size(), 2u);
    EXPECT_EQ(host.requests[0], (std::pair<uint32_t, int32_t>{0, 144}));
    EXPECT_EQ(host.requests[1], (std::pair<uint32_t, int32_t>{1, 589824}));
    EXPECT_EQ(ymchip_read(chip, 0) & 3, 0);

    ymchip_timer_expired(chip, 1);
    EXPECT_EQ(ymchip_read(chip, 0) & 3, 2);
    ASSERT_EQ(host.irq.size(), 1u);
    EXPECT_TRUE(host.irq[0]);
    EXPECT_EQ(host.requests.size(), 3u) << "a loaded timer starts again";

    ymchip_timer_expired(chip, 0);
    EXPECT_EQ(ymchip_read(chip, 0) & 3, 3);
    low(0x27, 0x2F);  // reset B's flag, both still loaded: no new requests
    EXPECT_EQ(ymchip_read(chip, 0) & 3, 1);
    EXPECT_EQ(host.requests.size(), 4u);
    low(0x27, 0x1C);  // reset A's flag, stop both timers
    EXPECT_EQ(ymchip_read(chip, 0) & 3, 0);
    ASSERT_EQ(host.irq.size(), 2u);
    EXPECT_FALSE(host.irq[1]);
    ASSERT_EQ(host.requests.size(), 6u);
    EXPECT_EQ(host.requests[4], (std::pair<uint32_t, int32_t>{0, -1}));
    EXPECT_EQ(host.requests[5], (std::pair<uint32_t, int32_t>{1, -1}));

    // A timer whose flag is not enabled sets nothing.
    low(0x27, 0x01);
    ymchip_timer_expired(chip, 0);
    EXPECT_EQ(ymchip_read(chip, 0) & 3, 0);
}

TEST(ym2610_model, csm_keys_channel_2_on_at_timer_a) {
    timer_host host;
    static vym::ym2610_chip chip;
    ymchip_construct(chip, host, 0x36);
    ymchip_reset(chip);
    auto low = [&](uint8_t r, uint8_t v) {
        ymchip_write(chip, 0, r);
        ymchip_write(chip, 1, v);
    };
    const uint8_t voice[][2] = {{0xB2, 0x07}, {0x3E, 0x01}, {0x4E, 0x00}, {0x5E, 0x1F},
                                {0x8E, 0x0F}, {0xA6, 0x24}, {0xA2, 0x0E}};
    for (auto& w : voice) low(w[0], w[1]);
    low(0x27, 0x81);  // CSM, timer A loaded
    std::vector<int32_t> out(3 * 100);
    ymchip_generate(chip, out.data(), 100);
    for (int32_t v : out) ASSERT_EQ(v, 0) << "no key-on yet";
    ymchip_timer_expired(chip, 0);
    ymchip_generate(chip, out.data(), 100);
    EXPECT_TRUE(heard(out, 0)) << "the operators attacked and are releasing";
    EXPECT_EQ(chip.channel[2].op[3].env_state, vym::fm_operator::eg_release);
}

}  // namespace
