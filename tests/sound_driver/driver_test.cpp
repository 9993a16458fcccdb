// Our sound driver on the sound board with the YM2610 model, driven as the frame loop drives it, and
// checked by analysing the audio it makes: pitches, levels, lengths, silence, tempo, and the replies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "sound/frame_audio.h"
#include "sound/sound_board.h"
#include "sound/ym_adapter.h"
#include "tests/sound_driver/audio_analysis.h"
#include "tools/sound_driver/samples.h"
#include "tools/sound_driver/sound_commands.h"
#include "tools/sound_driver/sound_data.h"

namespace {

constexpr int64_t frame_cycles = 202752;

std::vector<uint8_t> read_rom(const char* name) {
    std::string path = std::string(SOUND_DRIVER_ROMS) + "/" + name;
    std::vector<uint8_t> v;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        ADD_FAILURE() << "cannot open " << path;
        return v;
    }
    int c;
    while ((c = std::fgetc(f)) != EOF) v.push_back(uint8_t(c));
    std::fclose(f);
    return v;
}

struct rom_set {
    std::vector<uint8_t> mrom = read_rom("demo-m1.m1"), bios = read_rom("bios-snd.rom");
    std::vector<uint8_t> v1 = read_rom("demo-v1.v1"), v2 = read_rom("demo-v2.v2");
};

const rom_set& roms() {
    static rom_set r;
    return r;
}

// The left channel of every frame handed out since the boot; every part is panned to both sides.
std::vector<int> audio;

// Power-on with our ROMs; select 1 runs "bios-snd.rom", 0 the cartridge's driver.
void boot(int select) {
    const rom_set& r = roms();
    ASSERT_EQ(r.mrom.size(), driver_rom_size);
    ASSERT_EQ(r.bios.size(), 131072u);
    const uint8_t* data[2] = {r.v1.data(), r.v2.data()};
    const uint64_t size[2] = {r.v1.size(), r.v2.size()};
    cpu_clock.cycles = 0;
    sound_init(r.mrom.data(), r.mrom.size(), r.bios.data(), data, size, 2);
    sound_select_rom(select);
    // Frames of an earlier test may still wait in the ring.
    static audio_frame stale[audio_ring_size];
    audio_ring_take(stale, int(audio_ring.fill));
    audio.clear();
}

// Video frames as the frame loop runs them: the 68000's time moves on, then the sound side follows.
void run_frames(int n) {
    static audio_frame batch[4096];
    for (int i = 0; i < n; i++) {
        cpu_clock.cycles += frame_cycles;
        sound_catch_up();
        int got = sound_frame_audio(batch, 4096);
        for (int k = 0; k < got; k++) audio.push_back(batch[k].left);
    }
}

// The reply 400 Z80 cycles after the command, as a 68000 polling the reply would see it.
uint8_t command(uint8_t c) {
    sound_write_command(c);
    cpu_clock.cycles += 1200;
    return sound_read_reply();
}

double rms(size_t from, size_t to) { return audio_rms(audio, from, to); }

double pitch(size_t from, size_t to, double lo, double hi) { return audio_pitch(audio, from, to, lo, hi); }

size_t first_sound(size_t from) {
    while (from < audio.size() && audio[from] == 0) from++;
    return from;
}

size_t last_sound() {
    size_t i = audio.size();
    while (i > 0 && audio[i - 1] == 0) i--;
    return i;
}

bool silent(size_t from, size_t to) {
    for (size_t i = from; i < to && i < audio.size(); i++)
        if (audio[i] != 0) return false;
    return true;
}

TEST(SoundDriver, RepliesToPingStatusAndBadCommands) {
    struct reply_case {
        int select;
        uint8_t command, reply;
    };
    const reply_case cases[] = {
        {0, SND_CMD_PING, SND_PING_CART},
        {0, SND_CMD_NOP, 0x00},
        {0, SND_CMD_STATUS, SND_STATUS},
        {0, SND_CMD_SONG + SND_SONG_FANFARE, SND_CMD_SONG + SND_SONG_FANFARE},
        {0, SND_CMD_SONG + SND_SONG_COUNT, SND_REPLY_BAD},
        {0, SND_CMD_EFFECT + SND_EFFECT_COIN, SND_CMD_EFFECT + SND_EFFECT_COIN},
        {0, SND_CMD_EFFECT + SND_EFFECT_COUNT, SND_REPLY_BAD},
        {0, 0x05, SND_REPLY_BAD},
        {0, 0x80, SND_REPLY_BAD},
        {0, SND_CMD_STOP, SND_CMD_STOP},
        {1, SND_CMD_PING, SND_PING_SYSTEM},
        {1, SND_CMD_SONG + SND_SONG_JINGLE, SND_CMD_SONG + SND_SONG_JINGLE},
        {1, SND_CMD_SONG + 1, SND_REPLY_BAD},
        {1, SND_CMD_EFFECT, SND_REPLY_BAD},
    };
    for (const reply_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "driver " << c.select << " command " << int(c.command));
        boot(c.select);
        // Ready soon after the reset: the driver announces itself as a ping would.
        int64_t ready = 0;
        while (sound_read_reply() != (c.select ? SND_PING_SYSTEM : SND_PING_CART) && ready < 100000) {
            ready += 100;
            cpu_clock.cycles += 300;
        }
        EXPECT_LT(ready, 8000) << "Z80 cycles to the ready reply";
        EXPECT_EQ(command(c.command), c.reply);
        // A command at the start of a tick waits only for the NMI, not for the tick's work.
        run_frames(1);
        EXPECT_EQ(command(SND_CMD_PING), c.select ? SND_PING_SYSTEM : SND_PING_CART);
    }
}

uint16_t driver_ticks() { return uint16_t(sound_board.sound_ram[0x12] | sound_board.sound_ram[0x13] << 8); }

TEST(SoundDriver, QueueHoldsFifteenCommandsBetweenTicks) {
    boot(0);
    run_frames(2);
    // Just after a tick has done its work, so that none comes while the commands arrive.
    uint16_t t = driver_ticks();
    while (driver_ticks() == t) {
        cpu_clock.cycles += 300;
        sound_catch_up();
    }
    cpu_clock.cycles += 3 * 10000;
    for (int i = 0; i < 15; i++) EXPECT_EQ(command(SND_CMD_STOP), SND_CMD_STOP) << i;
    EXPECT_EQ(command(SND_CMD_STATUS), SND_STATUS | SND_STATUS_WAITING);
    EXPECT_EQ(command(SND_CMD_STOP), SND_REPLY_BUSY);
    // Pings and status are answered in the NMI itself and need no room.
    EXPECT_EQ(command(SND_CMD_PING), SND_PING_CART);
    EXPECT_EQ(driver_ticks(), t + 1);
    // Four commands a tick.
    run_frames(5);
    EXPECT_EQ(driver_ticks(), t + 6);
    EXPECT_EQ(command(SND_CMD_STATUS), SND_STATUS);
    EXPECT_EQ(command(SND_CMD_STOP), SND_CMD_STOP);
}

TEST(SoundDriver, CartridgeDriverIsSilentUntilCommandedAndAfterStop) {
    boot(0);
    run_frames(20);
    ASSERT_GE(audio.size(), 20 * 938u);
    EXPECT_TRUE(silent(0, audio.size()));
    EXPECT_EQ(command(SND_CMD_STATUS), SND_STATUS);

    EXPECT_EQ(command(SND_CMD_SONG + SND_SONG_STAGE), SND_CMD_SONG + SND_SONG_STAGE);
    // Window 3 shows the song's bank.
    EXPECT_EQ(command(SND_CMD_STATUS), SND_STATUS | SND_STATUS_WAITING);
    run_frames(1);
    EXPECT_EQ(sound_board.bank_base[3], (first_song_bank + SND_SONG_STAGE) * 0x4000u);
    size_t start = audio.size();
    run_frames(40);
    EXPECT_GT(rms(start, audio.size()), 1000.0);
    EXPECT_EQ(command(SND_CMD_STATUS), SND_STATUS | SND_STATUS_SONG);
    // An effect plays beside the song on channels of its own.
    EXPECT_EQ(command(SND_CMD_EFFECT + SND_EFFECT_CHIME), SND_CMD_EFFECT + SND_EFFECT_CHIME);
    run_frames(2);
    EXPECT_EQ(command(SND_CMD_STATUS), SND_STATUS | SND_STATUS_SONG | SND_STATUS_EFFECT);

    EXPECT_EQ(command(SND_CMD_STOP), SND_CMD_STOP);
    run_frames(2);  // the next tick, and the fastest release
    size_t stopped = audio.size();
    run_frames(10);
    EXPECT_TRUE(silent(stopped, audio.size()));
    EXPECT_EQ(command(SND_CMD_STATUS), SND_STATUS);
}

// Each part alone, through the effect that uses only it.
TEST(SoundDriver, EachPartIsAudibleAloneAtItsPitchAndLength) {
    struct part_case {
        const char* what;
        int effect;
        int frames;        // video frames to run
        double pitch;      // 0: no pitch to check
        double tolerance;  // Hz
        int64_t length;    // audio frames from the first sound to the last, 0: not checked
        double min_rms, max_rms;
    };
    // One nibble per sample: ADPCM-A takes three frames for each, ADPCM-B 65536 / delta-N.
    const int64_t snare = int64_t(make_adpcm_a_sample(sample_snare).size()) * 3;
    const int64_t bell = int64_t(make_adpcm_b_sample(sample_bell).size()) * 65536 / adpcm_b_delta_n;
    const part_case cases[] = {
        // A4: fnum 1038 at block 4 is 439.96 Hz.
        {"FM", SND_EFFECT_CHIME, 30, 439.96, 1.0, 0, 800, 8000},
        // A5: tone period 142 of the 250 kHz SSG clock is 880.28 Hz.
        {"SSG", SND_EFFECT_BEEP, 30, 880.28, 1.0, 0, 800, 8000},
        {"ADPCM-A", SND_EFFECT_SNARE, 15, 0, 0, snare, 800, 16000},
        {"ADPCM-B", SND_EFFECT_VOICE, 64, 0, 0, bell, 800, 16000},
        {"SSG noise and ADPCM-A", SND_EFFECT_EXPLOSION, 20, 0, 0, 0, 800, 16000},
    };
    for (const part_case& c : cases) {
        SCOPED_TRACE(c.what);
        boot(0);
        run_frames(2);
        size_t before = audio.size();
        EXPECT_EQ(command(uint8_t(SND_CMD_EFFECT + c.effect)), SND_CMD_EFFECT + c.effect);
        run_frames(c.frames);
        EXPECT_TRUE(silent(0, before));
        size_t on = first_sound(before);
        ASSERT_LT(on, audio.size());
        // The effect starts at the next tick of timer B.
        EXPECT_LE(on - before, size_t(tick_frames(0xC8) + 600));
        size_t window = 8192;
        double level = rms(on, on + window);
        EXPECT_GT(level, c.min_rms);
        EXPECT_LT(level, c.max_rms);
        std::printf("[ level    ] %s: rms %.0f over its first %zu frames\n", c.what, level, window);
        if (c.pitch > 0) {
            double f = pitch(on, on + window, c.pitch * 0.8, c.pitch * 1.25);
            EXPECT_NEAR(f, c.pitch, c.tolerance);
            std::printf("[ pitch    ] %s: %.2f Hz\n", c.what, f);
        }
        if (c.length > 0) {
            int64_t measured = int64_t(last_sound() - on);
            EXPECT_NEAR(double(measured), double(c.length), 12.0);
            std::printf("[ length   ] %s: %lld frames, %lld expected\n", c.what, (long long)measured,
                        (long long)c.length);
        }
        EXPECT_EQ(sound_board.bank_base[2], effect_bank * 0x2000u);
    }
}

TEST(SoundDriver, TitleTempoFollowsTimerB) {
    boot(0);
    run_frames(2);
    command(SND_CMD_SONG + SND_SONG_TITLE);
    run_frames(int(title_count_in_beats * title_beat_ticks * tick_frames(0xC0) / 939) + 2);
    // The count-in: four hats alone, silence between them.
    std::vector<size_t> onsets;
    for (size_t i = 0; i < audio.size(); i++) {
        if (audio[i] != 0 && (onsets.empty() ? true : i > onsets.back() + 4000) &&
            silent(i > 2000 ? i - 2000 : 0, i))
            onsets.push_back(i);
    }
    ASSERT_GE(onsets.size(), size_t(title_count_in_beats));
    // The song's timer B value applies from the overflow after the tick that started it, and that
    // tick also starts the song's tracks before the first hat.
    const int beat = title_beat_ticks * tick_frames(0xC0);
    for (int k = 1; k < title_count_in_beats; k++) {
        double expected = k == 1 ? beat - tick_frames(0xC0) + tick_frames(0xC8) : beat;
        EXPECT_NEAR(double(onsets[k] - onsets[k - 1]), expected, k == 1 ? 64.0 : 16.0) << "beat " << k;
    }
    double per_second = audio_output_rate * (title_count_in_beats - 2) / double(onsets[3] - onsets[1]);
    std::printf("[ tempo    ] %.3f beats per second, %.3f expected\n", per_second,
                4000000.0 / ((256 - 0xC0) * 1152.0) / title_beat_ticks);
    EXPECT_EQ(sound_board.bank_base[3], (first_song_bank + SND_SONG_TITLE) * 0x4000u);
    // The driver's tick count (RAM 0xF812) has passed the count-in.
    EXPECT_GE(driver_ticks(), title_count_in_beats * title_beat_ticks);
}

TEST(SoundDriver, SystemDriverPlaysItsJingleThenStops) {
    boot(1);
    run_frames(100);
    size_t on = first_sound(0);
    ASSERT_LT(on, audio.size());
    EXPECT_LT(on, size_t(2 * tick_frames(0xC8) + 2000));
    EXPECT_GT(rms(on, on + 16384), 500.0);
    EXPECT_EQ(sound_board.bank_base[3], first_song_bank * 0x4000u);
    EXPECT_EQ(command(SND_CMD_STATUS), SND_STATUS);
    // Only the release of the last notes is left.
    EXPECT_LT(rms(audio.size() - 4000, audio.size()), rms(on, on + 16384) / 10);
    EXPECT_EQ(command(SND_CMD_PING), SND_PING_SYSTEM);
}

// The system ROM hands the Z80 to the cartridge through the system latch, and may take it back.
TEST(SoundDriver, SwitchingRomsRestartsTheOtherDriver) {
    boot(1);
    run_frames(20);
    EXPECT_GT(rms(audio.size() - 4000, audio.size()), 500.0);  // the jingle
    sound_select_rom(0);
    size_t switched = audio.size();
    cpu_clock.cycles += 3 * 8000;
    EXPECT_EQ(sound_read_reply(), SND_PING_CART);
    run_frames(10);
    EXPECT_TRUE(silent(switched, audio.size()));
    EXPECT_EQ(command(SND_CMD_EFFECT + SND_EFFECT_BEEP), SND_CMD_EFFECT + SND_EFFECT_BEEP);
    size_t beep = audio.size();
    run_frames(5);
    EXPECT_GT(rms(beep, audio.size()), 500.0);
    sound_select_rom(1);
    cpu_clock.cycles += 3 * 8000;
    EXPECT_EQ(sound_read_reply(), SND_PING_SYSTEM);
    size_t again = audio.size();
    run_frames(10);
    EXPECT_GT(rms(again, audio.size()), 500.0);  // the jingle from its start
}

}  // namespace
