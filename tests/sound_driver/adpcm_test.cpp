// The ADPCM encoders against the YM2610 model: the model plays back exactly what the encoder's own
// decoder predicts, and that stays close to the samples we synthesised.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sound/ym2610/ym2610.h"
#include "tools/sound_driver/adpcm.h"
#include "tools/sound_driver/samples.h"
#include "tools/sound_driver/sound_data.h"

namespace {

// Feeds encoded samples to the YM2610 model through an in-memory sample ROM and compares the
// model's accumulator, nibble by nibble, with what the tools' decoder predicts. A signal-to-noise
// ratio then measures how close the decoded values are to the synthesised samples. The two model
// functions share one pattern: write the registers with the start command last, then generate
// single outputs and record the accumulator whenever the channel's position moves. The final test
// checks how the finished sample ROMs are laid out and that their bytes decode to the stored
// samples.
class sample_memory : public vym::ym_interface {
   public:
    std::vector<uint8_t> data;
    uint8_t on_sample_read(uint32_t, uint32_t address) override {
        // Reads past the end give 0, so the model may fetch beyond the sample without leaving the
        // vector.
        return address < data.size() ? data[address] : 0;
    }
};

// Signal-to-noise ratio in dB of decoded against wanted.
double snr_db(const std::vector<double>& wanted, const std::vector<double>& decoded) {
    double s = 0, n = 0;
    for (size_t i = 0; i < wanted.size(); i++) {
        s += wanted[i] * wanted[i];
        // Signal and noise are sums of squares, so a power ratio of 100 gives 20 dB. decoded must
        // be at least as long as wanted.
        n += (wanted[i] - decoded[i]) * (wanted[i] - decoded[i]);
    }
    return 10 * std::log10(s / (n > 0 ? n : 1e-9));
}

// Plays the data on ADPCM-A channel 0 and records the accumulator after each nibble.
std::vector<int16_t> model_adpcm_a(const std::vector<uint8_t>& data) {
    sample_memory memory;
    memory.data = data;
    vym::ym2610_chip chip;
    ymchip_construct(chip, memory, 0x36);
    ymchip_set_output_rate(chip);
    ymchip_reset(chip);
    // The end address counts units of 256 bytes and is inclusive: 1024 bytes give 3. The data must
    // therefore be a non-empty multiple of 256 bytes.
    uint32_t end = uint32_t(data.size() / 256 - 1);
    // Levels and addresses go in first; the write to 0x00 starts channel 0 and has to stay last.
    const uint8_t writes[][2] = {{0x01, 0x3F}, {0x08, 0xDF},         {0x10, 0},
                                 {0x18, 0},    {0x20, uint8_t(end)}, {0x28, uint8_t(end >> 8)},
                                 {0x00, 0x01}};
    for (const auto& w : writes) {
        // ADPCM-A's registers sit in the second bank, reached through ports 2 and 3.
        ymchip_write(chip, 2, w[0]);
        ymchip_write(chip, 3, w[1]);
    }
    std::vector<int16_t> out;
    int32_t o[3];
    uint32_t last = 0;
    // The size limit ends the loop if the channel never stops. Its margin of 8 lets surplus
    // nibbles show up as a wrong length in the caller.
    while (chip.adpcm_a[0].playing && out.size() < data.size() * 2 + 8) {
        ymchip_generate(chip, o, 1);
        // The channel moves one nibble per envelope clock.
        uint32_t position = chip.adpcm_a[0].address * 2 + chip.adpcm_a[0].nibble;
        if (position != last && chip.adpcm_a[0].playing) {
            int32_t a = chip.adpcm_a[0].accumulator;
            // The accumulator is a 12-bit two's complement number, so 0xFFF becomes -1 and 0x800
            // becomes -2048.
            out.push_back(int16_t(a >= 0x800 ? a - 0x1000 : a));
        }
        last = position;
    }
    return out;
}

// Like model_adpcm_a, but through the first bank. delta_n sets the playback speed; outputs that
// find the position unchanged are skipped, so it does not alter which values are recorded.
std::vector<int16_t> model_adpcm_b(const std::vector<uint8_t>& data, uint16_t delta_n) {
    sample_memory memory;
    memory.data = data;
    vym::ym2610_chip chip;
    ymchip_construct(chip, memory, 0x36);
    ymchip_set_output_rate(chip);
    ymchip_reset(chip);
    uint32_t end = uint32_t(data.size() / 256 - 1);
    // Writing 0x80 to 0x10 starts playback, so it follows the addresses, the speed and the level.
    const uint8_t writes[][2] = {{0x11, 0xC0},
                                 {0x12, 0},
                                 {0x13, 0},
                                 {0x14, uint8_t(end)},
                                 {0x15, uint8_t(end >> 8)},
                                 {0x19, uint8_t(delta_n)},
                                 {0x1A, uint8_t(delta_n >> 8)},
                                 {0x1B, 0xFF},
                                 {0x10, 0x80}};
    for (const auto& w : writes) {
        ymchip_write(chip, 0, w[0]);
        ymchip_write(chip, 1, w[1]);
    }
    std::vector<int16_t> out;
    int32_t o[3];
    uint32_t last = 0;
    while (chip.adpcm_b.playing && out.size() < data.size() * 2 + 8) {
        ymchip_generate(chip, o, 1);
        uint32_t position = chip.adpcm_b.address * 2 + chip.adpcm_b.nibble;
        // The last nibble clears the accumulator as the sample ends.
        if (position != last && chip.adpcm_b.playing) out.push_back(int16_t(chip.adpcm_b.accumulator));
        last = position;
    }
    return out;
}

TEST(Adpcm, ModelPlaysWhatTheEncoderPredicts) {
    struct round_trip {
        const char* what;
        bool b;
        int sample;
        // Lowest accepted ratio in dB, set for each sample separately.
        double min_snr;
    };
    const round_trip cases[] = {
        {"kick", false, sample_kick, 20}, {"snare", false, sample_snare, 12}, {"hat", false, sample_hat, 8},
        {"tom", false, sample_tom, 20},   {"boom", false, sample_boom, 15},   {"bell", true, sample_bell, 25},
    };
    for (const round_trip& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> pcm = c.b ? make_adpcm_b_sample(c.sample) : make_adpcm_a_sample(c.sample);
        // A byte holds two samples, so 512 of them fill exactly one 256-byte address unit. The
        // model functions need whole units.
        ASSERT_EQ(pcm.size() % 512, 0u);
        std::vector<uint8_t> data = c.b ? encode_adpcm_b(pcm) : encode_adpcm_a(pcm);
        ASSERT_EQ(data.size(), pcm.size() / 2);
        std::vector<int16_t> predicted = c.b ? decode_adpcm_b(data) : decode_adpcm_a(data);
        std::vector<int16_t> played = c.b ? model_adpcm_b(data, adpcm_b_delta_n) : model_adpcm_a(data);
        // ADPCM-B's last nibble ends the sample instead of playing.
        ASSERT_EQ(played.size() + (c.b ? 1 : 0), predicted.size());
        // Each nibble builds on the accumulator before it, so the first mismatch ends the
        // comparison; later ones would only follow from it.
        for (size_t i = 0; i < played.size(); i++) ASSERT_EQ(played[i], predicted[i]) << "nibble " << i;
        std::vector<double> wanted, decoded;
        double scale = c.b ? 1.0 : 1.0 / 16;  // ADPCM-A keeps the top 12 bits
        for (size_t i = 0; i < pcm.size(); i++) {
            // Brings the 16-bit source to the decoder's scale: for ADPCM-A, 16000 is compared as
            // 1000.
            wanted.push_back(pcm[i] * scale);
            decoded.push_back(predicted[i]);
        }
        EXPECT_GT(snr_db(wanted, decoded), c.min_snr);
    }
}

TEST(Adpcm, SampleRomsHoldTheEncodedSamplesEndToEnd) {
    sample_roms roms = make_sample_roms();
    ASSERT_EQ(roms.v1.size(), sample_rom_size);
    ASSERT_EQ(roms.v2.size(), sample_rom_size);
    ASSERT_EQ(roms.adpcm_a.size(), size_t(adpcm_a_sample_count));
    ASSERT_EQ(roms.adpcm_b.size(), size_t(adpcm_b_sample_count));
    // First unit not yet used. Each entry must start right there, so the samples lie in the ROM
    // without gaps or overlaps.
    uint32_t next = 0;
    for (int i = 0; i < adpcm_a_sample_count; i++) {
        const sample_entry& e = roms.adpcm_a[i];
        EXPECT_EQ(e.start_unit, next);
        // end_unit is inclusive: units 4 to 7 are four units, 1024 bytes.
        EXPECT_EQ((e.end_unit - e.start_unit + 1) * 256, e.bytes);
        // The bytes there decode to the sample (no need to encode it again).
        std::vector<uint8_t> data(roms.v1.begin() + e.start_unit * 256,
                                  roms.v1.begin() + (e.end_unit + 1) * 256);
        std::vector<int16_t> decoded = decode_adpcm_a(data);
        const std::vector<int16_t>& pcm = roms.adpcm_a_pcm[i];
        ASSERT_EQ(decoded.size(), pcm.size());
        std::vector<double> wanted, got;
        for (size_t k = 0; k < pcm.size(); k++) {
            wanted.push_back(pcm[k] / 16.0);
            got.push_back(decoded[k]);
        }
        // One floor for the whole set, equal to the lowest that the round-trip test asks of an
        // ADPCM-A sample.
        EXPECT_GT(snr_db(wanted, got), 8.0) << "sample " << i;
        next = e.end_unit + 1;
    }
    // ADPCM-B's addresses run on from the end of the first ROM.
    const sample_entry& b = roms.adpcm_b[0];
    // The entry's address counts on from the first ROM, while its bytes sit at the start of v2, so
    // the slice below begins at 0 and not at start_unit.
    EXPECT_EQ(b.start_unit, sample_rom_size / 256);
    std::vector<uint8_t> data(roms.v2.begin(), roms.v2.begin() + b.bytes);
    std::vector<int16_t> decoded = decode_adpcm_b(data);
    std::vector<double> wanted, got;
    // Runs over the decoded length, so the stored PCM must hold at least that many samples.
    for (size_t k = 0; k < decoded.size(); k++) {
        wanted.push_back(roms.adpcm_b_pcm[0][k]);
        got.push_back(decoded[k]);
    }
    EXPECT_GT(snr_db(wanted, got), 25.0);
    EXPECT_EQ(b.delta_n, adpcm_b_delta_n);
}

}  // namespace
