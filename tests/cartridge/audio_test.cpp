// The demo cartridge's sound as quarvex-demo writes it headless with --wav: the WAV file read back and
// analysed (silence before the first command, the pitch of known notes, the level of each part, a
// sample's length), and the "[audio]" lines of VT_AUDIO_TRACE checked line by line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "scenes.h"
#include "tests/sound_driver/audio_analysis.h"
#include "tools/sound_driver/samples.h"
#include "tools/sound_driver/sound_commands.h"

namespace {

// Past the third trace line (frame 180) and the first notes of the title song.
constexpr int run_frames = 181;
constexpr double frames_per_video_frame = 202752.0 / 216.0;  // 938.67

struct run_result {
    int status = -1;
    std::string out;  // standard output and error
};

std::string wav_path(const std::string& name) {
    mkdir(AUDIO_OUT_DIR, 0755);
    return std::string(AUDIO_OUT_DIR) + "/" + name + ".wav";
}

// quarvex-demo headless with the self-check's inputs; trace sets VT_AUDIO_TRACE, and without it the
// variable is removed from the environment.
run_result run_demo(bool interp, bool trace, const std::string& wav) {
    std::string command = std::string(trace ? "VT_AUDIO_TRACE=1 " : "env -u VT_AUDIO_TRACE ") + "'" +
                          QUARVEX_DEMO_BIN "' --rom-path '" DEMO_ROM_DIR "' --headless --frames " +
                          std::to_string(run_frames) + " --input '" DEMO_INPUT "' --wav '" + wav + "'";
    if (interp) command += " --interp";
    command += " 2>&1";
    run_result r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char line[512];
    while (std::fgets(line, sizeof line, p)) r.out += line;
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

uint32_t le32(const std::vector<uint8_t>& f, size_t at) {
    return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& f, size_t at) { return uint16_t(f[at] | f[at + 1] << 8); }

struct wav {
    std::vector<int> left;
    bool both_sides_equal = true;
};

// Reads the file and checks its header against the format quarvex writes.
wav read_wav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), {});
    wav w;
    if (f.size() < 44) {
        ADD_FAILURE() << path << " holds " << f.size() << " bytes";
        return w;
    }
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(f, 16), 16u);
    EXPECT_EQ(le16(f, 20), 1);  // PCM
    EXPECT_EQ(le16(f, 22), 2);  // stereo
    EXPECT_EQ(le32(f, 24), 55555u);
    EXPECT_EQ(le32(f, 28), 222220u);
    EXPECT_EQ(le16(f, 32), 4);
    EXPECT_EQ(le16(f, 34), 16);
    EXPECT_EQ(std::string(f.begin() + 36, f.begin() + 40), "data");
    uint32_t data = le32(f, 40);
    EXPECT_EQ(data, f.size() - 44);
    EXPECT_EQ(le32(f, 4), data + 36);
    EXPECT_EQ(data % 4, 0u);
    for (size_t at = 44; at + 4 <= f.size(); at += 4) {
        int l = int16_t(le16(f, at)), r = int16_t(le16(f, at + 2));
        w.left.push_back(l);
        if (l != r) w.both_sides_equal = false;
    }
    return w;
}

// A stretch of sound from its first non-zero frame to its last, or of silence (exact zeros).
struct span {
    size_t from, to;
    size_t length() const { return to - from; }
};

// The sounds after `from`, told apart by at least `gap` frames of silence.
std::vector<span> sounds_after(const std::vector<int>& a, size_t from, size_t gap) {
    std::vector<span> out;
    size_t i = from;
    while (i < a.size()) {
        while (i < a.size() && a[i] == 0) i++;
        if (i == a.size()) break;
        size_t start = i, last = i;
        while (i < a.size() && i - last <= gap) {
            if (a[i] != 0) last = i;
            i++;
        }
        out.push_back({start, last + 1});
        i = last + 1;
    }
    return out;
}

// The first run of at least n zeros from `from` on.
span silence_from(const std::vector<int>& a, size_t from, size_t n) {
    size_t i = from;
    while (i < a.size()) {
        while (i < a.size() && a[i] != 0) i++;
        size_t start = i;
        while (i < a.size() && a[i] == 0) i++;
        if (i - start >= n) return {start, i};
    }
    return {a.size(), a.size()};
}

// The "[audio]" lines of a run, as the sound board and the frame audio print them.
struct command_line {
    unsigned command;
    int frame, bios;
};
struct select_line {
    bool bios;
    int frame;
};
struct frame_line {
    int frame;
    unsigned pc;
    int bios;
    unsigned banks[4];
    unsigned command, reply;
    long long ring, generated;
};
struct event {
    enum { command, select, frame } kind;
    size_t index;
};
struct trace {
    std::vector<command_line> commands;
    std::vector<select_line> selects;
    std::vector<frame_line> frames;
    std::vector<event> order;
    std::vector<std::string> bad;  // lines starting "[audio" that match no format
};

// A line counts as a format's when it reads back under the format and prints again as the same text,
// so digit counts and case are checked too.
template <typename... T>
bool line_in_format(const std::string& line, const char* scan, const char* print, T... fields) {
    if (std::sscanf(line.c_str(), scan, fields...) != int(sizeof...(T))) return false;
    char again[256];
    std::snprintf(again, sizeof again, print, *fields...);
    return line == again;
}

trace parse_trace(const std::string& out) {
    trace t;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(pos, end - pos);
        pos = end + 1;
        if (line.rfind("[audio", 0) != 0) continue;
        command_line c{};
        frame_line f{};
        int frame = 0;
        char source[8] = {};
        if (line_in_format(line, "[audio] cmd %2X frame %d bios=%d", "[audio] cmd %02X frame %d bios=%d",
                           &c.command, &c.frame, &c.bios) &&
            (c.bios == 0 || c.bios == 1)) {
            t.commands.push_back(c);
            t.order.push_back({event::command, t.commands.size() - 1});
        } else if (std::sscanf(line.c_str(), "[audio] select %7s frame %d", source, &frame) == 2 &&
                   (line == "[audio] select BIOS frame " + std::to_string(frame) ||
                    line == "[audio] select cart frame " + std::to_string(frame))) {
            t.selects.push_back({std::string(source) == "BIOS", frame});
            t.order.push_back({event::select, t.selects.size() - 1});
        } else if (line_in_format(
                       line,
                       "[audio] f=%d pc=%4X bios=%d banks=%5X/%5X/%5X/%5X cmd=%2X rpy=%2X ring=%lld "
                       "n=%lld",
                       "[audio] f=%d pc=%04X bios=%d banks=%05X/%05X/%05X/%05X cmd=%02X rpy=%02X "
                       "ring=%lld n=%lld",
                       &f.frame, &f.pc, &f.bios, &f.banks[0], &f.banks[1], &f.banks[2], &f.banks[3],
                       &f.command, &f.reply, &f.ring, &f.generated) &&
                   (f.bios == 0 || f.bios == 1)) {
            t.frames.push_back(f);
            t.order.push_back({event::frame, t.frames.size() - 1});
        } else {
            t.bad.push_back(line);
        }
    }
    return t;
}

// What a driver answers (sound_commands.h); both drivers refuse what they do not hold.
unsigned reply_of(unsigned command, bool bios) {
    if (command == SND_CMD_NOP) return 0x00;
    if (command == SND_CMD_PING) return bios ? SND_PING_SYSTEM : SND_PING_CART;
    if (command == SND_CMD_STOP) return command;
    if (command >= SND_CMD_SONG && command < SND_CMD_SONG + (bios ? 1 : SND_SONG_COUNT)) return command;
    if (!bios && command >= SND_CMD_EFFECT && command < SND_CMD_EFFECT + SND_EFFECT_COUNT) return command;
    return SND_REPLY_BAD;
}

// Every line in its format, the frame lines at every 60th frame, and each value what the commands and
// selections before it make it.
void check_trace(const trace& t) {
    for (const std::string& line : t.bad) ADD_FAILURE() << "line in no format: " << line;
    bool bios = true;  // power-on selects the system sound ROM, without a line
    unsigned last_command = 0;
    int last_frame = 0, next_frame_line = 60;
    bool answered = false;  // a command since the last reset; before one the reply is the driver's ready byte
    int select_frame = -1;
    unsigned window2 = 0xC000, window3 = 0x10000;  // the system driver plays its jingle from bank 4
    for (const event& e : t.order) {
        if (e.kind == event::command) {
            const command_line& c = t.commands[e.index];
            EXPECT_EQ(c.bios, bios ? 1 : 0) << "cmd " << c.command << " frame " << c.frame;
            EXPECT_GE(c.frame, last_frame);
            last_frame = c.frame;
            last_command = c.command;
            answered = true;
            if (!bios && reply_of(c.command, false) == c.command) {
                if (c.command >= SND_CMD_EFFECT)
                    window2 = 0x8000;
                else if (c.command >= SND_CMD_SONG)
                    window3 = (4 + (c.command - SND_CMD_SONG)) * 0x4000u;
            }
        } else if (e.kind == event::select) {
            const select_line& s = t.selects[e.index];
            EXPECT_NE(s.bios, bios) << "a select line only when the selection changes";
            EXPECT_GE(s.frame, last_frame);
            last_frame = s.frame;
            bios = s.bios;
            select_frame = s.frame;
            answered = false;
            window2 = 0xC000;
            window3 = bios ? 0x10000 : 0x8000;
        } else {
            const frame_line& f = t.frames[e.index];
            SCOPED_TRACE(testing::Message() << "f=" << f.frame);
            EXPECT_EQ(f.frame, next_frame_line);
            next_frame_line += 60;
            EXPECT_GE(f.frame, last_frame);
            last_frame = f.frame;
            EXPECT_EQ(f.bios, bios ? 1 : 0);
            EXPECT_EQ(f.banks[0], 0xF000u);
            EXPECT_EQ(f.banks[1], 0xE000u);
            EXPECT_EQ(f.banks[2], window2);
            EXPECT_EQ(f.banks[3], window3);
            EXPECT_EQ(f.command, last_command);
            EXPECT_EQ(f.reply, answered ? reply_of(last_command, bios) : reply_of(SND_CMD_PING, bios));
            // One frame's audio waits, unless a reset in the frame skipped some.
            if (select_frame < f.frame - 1) {
                EXPECT_TRUE(f.ring == 938 || f.ring == 939) << f.ring;
            }
            EXPECT_EQ(f.generated, (long long)(f.frame * 202752LL / 216));
        }
    }
    EXPECT_EQ(next_frame_line, (run_frames / 60 + 1) * 60) << "a frame line at every 60th frame";
}

struct part_case {
    const char* what;
    double pitch, tolerance;  // Hz; 0: no pitch
    int64_t length;           // frames from the first sound to the last; 0: not checked
    double min_rms, max_rms;
};

// A run's audio: the system driver's jingle during the checks, silence from the cartridge's driver
// until the sound check's first command, then each part alone.
void check_audio(const wav& w, const trace& t, const char* mode) {
    SCOPED_TRACE(mode);
    const std::vector<int>& a = w.left;
    EXPECT_TRUE(w.both_sides_equal) << "every part is on both sides";
    // Each reset of the sound side (the watchdog's and three selections) may skip up to a frame.
    double expected = run_frames * frames_per_video_frame;
    EXPECT_LE(double(a.size()), expected + 1);
    EXPECT_GE(double(a.size()), expected - 5 * 939);

    // The last selection is the scenes' (the cartridge's driver), and the sound check's first command
    // follows it; until that command there is nothing to hear. Up to four resets before it skipped
    // some audio, so the selection lies a few thousand frames before its place on the time line.
    ASSERT_FALSE(t.selects.empty());
    const select_line& cart = t.selects.back();
    EXPECT_FALSE(cart.bios);
    double cart_at = cart.frame * frames_per_video_frame;
    span quiet = silence_from(a, size_t(std::max(0.0, cart_at - 6 * 939)), 3000);
    ASSERT_LT(quiet.to, a.size()) << "no silence before the sound check";
    EXPECT_LE(double(quiet.from), cart_at + 939);
    EXPECT_GT(audio_rms(a, 0, quiet.from), 500.0) << "the system driver's jingle";
    int first = -1;
    for (size_t i = 0; i < t.commands.size(); i++) {
        if (t.commands[i].frame >= cart.frame && t.commands[i].command == sound_check[0].command &&
            t.commands[i].bios == 0) {
            first = int(i);
            break;
        }
    }
    ASSERT_GE(first, 0) << "no sound check";
    int quiet_frames = t.commands[size_t(first)].frame - cart.frame;
    std::printf(
        "[ silence  ] %s: %zu frames of zeros; the command came %d video frames after the selection\n", mode,
        quiet.length(), quiet_frames);
    EXPECT_GE(double(quiet.length()), (quiet_frames - 1) * frames_per_video_frame);
    EXPECT_LE(double(quiet.length()), (quiet_frames + 2) * frames_per_video_frame);
    // The sound check's commands on the frames scenes.h gives, one a frame at most.
    for (int k = 0; k < SOUND_CHECK_STEPS; k++) {
        ASSERT_LT(size_t(first + k), t.commands.size());
        const command_line& c = t.commands[size_t(first + k)];
        EXPECT_EQ(c.command, sound_check[k].command) << "step " << k;
        EXPECT_EQ(c.frame - t.commands[size_t(first)].frame, sound_check[k].frame - sound_check[0].frame)
            << "step " << k;
    }
    for (size_t i = 1; i < t.commands.size(); i++) {
        if (t.commands[i].frame >= cart.frame) {
            EXPECT_GT(t.commands[i].frame, t.commands[i - 1].frame);
        }
    }

    // One nibble per sample: ADPCM-A plays one every three frames.
    const int64_t snare = int64_t(make_adpcm_a_sample(sample_snare).size()) * 3;
    const part_case parts[] = {
        // A4: fnum 1038 at block 4 is 439.96 Hz; A5: tone period 142 of the 250 kHz SSG clock, 880.28 Hz.
        {"FM chime", 439.96, 1.0, 0, 800, 8000},
        {"SSG beep", 880.28, 1.0, 0, 800, 8000},
        {"ADPCM-A snare", 0, 0, snare, 800, 16000},
        {"ADPCM-B voice", 0, 0, 0, 800, 16000},
    };
    std::vector<span> sounds = sounds_after(a, quiet.to, 200);
    ASSERT_GE(sounds.size(), std::size(parts));
    EXPECT_EQ(sounds[0].from, quiet.to);
    for (size_t k = 0; k < std::size(parts); k++) {
        const part_case& p = parts[k];
        const span& s = sounds[k];
        const size_t window = 2048;
        ASSERT_GE(s.length(), window) << p.what;
        double level = audio_rms(a, s.from, s.from + window);
        std::printf("[ level    ] %s, %s: rms %.0f over its first %zu frames, %zu frames long\n", mode,
                    p.what, level, window, s.length());
        EXPECT_GT(level, p.min_rms) << p.what;
        EXPECT_LT(level, p.max_rms) << p.what;
        if (p.pitch > 0) {
            const size_t long_window = 6000;
            ASSERT_GE(s.length(), long_window) << p.what;
            double f = audio_pitch(a, s.from, s.from + long_window, p.pitch * 0.8, p.pitch * 1.25);
            std::printf("[ pitch    ] %s, %s: %.2f Hz\n", mode, p.what, f);
            EXPECT_NEAR(f, p.pitch, p.tolerance) << p.what;
        }
        if (p.length > 0) {
            std::printf("[ length   ] %s, %s: %zu frames, %lld expected\n", mode, p.what, s.length(),
                        (long long)p.length);
            EXPECT_NEAR(double(s.length()), double(p.length), 12.0) << p.what;
        }
    }
}

struct mode_case {
    const char* name;
    bool interp;
};

TEST(DemoAudio, WavHoldsTheSoundCheckAndTraceLinesFollowTheCommands) {
    const mode_case modes[] = {{"interpreter only", true}, {"recompiled routines", false}};
    for (const mode_case& m : modes) {
        SCOPED_TRACE(m.name);
        std::string path = wav_path(m.interp ? "interp" : "routines");
        run_result r = run_demo(m.interp, true, path);
        ASSERT_EQ(r.status, 0) << r.out;
        trace t = parse_trace(r.out);
        check_trace(t);
        EXPECT_FALSE(t.frames.empty());
        // The self-check's sound_reply pings: system, cartridge, system again.
        ASSERT_GE(t.selects.size(), 3u);
        EXPECT_FALSE(t.selects[0].bios);
        EXPECT_TRUE(t.selects[1].bios);
        EXPECT_FALSE(t.selects[2].bios);
        const int pings[] = {SND_CMD_NOP,  SND_CMD_PING,   SND_CMD_NOP,
                             SND_CMD_PING, SND_CMD_STATUS, SND_CMD_SONG + SND_SONG_COUNT,
                             SND_CMD_NOP,  SND_CMD_PING};
        ASSERT_GE(t.commands.size(), std::size(pings));
        for (size_t i = 0; i < std::size(pings); i++) EXPECT_EQ(t.commands[i].command, pings[i]) << i;
        EXPECT_EQ(r.out.find("[audio-sdl]"), std::string::npos) << "headless: no audio device";
        check_audio(read_wav(path), t, m.name);
    }
}

TEST(DemoAudio, WithoutTheVariableNoTraceLines) {
    std::string path = wav_path("untraced");
    run_result r = run_demo(false, false, path);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("[audio"), std::string::npos) << r.out;
    wav w = read_wav(path);
    EXPECT_GT(w.left.size(), size_t(run_frames - 5) * 939);
}

}  // namespace
