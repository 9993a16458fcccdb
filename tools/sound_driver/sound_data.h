// Everything our sound driver plays, and the images made from it: the tables the driver assembles into
// its fixed ROM area, the banked music and effect data, and the two sample ROMs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ROM layout shared by the M-ROM and "bios-snd.rom" (128 KB each).
constexpr uint32_t driver_rom_size = 0x20000;
constexpr uint32_t driver_code_limit = 0x8000;  // code and tables: the fixed window
constexpr uint32_t banks_start = 0x8000;        // the banked data runs from here to the end
constexpr uint32_t effects_offset = 0x8000;     // window 2 (0xC000-0xDFFF, 8 KB banks): bank 4
constexpr uint32_t effect_window_base = 0xC000;
constexpr uint32_t effect_bank = effects_offset / 0x2000;
constexpr uint32_t songs_offset = 0x10000;  // window 3 (0x8000-0xBFFF, 16 KB banks): song n in bank 4 + n
constexpr uint32_t song_window_base = 0x8000;
constexpr uint32_t first_song_bank = songs_offset / 0x4000;

// Sample ROMs, laid end to end by the chip: ADPCM-A in the first, ADPCM-B in the second.
constexpr uint32_t sample_rom_size = 0x10000;

// Track kinds and event bytes of the music data; the driver gets them as equates.
enum track_kind { kind_fm, kind_ssg, kind_adpcm_a, kind_adpcm_b };
constexpr uint8_t ev_rest = 0x60, ev_instrument = 0x61, ev_volume = 0x62, ev_jump = 0x63, ev_end = 0x64;
constexpr int first_note_midi = 12;  // note byte 0
constexpr int note_count = 96;

// Ticks from the start of the title song to its first full bar, and of each count-in beat.
constexpr int title_count_in_beats = 4;
constexpr int title_beat_ticks = 24;

struct sample_entry {
    uint32_t start_unit;  // 256-byte units in the chip's sample address space
    uint32_t end_unit;    // the last unit, inclusive
    uint32_t bytes;
    uint16_t delta_n;  // ADPCM-B only
};

struct sample_roms {
    std::vector<uint8_t> v1, v2;
    std::vector<sample_entry> adpcm_a, adpcm_b;
    std::vector<std::vector<int16_t>> adpcm_a_pcm, adpcm_b_pcm;  // what was encoded
};

struct song_info {
    int timer_b;  // TB: one tick per (256 - TB) x 1152 Z80 cycles
    int ticks;    // length of one pass (to the loop or the end)
    bool loops;
};

struct driver_data {
    std::string tables;          // z80asm source: equates and the fixed-area tables
    std::vector<uint8_t> banks;  // ROM bytes from banks_start to the end of the ROM
    std::vector<song_info> songs;
    std::vector<uint32_t> effects;  // header addresses in window 2
    int default_timer_b;
};

sample_roms make_sample_roms();
// system: the data of "bios-snd.rom" (the jingle) rather than the cartridge's. Returns false, with a
// line on standard error, when the music does not fit or does not parse.
bool make_driver_data(bool system, const sample_roms& samples, driver_data& out);
// The driver's equates of the command protocol, the data format and the RAM layout it shares.
std::string protocol_equates();

// Tick length in output frames (72 Z80 cycles each).
constexpr int tick_frames(int timer_b) { return 16 * (256 - timer_b); }
// The FM block/fnum word and the SSG tone period of a MIDI note.
uint16_t fm_pitch(int midi);
uint16_t ssg_period(int midi);
