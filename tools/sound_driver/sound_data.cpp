#include "tools/sound_driver/sound_data.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>

#include "tools/sound_driver/adpcm.h"
#include "tools/sound_driver/samples.h"
#include "tools/sound_driver/sound_commands.h"

namespace {

// ---- Instruments ----

struct fm_op {
    int dt, mul, tl, ks, ar, dr, sr, sl, rr;
};
struct fm_instrument {
    const char* name;
    int feedback, algorithm;
    fm_op op[4];  // operators 1-4
};

// clang-format off
const fm_instrument fm_instruments[] = {
    // Two stacked pairs; the modulators' short decay gives the pluck.
    {"bass", 4, 4, {{0, 1, 28, 1, 31, 10, 0, 2, 8}, {0, 1, 2, 1, 31, 6, 3, 4, 8},
                    {3, 2, 38, 1, 31, 12, 0, 3, 8}, {0, 1, 8, 1, 31, 6, 3, 4, 8}}},
    {"lead", 3, 4, {{0, 3, 36, 0, 31, 6, 0, 2, 6}, {0, 1, 4, 0, 28, 4, 1, 2, 6},
                    {3, 1, 40, 0, 31, 5, 0, 2, 6}, {7, 1, 10, 0, 28, 4, 1, 2, 6}}},
    // Four carriers slightly apart, slow attack.
    {"pad", 0, 7, {{1, 1, 20, 0, 16, 2, 0, 1, 5}, {5, 2, 32, 0, 16, 2, 0, 1, 5},
                   {3, 1, 22, 0, 15, 2, 0, 1, 5}, {7, 4, 44, 0, 16, 3, 0, 1, 5}}},
    // One pair at the note's own frequency: the fundamental dominates.
    {"chime", 0, 4, {{0, 2, 48, 0, 31, 4, 0, 2, 5}, {0, 1, 0, 0, 31, 2, 0, 1, 5},
                     {0, 1, 127, 0, 31, 0, 0, 0, 15}, {0, 1, 127, 0, 31, 0, 0, 0, 15}}},
};

struct ssg_instrument {
    const char* name;
    int mode;  // bit 0 tone, bit 1 noise
    int noise_period;
    std::vector<int> levels;  // one per tick; the last holds
};

const ssg_instrument ssg_instruments[] = {
    {"square", 1, 0, {11, 12, 12, 11, 11, 10}},
    {"hat", 2, 1, {12, 9, 6, 3, 0}},
    {"blip", 1, 0, {12, 10, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
    {"beep", 1, 0, {12}},
    {"rumble", 2, 28, {15, 15, 14, 14, 13, 13, 12, 12, 11, 11, 10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 5, 5, 4, 4,
                       3, 3, 2, 2, 1, 1, 0}},
    {"arp", 1, 0, {10, 9, 7, 5, 3, 1}},
};
// clang-format on

// ---- Music ----

// A track is written as words: "c4:12" a note (MIDI octaves, c4 = 60, sharps as "d#5") of 12 ticks,
// "s1:24" sample 1 on an ADPCM track, "r:12" a rest; a note, sample or rest without ":n" keeps the
// last length. "i2" selects instrument 2 (FM or SSG table by the track's kind), "v20" the sample
// level (ADPCM-A 0-31, ADPCM-B 0-255), "[" the point the track loops back to at its end; a track
// without "[" ends there. FM and SSG notes of two ticks or more key off on their last tick.
struct track_text {
    int kind;
    int channel;
    std::string text;
};
struct sequence {
    const char* name;
    int timer_b;  // 0 for effects: they keep the tempo that runs
    std::vector<track_text> tracks;
};

std::string times(int n, const std::string& s) {
    std::string r;
    for (int i = 0; i < n; i++) r += s + " ";
    return r;
}

// Song tracks use FM 0-2, SSG A and B, ADPCM-A 0-3 and ADPCM-B; effects FM 3, SSG C and ADPCM-A 4-5,
// so the two never fight over a channel (ADPCM-B is shared: the last one started plays).
std::vector<sequence> cartridge_songs() {
    std::vector<sequence> songs;
    // Title: C minor, i - VI - III - VII, after a count-in of four hats a quarter note apart.
    {
        const std::string count_in = "r:96 ";
        std::string bass = "i0 " + count_in + "[ " + times(2, "c2:12 c3:12 g2:12 c3:12") +
                           times(2, "g#1:12 g#2:12 d#2:12 g#2:12") + times(2, "d#2:12 d#3:12 a#2:12 d#3:12") +
                           times(2, "a#1:12 a#2:12 f2:12 a#2:12");
        std::string lead = "i1 " + count_in +
                           "[ g4:24 d#4:12 g4:12 c5:36 a#4:12 g#4:24 g4:12 f4:12 d#4:48 "
                           "g4:24 a#4:12 g4:12 d#5:36 d5:12 d5:24 c5:12 a#4:12 d5:48";
        std::string pad = "i2 " + count_in + "[ d#4:96 c4:96 g4:96 f4:96";
        std::string arp = "i5 " + count_in + "[ " + times(4, "c5:6 d#5:6 g5:6 c6:6") +
                          times(4, "g#4:6 c5:6 d#5:6 g#5:6") + times(4, "d#5:6 g5:6 a#5:6 d#6:6") +
                          times(4, "a#4:6 d5:6 f5:6 a#5:6");
        std::string hat = "i1 " + times(title_count_in_beats, "c6:24") + "[ " + times(32, "c6:12");
        std::string kick =
            "v25 " + count_in + "[ " + times(3, "s0:48 s0:36 s0:12") + "s0:48 s0:24 s3:12 s3:12";
        std::string snare =
            "v23 " + count_in + "[ " + times(3, "r:24 s1:48 s1:24") + "r:24 s1:48 s1:12 s1:12";
        std::string bell = "v160 " + count_in + "[ s0:192 s0:192";
        songs.push_back({"title",
                         0xC0,
                         // The hats first: the count-in's beats are then the first writes of their ticks.
                         {{kind_ssg, 1, hat},
                          {kind_fm, 0, bass},
                          {kind_fm, 1, lead},
                          {kind_fm, 2, pad},
                          {kind_ssg, 0, arp},
                          {kind_adpcm_a, 0, kick},
                          {kind_adpcm_a, 1, snare},
                          {kind_adpcm_b, 0, bell}}});
    }
    // Stage: A minor, a little faster.
    {
        std::string bass = "i0 [ " + times(4, "a1:10 a2:10") + times(4, "f1:10 f2:10") +
                           times(4, "g1:10 g2:10") + times(4, "e1:10 e2:10");
        std::string lead =
            "i1 [ e5:20 a5:20 g5:10 e5:10 d5:20 c5:20 d5:10 e5:10 c5:40 "
            "d5:20 g5:20 f5:10 d5:10 b4:20 e5:40 g#4:40";
        std::string pad = "i2 [ c5:80 a4:80 b4:80 g#4:80";
        std::string arp = "i0 [ " + times(4, "a5:10 r:10 e5:10 r:10") + "r:160";
        std::string hat = "i1 [ " + times(32, "c6:10");
        std::string kick = "v25 [ " + times(16, "s0:20");
        std::string snare = "v23 [ " + times(8, "r:20 s1:20");
        songs.push_back({"stage",
                         0xC8,
                         {{kind_fm, 0, bass},
                          {kind_fm, 1, lead},
                          {kind_fm, 2, pad},
                          {kind_ssg, 0, arp},
                          {kind_ssg, 1, hat},
                          {kind_adpcm_a, 0, kick},
                          {kind_adpcm_a, 1, snare}}});
    }
    // Fanfare: once, then the song ends; 50 ticks, so that it ends within a scene of the demo.
    songs.push_back({"fanfare",
                     0xC8,
                     {{kind_fm, 0, "i0 c3:15 g2:5 c3:30"},
                      {kind_fm, 1, "i1 c5:5 e5:5 g5:5 c6:35"},
                      {kind_fm, 2, "i2 e4:15 g4:35"},
                      {kind_ssg, 0, "i2 g5:5 c6:5 e6:5 g6:35"},
                      {kind_adpcm_a, 0, "v25 s0:15 s0:35"},
                      {kind_adpcm_a, 1, "v22 r:15 s1:3 s1:2 s1:3 s1:27"},
                      {kind_adpcm_b, 0, "v200 r:15 s0:35"}}});
    return songs;
}

std::vector<sequence> cartridge_effects() {
    return {
        {"chime", 0, {{kind_fm, 3, "i3 a4:40"}}},
        {"beep", 0, {{kind_ssg, 2, "i3 a5:20"}}},
        {"snare", 0, {{kind_adpcm_a, 4, "v31 s1:10"}}},
        {"voice", 0, {{kind_adpcm_b, 0, "v255 s0:60"}}},
        {"explosion", 0, {{kind_ssg, 2, "i4 c4:40"}, {kind_adpcm_a, 5, "v29 s4:40"}}},
        {"coin", 0, {{kind_ssg, 2, "i2 b5:4 e6:20"}}},
    };
}

std::vector<sequence> system_songs() {
    return {{"jingle",
             0xC8,
             {{kind_fm, 0, "i0 c3:32 c2:40"},
              {kind_fm, 1, "i1 g4:8 c5:8 e5:8 g5:8 c6:40"},
              {kind_fm, 2, "i2 e4:32 g4:40"},
              {kind_ssg, 0, "i0 e5:32 g5:40"}}}};
}

// Note names as "c4", "d#5" (MIDI octaves: c4 is 60).
bool parse_note(const std::string& s, int& midi) {
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (s.empty() || s[0] < 'a' || s[0] > 'g') return false;
    int n = base[s[0] - 'a'];
    size_t i = 1;
    if (i < s.size() && s[i] == '#') {
        n++;
        i++;
    }
    if (i >= s.size()) return false;
    char* end = nullptr;
    long octave = std::strtol(s.c_str() + i, &end, 10);
    if (*end) return false;
    midi = int(octave + 1) * 12 + n;
    return true;
}

// One track into its bytes at Z80 address base; ticks is the length of one pass.
bool assemble_track(const sequence& seq, const track_text& t, uint32_t base, std::vector<uint8_t>& out,
                    int& ticks, bool& has_loop) {
    std::istringstream in(t.text);
    std::string tok;
    int duration = 0;
    const size_t first = out.size();
    uint32_t loop = 0;
    has_loop = false;
    ticks = 0;
    auto fail = [&](const char* why) {
        std::fprintf(stderr, "error: %s: '%s': %s\n", seq.name, tok.c_str(), why);
        return false;
    };
    while (in >> tok) {
        if (tok == "[") {
            loop = base + uint32_t(out.size() - first);
            has_loop = true;
            ticks = 0;
            continue;
        }
        if (tok[0] == 'i' || tok[0] == 'v') {
            int v = std::atoi(tok.c_str() + 1);
            int instruments = int(t.kind == kind_fm ? std::size(fm_instruments) : std::size(ssg_instruments));
            int limit = tok[0] == 'v' ? 255 : instruments - 1;
            if (v < 0 || v > limit) return fail("out of range");
            out.push_back(tok[0] == 'i' ? ev_instrument : ev_volume);
            out.push_back(uint8_t(v));
            continue;
        }
        std::string what = tok, len;
        size_t colon = tok.find(':');
        if (colon != std::string::npos) {
            what = tok.substr(0, colon);
            len = tok.substr(colon + 1);
            duration = std::atoi(len.c_str());
        }
        if (duration < 1 || duration > 255) return fail("duration must be 1-255 ticks");
        if (what == "r") {
            out.push_back(ev_rest);
        } else if (what[0] == 's') {
            int n = std::atoi(what.c_str() + 1);
            int count = t.kind == kind_adpcm_a ? adpcm_a_sample_count
                                               : (t.kind == kind_adpcm_b ? adpcm_b_sample_count : 0);
            if (n < 0 || n >= count) return fail("no such sample for this track");
            out.push_back(uint8_t(n));
        } else {
            int midi;
            if (t.kind != kind_fm && t.kind != kind_ssg) return fail("notes need an FM or SSG track");
            if (!parse_note(what, midi)) return fail("not a note");
            int n = midi - first_note_midi;
            if (n < 0 || n >= note_count) return fail("note out of range");
            out.push_back(uint8_t(n));
        }
        out.push_back(uint8_t(duration));
        ticks += duration;
    }
    if (has_loop) {
        out.push_back(ev_jump);
        out.push_back(uint8_t(loop));
        out.push_back(uint8_t(loop >> 8));
    } else {
        out.push_back(ev_end);
    }
    return true;
}

bool channel_allowed(bool effect, int kind, int channel) {
    switch (kind) {
        case kind_fm:
            return effect ? channel == 3 : channel >= 0 && channel <= 2;
        case kind_ssg:
            return effect ? channel == 2 : channel == 0 || channel == 1;
        case kind_adpcm_a:
            return effect ? channel == 4 || channel == 5 : channel >= 0 && channel <= 3;
        case kind_adpcm_b:
            return channel == 0;
        default:
            return false;
    }
}

// A sequence as its header (tempo, track count, then kind, channel, address per track) and tracks.
bool assemble_sequence(const sequence& seq, bool effect, uint32_t base, std::vector<uint8_t>& out,
                       song_info* info) {
    std::vector<uint8_t> body;
    size_t header = 2 + 4 * seq.tracks.size();
    out.push_back(uint8_t(seq.timer_b));
    out.push_back(uint8_t(seq.tracks.size()));
    int pass = -1;
    bool loops = false;
    for (const track_text& t : seq.tracks) {
        if (!channel_allowed(effect, t.kind, t.channel)) {
            std::fprintf(stderr, "error: %s: channel %d of kind %d is not for %s\n", seq.name, t.channel,
                         t.kind, effect ? "effects" : "songs");
            return false;
        }
        uint32_t address = base + uint32_t(header + body.size());
        int ticks;
        if (!assemble_track(seq, t, address, body, ticks, loops)) return false;
        if (pass >= 0 && loops && ticks != pass) {
            std::fprintf(stderr, "error: %s: a looping track of %d ticks beside one of %d\n", seq.name, ticks,
                         pass);
            return false;
        }
        if (ticks > pass) pass = ticks;
        out.push_back(uint8_t(t.kind));
        out.push_back(uint8_t(t.channel));
        out.push_back(uint8_t(address));
        out.push_back(uint8_t(address >> 8));
    }
    out.insert(out.end(), body.begin(), body.end());
    if (info) *info = song_info{seq.timer_b, pass, loops};
    return true;
}

void db_line(std::string& s, const std::vector<int>& bytes) {
    for (size_t i = 0; i < bytes.size(); i += 16) {
        s += "\tdb ";
        for (size_t j = i; j < bytes.size() && j < i + 16; j++) {
            // Appended piece by piece: a "," + string temporary draws a false -Wrestrict from GCC at -O3.
            if (j > i) s += ',';
            s += std::to_string(bytes[j]);
        }
        s += "\n";
    }
}

}  // namespace

uint16_t fm_pitch(int midi) {
    double f = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    int block = midi / 12 - 1;
    block = block < 0 ? 0 : (block > 7 ? 7 : block);
    // f = fnum x 2^(block - 1) x (8 MHz / 144) / 2^20
    long fnum = std::lround(f * 1048576.0 / (8000000.0 / 144.0) / std::pow(2.0, block - 1));
    fnum = fnum > 2047 ? 2047 : fnum;
    return uint16_t(block << 11 | fnum);
}

uint16_t ssg_period(int midi) {
    double f = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    // The tone flips every period of the 250 kHz SSG clock: f = 125 kHz / period.
    long p = std::lround(125000.0 / f);
    return uint16_t(p < 1 ? 1 : (p > 4095 ? 4095 : p));
}

sample_roms make_sample_roms() {
    sample_roms r;
    r.v1.assign(sample_rom_size, 0x80);
    r.v2.assign(sample_rom_size, 0x80);
    uint32_t at = 0;
    for (int i = 0; i < adpcm_a_sample_count; i++) {
        std::vector<int16_t> pcm = make_adpcm_a_sample(i);
        std::vector<uint8_t> data = encode_adpcm_a(pcm);
        std::copy(data.begin(), data.end(), r.v1.begin() + at);
        uint32_t units = uint32_t(data.size() / 256);
        r.adpcm_a.push_back({at / 256, at / 256 + units - 1, uint32_t(data.size()), 0});
        r.adpcm_a_pcm.push_back(pcm);
        at += units * 256;
    }
    at = 0;
    for (int i = 0; i < adpcm_b_sample_count; i++) {
        std::vector<int16_t> pcm = make_adpcm_b_sample(i);
        std::vector<uint8_t> data = encode_adpcm_b(pcm);
        std::copy(data.begin(), data.end(), r.v2.begin() + at);
        uint32_t units = uint32_t(data.size() / 256);
        // The second ROM follows the first in the chip's address space.
        uint32_t start = (sample_rom_size + at) / 256;
        r.adpcm_b.push_back({start, start + units - 1, uint32_t(data.size()), adpcm_b_delta_n});
        r.adpcm_b_pcm.push_back(pcm);
        at += units * 256;
    }
    return r;
}

std::string protocol_equates() {
    std::string s = "; Made by the sound data tool; do not edit.\n";
    auto equ = [&](const char* name, int v) {
        s += std::string(name) + ":\tequ " + std::to_string(v) + "\n";
    };
    equ("SND_CMD_NOP", SND_CMD_NOP);
    equ("SND_CMD_PING", SND_CMD_PING);
    equ("SND_CMD_STOP", SND_CMD_STOP);
    equ("SND_CMD_STATUS", SND_CMD_STATUS);
    equ("SND_CMD_SONG", SND_CMD_SONG);
    equ("SND_CMD_EFFECT", SND_CMD_EFFECT);
    equ("SND_PING_CART", SND_PING_CART);
    equ("SND_PING_SYSTEM", SND_PING_SYSTEM);
    equ("SND_REPLY_BAD", SND_REPLY_BAD);
    equ("SND_REPLY_BUSY", SND_REPLY_BUSY);
    equ("SND_STATUS", SND_STATUS);
    equ("KIND_FM", kind_fm);
    equ("KIND_SSG", kind_ssg);
    equ("KIND_ADPCM_A", kind_adpcm_a);
    equ("KIND_ADPCM_B", kind_adpcm_b);
    equ("EV_REST", ev_rest);
    equ("EV_INST", ev_instrument);
    equ("EV_VOL", ev_volume);
    equ("EV_JUMP", ev_jump);
    equ("EV_END", ev_end);
    return s;
}

bool make_driver_data(bool system, const sample_roms& samples, driver_data& out) {
    std::vector<sequence> songs = system ? system_songs() : cartridge_songs();
    std::vector<sequence> effects = system ? std::vector<sequence>{} : cartridge_effects();
    if (songs.size() > (driver_rom_size - songs_offset) / 0x4000 || effects.size() > 32) {
        std::fprintf(stderr, "error: too many songs or effects\n");
        return false;
    }
    out.banks.assign(driver_rom_size - banks_start, 0xFF);
    out.songs.clear();
    out.effects.clear();
    out.default_timer_b = 0xC8;
    std::string& s = out.tables;
    s = "; Made by the sound data tool; do not edit.\n";
    s += "SONG_COUNT:\tequ " + std::to_string(songs.size()) + "\n";
    s += "EFFECT_COUNT:\tequ " + std::to_string(effects.size()) + "\n";
    s += "DEFAULT_TB:\tequ " + std::to_string(out.default_timer_b) + "\n";

    s += "song_table:\t\t; bank of window 3, 0, header address\n";
    for (size_t i = 0; i < songs.size(); i++) {
        std::vector<uint8_t> data;
        song_info info;
        if (!assemble_sequence(songs[i], false, song_window_base, data, &info)) return false;
        if (data.size() > 0x4000) {
            std::fprintf(stderr, "error: song %s is larger than its bank\n", songs[i].name);
            return false;
        }
        std::copy(data.begin(), data.end(), out.banks.begin() + (songs_offset - banks_start + i * 0x4000));
        out.songs.push_back(info);
        s += "\tdb " + std::to_string(first_song_bank + i) + ",0\n\tdw " + std::to_string(song_window_base) +
             "\t; " + songs[i].name + "\n";
    }
    s += "effect_table:\t\t; bank of window 2, 0, header address\n";
    std::vector<uint8_t> effect_data;
    for (const sequence& e : effects) {
        uint32_t address = effect_window_base + uint32_t(effect_data.size());
        if (!assemble_sequence(e, true, address, effect_data, nullptr)) return false;
        out.effects.push_back(address);
        s += "\tdb " + std::to_string(effect_bank) + ",0\n\tdw " + std::to_string(address) + "\t; " + e.name +
             "\n";
    }
    if (effect_data.size() > 0x2000) {
        std::fprintf(stderr, "error: the effects are larger than their bank\n");
        return false;
    }
    std::copy(effect_data.begin(), effect_data.end(), out.banks.begin() + (effects_offset - banks_start));

    s += "fm_inst_table:\n";
    for (size_t i = 0; i < std::size(fm_instruments); i++) s += "\tdw fm_inst_" + std::to_string(i) + "\n";
    for (size_t i = 0; i < std::size(fm_instruments); i++) {
        const fm_instrument& f = fm_instruments[i];
        // Register order: 0x30-0x90 in steps of 0x10, each with the slots of operators 1, 3, 2, 4.
        static const int slot_op[4] = {0, 2, 1, 3};
        std::vector<int> b;
        for (int group = 0; group < 7; group++) {
            for (int slot = 0; slot < 4; slot++) {
                const fm_op& o = f.op[slot_op[slot]];
                int v = 0;
                switch (group) {
                    case 0:
                        v = o.dt << 4 | o.mul;
                        break;
                    case 1:
                        v = o.tl;
                        break;
                    case 2:
                        v = o.ks << 6 | o.ar;
                        break;
                    case 3:
                        v = o.dr;
                        break;
                    case 4:
                        v = o.sr;
                        break;
                    case 5:
                        v = o.sl << 4 | o.rr;
                        break;
                    case 6:
                        v = 0;
                        break;  // no SSG-type envelope
                }
                b.push_back(v);
            }
        }
        b.push_back(f.feedback << 3 | f.algorithm);
        b.push_back(0xC0);  // both speakers, no LFO
        s += "fm_inst_" + std::to_string(i) + ":\t; " + f.name + "\n";
        db_line(s, b);
    }
    s += "ssg_inst_table:\n";
    for (size_t i = 0; i < std::size(ssg_instruments); i++) s += "\tdw ssg_inst_" + std::to_string(i) + "\n";
    for (size_t i = 0; i < std::size(ssg_instruments); i++) {
        const ssg_instrument& g = ssg_instruments[i];
        std::vector<int> b = {g.mode, g.noise_period};
        b.insert(b.end(), g.levels.begin(), g.levels.end());
        b.push_back(0xFF);
        s += "ssg_inst_" + std::to_string(i) + ":\t; " + g.name + "\n";
        db_line(s, b);
    }
    s += "adpcma_table:\t\t; start, end (256-byte units)\n";
    for (const sample_entry& e : samples.adpcm_a) {
        db_line(s, {int(e.start_unit & 0xFF), int(e.start_unit >> 8), int(e.end_unit & 0xFF),
                    int(e.end_unit >> 8)});
    }
    s += "adpcmb_table:\t\t; start, end (256-byte units), delta-N\n";
    for (const sample_entry& e : samples.adpcm_b) {
        db_line(s, {int(e.start_unit & 0xFF), int(e.start_unit >> 8), int(e.end_unit & 0xFF),
                    int(e.end_unit >> 8), e.delta_n & 0xFF, e.delta_n >> 8});
    }
    s += "fm_pitch:\t\t; block << 11 | fnum per note\n";
    std::vector<int> fm, ssg;
    for (int n = 0; n < note_count; n++) {
        uint16_t p = fm_pitch(n + first_note_midi);
        fm.push_back(p & 0xFF);
        fm.push_back(p >> 8);
        uint16_t q = ssg_period(n + first_note_midi);
        ssg.push_back(q & 0xFF);
        ssg.push_back(q >> 8);
    }
    db_line(s, fm);
    s += "ssg_pitch:\t\t; tone period per note\n";
    db_line(s, ssg);
    return true;
}
