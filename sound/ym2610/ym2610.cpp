/*
 * Emulates an FM, SSG and ADPCM sound chip one output frame at a time. Register writes mostly
 * store raw fields and set dirty bits; ymchip_generate turns them into phase steps and envelope
 * rates at the start of the next frame, then clocks FM, SSG and both ADPCM parts and mixes them.
 * ymchip_construct must come first, as it builds the shared tables and links chip and host.
 * Timers, IRQ changes, the busy flag and sample memory all go through the host, which reports an
 * expired timer back through ymchip_timer_expired.
 */
#include "sound/ym2610/ym2610.h"

#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

namespace vym {

namespace {

// The OPN family's quarter-wave log-sin ROM (4.8 attenuation), unfolded over the whole wave
// with the sign in bit 15, and its 2^-x mantissas shifted up by 2 with the implied leading bit.
uint16_t sin_table[1024];
// Index 255 gives 1024 << 2 = 4096 and index 0 gives 2042 << 2 = 8168, so an operator's output
// before halving stays within plus or minus 8168.
uint16_t pow_table[256];
// Phase offset by keycode and detune magnitude. prepare applies the sign from bit 2 of the detune
// field.
uint8_t detune_table[32][4];
bool tables_ready = false;

// Fills the shared tables on the first call and returns at once on later ones.
void make_tables() {
    if (tables_ready) return;
    for (int i = 0; i < 256; i++) {
        // Sampling at odd multiples of pi/1024 puts each point half a step off the zero crossing,
        // so the logarithm is never taken of 0. The largest entry is 2137 (0x859), at i = 0.
        double s = std::sin((2.0 * i + 1.0) * std::numbers::pi / 1024.0);
        uint16_t v = static_cast<uint16_t>(std::lround(-std::log2(s) * 256.0));
        sin_table[i] = sin_table[511 - i] = v;
        sin_table[512 + i] = sin_table[1023 - i] = uint16_t(v | 0x8000);
        double p = std::pow(2.0, (255 - i) / 256.0);
        pow_table[i] = static_cast<uint16_t>(((std::lround(p * 1024.0) - 1024) | 0x400) << 2);
    }
    static const uint8_t detune_base[8] = {16, 17, 19, 20, 22, 24, 27, 29};
    for (int kc = 0; kc < 32; kc++) {
        // Keycodes above 0x1C use the values of 0x1C, so detune stops growing at the top of the
        // highest block.
        int k = kc > 0x1C ? 0x1C : kc;
        int block = k >> 2, note = k & 3;
        detune_table[kc][0] = 0;
        for (int dt = 1; dt < 4; dt++) {
            // The added term is 0, 2 and 3 for dt 1, 2 and 3. With block 7 and dt 3 the sum is 19,
            // so the shift below is 9 - 9 = 0 and cannot go negative.
            int sum = block + 9 + ((dt == 3) | (dt & 2));
            detune_table[kc][dt] = detune_base[((sum & 1) << 2) | note] >> (9 - (sum >> 1));
        }
    }
    tables_ready = true;
}

// Envelope increments, eight per rate, indexed by three bits of the envelope counter.
constexpr uint8_t eg_patterns[18][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 2}, {1, 2, 1, 2, 1, 2, 1, 2}, {1, 2, 2, 2, 1, 2, 2, 2},
    {2, 2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 4, 2, 2, 2, 4}, {2, 4, 2, 4, 2, 4, 2, 4}, {2, 4, 4, 4, 2, 4, 4, 4},
    {4, 4, 4, 4, 4, 4, 4, 4}, {4, 4, 4, 8, 4, 4, 4, 8}, {4, 8, 4, 8, 4, 8, 4, 8}, {4, 8, 8, 8, 4, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8}, {0, 0, 0, 0, 0, 0, 0, 0}};

// Picks a pattern row for a 0-63 rate. Below 48 the speed comes from how often clock_envelope
// calls this, so the rows repeat with rate & 3; from 48 up the calls come on every envelope clock
// and the increments themselves grow, up to 8.
inline uint32_t eg_increment(uint32_t rate, uint32_t index) {
    uint32_t p;
    if (rate < 2)
        p = 17;
    else if (rate < 6)
        p = 0;
    else if (rate < 8)
        p = 2;
    else if (rate < 48)
        p = rate & 3;
    else if (rate < 60)
        p = 4 + (rate - 48);
    else
        p = 16;
    return eg_patterns[p][index];
}

// Pitch modulation: two shifted copies of fnum's top seven bits, per depth and LFO step.
constexpr uint8_t pm_shift1[8][8] = {
    {7, 7, 7, 7, 7, 7, 7, 7}, {7, 7, 7, 7, 7, 7, 7, 7}, {7, 7, 7, 7, 7, 7, 1, 1}, {7, 7, 7, 7, 1, 1, 1, 1},
    {7, 7, 7, 1, 1, 1, 1, 0}, {7, 7, 1, 1, 0, 0, 0, 0}, {7, 7, 1, 1, 0, 0, 0, 0}, {7, 7, 1, 1, 0, 0, 0, 0}};
constexpr uint8_t pm_shift2[8][8] = {
    {7, 7, 7, 7, 7, 7, 7, 7}, {7, 7, 7, 7, 2, 2, 2, 2}, {7, 7, 7, 2, 2, 2, 7, 7}, {7, 7, 2, 2, 7, 7, 2, 2},
    {7, 7, 2, 7, 7, 7, 2, 7}, {7, 7, 7, 2, 7, 7, 2, 1}, {7, 7, 7, 2, 7, 7, 2, 1}, {7, 7, 7, 2, 7, 7, 2, 1}};

// Samples per LFO step for the eight rates.
constexpr uint32_t lfo_period[8] = {109, 78, 72, 68, 63, 45, 9, 6};

// Above this level the attenuation shifts a mantissa right by at least 14 places, and the largest,
// 8168, needs only 13 bits. volume can therefore return 0 early, and fm_channel::clock can report
// the operator as unheard.
constexpr uint32_t eg_quiet = 0x380;

constexpr uint16_t adpcm_a_steps[49] = {16,  17,  19,  21,  23,  25,   28,   31,   34,   37,  41,  45,  50,
                                        55,  60,  66,  73,  80,  88,   97,   107,  118,  130, 143, 157, 173,
                                        190, 209, 230, 253, 279, 307,  337,  371,  408,  449, 494, 544, 598,
                                        658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
// Indexed by the nibble's three magnitude bits: small changes lower the step index by one, large
// ones raise it by up to 9.
constexpr int8_t adpcm_a_index_step[8] = {-1, -1, -1, -1, 2, 5, 7, 9};
// Step multipliers in 64ths: 57 shrinks the step by about a tenth, 153 more than doubles it.
constexpr uint8_t adpcm_b_scale[8] = {57, 57, 57, 57, 77, 102, 128, 153};

// SSG output level per 5-bit volume.
constexpr int32_t ssg_amplitude[32] = {0,    32,   78,   141,  178,  222,  262,  306,   369,   441,  509,
                                       585,  701,  836,  965,  1112, 1334, 1595, 1853,  2146,  2576, 3081,
                                       3576, 4135, 5000, 6006, 7023, 8155, 9963, 11976, 14132, 16382};

// Gives the 5-bit keycode that selects detune and key scaling. For block 4 and fnum 0x400, bf is
// 0x2400: the upper bits give 9, the rounding bit is 0, and the keycode is 18.
inline uint32_t keycode_of(uint32_t bf) {
    // Block and fnum bit 11, then the rounding bit from fnum bits 11-8.
    return ((bf >> 10) & 0xF) << 1 | ((0xFE80u >> ((bf >> 7) & 0xF)) & 1);
}

// A rate of 0 must stay 0 whatever the key scaling adds, or an envelope set to hold would creep at
// high notes.
inline uint32_t effective_rate(uint32_t raw, uint32_t ksr) {
    if (raw == 0) return 0;
    uint32_t r = raw + ksr;
    return r > 63 ? 63 : r;
}

}  // namespace

// Register 0x27 arrives here from write_fm by way of the host and goes on to the chip. Without an
// engine it does nothing.
void ym_interface::on_mode_write(uint8_t data) {
    if (engine) ymchip_mode_write(*engine, data);
}

void ym_interface::on_irq_check() {
    if (engine) ymchip_check_irq(*engine);
}

// ---- FM operator ----

void fm_operator::prepare(uint32_t bf) {
    block_freq = bf;
    uint32_t kc = keycode_of(bf);
    int32_t d = detune_table[kc][detune & 3];
    detune_delta = (detune & 4) ? -d : d;
    // A multiple of 0 means one half. Holding twice the multiple keeps that an integer, and
    // phase_step halves the product.
    mul_x2 = multiple ? multiple * 2u : 1u;
    // Must follow detune_delta and mul_x2, which phase_step reads.
    step = phase_step(0, 0);
    // Discards the cached modulated step. A real key has a nonzero pms in its upper bits, so 0
    // never matches and the next modulated sample recomputes it.
    pm_key = 0;
    tl_att = uint32_t(total_level) << 3;
    uint32_t sl = sustain_level;
    sl |= (sl + 1) & 0x10;  // 15 means 31
    sustain_att = sl << 5;
    // key_scale 0 shifts the keycode by 3 and key_scale 3 uses it whole, so keycode 18 adds
    // between 2 and 18 to each nonzero rate.
    uint32_t ksr = kc >> (key_scale ^ 3);
    rate[eg_attack] = effective_rate(attack_rate * 2u, ksr);
    rate[eg_decay] = effective_rate(decay_rate * 2u, ksr);
    rate[eg_sustain] = effective_rate(sustain_rate * 2u, ksr);
    // The added 2 keeps the release rate above 0 even for a register value of 0, so a released
    // note always dies away.
    rate[eg_release] = effective_rate(release_rate * 4u + 2u, ksr);
}

// Computes the 20-bit phase advance for one sample. Fnum 0x400 in block 4 with multiple 1 and no
// detune gives 2048 << 4 >> 2 = 8192, or 128 samples per cycle. prepare calls it without
// modulation, fm_channel::clock with the current LFO value.
uint32_t fm_operator::phase_step(uint32_t pms, int32_t lfo_pm) const {
    // Doubling fnum leaves a spare low bit, so vibrato can move the pitch by half an fnum unit.
    uint32_t fnum = (block_freq & 0x7FF) << 1;
    if (pms != 0 && lfo_pm != 0) {
        uint32_t fh = (block_freq >> 4) & 0x7F;
        uint32_t l = uint32_t(lfo_pm < 0 ? -lfo_pm : lfo_pm);
        // For fnum 0x400, fh is 64. With pms 7 and LFO value 7 the shifts are 0 and 1, giving 96;
        // this is shifted up by 2 and back down by 2, so fnum moves from 2048 to 2144.
        uint32_t fm = (fh >> pm_shift1[pms][l]) + (fh >> pm_shift2[pms][l]);
        if (pms > 5) fm <<= pms - 5;
        fm >>= 2;
        fnum = (lfo_pm < 0 ? fnum - fm : fnum + fm) & 0xFFF;
    }
    uint32_t block = (block_freq >> 11) & 7;
    uint32_t s = (fnum << block) >> 2;
    // A negative detune is added as its unsigned complement, and the 17-bit mask brings the sum
    // back into range. At very low pitches it wraps round to a large step.
    s = (s + uint32_t(detune_delta)) & 0x1FFFF;
    return (s * mul_x2) >> 1;
}

// Enters attack unless already there, so a key-on during attack changes nothing. With restart set,
// as from clock_ssg_eg, phase and inversion are left alone because that caller handles both
// itself.
void fm_operator::start_attack(bool restart) {
    if (env_state == eg_attack) return;
    env_state = eg_attack;
    if (!restart) {
        ssg_inverted = (ssg_eg & 8) ? (ssg_eg >> 2) & 1 : 0;
        phase = 0;
    }
    // clock_envelope does not move the level at these rates, so the jump to full volume has to
    // happen here.
    if (rate[eg_attack] >= 62) env_att = 0;
}

void fm_operator::start_release() {
    if (env_state == eg_release) return;
    env_state = eg_release;
    // While inverted, the heard level is 0x200 minus the stored one. Storing the heard level
    // before dropping the inversion avoids a jump: 0x80 inverted sounds as 0x180 and release goes
    // on from 0x180.
    if (ssg_inverted) {
        env_att = (0x200 - env_att) & 0x3FF;
        ssg_inverted = 0;
    }
}

void fm_operator::change_key(uint8_t on) {
    key_state = on;
    if (on)
        start_attack(false);
    else
        start_release();
}

// Acts when the envelope has fallen to 0x200, the end of an SSG-EG ramp. Bit 0 of the shape holds
// the final level; otherwise bit 1 flips the inversion and the attack starts again.
void fm_operator::clock_ssg_eg() {
    if (!(env_att & 0x200)) return;
    uint32_t m = ssg_eg & 7;
    if (m & 1) {
        // Hold: the level ends high or low.
        ssg_inverted = ((m >> 2) ^ (m >> 1)) & 1;
        // Stored 0x200 with inversion is heard as 0, the loudest level; 0x3FF without inversion is
        // silence. An attack in progress is left to finish.
        if (env_state != eg_attack) env_att = ssg_inverted ? 0x200 : 0x3FF;
    } else {
        ssg_inverted ^= (m >> 1) & 1;
        if (env_state == eg_decay || env_state == eg_sustain) start_attack(true);
        // A repeating ramp that doesn't alternate also restarts the waveform; an alternating one
        // lets it run on.
        if (!(m & 2)) phase = 0;
    }
    // A release under SSG-EG ends at 0x200, so the level drops to silence, where fm_channel::clock
    // can skip the operator.
    if (env_state == eg_release) env_att = 0x3FF;
}

[[gnu::always_inline]] inline void fm_operator::clock_envelope(uint32_t counter) {
    // This test must precede the attack step: at level 0 the attack formula would give -1. Both
    // state changes can happen in one call, so a sustain level of 0 passes straight through decay.
    if (env_state == eg_attack && env_att == 0) env_state = eg_decay;
    if (env_state == eg_decay && env_att >= sustain_att) env_state = eg_sustain;
    uint32_t r = rate[env_state];
    uint32_t shift = r >> 2;
    // The shift sets how often a rate acts: the low 11 bits are clear once every 2^(11 - shift)
    // counts. Rate 40 has shift 10 and acts on every second count; from shift 11 on, every count
    // qualifies.
    uint32_t c = counter << shift;
    if (c & 0x7FF) return;
    uint32_t inc = eg_increment(r, (c >> (shift <= 11 ? 11 : shift)) & 7);
    if (env_state == eg_attack) {
        // Rates 62 and 63 only act at key-on.
        if (r < 62) {
            int32_t a = int32_t(env_att);
            // Each step removes a share of the remaining distance, giving an exponential rise.
            // From 1023 with increment 1, -1024 >> 4 is -64, leaving 959. The shift rounds towards
            // minus infinity, so a level of 1 still reaches 0.
            a += ((~a) * int32_t(inc)) >> 4;
            env_att = uint32_t(a);
        }
    } else {
        // With SSG-EG on, the level falls four times as fast and stops moving at 0x200, where
        // clock_ssg_eg takes over.
        if (!(ssg_eg & 8))
            env_att += inc;
        else if (env_att < 0x200)
            env_att += 4 * inc;
        if (env_att >= 0x400) env_att = 0x3FF;
    }
}

// Adds envelope, tremolo and total level on the same 10-bit scale, where 64 units halve the
// amplitude. Clamping keeps the shift in volume small enough to be defined.
[[gnu::always_inline]] inline uint32_t fm_operator::attenuation(uint32_t am_offset) const {
    uint32_t a = env_att;
    if (ssg_inverted) a = (0x200 - a) & 0x3FF;
    if (am_enable) a += am_offset;
    a += tl_att;
    return a > 0x3FF ? 0x3FF : a;
}

// Multiplies sine and envelope by adding logarithms. Phase 128 gives 127, so at attenuation 0 the
// result is pow_table[127] = 5792; an attenuation of 64 adds 256 and shifts that to 2896. The
// phase is masked to 10 bits, so negative modulation wraps correctly.
[[gnu::always_inline]] inline int32_t fm_operator::volume(uint32_t phase_index, uint32_t am_offset) const {
    if (env_att > eg_quiet) return 0;
    uint32_t w = sin_table[phase_index & 0x3FF];
    // At most 0x859 + 0xFFC: the shift stays below 25.
    uint32_t att = (w & 0x7FFF) + (attenuation(am_offset) << 2);
    int32_t v = pow_table[att & 0xFF] >> (att >> 8);
    return (w & 0x8000) ? -v : v;
}

// ---- FM channel ----

[[gnu::always_inline]] inline bool fm_channel::clock(uint32_t env_counter, int32_t lfo_pm, bool env_clock) {
    // fb holds the last two outputs of operator 1. fb_in was set by the previous sample, so this
    // must run once per sample and before output.
    fb[0] = fb[1];
    fb[1] = fb_in;
    bool pm_on = pms != 0 && lfo_pm != 0;
    bool heard = false;
    for (fm_operator& o : op) {
        o.clock_keystate();
        // A released operator at full attenuation stays there, and key-on resets its phase.
        if (o.env_att == 0x3FF && o.env_state == fm_operator::eg_release) continue;
        if (o.ssg_eg & 8) o.clock_ssg_eg();
        if (env_clock) o.clock_envelope(env_counter);
        uint32_t s = o.step;
        if (pm_on) {
            // The LFO value changes every few hundred samples; keep the step it gives.
            int32_t k = int32_t(pms) << 8 | (lfo_pm & 0xFF);
            if (o.pm_key != k) {
                o.pm_key = k;
                o.pm_step = o.phase_step(pms, lfo_pm);
            }
            s = o.pm_step;
        }
        o.phase = (o.phase + s) & 0xFFFFF;
        heard |= o.env_att <= eg_quiet;
    }
    return heard;
}

void fm_channel::output(int32_t& left, int32_t& right, uint32_t lfo_am) {
    static constexpr uint8_t am_shift[4] = {7, 3, 1, 0};
    // lfo_am is at most 63, so a depth of 0 gives 126 >> 7 = 0 and turns tremolo off; depth 3 lets
    // the full 126 through.
    uint32_t am = (lfo_am << 1) >> am_shift[ams];
    int32_t mod = 0;
    // Averages two past samples to steady the feedback. Level 7 shifts by 3, and each lower level
    // halves the effect.
    if (feedback) mod = (int32_t(fb[0]) + fb[1]) >> (10 - feedback);
    int32_t o1 = op[0].volume((op[0].phase >> 10) + uint32_t(mod), am);
    fb_in = int16_t(o1);
    // Operator 1 is computed first even for a muted channel, so its feedback history stays
    // current. The other operators' phases still advance in clock, so unmuting picks up in place.
    if (!out_left && !out_right) return;
    int32_t o2, o3, r;
    // The algorithm decides which operators modulate others and which are heard. Modulators enter
    // the next phase index halved, up to about four cycles; each heard operator is halved as well,
    // so four together reach at most 16336.
    switch (algorithm) {
        case 0:
            o2 = op[1].volume((op[1].phase >> 10) + uint32_t(o1 >> 1), am);
            o3 = op[2].volume((op[2].phase >> 10) + uint32_t(o2 >> 1), am);
            r = op[3].volume((op[3].phase >> 10) + uint32_t(o3 >> 1), am) >> 1;
            break;
        // Operators 1 and 2 are summed to modulate operator 3, which modulates 4.
        case 1:
            o2 = op[1].volume(op[1].phase >> 10, am);
            o3 = op[2].volume((op[2].phase >> 10) + uint32_t(int32_t(int16_t(o1 + o2)) >> 1), am);
            r = op[3].volume((op[3].phase >> 10) + uint32_t(o3 >> 1), am) >> 1;
            break;
        // Operator 4 is modulated by operator 1 plus the chain from 2 to 3.
        case 2:
            o2 = op[1].volume(op[1].phase >> 10, am);
            o3 = op[2].volume((op[2].phase >> 10) + uint32_t(o2 >> 1), am);
            r = op[3].volume((op[3].phase >> 10) + uint32_t(int32_t(int16_t(o1 + o3)) >> 1), am) >> 1;
            break;
        // Operator 4 is modulated by operator 3 plus the chain from 1 to 2.
        case 3:
            o2 = op[1].volume((op[1].phase >> 10) + uint32_t(o1 >> 1), am);
            o3 = op[2].volume(op[2].phase >> 10, am);
            r = op[3].volume((op[3].phase >> 10) + uint32_t(int32_t(int16_t(o2 + o3)) >> 1), am) >> 1;
            break;
        case 4:
            o2 = op[1].volume((op[1].phase >> 10) + uint32_t(o1 >> 1), am);
            o3 = op[2].volume(op[2].phase >> 10, am);
            r = op[3].volume((op[3].phase >> 10) + uint32_t(o3 >> 1), am) >> 1;
            r += o2 >> 1;
            break;
        // Operator 1 modulates the other three, all of which are heard.
        case 5:
            o2 = op[1].volume((op[1].phase >> 10) + uint32_t(o1 >> 1), am);
            o3 = op[2].volume((op[2].phase >> 10) + uint32_t(o1 >> 1), am);
            r = op[3].volume((op[3].phase >> 10) + uint32_t(o1 >> 1), am) >> 1;
            r += (o2 >> 1) + (o3 >> 1);
            break;
        case 6:
            o2 = op[1].volume((op[1].phase >> 10) + uint32_t(o1 >> 1), am);
            o3 = op[2].volume(op[2].phase >> 10, am);
            r = op[3].volume(op[3].phase >> 10, am) >> 1;
            r += (o2 >> 1) + (o3 >> 1);
            break;
        default:
            o2 = op[1].volume(op[1].phase >> 10, am);
            o3 = op[2].volume(op[2].phase >> 10, am);
            r = op[3].volume(op[3].phase >> 10, am) >> 1;
            r += (o1 >> 1) + (o2 >> 1) + (o3 >> 1);
            break;
    }
    if (r > 32767) r = 32767;
    if (r < -32768) r = -32768;
    if (out_left) left += r;
    if (out_right) right += r;
}

// ---- SSG ----

void ssg_engine::reset() { *this = ssg_engine(); }

void ssg_engine::write(uint32_t reg, uint8_t data) {
    reg &= 15;
    regs[reg] = data;
    // Periods are rebuilt from the stored bytes on every write, so the two halves of a period may
    // be written in any order.
    for (int c = 0; c < 3; c++) tone_period[c] = regs[c * 2] | uint32_t(regs[c * 2 + 1] & 0x0F) << 8;
    noise_period = regs[6] & 0x1F;
    env_period = regs[0x0B] | uint32_t(regs[0x0C]) << 8;
    // Any write to the shape register restarts the envelope, even with the same value.
    if (reg == 0x0D) env_step = 0;
    // These flags record which generators can affect the sound: a channel with zero volume needs
    // none, and a mixer bit enables its source when clear. ymchip_generate relies on them to skip
    // fine clocking.
    tone_heard = noise_heard = env_heard = 0;
    for (int c = 0; c < 3; c++) {
        uint8_t amp = regs[8 + c];
        if (!(amp & 0x1F)) continue;
        if (!(regs[7] & (1 << c))) tone_heard |= uint8_t(1 << c);
        if (!(regs[7] & (8 << c))) noise_heard = 1;
        if (amp & 0x10) env_heard = 1;
    }
    changed = 1;
}

namespace {

// Events of a counter that acts on reaching its period and restarts from 0, over n clocks.
inline uint32_t counter_events(uint32_t& count, uint32_t period, uint32_t n) {
    // A count already at or past a newly lowered period fires on the next clock. Count 3, period 5
    // and n 13 fire first after 2 clocks; the other 11 hold two full periods, so the result is 3
    // events with the count at 1. The period must not be 0.
    uint32_t first = count < period ? period - count : 1;
    if (n < first) {
        count += n;
        return 0;
    }
    uint32_t rest = n - first;
    if (rest < period) {  // the usual case; no division
        count = rest;
        return 1;
    }
    count = rest % period;
    return 1 + rest / period;
}

}  // namespace

// Jumps n clocks ahead without producing output. Only the parity of a tone's events matters, as
// each one flips the square wave, but noise and envelope must be stepped event by event. Periods
// of 0 behave as 1.
void ssg_engine::advance(uint32_t n) {
    for (int c = 0; c < 3; c++) {
        uint32_t p = tone_period[c] ? tone_period[c] : 1;
        tone_state[c] ^= counter_events(tone_count[c], p, n) & 1;
    }
    for (uint32_t k = counter_events(noise_count, noise_period ? noise_period * 2 : 2, n); k; k--) {
        // A 17-bit shift register: the XOR of bits 0 and 3 goes in at bit 17 and moves to bit 16
        // with the shift.
        noise_state ^= ((noise_state ^ (noise_state >> 3)) & 1) << 17;
        noise_state >>= 1;
    }
    for (uint32_t k = counter_events(env_count, env_period ? env_period : 1, n); k; k--)
        if (++env_step >= 64) env_step = ((regs[0x0D] & 1) || !(regs[0x0D] & 8)) ? 32 : 0;
}

// Recomputes the level from the current generator states and clears the changed mark that write
// sets.
void ssg_engine::update() {
    changed = 0;
    uint32_t shape = regs[0x0D];
    uint32_t cont = (shape >> 3) & 1, attack = (shape >> 2) & 1, alt = (shape >> 1) & 1, hold = shape & 1;
    uint32_t env;
    // After the first ramp, a held or one-shot shape keeps one value. Shape 0x0D (attack, hold)
    // stays at 31, shape 0x09 at 0, and shapes without the continue bit end at 0.
    if ((hold | (cont ^ 1)) && env_step >= 32) {
        env = ((attack ^ alt) & cont) ? 31 : 0;
    } else {
        uint32_t a = attack;
        // Alternating shapes reverse on the second ramp, so shape 0x0E climbs from 0 to 31 and
        // then falls back to 0.
        if (alt) a ^= (env_step >> 5) & 1;
        env = (env_step & 31) ^ (a ? 0 : 31);
    }
    int32_t sum = 0;
    uint32_t mixer = regs[7];
    for (int c = 0; c < 3; c++) {
        // A set mixer bit forces its source to 1, so a channel with tone and noise both off puts
        // out its volume as a constant level.
        uint32_t noise_on = ((mixer >> (3 + c)) & 1) | (noise_state & 1);
        uint32_t tone_on = ((mixer >> c) & 1) | tone_state[c];
        if (noise_on & tone_on) {
            uint32_t amp = regs[8 + c];
            // A 4-bit volume maps to the odd 5-bit levels: 8 becomes 17, or amplitude 1595. Volume
            // 0 would give level 1, which is still audible, so the next line makes it silent.
            uint32_t vol = (amp & 0x10) ? env : ((amp & 0x0F) << 1) | 1;
            if (!(amp & 0x10) && (amp & 0x0F) == 0) vol = 0;
            sum += ssg_amplitude[vol];
        }
    }
    level = sum;
}

// ---- ADPCM-A ----

void adpcm_a_channel::key(bool on) {
    playing = on ? 1 : 0;
    if (on) {
        address = start << 8;
        nibble = 0;
        byte = 0;
        accumulator = 0;
        step_index = 0;
    }
}

// Decodes one 4-bit sample and returns true only when the end address is reached, so that the
// caller can latch the end flag.
bool adpcm_a_channel::clock(ym_interface& host) {
    if (!playing) {
        accumulator = 0;
        return false;
    }
    uint32_t data;
    if (nibble == 0) {
        // The end is found on the low 20 bits of the address.
        if (((address ^ ((end + 1) << 8)) & 0xFFFFF) == 0) {
            playing = 0;
            accumulator = 0;
            return true;
        }
        byte = host.on_sample_read(access_adpcm_a, address++);
        data = byte >> 4;
        nibble = 1;
    } else {
        data = byte & 0x0F;
        nibble = 0;
    }
    // Uses the step size from before this nibble; the index moves afterwards. From index 0, nibble
    // 7 adds 15 * 16 / 8 = 30 and moves the index to 9.
    int32_t delta = (2 * int32_t(data & 7) + 1) * adpcm_a_steps[step_index] / 8;
    if (data & 8) delta = -delta;
    // The 12-bit accumulator wraps on overflow instead of saturating.
    accumulator = (accumulator + delta) & 0xFFF;
    step_index += adpcm_a_index_step[data & 7];
    if (step_index < 0) step_index = 0;
    if (step_index > 48) step_index = 48;
    return false;
}

// Both level registers hold loudness, so they are inverted and added as attenuation. Each 8 units
// halve the sound, the units between scale it by 15 down to 8, and 63 or more is silent.
int32_t adpcm_a_channel::output(uint8_t total_level) const {
    int32_t vol = (level ^ 0x1F) + (total_level ^ 0x3F);
    if (vol >= 63) return 0;
    int32_t mul = 15 - (vol & 7);
    int32_t shift = 5 + (vol >> 3);
    // Moving the 12-bit value to the top of a 16-bit word makes its bit 11 the sign.
    int32_t v = int32_t(int16_t(uint16_t(accumulator << 4)));
    return ((v * mul) >> shift) & ~3;
}

// ---- ADPCM-B ----

void adpcm_b_channel::load_start() {
    address = start << 8;
    nibble = 0;
    byte = 0;
    position = 0;
    accumulator = 0;
    prev_accumulator = 0;
    adpcm_step = 127;
}

void adpcm_b_channel::write(uint32_t reg, uint8_t data) {
    switch (reg) {
        case 0x10:
            control = data;
            // The end flag is cleared by the next clock call, not by the write itself.
            control_written = 1;
            // The reset bit wins over the start bit and silences the output. With neither bit set,
            // playback stops but the accumulators remain, so output keeps holding the last level.
            if (data & 0x01) {
                playing = 0;
                accumulator = prev_accumulator = 0;
            } else if (data & 0x80) {
                playing = 1;
                load_start();
            } else {
                playing = 0;
            }
            break;
        case 0x11:
            pan = data;
            break;
        case 0x12:
            start = (start & 0xFF00) | data;
            break;
        case 0x13:
            start = (start & 0x00FF) | uint32_t(data) << 8;
            break;
        case 0x14:
            end = (end & 0xFF00) | data;
            break;
        case 0x15:
            end = (end & 0x00FF) | uint32_t(data) << 8;
            break;
        case 0x19:
            delta_n = (delta_n & 0xFF00) | data;
            break;
        case 0x1A:
            delta_n = (delta_n & 0x00FF) | uint32_t(data) << 8;
            break;
        case 0x1B:
            level = data;
            break;
        default:
            break;
    }
}

void adpcm_b_channel::clock(ym_interface& host) {
    if (control_written) {
        control_written = 0;
        end_flag = 0;
    }
    if (!playing) return;
    // position is a 16-bit fraction, and a nibble is decoded only on carry. A delta_n of 0x8000
    // gives one nibble every two samples.
    uint32_t p = position + delta_n;
    position = p & 0xFFFF;
    if (p < 0x10000) return;
    if (nibble == 0) byte = host.on_sample_read(access_adpcm_b, address);
    uint32_t data = nibble == 0 ? byte >> 4 : byte & 0x0F;
    nibble ^= 1;
    if (nibble == 0) {
        // Checked after the low nibble, so the whole last byte of the end block is read. Without
        // repeat, the final nibble is dropped and the output goes to 0.
        if (address == ((end << 8) | 0xFF)) {
            if (control & 0x10) {
                load_start();
            } else {
                accumulator = prev_accumulator = 0;
                playing = 0;
                end_flag = 1;
                return;
            }
        } else {
            address = (address + 1) & 0xFFFFFF;
        }
    }
    prev_accumulator = accumulator;
    int32_t delta = (2 * int32_t(data & 7) + 1) * adpcm_step / 8;
    if (data & 8) delta = -delta;
    int32_t a = accumulator + delta;
    accumulator = a < -32768 ? -32768 : (a > 32767 ? 32767 : a);
    // Adapts the step for the next nibble. From 127, nibble 7 changes the signal by 238 and raises
    // the step to 127 * 153 / 64 = 303.
    int32_t s = adpcm_step * adpcm_b_scale[data & 7] / 64;
    adpcm_step = s < 127 ? 127 : (s > 24576 ? 24576 : s);
}

int32_t adpcm_b_channel::output() const {
    // Interpolates between the last two decoded values by position. The weights add up to 0x10000,
    // so the sum fits in 32 bits. From 0 to 1000 at position 0x4000 the result is 250.
    int32_t r = (prev_accumulator * int32_t((position ^ 0xFFFF) + 1) + accumulator * int32_t(position)) >> 16;
    return (r * int32_t(level)) >> 9;
}

// ---- Chip ----

void ym2610_chip::index_channels() {
    fm_count = 0;
    for (uint8_t c = 0; c < 6; c++)
        if (channel_mask & (1u << c)) fm_index[fm_count++] = c;
}

void ym2610_chip::prepare_channel(int ch) {
    fm_channel& c = channel[ch];
    bool multi = ch == 2 && (mode & 0xC0) != 0;
    // Channel 2's special mode: operators 1, 2 and 3 take A9/AD, AA/AE and A8/AC.
    c.op[0].prepare(multi ? multi_block_freq[1] : c.block_freq);
    c.op[1].prepare(multi ? multi_block_freq[2] : c.block_freq);
    c.op[2].prepare(multi ? multi_block_freq[0] : c.block_freq);
    c.op[3].prepare(c.block_freq);
}

void ym2610_chip::write_fm(uint32_t index, uint8_t data) {
    uint32_t bank = index >> 8;
    uint32_t r = index & 0xFF;
    if (r < 0x30) {
        if (bank) return;
        if (r == 0x22) {
            lfo_control = data;
            if (!(data & 8)) {
                lfo_sub = lfo_step = 0;
            }
            dirty = 0x3F;
        } else if (r == 0x27) {
            // The host receives the write and decides when to pass it on through
            // ym_interface::on_mode_write.
            host->on_mode_write(data);
        } else if (r == 0x28) {
            uint32_t ch = data & 3;
            if (ch == 3) return;
            ch += ((data >> 2) & 1) * 3;
            for (int i = 0; i < 4; i++) {
                fm_operator& o = channel[ch].op[i];
                // Bit 0 is the key set by the register and bit 1 the one set by timer A, so a
                // register write must keep bit 1. Data 0xF5 selects channel 1 + 3 = 4 and keys all
                // four operators.
                o.key_live = uint8_t((o.key_live & 2) | ((data >> (4 + i)) & 1));
            }
        }
        regs[index] = data;
        return;
    }
    uint32_t cn = r & 3;
    if (cn == 3) return;
    uint32_t ch = cn + bank * 3;
    fm_channel& c = channel[ch];
    if (r < 0xA0) {
        // Register slots run operator 1, 3, 2, 4.
        static constexpr int slot_to_op[4] = {0, 2, 1, 3};
        fm_operator& o = c.op[slot_to_op[(r >> 2) & 3]];
        regs[index] = data;
        switch (r & 0xF0) {
            case 0x30:
                o.detune = (data >> 4) & 7;
                o.multiple = data & 15;
                break;
            case 0x40:
                o.total_level = data & 0x7F;
                break;
            case 0x50:
                o.key_scale = data >> 6;
                o.attack_rate = data & 31;
                break;
            case 0x60:
                o.am_enable = data >> 7;
                o.decay_rate = data & 31;
                break;
            case 0x70:
                o.sustain_rate = data & 31;
                break;
            case 0x80:
                o.sustain_level = data >> 4;
                o.release_rate = data & 15;
                break;
            case 0x90:
                o.ssg_eg = data & 15;
                // SSG-EG switched off mid-note drops the mirroring at once.
                if (!(data & 8)) o.ssg_inverted = 0;
                break;
            default:
                break;
        }
        dirty |= uint8_t(1 << ch);
        return;
    }
    if (r < 0xB0) {
        uint32_t hi = (r >> 2) & 1;  // A4-A6 / AC-AE write the latch
        uint32_t multi = (r >> 3) & 1;
        if (hi) {
            // The latch belongs to the bank, not the channel, and bit 7 marks it as fresh. Writing
            // 0x22 and then a low byte of 0x69 gives 0x2269: block 4, fnum 0x269.
            freq_latch[bank][multi] = uint8_t(data | 0x80);
            return;
        }
        // The low byte takes effect only with a high byte written since the last commit; alone
        // it is lost.
        uint8_t& latch = freq_latch[bank][multi];
        if (!(latch & 0x80)) return;
        latch &= 0x7F;
        uint32_t bf = uint32_t(latch & 0x3F) << 8 | data;
        if (!multi) {
            c.block_freq = bf;
            dirty |= uint8_t(1 << ch);
        } else if (bank == 0) {
            multi_block_freq[cn] = bf;
            dirty |= 1 << 2;
        }
        return;
    }
    regs[index] = data;
    if (r < 0xB4) {
        c.algorithm = data & 7;
        c.feedback = (data >> 3) & 7;
    } else if (r < 0xB8) {
        c.out_left = data >> 7;
        c.out_right = (data >> 6) & 1;
        c.ams = (data >> 4) & 3;
        c.pms = data & 7;
    }
    dirty |= uint8_t(1 << ch);
}

// Keeps the ADPCM-A sum for reuse, since those channels are clocked only on every third frame.
void ym2610_chip::mix_adpcm_a() {
    int32_t l = 0, r = 0;
    for (const adpcm_a_channel& a : adpcm_a) {
        if (a.accumulator == 0) continue;
        int32_t v = a.output(adpcm_a_total);
        if (a.pan & 0x80) l += v;
        if (a.pan & 0x40) r += v;
    }
    adpcm_a_left = l;
    adpcm_a_right = r;
}

void ym2610_chip::write_adpcm_a(uint32_t index, uint8_t data) {
    write_adpcm_a_reg(index, data);
    // A stopped channel with a leftover accumulator still counts as busy, so it gets the one more
    // clock that clears it. The remix makes a pan or level change heard on the next frame.
    adpcm_a_busy = 0;
    for (const adpcm_a_channel& a : adpcm_a) adpcm_a_busy |= a.playing | (a.accumulator != 0);
    mix_adpcm_a();
}

void ym2610_chip::write_adpcm_a_reg(uint32_t index, uint8_t data) {
    uint32_t r = index & 0x3F;
    if (r == 0x00) {
        for (int c = 0; c < 6; c++)
            if (data & (1 << c)) adpcm_a[c].key(!(data & 0x80));
        return;
    }
    if (r == 0x01) {
        adpcm_a_total = data & 0x3F;
        return;
    }
    uint32_t c = r & 7;
    if (c > 5) return;
    adpcm_a_channel& a = adpcm_a[c];
    switch (r & 0x38) {
        case 0x08:
            a.pan = data & 0xC0;
            a.level = data & 0x1F;
            break;
        case 0x10:
            a.start = (a.start & 0xFF00) | data;
            break;
        case 0x18:
            a.start = (a.start & 0x00FF) | uint32_t(data) << 8;
            break;
        case 0x20:
            a.end = (a.end & 0xFF00) | data;
            break;
        case 0x28:
            a.end = (a.end & 0x00FF) | uint32_t(data) << 8;
            break;
        default:
            break;
    }
}

void ym2610_chip::write_low(uint32_t index, uint8_t data) {
    if (index < 0x0E) {
        ssg.write(index, data);
    } else if (index < 0x10) {
        // The I/O ports are not bonded out.
    } else if (index == 0x1C) {
        // Flag control: a set bit clears that ADPCM-A end flag and hides the flag while it stays
        // set; the flag still latches meanwhile and shows once the bit is cleared. ADPCM-B's flag
        // is the channel's own state and is only hidden.
        flag_mask = uint8_t(~data & 0xBF);
        eos_status &= uint8_t(~data);
    } else if (index < 0x1C) {
        adpcm_b.write(index, data);
    } else if (index >= 0x20) {
        write_fm(index, data);
    }
}

void ymchip_mode_write(ym2610_chip& chip, uint8_t data) {
    uint8_t old = chip.mode;
    chip.mode = data;
    chip.regs[0x27] = data;
    // Only a change in channel 2's mode bits alters which frequencies its operators use.
    if ((old ^ data) & 0xC0) chip.dirty |= 1 << 2;
    if (data & 0x10) chip.timer_status &= ~1;
    if (data & 0x20) chip.timer_status &= ~2;
    // Timers respond to edges of the load bits, so rewriting the same value does not restart a
    // running timer. A timer A value of 1000 asks for 24 * 144 = 3456, and -1 is passed when the
    // bit goes off.
    if ((old ^ data) & 1) {
        int32_t ta = int32_t(chip.regs[0x24]) << 2 | (chip.regs[0x25] & 3);
        chip.host->on_timer_request(0, (data & 1) ? (1024 - ta) * 144 : -1);
    }
    if ((old ^ data) & 2) {
        int32_t tb = chip.regs[0x26];
        chip.host->on_timer_request(1, (data & 2) ? (256 - tb) * 2304 : -1);
    }
    chip.host->on_irq_check();
}

void ymchip_check_irq(ym2610_chip& chip) {
    // Shifts the two enable bits in line with the timer flags. The host is told only when the
    // combined line changes.
    uint8_t enable = (chip.mode >> 2) & 3;
    uint8_t state = (chip.timer_status & enable) ? 1 : 0;
    if (state != chip.irq_state) {
        chip.irq_state = state;
        chip.host->on_irq_change(state != 0);
    }
}

}  // namespace vym

using namespace vym;

void ymchip_construct(ym2610_chip& chip, ym_interface& host, uint32_t channel_mask) {
    make_tables();
    // Builds the object in the caller's storage. Chip and host then hold each other's addresses,
    // so neither may be moved while in use.
    new (&chip) ym2610_chip();
    chip.host = &host;
    chip.channel_mask = channel_mask & 0x3F;
    chip.index_channels();
    host.engine = &chip;
}

void ymchip_set_output_rate(ym2610_chip& chip) { chip.medium_rate = 1; }

void ymchip_timer_expired(ym2610_chip& chip, uint32_t timer) {
    if (timer == 0) {
        if (chip.mode & 0x04) chip.timer_status |= 1;
        // CSM: timer A keys all of channel 2's operators on for one sample.
        if ((chip.mode & 0xC0) == 0x80)
            for (fm_operator& o : chip.channel[2].op) o.key_live |= 2;
        // Each host request covers one period, so a running timer is asked for again here. The
        // period is read afresh, so a changed register value takes effect from this expiry.
        if (chip.mode & 0x01) {
            int32_t ta = int32_t(chip.regs[0x24]) << 2 | (chip.regs[0x25] & 3);
            chip.host->on_timer_request(0, (1024 - ta) * 144);
        }
    } else {
        if (chip.mode & 0x08) chip.timer_status |= 2;
        if (chip.mode & 0x02) chip.host->on_timer_request(1, (256 - int32_t(chip.regs[0x26])) * 2304);
    }
    chip.host->on_irq_check();
}

void ymchip_reset(ym2610_chip& chip) {
    // Host, channel mask and rate setting are saved because the next construction wipes the whole
    // object. The host's engine pointer remains valid, as the address does not change.
    ym_interface* host = chip.host;
    uint32_t mask = chip.channel_mask;
    uint8_t rate = chip.medium_rate;
    new (&chip) ym2610_chip();
    chip.host = host;
    chip.channel_mask = mask;
    chip.index_channels();
    chip.medium_rate = rate;
    chip.ssg.reset();
    for (int b = 0; b < 2; b++)
        for (int c = 0; c < 3; c++) chip.regs[b * 0x100 + 0xB4 + c] = 0xC0;
    for (int c = 0; c < 6; c++) chip.prepare_channel(c);
    chip.dirty = 0;
    host->on_irq_check();
}

// Even offsets select a register and odd ones write it. Bit 8 of the address records which port
// selected it, and data sent through the other port is dropped.
void ymchip_write(ym2610_chip& chip, uint32_t offset, uint8_t value) {
    switch (offset & 3) {
        case 0:
            chip.address = value;
            break;
        case 1:
            if (!(chip.address & 0x100)) chip.write_low(chip.address, value);
            break;
        case 2:
            chip.address = 0x100 | value;
            break;
        case 3:
            if (chip.address & 0x100) {
                uint32_t r = chip.address & 0xFF;
                if (r < 0x30)
                    chip.write_adpcm_a(r, value);
                else
                    chip.write_fm(chip.address, value);
            }
            break;
    }
}

uint8_t ymchip_read(ym2610_chip& chip, uint32_t offset) {
    switch (offset & 3) {
        case 0:
            return uint8_t((chip.timer_status & 3) | (chip.host->on_busy_query() ? 0x80 : 0));
        case 1:
            // The I/O ports are not bonded out and read high; 0xFF holds the chip's ID.
            if (chip.address < 0x0E) return chip.ssg.regs[chip.address];
            if (chip.address < 0x10) return 0xFF;
            return chip.address == 0xFF ? 0x01 : 0;
        case 2:
            return uint8_t((chip.eos_status | chip.adpcm_b.end_flag << 7) & chip.flag_mask);
        default:
            return 0;
    }
}

// Writes three values per frame, left, right and SSG, so outputs must hold 3 * count entries.
void ymchip_generate(ym2610_chip& chip, int32_t* outputs, uint32_t count) {
    ym_interface& host = *chip.host;
    for (uint32_t n = 0; n < count; n++, outputs += 3) {
        if (chip.dirty) {
            for (int c = 0; c < 6; c++)
                if (chip.dirty & (1 << c)) chip.prepare_channel(c);
            chip.dirty = 0;
        }
        // Envelope clock every third sample; the low two bits count 0, 1, 2.
        if ((++chip.env_counter & 3) == 3) chip.env_counter++;
        bool env_clock = (chip.env_counter & 3) == 0;
        uint32_t eg_count = chip.env_counter >> 2;

        // LFO: a 7-bit step counter; AM is a triangle, PM a signed 3-bit reflected wave.
        // The divider restarts two counts in, so after the first step the period is one
        // sample shorter than the count.
        if (chip.lfo_control & 8) {
            uint32_t sub = chip.lfo_sub++;
            if (sub >= lfo_period[chip.lfo_control & 7]) {
                chip.lfo_sub = 2;
                chip.lfo_step = (chip.lfo_step + 1) & 0x7F;
            }
        }
        uint32_t st = chip.lfo_step;
        // AM falls from 63 to 0 over steps 0-63 and rises again over 64-127. PM climbs to 7 and
        // back in the first half, then does the same with a negative sign.
        chip.lfo_am = (st & 0x40) ? st & 0x3F : (st & 0x3F) ^ 0x3F;
        int32_t pm = (st >> 2) & 7;
        if (st & 0x20) pm ^= 7;
        chip.lfo_pm = (st & 0x40) ? -pm : pm;
        if (!(chip.lfo_control & 8)) chip.lfo_pm = 0;

        // Each FM channel is clocked, then heard; one wholly quiet gives 0 and feeds back 0.
        int32_t left = 0, right = 0;
        for (uint32_t i = 0; i < chip.fm_count; i++) {
            fm_channel& ch = chip.channel[chip.fm_index[i]];
            if (ch.clock(eg_count, chip.lfo_pm, env_clock))
                ch.output(left, right, chip.lfo_am);
            else
                ch.fb_in = 0;
        }

        // SSG: 4.5 of its samples per frame, two frames sharing the middle sample.
        int32_t acc;
        uint32_t ssg_clocks = chip.ssg_phase == 0 ? 5 : 4;
        // When the level cannot change within the frame, 4 * 2 * level + level = 9 * level gives
        // the same sum as clocking one by one.
        bool ssg_quiet = chip.ssg.quiet_clocks() > ssg_clocks;
        if (ssg_quiet || !chip.ssg.heard()) {
            // Nothing that is heard acts within this frame: the level holds.
            int32_t level = chip.ssg.output();
            if (ssg_quiet)
                chip.ssg.skip(ssg_clocks);
            else
                chip.ssg.advance(ssg_clocks);
            if (chip.ssg_phase == 0) {
                acc = 9 * level;
                chip.ssg_last = level;
            } else {
                acc = chip.ssg_last + 8 * level;
            }
        } else if (chip.ssg_phase == 0) {
            acc = 0;
            for (int i = 0; i < 4; i++) {
                chip.ssg.clock();
                acc += 2 * chip.ssg.output();
            }
            chip.ssg.clock();
            // This fifth sample lies across the frame boundary, so it counts once here and once at
            // the start of the next frame, which must therefore follow in order.
            chip.ssg_last = chip.ssg.output();
            acc += chip.ssg_last;
        } else {
            acc = chip.ssg_last;
            for (int i = 0; i < 4; i++) {
                chip.ssg.clock();
                acc += 2 * chip.ssg.output();
            }
        }
        chip.ssg_phase ^= 1;

        // A stopped channel's output clears on its next clock, heard or not.
        if (env_clock && chip.adpcm_a_busy) {
            uint8_t busy = 0;
            for (int c = 0; c < 6; c++) {
                adpcm_a_channel& a = chip.adpcm_a[c];
                if (a.clock(host)) chip.eos_status |= uint8_t(1 << c);
                busy |= a.playing;
            }
            chip.adpcm_a_busy = busy;
            chip.mix_adpcm_a();
        }
        // A stopped channel still needs a clock after a control write, since that is where the end
        // flag is cleared.
        if (chip.adpcm_b.playing | chip.adpcm_b.control_written) chip.adpcm_b.clock(host);

        left += chip.adpcm_a_left;
        right += chip.adpcm_a_right;
        {
            // Added even when the channel is stopped, because its last level can still be held.
            int32_t v = chip.adpcm_b.output();
            if (chip.adpcm_b.pan & 0x80) left += v;
            if (chip.adpcm_b.pan & 0x40) right += v;
        }
        if (left > 32767) left = 32767;
        if (left < -32768) left = -32768;
        if (right > 32767) right = 32767;
        if (right < -32768) right = -32768;
        outputs[0] = left;
        outputs[1] = right;
        // acc carries a total weight of 9, so this is two thirds of the average level. Three
        // channels at 16382 give 442314 * 2 / 27 = 32764, which fits 16 bits without a clamp.
        outputs[2] = acc * 2 / 27;
    }
}
