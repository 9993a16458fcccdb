// The built programs run as a user runs them, on ROM sets made here: quarvex with the game's descriptor
// and an empty table (whatever recompiled/korvad/ holds), the compiled-in game and the demo cartridge.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "recompiled/demo/demo.h"
#include "recompiled/korvad/korvad.h"

namespace {

const char expected_usage[] =
    "usage: " EMPTY_TABLE_BIN
    " [options]\n"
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

const char start_line[] = "[quarvex] korvad: 0 recompiled entry points, interpreter only\n";
const char stats_line[] =
    "[exec] native blocks 0, native instructions 0, interpreted instructions 0 (0.00% native), 0 uncovered "
    "entry "
    "points\n";
const char stale_warning[] =
    "warning: the recompiled routines were made from other ROM files; running in the interpreter only\n";

struct run_result {
    int status;
    std::string err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string& work_dir_name() {
    static std::string dir;
    return dir;
}

void remove_work_dir() { std::system(("rm -rf '" + work_dir_name() + "'").c_str()); }

std::string work_dir() {
    std::string& dir = work_dir_name();
    if (dir.empty()) {
        char pattern[] = "/tmp/quarvex_run_XXXXXX";
        dir = mkdtemp(pattern);
        std::atexit(remove_work_dir);
    }
    return dir;
}

// Runs the program with the arguments (already quoted where needed) and the environment prefix.
run_result run(const std::string& args, const std::string& env = "", const char* program = EMPTY_TABLE_BIN) {
    const std::string err = work_dir() + "/stderr.txt";
    const std::string cmd = env + " " + program + " " + args + " 2>'" + err + "' >/dev/null </dev/null";
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(err)};
}

void make_file(const std::string& path, off_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fclose(f);
    ASSERT_EQ(truncate(path.c_str(), size), 0);
}

// The descriptor's file names and sizes, every byte zero (sparse, so cheap to make).
std::string zero_rom_set() {
    static std::string dir;
    if (!dir.empty()) return dir;
    dir = work_dir() + "/zero";
    mkdir(dir.c_str(), 0755);
    const struct {
        const char* name;
        off_t size;
    } files[] = {
        {"417-p1.p1", 0x100000},   {"417-p2.ep1", 0x400000}, {"417-c1.c1", 0x800000},
        {"417-c2.c2", 0x800000},   {"417-c3.c3", 0x800000},  {"417-c4.c4", 0x800000},
        {"417-c5.c5", 0x800000},   {"417-c6.c6", 0x800000},  {"417-s1.s1", 0x20000},
        {"417-m1.m1", 0x20000},    {"417-v1.v1", 0x100000},  {"417-v2.v2", 0x100000},
        {"417-v3.v3", 0x100000},   {"bios-e.rom", 0x20000},  {"bios-fix.rom", 0x20000},
        {"bios-snd.rom", 0x20000}, {"shrink.rom", 0x10000},
    };
    for (const auto& f : files) make_file(dir + "/" + f.name, f.size);
    return dir;
}

TEST(binary_test, help_prints_the_usage_and_succeeds) {
    for (const char* arg : {"--help", "-h", "--headless --help --bogus"}) {
        const run_result r = run(arg);
        EXPECT_EQ(r.status, 0) << arg;
        EXPECT_EQ(r.err, expected_usage) << arg;
    }
}

TEST(binary_test, usage_errors_exit_2) {
    for (const char* args :
         {"bare", "-x", "--h", "--rom-path", "--screenshot 7", "--frames 1 --headless --wav"}) {
        const run_result r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.err, expected_usage) << args;
    }
}

TEST(binary_test, empty_rom_directory_names_every_missing_file) {
    const std::string d = work_dir() + "/empty";
    mkdir(d.c_str(), 0755);
    const run_result r = run("--headless --frames 1 --rom-path '" + d + "'");
    EXPECT_EQ(r.status, 1);
    std::string expected;
    for (const char* f : {"417-p1.p1", "bios-e.rom", "bios-fix.rom", "bios-snd.rom", "shrink.rom",
                          "417-c1.c1", "417-c2.c2", "417-s1.s1", "417-m1.m1"})
        expected += "error: cannot open " + d + "/" + f + "\n";
    expected += "error: missing ROM files; see docs/running.md for the expected set\n";
    EXPECT_EQ(r.err, expected);
}

TEST(binary_test, short_system_rom) {
    const std::string d = zero_rom_set();
    const std::string bios = work_dir() + "/shortbios";
    mkdir(bios.c_str(), 0755);
    for (const char* f : {"bios-fix.rom", "bios-snd.rom"}) make_file(bios + "/" + f, 0x20000);
    make_file(bios + "/shrink.rom", 0x10000);
    make_file(bios + "/bios-e.rom", 0x1FFFF);
    const run_result r = run("--headless --frames 1 --rom-path '" + d + "' --bios-path '" + bios + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: bios-e.rom is not a 128 KB system ROM\n");
}

// The scripted input is read before any ROM: with no ROMs at all only its own line appears.
TEST(binary_test, scripted_input_errors_come_first) {
    const std::string script = work_dir() + "/bad_script.txt";
    std::ofstream(script) << "10 coin\n50 Start\n";
    run_result r = run("--headless --rom-path /nonexistent --input '" + script + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, script + ":2: unknown button 'Start'\n");
    r = run("--headless --rom-path /nonexistent --input /nonexistent/script.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: cannot open /nonexistent/script.txt\n");
}

TEST(binary_test, headless_hundred_frames_on_a_zero_rom_set) {
    const std::string d = zero_rom_set();
    const std::string misses = work_dir() + "/misses.txt";
    const std::string shot = work_dir() + "/shot.png";
    const std::string script = work_dir() + "/good_script.txt";
    std::ofstream(script) << "10 coin\n20-30 start+a\n";
    const run_result r = run("--headless --frames 100 --rom-path '" + d + "' --dump-misses '" + misses +
                             "' --screenshot '2:" + shot + "' --screenshot 3: --input '" + script + "'");
    // The run goes on past the screenshot that cannot be written, and then reports it in its status.
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string expected =
        std::string(start_line) + "[quarvex] frame 2 -> " + shot + "\nerror: cannot write \n" + stats_line +
        "warning: no entry points recorded for " + misses +
        ": this build has no recompiled routines\n[exec] 0 new entry points; " + misses + " now lists 0\n";
    EXPECT_EQ(r.err, expected);
    EXPECT_EQ(slurp(shot).substr(1, 3), "PNG");
    EXPECT_EQ(slurp(misses), "");
}

// No frame at all still ends normally; verify mode in interpreter-only mode checks nothing.
TEST(binary_test, zero_frames_and_verify_without_routines) {
    const std::string d = zero_rom_set();
    const run_result r = run("--headless --frames 0 --verify --rom-path '" + d + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, std::string(start_line) + "[verify] 0 blocks checked, 0 mismatches\n" + stats_line);
}

TEST(binary_test, miss_list_that_is_no_regular_file_ends_with_status_1) {
    const std::string d = zero_rom_set();
    const run_result r = run("--headless --frames 2 --rom-path '" + d + "' --dump-misses '" + d + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(start_line) + stats_line + "warning: no entry points recorded for " + d +
                         ": this build has no recompiled routines\nerror: " + d + " is not a regular file\n");
}

// A stand-in encoder that reads its input and then fails, so that a recording finished at the end
// would add a line of its own.
std::string failing_encoder_dir() {
    const std::string dir = work_dir() + "/encoder";
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/ffmpeg";
    std::ofstream(path) << "#!/bin/sh\ncat >/dev/null\necho encoder ran >&2\nexit 3\n";
    chmod(path.c_str(), 0755);
    return dir;
}

// The WAV file's line is the only one; a recording already running is ended, not finished.
TEST(binary_test, wav_failure_after_the_host_started_exits_1) {
    const std::string d = zero_rom_set();
    const std::string wav = " --wav '" + d + "'";
    const std::string cases[] = {"", " --record '" + work_dir() + "/never.mp4'"};
    for (const std::string& record : cases) {
        const run_result r = run("--headless --frames 2 --rom-path '" + d + "'" + record + wav,
                                 "PATH='" + failing_encoder_dir() + "':\"$PATH\"");
        EXPECT_EQ(r.status, 1) << record;
        EXPECT_EQ(r.err, "error: cannot write " + d + "\n") << record;
    }
}

// With zeros for a program nothing kicks the watchdog: a reset every 1,622,015 cycles, just before
// the end of frame 7, so frame 8 is the first to show two resets.
TEST(binary_test, watchdog_resets_a_program_that_never_kicks_it) {
    const std::string d = zero_rom_set();
    const run_result r = run("--headless --frames 9 --rom-path '" + d + "'", "VT_PC_TRACE=all");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("[pc] f=0 pc=$000000 sr=$2700 resets=1\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[pc] f=7 "), std::string::npos);
    EXPECT_NE(r.err.find("[pc] f=8 pc=$000000 sr=$2700 resets=2\n"), std::string::npos) << r.err;
}

// Our own system ROM counts the byte at 0x100000 from 0 to 3 and kicks the watchdog meanwhile.
TEST(binary_test, watch_lines_of_a_work_ram_byte) {
    const std::string d = zero_rom_set();
    const std::string bios = work_dir() + "/watchbios";
    mkdir(bios.c_str(), 0755);
    for (const char* f : {"bios-fix.rom", "bios-snd.rom"}) make_file(bios + "/" + f, 0x20000);
    make_file(bios + "/shrink.rom", 0x10000);
    std::string image = slurp(WATCH_BIOS_BIN);
    ASSERT_EQ(image.size(), 0x20000u);
    for (size_t i = 0; i + 1 < image.size(); i += 2)
        std::swap(image[i], image[i + 1]);  // files hold words low byte first
    std::ofstream(bios + "/bios-e.rom", std::ios::binary) << image;
    const run_result r =
        run("--headless --frames 12 --rom-path '" + d + "' --bios-path '" + bios + "'", "VT_WATCH=100000");
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> changes;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("[watch] ", 0) == 0) changes.push_back(line.substr(line.find(" $100000: ")));
    const std::vector<std::string> expected = {" $100000: 00 -> 01", " $100000: 01 -> 02",
                                               " $100000: 02 -> 03"};
    EXPECT_EQ(changes, expected) << r.err;
}

// The compiled-in game as recompiled/korvad/ holds it: with no routines it runs in the interpreter, and
// routines are refused on these zeros unless they were made from them.
TEST(binary_test, compiled_in_game_start_line) {
    const run_result r = run("--headless --frames 0 --rom-path '" + zero_rom_set() + "'", "", QUARVEX_BIN);
    EXPECT_EQ(r.status, 0);
    const bool warned = r.err.rfind(stale_warning, 0) == 0;
    EXPECT_TRUE(korvad_entry_count != 0 || !warned);
    const std::string line = "[quarvex] korvad: " + std::to_string(korvad_entry_count) +
                             " recompiled entry points" +
                             (korvad_entry_count == 0 || warned ? ", interpreter only" : "") + "\n";
    EXPECT_EQ(r.err, (warned ? stale_warning : "") + line + stats_line);
}

void change_byte(const std::string& path, long offset) {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fseek(f, offset, SEEK_SET), 0);
    const int old = std::fgetc(f);
    ASSERT_EQ(std::fseek(f, offset, SEEK_SET), 0);
    std::fputc(old ^ 1, f);
    ASSERT_EQ(std::fclose(f), 0);
}

// Routines run only over the ROM images they were translated from: one changed byte of the P-ROM or of
// the system ROM sends the whole run to the interpreter, with a warning.
TEST(binary_test, routines_from_other_rom_files_run_in_the_interpreter) {
    if (demo_entry_count == 0) GTEST_SKIP() << "the demo cartridge was built without routines";
    const std::string start =
        "[quarvex] demo: " + std::to_string(demo_entry_count) + " recompiled entry points";
    const struct {
        const char* file;  // null: the set as built
        long offset;
    } cases[] = {{nullptr, 0}, {"demo-p1.p1", 0xFFFFF}, {"demo-p2.p2", 0}, {"bios-e.rom", 0x1FFFF}};
    for (const auto& c : cases) {
        const std::string d = work_dir() + "/demo-" + (c.file ? c.file : "as-built");
        ASSERT_EQ(std::system(("cp -r '" DEMO_ROM_DIR "' '" + d + "'").c_str()), 0);
        if (c.file) change_byte(d + "/" + c.file, c.offset);
        const std::string misses = d + "/misses.txt";
        const run_result r =
            run("--headless --mute --frames 2 --rom-path '" + d + "' --dump-misses '" + misses + "'", "",
                QUARVEX_DEMO_BIN);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string expected_start =
            c.file ? stale_warning + start + ", interpreter only\n" : start + "\n";
        EXPECT_EQ(r.err.rfind(expected_start, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find("[exec] native blocks 0,") != std::string::npos, c.file != nullptr) << r.err;
        const std::string unrecorded = "warning: no entry points recorded for " + misses +
                                       ": the recompiled routines were made from other ROM files\n";
        EXPECT_EQ(r.err.find(unrecorded) != std::string::npos, c.file != nullptr) << r.err;
    }
}

}  // namespace
