// The process's front door: options, start-up, frame loop and shutdown.
#pragma once
#include <cstdint>
#include "core/input_state.h"
#include "sound/audio_frame.h"

struct game_descriptor;
struct entry_record;
struct rom_checksums;

constexpr int screen_width = 320;
constexpr int screen_height = 224;
constexpr int audio_batch_frames = 4096;
constexpr int max_screenshots = 64;
constexpr int64_t line_cycles = 768;
constexpr int64_t vblank_offset = 574;  // into line 224

struct screenshot_entry {
    int64_t frame;
    const char* path;
};

struct runtime_options {
    const char* rom_path = "roms";
    const char* bios_path = nullptr;  // the ROM path once parsing is done
    const char* bios_file = "bios-e.rom";
    int headless = 0;
    const char* record_path = nullptr;
    int64_t frame_limit = -1;
    const char* input_path = nullptr;
    int interp = 0;
    int verify = 0;
    const char* miss_path = nullptr;
    int64_t scale = 3;
    int fullscreen = 0;
    const char* wav_path = nullptr;
    int mute = 0;
    screenshot_entry screenshots[max_screenshots] = {};
    int screenshot_count = 0;
};

extern uint32_t frame_buffer[screen_width * screen_height];
extern audio_frame audio_batch[audio_batch_frames];
extern input_state frame_input;

// 0 when the options were read, 1 for --help or -h, 2 for a usage error; prints nothing.
int parse_options(int argc, char** argv, runtime_options* options);
void print_usage(const char* program);
// One frame j of the frame loop: its scripted input, its 264 lines with the vertical blank, its audio
// handed to the host and its screenshots. Returns the number of screenshots that could not be written.
int run_frame(int64_t j, const runtime_options& options);
// The frame loop: a poll before frame 0, then frames until the frame limit or until the front end
// answers 0. Returns the number of screenshots that could not be written.
int run_frame_loop(const runtime_options& options);

// made_from: the checksums of the ROM images the table was made from, null for an empty table.
int runtime_main(int argc, char** argv, const game_descriptor& game, const entry_record* table,
                 uint64_t count, const rom_checksums* made_from);
