// The miss-list loop as a maintainer runs it: quarvex-demo with --dump-misses on the demo cartridge,
// whose list is converged.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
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

}  // namespace
