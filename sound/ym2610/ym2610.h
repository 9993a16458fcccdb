// Our YM2610 (OPNB) model: four FM channels, the SSG, six ADPCM-A channels and ADPCM-B.
// One output frame per FM sample (input clock / 144), integer arithmetic throughout.
#pragma once
#include <cstdint>

namespace vym {

// Access classes of the host's sample-memory callbacks.
constexpr uint32_t access_io = 0;
constexpr uint32_t access_adpcm_a = 1;
constexpr uint32_t access_adpcm_b = 2;

class ym2610_chip;

// What the chip asks of its host. The defaults leave the chip's timers, busy flag and
// interrupt output unconnected and give no sample memory.
class ym_interface {
   public:
    virtual ~ym_interface() = default;
    // A write of the mode register (0x27); the default hands it to the chip at once.
    virtual void on_mode_write(uint8_t data);
    // The chip's interrupt state should be re-checked; the default does it at once.
    virtual void on_irq_check();
    // Start (duration in input clocks) or stop (duration < 0) timer 0 (A) or 1 (B).
    virtual void on_timer_request(uint32_t timer, int32_t duration) {
        (void)timer;
        (void)duration;
    }
    virtual void on_busy_request(uint32_t clocks) { (void)clocks; }
    virtual bool on_busy_query() { return false; }
    virtual void on_irq_change(bool asserted) { (void)asserted; }
    virtual uint8_t on_sample_read(uint32_t access_class, uint32_t address) {
        (void)access_class;
        (void)address;
        return 0;
    }
    virtual void on_sample_write(uint32_t access_class, uint32_t address, uint8_t data) {
        (void)access_class;
        (void)address;
        (void)data;
    }

    ym2610_chip* engine = nullptr;  // set by ymchip_construct
};

// ---- FM ----

class fm_operator {
   public:
    enum : uint8_t { eg_attack = 0, eg_decay = 1, eg_sustain = 2, eg_release = 3 };

    // Register fields.
    uint8_t detune = 0, multiple = 0, total_level = 0, key_scale = 0;
    uint8_t attack_rate = 0, am_enable = 0, decay_rate = 0, sustain_rate = 0;
    uint8_t sustain_level = 0, release_rate = 0, ssg_eg = 0;

    // Derived from the registers and the operator's block/fnum.
    uint32_t block_freq = 0;
    int32_t detune_delta = 0;
    uint32_t mul_x2 = 1;
    uint32_t step = 0;   // phase step without pitch modulation
    int32_t pm_key = 0;  // depth << 8 | LFO value of the modulated step below; 0 when none
    uint32_t pm_step = 0;
    uint32_t rate[4] = {0, 0, 0, 0};
    uint32_t sustain_att = 0;
    uint32_t tl_att = 0;

    // State.
    uint32_t phase = 0;  // 20 bits
    uint32_t env_att = 0x3FF;
    uint8_t env_state = eg_release;
    uint8_t ssg_inverted = 0;
    uint8_t key_state = 0;
    uint8_t key_live = 0;  // bit 0 the key-on register, bit 1 a CSM key-on for one sample

    void prepare(uint32_t bf);
    void clock_keystate() {
        uint8_t k = key_live != 0;
        key_live &= 1;
        if (k != key_state) change_key(k);
    }
    void clock_ssg_eg();
    void clock_envelope(uint32_t counter);
    uint32_t phase_step(uint32_t pms, int32_t lfo_pm) const;
    uint32_t attenuation(uint32_t am_offset) const;
    int32_t volume(uint32_t phase_index, uint32_t am_offset) const;

   private:
    void change_key(uint8_t on);
    void start_attack(bool restart);
    void start_release();
};

class fm_channel {
   public:
    fm_operator op[4];  // operators 1, 2, 3, 4
    uint32_t block_freq = 0;
    uint8_t algorithm = 0, feedback = 0;
    uint8_t out_left = 1, out_right = 1;
    uint8_t ams = 0, pms = 0;
    int16_t fb[2] = {0, 0};
    int16_t fb_in = 0;

    // True when some operator can be heard.
    bool clock(uint32_t env_counter, int32_t lfo_pm, bool env_clock);
    void output(int32_t& left, int32_t& right, uint32_t lfo_am);
};

// ---- SSG ----

class ssg_engine {
   public:
    uint8_t regs[16] = {};
    uint32_t tone_period[3] = {0, 0, 0};
    uint32_t noise_period = 0;
    uint32_t env_period = 0;
    uint32_t tone_count[3] = {0, 0, 0};
    uint32_t tone_state[3] = {0, 0, 0};
    uint32_t noise_count = 0;
    uint32_t noise_state = 1;
    uint32_t env_count = 0;
    uint32_t env_step = 0;
    int32_t level = 0;  // the three channels' amplitudes summed, kept up to date
    uint8_t changed = 1;
    // Which counters can change the level: tones of audible channels, noise, envelope.
    uint8_t tone_heard = 0, noise_heard = 0, env_heard = 0;

    void reset();
    void write(uint32_t reg, uint8_t data);
    void clock() {
        for (int c = 0; c < 3; c++) {
            if (++tone_count[c] >= tone_period[c]) {
                tone_state[c] ^= 1;
                tone_count[c] = 0;
                changed |= (tone_heard >> c) & 1;
            }
        }
        // Noise steps at half the tone clock; a period of 0 behaves as 1.
        noise_count++;
        if ((noise_count >> 1) >= noise_period && noise_count != 1) {
            uint32_t old = noise_state;
            noise_state ^= ((noise_state ^ (noise_state >> 3)) & 1) << 17;
            noise_state >>= 1;
            noise_count = 0;
            changed |= (old ^ noise_state) & noise_heard;
        }
        if (++env_count >= env_period) {
            env_count = 0;
            // Only the low six bits matter once past the first cycle; holding shapes stop at 32.
            if (++env_step >= 64) env_step = ((regs[0x0D] & 1) || !(regs[0x0D] & 8)) ? 32 : 0;
            changed |= env_heard;
        }
    }
    // Clocks that can pass before a counter next acts, and passing them at once.
    uint32_t quiet_clocks() const {
        uint32_t q = ~0u;
        for (int c = 0; c < 3; c++) {
            uint32_t r = tone_period[c] > tone_count[c] ? tone_period[c] - tone_count[c] : 1;
            q = r < q ? r : q;
        }
        uint32_t nmin = noise_period ? noise_period * 2 : 2;
        uint32_t rn = nmin > noise_count ? nmin - noise_count : 1;
        q = rn < q ? rn : q;
        uint32_t re = env_period > env_count ? env_period - env_count : 1;
        return re < q ? re : q;
    }
    void skip(uint32_t n) {
        for (int c = 0; c < 3; c++) tone_count[c] += n;
        noise_count += n;
        env_count += n;
    }
    // Passing n clocks exactly, in steps as large as the counters allow.
    void advance(uint32_t n);
    bool heard() const { return tone_heard | noise_heard | env_heard; }
    inline int32_t output() {
        if (changed) update();
        return level;
    }

   private:
    void update();
};

// ---- ADPCM-A ----

class adpcm_a_channel {
   public:
    uint32_t start = 0, end = 0;       // in 256-byte units
    uint8_t level = 0x1F, pan = 0xC0;  // level 0-31, pan bits 7 (left) and 6 (right); both on at reset
    uint8_t playing = 0;
    uint8_t nibble = 0;
    uint8_t byte = 0;
    uint32_t address = 0;
    int32_t accumulator = 0;  // 12 bits, wrapping
    int32_t step_index = 0;

    void key(bool on);
    bool clock(ym_interface& host);  // true at the sample's end
    int32_t output(uint8_t total_level) const;
};

// ---- ADPCM-B ----

class adpcm_b_channel {
   public:
    uint8_t control = 0;  // bit 7 start, bit 4 repeat, bit 0 reset
    uint8_t pan = 0;      // bit 7 left, bit 6 right
    uint32_t start = 0, end = 0;
    uint32_t delta_n = 0;
    uint8_t level = 0;

    uint8_t playing = 0;
    uint32_t position = 0;  // 16-bit fraction of a nibble
    uint32_t address = 0;
    uint8_t nibble = 0;
    uint8_t byte = 0;
    int32_t accumulator = 0;
    int32_t prev_accumulator = 0;
    int32_t adpcm_step = 127;
    uint8_t end_flag = 0;         // the status's bit 7: set at the sample's end
    uint8_t control_written = 0;  // clears the end flag on the next clock

    void write(uint32_t reg, uint8_t data);
    void clock(ym_interface& host);
    int32_t output() const;

   private:
    void load_start();
};

// ---- The chip ----

class ym2610_chip {
   public:
    ym_interface* host = nullptr;
    uint32_t channel_mask = 0x36;
    uint8_t fm_index[6] = {};  // the channels of the mask, in order
    uint32_t fm_count = 0;
    uint16_t address = 0;  // bit 8: high bank
    uint8_t regs[0x200] = {};
    fm_channel channel[6];
    uint8_t freq_latch[2][2] = {};             // A4-A6 and AC-AE latches of each bank; bit 7 until committed
    uint32_t multi_block_freq[3] = {0, 0, 0};  // channel 2's per-operator frequencies
    uint8_t mode = 0;                          // register 0x27
    uint8_t lfo_control = 0;                   // register 0x22
    uint32_t lfo_sub = 0;
    uint32_t lfo_step = 0;
    uint32_t lfo_am = 0x3F;
    int32_t lfo_pm = 0;
    uint32_t env_counter = 0;  // low two bits count the three samples of an envelope clock
    uint8_t dirty = 0x3F;

    ssg_engine ssg;
    uint32_t ssg_phase = 0;  // which half of the 2-frame, 9-sample SSG pattern
    int32_t ssg_last = 0;

    adpcm_a_channel adpcm_a[6];
    uint8_t adpcm_a_total = 0;
    uint8_t adpcm_a_busy = 0;                     // some channel is playing or has an output left
    int32_t adpcm_a_left = 0, adpcm_a_right = 0;  // the six channels' sum, changed only by a clock or a write
    adpcm_b_channel adpcm_b;
    uint8_t eos_status = 0;  // ADPCM-A end flags, latched whatever the mask
    uint8_t flag_mask = 0xBF;

    uint8_t timer_status = 0;
    uint8_t irq_state = 0;
    uint8_t medium_rate = 0;  // set by ymchip_set_output_rate; one frame per FM sample is the only setting

    void index_channels();
    void prepare_channel(int ch);
    void write_fm(uint32_t index, uint8_t data);
    void write_adpcm_a(uint32_t index, uint8_t data);
    void write_low(uint32_t index, uint8_t data);
    void mix_adpcm_a();
    void write_adpcm_a_reg(uint32_t index, uint8_t data);
};

// The chip's side of the host's mode-write and interrupt-check defaults.
void ymchip_mode_write(ym2610_chip& chip, uint8_t data);
void ymchip_check_irq(ym2610_chip& chip);

}  // namespace vym

// Constructs the model in place with its host and FM channel mask (0x36 for the YM2610).
void ymchip_construct(vym::ym2610_chip& chip, vym::ym_interface& host, uint32_t channel_mask);
// One output frame per FM sample: input clock / 144.
void ymchip_set_output_rate(vym::ym2610_chip& chip);
void ymchip_reset(vym::ym2610_chip& chip);
// Offset 0 low-bank address, 1 low-bank data, 2 high-bank address, 3 high-bank data.
void ymchip_write(vym::ym2610_chip& chip, uint32_t offset, uint8_t value);
// Offset 0 status, 1 the register at the low-bank address (SSG, I/O ports, 0xFF the ID), 2 ADPCM
// end flags as masked by register 0x1C.
uint8_t ymchip_read(vym::ym2610_chip& chip, uint32_t offset);
// For a host that runs the chip's timers: timer 0 (A) or 1 (B), started through
// on_timer_request, has run out. Sets its status flag, keys channel 2 on in CSM mode and
// restarts the timer.
void ymchip_timer_expired(vym::ym2610_chip& chip, uint32_t timer);
// Makes count frames of three values each: FM+ADPCM left, FM+ADPCM right, SSG.
void ymchip_generate(vym::ym2610_chip& chip, int32_t* outputs, uint32_t count);
