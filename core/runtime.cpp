// The process's front door: options, start-up, frame loop and shutdown.
#include "core/runtime.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "bus/address_map.h"
#include "bus/board_io.h"
#include "bus/game_descriptor.h"
#include "bus/rom_checksums.h"
#include "bus/rom_set.h"
#include "core/cpu.h"
#include "core/exec_stats.h"
#include "core/input_script.h"
#include "core/verify.h"
#include "host/host.h"
#include "host/png.h"
#include "sound/frame_audio.h"
#include "sound/sound_board.h"
#include "video/graphics.h"
#include "video/render.h"
#include "video/video_regs.h"

// Carries the process from its command line to its exit status. runtime_main parses the options,
// loads the ROMs, sets up bus, graphics, sound, executor and host, resets the machine and enters
// run_frame_loop. The loop alternates run_frame, which advances the CPU line by line while filling
// frame_buffer and then passes on the audio, with host_present, which gets the picture and a
// cleared frame_input for the next frame. Failures after the loop has started are collected, so
// that shutdown still runs before they decide the status.
uint32_t frame_buffer[screen_width * screen_height];
audio_frame audio_batch[audio_batch_frames];
input_state frame_input;

namespace {

const char usage_text[] =
    "usage: %s [options]\n"
    "  --rom-path DIR        game ROM files (default: roms)\n"
    "  --bios-path DIR       system ROM files (default: the ROM path)\n"
    "  --bios FILE           system ROM (default: bios-e.rom, KVC Asia/Europe)\n"
    "  --headless            no window; run as fast as possible\n"
    "  --record FILE.mp4     pipe frames to ffmpeg\n"
    "  --frames N            stop after N frames\n"
    "  --screenshot N:FILE   save frame N as PNG (repeatable)\n"
    "  --input FILE          scripted input (see docs/running.md)\n"
    "  --interp              run everything in the interpreter\n"
    "  --verify              re-run every recompiled block in the interpreter and compare\n"
    "  --dump-misses FILE    write interpreted entry points for the recompiler\n"
    "  --scale N             window scale (default 3)\n"
    "  --fullscreen          fullscreen, 4:3 letterboxed\n"
    "  --wav FILE            write the audio to a WAV file\n"
    "  --mute                no sound from the window\n";

// Stops at the first character that is not part of the number, so "12:a.png" gives 12; text
// without a number gives 0.
int64_t decimal(const char* text) { return std::strtoll(text, nullptr, 10); }

}  // namespace

// Runs one frame from frame_base and returns how many of its screenshots failed. The number j only
// picks script entries and screenshots; the timing comes from frame_base.
int run_frame(int64_t j, const runtime_options& options) {
    // Merged before set_inputs, so the board gets the host's and the script's buttons together.
    merge_input_script(j, &frame_input);
    set_inputs(frame_input);
    const int64_t t = frame_base;
    for (int k = -16; k <= 247; k++) {
        run_until(t + (k + 16) * line_cycles);
        // Drawn between two CPU slices, so what the program changes in mid-frame can affect the
        // lines still to come without touching those already in the buffer.
        if (k >= 0 && k < screen_height) render_line(k, frame_buffer + k * screen_width);
        if (k == 224) {
            // 240 is 224 + 16, the start of this same step; the CPU runs vblank_offset cycles
            // further before vblank is called.
            run_until(t + 240 * line_cycles + vblank_offset);
            vblank();
        }
    }
    // Counted from t and not from where the CPU actually stopped, so a slice that ends late does
    // not shift the frames after it.
    frame_base = t + frame_cycles;
    run_until(frame_base);
    sound_catch_up();
    const int n = sound_frame_audio(audio_batch, audio_batch_frames);
    host_audio(audio_batch, n);
    int failed = 0;
    // Goes through the whole list, because several screenshots may name the same frame; one that
    // fails does not stop the others.
    for (int i = 0; i < options.screenshot_count; i++) {
        const screenshot_entry& shot = options.screenshots[i];
        if (shot.frame != j) continue;
        if (write_png(shot.path, frame_buffer, screen_width, screen_height) != 0) {
            std::fprintf(stderr, "error: cannot write %s\n", shot.path);
            failed++;
        } else {
            std::fprintf(stderr, "[quarvex] frame %lld -> %s\n", static_cast<long long>(j), shot.path);
        }
    }
    return failed;
}

int run_frame_loop(const runtime_options& options) {
    // A limit of 0 returns before the host is asked for anything. A negative limit never equals j
    // + 1, so the loop then runs until host_present returns false.
    if (options.frame_limit == 0) return 0;
    frame_input = {};
    // There is no picture yet, hence the null; this call is for the input of frame 0.
    if (!host_present(nullptr, &frame_input)) return 0;
    int failed_screenshots = 0;
    for (int64_t j = 0;; j++) {
        failed_screenshots += run_frame(j, options);
        // With a limit of 3, frames 0, 1 and 2 run. The break comes before host_present, so the
        // last picture is left in frame_buffer for runtime_main to present.
        if (options.frame_limit == j + 1) break;
        // Cleared for each frame because the script merge only ORs bits in; without this a
        // scripted press would last beyond its range.
        frame_input = {};
        if (!host_present(frame_buffer, &frame_input)) break;
    }
    return failed_screenshots;
}

void print_usage(const char* program) { std::fprintf(stderr, usage_text, program); }

// Returns 0 to run, 1 when help was asked for and 2 for a bad command line. When an option is
// repeated the last value wins, except that screenshots add up.
int parse_options(int argc, char** argv, runtime_options* o) {
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        // An option that needs a value but stands last matches no branch and ends as a bad command
        // line. A value is taken as it is, even when it begins with "--".
        const bool has_value = i + 1 < argc;
        auto is = [&](const char* name) { return std::strcmp(arg, name) == 0; };
        if (is("--rom-path") && has_value) {
            o->rom_path = argv[++i];
        } else if (is("--bios-path") && has_value) {
            o->bios_path = argv[++i];
        } else if (is("--bios") && has_value) {
            o->bios_file = argv[++i];
        } else if (is("--headless")) {
            o->headless = 1;
        } else if (is("--record") && has_value) {
            o->record_path = argv[++i];
        } else if (is("--frames") && has_value) {
            o->frame_limit = decimal(argv[++i]);
        } else if (is("--input") && has_value) {
            o->input_path = argv[++i];
        } else if (is("--interp")) {
            o->interp = 1;
        } else if (is("--verify")) {
            o->verify = 1;
        } else if (is("--dump-misses") && has_value) {
            o->miss_path = argv[++i];
        } else if (is("--scale") && has_value) {
            o->scale = decimal(argv[++i]);
        } else if (is("--fullscreen")) {
            o->fullscreen = 1;
        } else if (is("--wav") && has_value) {
            o->wav_path = argv[++i];
        } else if (is("--mute")) {
            o->mute = 1;
        } else if (is("--screenshot") && has_value) {
            const char* value = argv[++i];
            // Splits at the first colon, so the path may contain more of them: "120:a:b.png" is
            // frame 120 and "a:b.png".
            const char* colon = std::strchr(value, ':');
            if (!colon || o->screenshot_count == max_screenshots) return 2;
            o->screenshots[o->screenshot_count++] = {decimal(value), colon + 1};
        } else if (is("--help") || is("-h")) {
            return 1;
        } else {
            return 2;
        }
    }
    // Done after the loop, so --rom-path counts for both paths wherever it stands on the command
    // line.
    if (!o->bios_path) o->bios_path = o->rom_path;
    return 0;
}

int runtime_main(int argc, char** argv, const game_descriptor& game, const entry_record* table,
                 uint64_t count, const rom_checksums* made_from) {
    host_preinit();
    static runtime_options options;
    const int parsed = parse_options(argc, argv, &options);
    if (parsed != 0) {
        print_usage(argc > 0 ? argv[0] : "quarvex");
        // Help ends with status 0, a bad command line with 2; failures from here on give 1.
        if (parsed == 1) std::exit(0);
        return 2;
    }
    // A script that cannot be used ends the run before ROMs are loaded or a window or recording is
    // started.
    if (options.input_path && read_input_script(options.input_path) != 0) return 1;

    static rom_set roms;
    if (load_rom_set(options.rom_path, options.bios_path, options.bios_file, game, &roms) != 0) return 1;
    // Without routines there is nothing to dispatch to, so an empty table forces the interpreter
    // just as --interp does.
    int interp_only_flag = options.interp || count == 0;
    // Routines made from other ROM files would run the wrong code, unnoticed.
    if (count != 0 && made_from &&
        *made_from != checksum_code_roms(roms.prom, game.prom_size, roms.system_rom)) {
        std::fprintf(stderr,
                     "warning: the recompiled routines were made from other ROM files; running in the "
                     "interpreter only\n");
        interp_only_flag = 1;
    }
    bus_init(bus_config{roms.prom, game.prom_size, roms.system_rom, 1});
    board_io_reset(1);
    if (prepare_graphics(roms.crom, game.crom_size, roms.srom, roms.srom_size, roms.system_fix, roms.shrink,
                         game.fix_bank_type, roms.system_fix_size, roms.shrink_size) != 0)
        return 1;
    // Released as soon as the graphics are prepared, so nothing may read roms.crom after this; the
    // null keeps a stale pointer from lingering in the static rom_set.
    std::free(roms.crom);
    roms.crom = nullptr;
    sound_init(roms.mrom, roms.mrom_size, roms.system_sound, roms.vrom, roms.vrom_size, roms.vrom_count,
               roms.system_sound_size);
    if (executor_init(table, count, interp_only_flag) != 0) return 1;
    set_verify(options.verify);
    if (host_init(game.title, options.scale, options.fullscreen, options.headless, options.record_path) != 0)
        return 1;
    if (options.mute) set_mute();
    if (options.wav_path && wav_open(options.wav_path) != 0) {
        // The recording may already be running: its encoder must not outlive us, and the run's one
        // line is the WAV file's, not an encoder's complaint about an empty video.
        host_abort();
        return 1;
    }
    std::fprintf(stderr, "[quarvex] %s: %zu recompiled entry points%s\n", game.short_name,
                 static_cast<size_t>(count), interp_only_flag ? ", interpreter only" : "");
    // Clock and frame base start together at 0, so frame j begins at j * frame_cycles and the
    // frame numbers in the traces match those of the loop: frame 2 starts at cycle 405504.
    cpu_clock.cycles = 0;
    frame_base = 0;
    machine_reset();

    // A screenshot that cannot be written lets the run go on, but the run has not done what it was
    // asked: it ends with status 1.
    const int failed_screenshots = run_frame_loop(options);

    frame_input = {};
    // Hands over the last frame, which the loop leaves unpresented when it stops at the frame
    // limit. The input it collects is not used.
    host_present(frame_buffer, &frame_input);
    print_exec_stats();
    // Interpreted runs record no misses: the list would come back unchanged with no word why.
    if (options.miss_path && interp_only_flag)
        std::fprintf(stderr, "warning: no entry points recorded for %s: %s\n", options.miss_path,
                     options.interp ? "--interp runs everything in the interpreter"
                     : count == 0   ? "this build has no recompiled routines"
                                    : "the recompiled routines were made from other ROM files");
    // The result is kept instead of returned at once, so that a failed miss list does not skip the
    // host, graphics and sound shutdown below.
    const int misses_failed = options.miss_path && dump_misses(options.miss_path) != 0;
    const int host_result = host_shutdown();
    free_graphics();
    sound_shutdown();
    // A recording, WAV file or miss list that came out incomplete has printed its line; the run did not
    // succeed.
    return host_result == 0 && failed_screenshots == 0 && !misses_failed ? 0 : 1;
}
