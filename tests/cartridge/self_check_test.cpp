// The demo cartridge's self-check on the whole machine: in process, reading the result block, and as
// the quarvex-demo program, watching the final byte.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include "bus/address_map.h"
#include "bus/calendar.h"
#include "recompiled/demo/demo.h"
#include "core/runtime.h"
#include "recompiled/demo/demo.h"
#include "result_block.h"
#include "scenes.h"

namespace {

// The checks end near frame 72; the rest is margin.
constexpr int frames = 110;

using block = std::vector<uint8_t>;

uint8_t at(const block& b, uint32_t address) { return b[address - RESULT_BLOCK]; }

uint32_t long_at(const block& b, uint32_t address) {
    return uint32_t(at(b, address)) << 24 | uint32_t(at(b, address + 1)) << 16 |
           uint32_t(at(b, address + 2)) << 8 | at(b, address + 3);
}

// Runs the machine in a child process (its state is global and set up once per process) and returns
// the result block it leaves in work RAM; empty when the child failed.
block run_in_process(const std::vector<std::string>& extra, int frame_count = frames, bool scripted = true) {
    std::vector<std::string> args = {"quarvex-demo",
                                     "--rom-path",
                                     DEMO_ROM_DIR,
                                     "--headless",
                                     "--mute",
                                     "--frames",
                                     std::to_string(frame_count)};
    if (scripted) args.insert(args.end(), {"--input", DEMO_INPUT});
    args.insert(args.end(), extra.begin(), extra.end());
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int status = runtime_main(static_cast<int>(args.size()), argv.data(), demo_descriptor,
                                  demo_entry_table, demo_entry_count, demo_rom_checksums);
        if (status == 0) {
            ssize_t n = write(fds[1], work_ram, RESULT_BLOCK_BYTES);
            (void)n;
        }
        _exit(status);
    }
    close(fds[1]);
    block b(RESULT_BLOCK_BYTES);
    size_t got = 0;
    while (got < b.size()) {
        ssize_t n = read(fds[0], b.data() + got, b.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != b.size() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return b;
}

// Each check by name, with the step that failed and the values of the first failure.
void expect_all_pass(const block& b) {
    ASSERT_EQ(long_at(b, RESULT_MAGIC), RESULT_MAGIC_VALUE) << "the self-check never started";
    ASSERT_EQ(at(b, RESULT_CHECK_COUNT), check_count);
    for (int i = 0; i < check_count; i++) {
        uint8_t status = at(b, RESULT_STATUS + i);
        std::string detail;
        if (at(b, RESULT_FAILED) == i) {
            char text[64];
            std::snprintf(text, sizeof text, " (saw 0x%08X, wanted 0x%08X)", long_at(b, RESULT_FAIL_GOT),
                          long_at(b, RESULT_FAIL_WANT));
            detail = text;
        }
        if (status == 0) {
            ADD_FAILURE() << check_names[i] << " did not run";
        } else if (status != CHECK_PASS) {
            ADD_FAILURE() << check_names[i] << " failed at step " << (status & 0x7F) << detail;
        }
    }
    EXPECT_EQ(at(b, RESULT_FINAL), RESULT_PASS);
    EXPECT_EQ(at(b, RESULT_BOOTS), 2) << "the deliberate watchdog reset makes exactly two boots";
}

uint64_t calendar_of(const block& b) {
    uint64_t word = 0;
    for (int i = 0; i < 6; i++) word |= uint64_t(at(b, RESULT_CALENDAR + i)) << (8 * i);
    return word;
}

TEST(DemoCartridge, EveryCheckPasses) {
    std::time_t before = std::time(nullptr);
    block b = run_in_process({});
    std::time_t after = std::time(nullptr);
    ASSERT_FALSE(b.empty()) << "the machine did not run to its end";
    expect_all_pass(b);
    // The checks end near frame 72; the results screen shows for SCENE_FRAMES after them.
    EXPECT_EQ(at(b, RESULT_SCENE), scene_results);
    EXPECT_GT(long_at(b, RESULT_FRAMES), 20u);
    EXPECT_LT(long_at(b, RESULT_FRAMES), 60u);

    // The calendar read-out is the host's local time at some moment of the run.
    uint64_t word = calendar_of(b);
    bool matched = false;
    for (std::time_t t = before - 1; t <= after + 1 && !matched; t++) matched = calendar_word(t) == word;
    EXPECT_TRUE(matched) << std::hex << "calendar word 0x" << word << ", host 0x" << calendar_word(after);
}

// With no recompiled routines both modes interpret, but the block must not depend on the mode.
TEST(DemoCartridge, InterpreterOnlyGivesTheSameBlock) {
    block normal = run_in_process({});
    block interp = run_in_process({"--interp"});
    ASSERT_FALSE(normal.empty());
    ASSERT_FALSE(interp.empty());
    expect_all_pass(interp);
    for (uint32_t a = RESULT_BLOCK; a < RESULT_BLOCK + RESULT_BLOCK_BYTES; a++) {
        if (a >= RESULT_CALENDAR && a < RESULT_CALENDAR + 6) continue;
        EXPECT_EQ(at(normal, a), at(interp, a)) << std::hex << "at 0x" << a;
    }
}

// Without the script nobody presses the buttons: io_inputs gives up after about 90 frames of waiting
// (near frame 165) and names itself as the first failure, while every other check still passes.
TEST(DemoCartridge, WithoutTheScriptTheInputCheckFails) {
    block b = run_in_process({}, 200, false);
    ASSERT_FALSE(b.empty());
    ASSERT_EQ(long_at(b, RESULT_MAGIC), RESULT_MAGIC_VALUE);
    EXPECT_EQ(at(b, RESULT_FINAL), RESULT_FAIL);
    EXPECT_EQ(at(b, RESULT_FAILED), check_io_inputs);
    EXPECT_EQ(long_at(b, RESULT_FAIL_GOT), 0xFFu);
    EXPECT_EQ(long_at(b, RESULT_FAIL_WANT), uint32_t(INPUT_P1));
    for (int i = 0; i < check_count; i++) {
        EXPECT_EQ(at(b, RESULT_STATUS + i), i == check_io_inputs ? CHECK_FAILED | 1 : CHECK_PASS)
            << check_names[i];
    }
}

struct program_case {
    const char* name;
    const char* extra;
};

// The program as a user runs it: VT_WATCH on the final byte sees it go from 0 to the pass byte once.
TEST(DemoProgram, WatchSeesThePassByte) {
    const program_case cases[] = {{"default", ""}, {"interpreter only", " --interp"}};
    for (const program_case& c : cases) {
        std::string command = "VT_WATCH=100006 '" QUARVEX_DEMO_BIN "' --rom-path '" DEMO_ROM_DIR
                              "' --headless --mute --frames " +
                              std::to_string(frames) + " --input '" DEMO_INPUT "'" + c.extra + " 2>&1";
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char line[512];
        while (std::fgets(line, sizeof line, p)) out += line;
        int status = pclose(p);
        EXPECT_EQ(status, 0) << c.name << ":\n" << out;
        std::vector<std::string> watch_lines;
        size_t pos = 0;
        while ((pos = out.find("[watch] ", pos)) != std::string::npos) {
            size_t end = out.find('\n', pos);
            watch_lines.push_back(out.substr(pos, end - pos));
            pos = end;
        }
        ASSERT_EQ(watch_lines.size(), 1u) << c.name << ":\n" << out;
        EXPECT_NE(watch_lines[0].find(" $100006: 00 -> 50"), std::string::npos)
            << c.name << ": " << watch_lines[0];
    }
}

// Every routine checked against the interpreter over the checks and a whole round of the scenes.
TEST(DemoProgram, VerifyFindsNoMismatch) {
    const std::string command = "'" QUARVEX_DEMO_BIN "' --rom-path '" DEMO_ROM_DIR
                                "' --headless --mute --verify --frames 1200 --input '" DEMO_INPUT "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char line[512];
    while (std::fgets(line, sizeof line, p)) out += line;
    EXPECT_EQ(pclose(p), 0) << out;
    unsigned long long blocks = 0, mismatches = 1;
    const size_t at = out.find("[verify] ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "[verify] %llu blocks checked, %llu mismatches", &blocks, &mismatches),
              2);
    EXPECT_EQ(mismatches, 0u) << out.substr(0, 4000);
    // Without translated routines (QUARVEX_DEMO_ROUTINES=OFF) there is nothing to check.
    if (demo_entry_count > 0) {
        EXPECT_GT(blocks, 100000u);
    }
}

}  // namespace
