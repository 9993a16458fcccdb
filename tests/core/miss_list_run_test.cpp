// The miss-list loop as a maintainer runs it: quarvex-demo with --dump-misses on the demo cartridge,
// whose list is converged.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include "recompiled/demo/demo.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct run_case {
    const char* extra;
    std::string warning;  // the line that says why nothing was recorded, or empty
};

// A converged list gains nothing: 0 new entry points and the file as it was. An interpreted run says
// why it recorded nothing.
TEST(miss_list_run, a_converged_list_shows_no_new_entry_point) {
    char pattern[] = "/tmp/quarvex_loop_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern, list = dir + "/misses.txt", err = dir + "/err.txt";
    const std::string converged = slurp(DEMO_MISSES);
    size_t lines = 0;
    for (char ch : converged) lines += ch == '\n';
    const std::string interpreted = "warning: no entry points recorded for " + list + ": ";
    const run_case cases[] = {
        {"", demo_entry_count ? "" : interpreted + "this build has no recompiled routines\n"},
        {" --interp", interpreted + "--interp runs everything in the interpreter\n"},
    };
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.extra);
        std::ofstream(list, std::ios::binary) << converged;
        const std::string command = "'" QUARVEX_DEMO_BIN "' --rom-path '" DEMO_ROM_DIR
                                    "' --headless --mute --frames 600 --input '" DEMO_INPUT
                                    "' --dump-misses '" +
                                    list + "'" + c.extra + " 2>'" + err + "' >/dev/null";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        const std::string out = slurp(err);
        const size_t at = out.find("\n[exec] native blocks");
        ASSERT_NE(at, std::string::npos) << out;
        const size_t stats_end = out.find('\n', at + 1);
        EXPECT_EQ(out.substr(stats_end + 1), c.warning + "[exec] 0 new entry points; " + list +
                                                 " now lists " + std::to_string(lines) + "\n");
        EXPECT_EQ(slurp(list), converged);
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

// Whether a file whose name begins with prefix lies in dir.
bool has_entry_beginning(const std::string& dir, const std::string& prefix) {
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = readdir(d)) found |= std::string(e->d_name).rfind(prefix, 0) == 0;
    closedir(d);
    return found;
}

// Two runs merging into one list at once: run A's replacement is held back (strace delays its rename)
// while run B adds the entry the list lacks. B waits for A and merges into A's result, so the entry
// stays; unlocked, A would replace the list last with what it read before B.
TEST(miss_list_run, two_runs_at_once_keep_both_runs_entries) {
    if (demo_entry_count == 0) GTEST_SKIP() << "the demo cartridge was built without routines";
    if (std::system("strace -f -qq -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed or cannot trace here";
    char pattern[] = "/tmp/quarvex_loop_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern, lists = dir + "/lists", list = lists + "/misses.txt";
    ASSERT_EQ(mkdir(lists.c_str(), 0755), 0);
    const std::string converged = slurp(DEMO_MISSES), banked = "200100\n";
    const size_t at = converged.find(banked);
    ASSERT_NE(at, std::string::npos);
    std::ofstream(list, std::ios::binary) << converged.substr(0, at) + converged.substr(at + banked.size());
    const std::string demo = "'" QUARVEX_DEMO_BIN "' --rom-path '" DEMO_ROM_DIR "' --headless --mute ";

    // LeakSanitizer cannot run under ptrace (the sanitizer build).
    const std::string run_a =
        "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null "
        "-e inject=rename,renameat,renameat2:delay_enter=3000000 " +
        demo + "--interp --frames 1 --dump-misses '" + list + "' 2>'" + dir + "/a.txt'";
    std::fflush(nullptr);
    const pid_t a = fork();
    if (a == 0) {
        execl("/bin/sh", "sh", "-c", run_a.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // A has written its new list beside the old one and waits at the rename.
    bool waiting = false;
    for (int k = 0; k < 2000 && !(waiting = has_entry_beginning(lists, "misses.txt.")); k++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(waiting);
    const std::string run_b =
        demo + "--frames 940 --input '" DEMO_INPUT "' --dump-misses '" + list + "' 2>'" + dir + "/b.txt'";
    const int b_status = std::system(run_b.c_str());
    int a_status = 0;
    waitpid(a, &a_status, 0);
    EXPECT_TRUE(WIFEXITED(a_status) && WEXITSTATUS(a_status) == 0) << slurp(dir + "/a.txt");
    EXPECT_TRUE(WIFEXITED(b_status) && WEXITSTATUS(b_status) == 0) << slurp(dir + "/b.txt");
    size_t lines = 0;
    for (char ch : converged) lines += ch == '\n';
    EXPECT_NE(slurp(dir + "/b.txt")
                  .find("[exec] 1 new entry points; " + list + " now lists " + std::to_string(lines) + "\n"),
              std::string::npos)
        << slurp(dir + "/b.txt");
    const std::string merged = slurp(list);
    EXPECT_TRUE(merged == converged) << (merged.find(banked) == std::string::npos ? "run B's entry was lost"
                                                                                  : "the list differs");
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
