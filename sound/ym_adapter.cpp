/*
 * Connects the board to a single YM2610 model and buffers what it plays. ym_setup supplies the
 * sample regions and has to run first; until then reads give 0, writes are dropped and generated
 * audio is silence. Sound flows from the model through ym_mix into 16-bit frames, which
 * audio_ring_fill stores up to an absolute frame count and audio_ring_take hands out in order.
 */
#include "sound/ym_adapter.h"

#include "sound/ym2610/ym2610.h"

audio_ring_record audio_ring;

namespace {

// The one YM2610 and the sample ROMs it reads, laid end to end.
class vantor_ym : public vym::ym_interface {
   public:
    vym::ym2610_chip chip;
    const uint8_t* region_data[8] = {};
    uint64_t region_size[8] = {};
    int32_t region_count = 0;

    uint8_t on_sample_read(uint32_t access_class, uint32_t address) override {
        if (access_class != vym::access_adpcm_a && access_class != vym::access_adpcm_b) return 0;
        // Each region passed over takes its size off the address: with sizes 0x1000 and 0x800,
        // address 0x1200 is byte 0x200 of the second. A null region still occupies its range and
        // reads 0.
        for (int32_t i = 0; i < region_count; i++) {
            if (address < region_size[i]) return region_data[i] ? region_data[i][address] : 0;
            address = uint32_t(address - region_size[i]);
        }
        return 0;
    }
};

vantor_ym* ym_adapter = nullptr;

}  // namespace

void ym_setup(const uint8_t* const region_data[], const uint64_t region_size[], int count) {
    // A repeated call keeps the same chip object, then replaces the regions and resets it.
    if (!ym_adapter) {
        // Lives until the process ends.
        ym_adapter = new vantor_ym;
        ymchip_construct(ym_adapter->chip, *ym_adapter, 0x36);
    }
    vantor_ym& y = *ym_adapter;
    for (int i = 0; i < 8; i++) {
        y.region_data[i] = nullptr;
        y.region_size[i] = 0;
    }
    // A missing list counts as no regions.
    if (!region_data || !region_size || count < 0) count = 0;
    y.region_count = count > 8 ? 8 : count;
    for (int i = 0; i < y.region_count; i++) {
        y.region_data[i] = region_data[i];
        y.region_size[i] = region_size[i];
    }
    ymchip_set_output_rate(y.chip);
    ymchip_reset(y.chip);
}

void ym_reset() {
    if (ym_adapter) ymchip_reset(ym_adapter->chip);
}

void ym_write(int offset, uint8_t value) {
    if (ym_adapter) ymchip_write(ym_adapter->chip, uint32_t(offset) & 3, value);
}

uint8_t ym_read(int offset) { return ym_adapter ? ymchip_read(ym_adapter->chip, uint32_t(offset) & 3) : 0; }

uint8_t ym_sample_byte(uint32_t access_class, uint32_t address) {
    return ym_adapter ? ym_adapter->on_sample_read(access_class, address) : 0;
}

audio_frame ym_mix(int32_t fm_left, int32_t fm_right, int32_t ssg) {
    // 64-bit sums so that no model output can overflow; division truncates toward zero.
    int64_t l = (98 * int64_t(fm_left) + 84 * int64_t(ssg)) / 100;
    int64_t r = (98 * int64_t(fm_right) + 84 * int64_t(ssg)) / 100;
    // With fm_left 1000 and ssg 500 the sum is 98000 + 42000, so l is 1400. Clamping comes before
    // the cast to int16_t, which would otherwise wrap loud frames.
    l = l < -32768 ? -32768 : (l > 32767 ? 32767 : l);
    r = r < -32768 ? -32768 : (r > 32767 ? 32767 : r);
    return audio_frame{int16_t(l), int16_t(r)};
}

void ym_generate(audio_frame* out, int n) {
    if (n <= 0) return;
    if (!ym_adapter) {
        for (int i = 0; i < n; i++) out[i] = audio_frame{0, 0};
        return;
    }
    vym::ym2610_chip& chip = ym_adapter->chip;
    for (int i = 0; i < n; i++) {
        int32_t o[3];
        ymchip_generate(chip, o, 1);
        out[i] = ym_mix(o[0], o[1], o[2]);
    }
}

// target is a total to compare with ring.generated, not a number of frames to add, so a target
// already reached makes nothing.
void audio_ring_fill(int64_t target) {
    audio_ring_record& ring = audio_ring;
    while (ring.generated < target) {
        uint64_t w = (ring.read_index + ring.fill) % audio_ring_size;
        uint64_t room = audio_ring_size - w;
        uint64_t want = uint64_t(target - ring.generated);
        // A chunk stops at the end of the array. With w at 16300 and 200 frames wanted, 84 go in
        // first and the next pass writes 116 from index 0.
        uint64_t chunk = want < room ? want : room;
        ym_generate(&ring.frames[w], int(chunk));
        ring.generated += int64_t(chunk);
        ring.fill += chunk;
        // Reading must resume just past the newest frame: read_index 0 with fill 16484 moves to
        // 100, skipping the 100 lost frames.
        if (ring.fill > audio_ring_size) {
            // The oldest frames were overwritten.
            ring.read_index = (ring.read_index + ring.fill) % audio_ring_size;
            ring.fill = audio_ring_size;
        }
    }
}

void audio_ring_take(audio_frame* out, int n) {
    audio_ring_record& ring = audio_ring;
    if (n <= 0) return;
    // More than is waiting: the rest is silence rather than stale frames.
    uint64_t take = uint64_t(n) < ring.fill ? uint64_t(n) : ring.fill;
    for (uint64_t i = 0; i < take; i++) {
        out[i] = ring.frames[ring.read_index];
        ring.read_index = ring.read_index + 1 == audio_ring_size ? 0 : ring.read_index + 1;
    }
    for (uint64_t i = take; i < uint64_t(n); i++) out[i] = audio_frame{0, 0};
    ring.fill -= take;
}
