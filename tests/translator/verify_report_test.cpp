// A deliberately wrong routine in the table: verify mode reports it line by line.
#include "recompiled/routine_helpers.h"
#include <sys/wait.h>
#include <algorithm>
#include <fstream>
#include "tests/translator/corpus_fixture.h"

namespace {

// Stands for the code at 0x1100 (moveq #1,d0; bsr.s $1110) with two faults: D0 and the return address.
void wrong_1100() {
    if (cpu_state.pc != 0x001100u) fatal_bad_entry(cpu_state.pc);
    cpu_clock.cycles += 22;
    cpu_clock.instructions += 2;
    cpu_state.d[0] = 2;
    cpu_state.n = cpu_state.z = cpu_state.v = cpu_state.c = 0;
    push32(0x1105);
    cpu_state.pc = 0x001110u;
}

const entry_record wrong_table[] = {{0x001100u, wrong_1100}};

TEST_F(corpus_test, a_wrong_routine_shows_the_mismatch_report) {
    ASSERT_EQ(executor_init(wrong_table, 1, 0), 0);
    set_verify(1);
    cpu_state.pc = 0x1100;
    testing::internal::CaptureStderr();
    execute(cpu_clock.cycles + 1);
    print_verify_stats();
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(report,
              "[verify] MISMATCH in block entered at $001100 (2 instructions)\n"
              "  bus: interpreter write16 $10EFFE=1104 where native did write16 $10EFFE=1105\n"
              "    native W16 $10EFFC=0            interp W16 $10EFFC=0\n"
              "    native W16 $10EFFE=1105         interp W16 $10EFFE=1104\n"
              "  D0 native 00000002 interp 00000001\n"
              "    001100  moveq   #1,d0\n"
              "    001102  bsr.s   $001110\n"
              "[verify] 1 blocks checked, 1 mismatches\n");
    // The routine's result is the one kept.
    EXPECT_EQ(cpu_state.d[0], 2u);
    EXPECT_EQ(cpu_state.pc, 0x1110u);
}

}  // namespace

namespace {

std::string read_text(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// Run, dump the misses, translate again: the address only a computed jump reaches becomes an entry.
TEST_F(corpus_test, the_miss_list_loop_adds_the_missed_entries) {
    ASSERT_EQ(lookup_routine(0x1E10), nullptr);
    EXPECT_EQ(read_text(CORPUS_UNITS "/entry_table.cpp").find("{0x001E10u,"), std::string::npos);
    cpu_state.pc = 0x1E00;
    execute(cpu_clock.cycles + 1000);
    EXPECT_EQ(cpu_state.d[0], 9u);
    const std::string dir = ::testing::TempDir() + "translator_misses";
    const std::string list = dir + ".txt";
    std::remove(list.c_str());
    ASSERT_EQ(dump_misses(list.c_str()), 0);
    EXPECT_NE(read_text(list).find("001E10"), std::string::npos);
    const std::string command = std::string(CORPUS_TRANSLATOR) +
                                " --rom-path " CORPUS_ROMS " --misses " CORPUS_ENTRIES + " --misses " + list +
                                " --units 2 --out " + dir + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_NE(read_text(dir + "/entry_table.cpp").find("{0x001E10u,"), std::string::npos);
}

struct translation {
    int status;
    std::string err;
};

// Runs the corpus's translator on the corpus ROM set with the extra arguments, its output into dir.
translation translate(const std::string& args, const std::string& dir) {
    const std::string err = dir + ".err";
    const std::string command = "timeout 120 " CORPUS_TRANSLATOR " --rom-path " CORPUS_ROMS " --out '" + dir +
                                "' " + args + " > /dev/null 2> '" + err + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(err)};
}

std::string temp_dir() {
    char pattern[] = "/tmp/quarvex_loop_XXXXXX";
    return mkdtemp(pattern) ? pattern : "";
}

// A main loop that waits with STOP converges: its STOP, which no routine will serve, is not listed,
// so the run finds no new entry point and the next translation is the same.
TEST_F(corpus_test, a_main_loop_that_waits_with_stop_converges) {
    cpu_state.pc = 0x1F00;
    for (int wake = 0; wake < 3; wake++) {
        execute(cpu_clock.cycles + 1000);
        EXPECT_EQ(cpu_state.stopped, 1);
        EXPECT_EQ(cpu_state.pc, 0x1F06u);
        pending_irq = 1;
        execute(cpu_clock.cycles + 1);  // the handler runs and returns behind the STOP
        pending_irq = 0;
    }
    execute(cpu_clock.cycles + 1000);
    EXPECT_EQ(cpu_state.d[5], 3u);
    EXPECT_GT(native_blocks, 0u);
    EXPECT_EQ(miss_count, 0u);

    const std::string dir = temp_dir();
    ASSERT_FALSE(dir.empty());
    const std::string list = dir + "/misses.txt";
    testing::internal::CaptureStderr();
    ASSERT_EQ(dump_misses(list.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[exec] 0 new entry points; " + list + " now lists 0\n");
    const translation again = translate(
        "--units 8 --misses " CORPUS_ENTRIES " --misses " FORMS_LIST " --misses " + list, dir + "/again");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(read_text(dir + "/again/entry_table.cpp"), read_text(CORPUS_UNITS "/entry_table.cpp"));
    std::system(("rm -rf '" + dir + "'").c_str());
}

// The translator reads a list by quarvex's rules: what quarvex skips adds no entry point, and a path
// that is not a regular file ends the translation before anything is read from it.
TEST_F(corpus_test, the_translator_reads_a_miss_list_as_quarvex_does) {
    const std::string dir = temp_dir();
    ASSERT_FALSE(dir.empty());
    const std::string list = dir + "/odd.txt";
    std::ofstream(list) << "+001E10\n-1E10\n\v001E10\n\f001E10\n\r001E10\n0x\n";
    const translation odd = translate("--units 2 --misses " + list, dir + "/odd");
    ASSERT_EQ(odd.status, 0) << odd.err;
    const std::string table = read_text(dir + "/odd/entry_table.cpp");
    EXPECT_EQ(table.find("{0x001E10u,"), std::string::npos);
    testing::internal::CaptureStderr();
    ASSERT_EQ(dump_misses(list.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[exec] 0 new entry points; " + list + " now lists 1\n");
    EXPECT_EQ(read_text(list), "000000\n");

    const std::string refused[] = {"/dev/zero", dir};
    for (const std::string& path : refused) {
        const translation r = translate("--units 2 --misses '" + path + "'", dir + "/refused");
        EXPECT_EQ(r.status, 1) << path;
        EXPECT_EQ(r.err, "error: " + path + " is not a regular file\n");
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace

namespace {

// The entry selection compares the whole PC: bit 0 and bits 24-31 included.
TEST_F(corpus_test, a_routine_entered_at_a_pc_it_does_not_serve_stops_the_process) {
    routine_fn routine = lookup_routine(0x1100);
    ASSERT_NE(routine, nullptr);
    const uint32_t wrong[] = {0x01001100u, 0x00001101u, 0x00001102u};
    for (uint32_t pc : wrong) {
        char want[128];
        std::snprintf(want, sizeof want, "fatal: recompiled routine entered at \\$%06X, which it does not contain", pc);
        EXPECT_DEATH(
            {
                cpu_state.pc = pc;
                routine();
            },
            want);
    }
}

// The routines are spread evenly over the units.
TEST_F(corpus_test, the_units_hold_equal_shares_of_the_routines) {
    size_t least = SIZE_MAX, most = 0;
    for (int u = 0; u < 8; u++) {
        char name[64];
        std::snprintf(name, sizeof name, "/routines_%02d.cpp", u);
        const std::string text = read_text(CORPUS_UNITS + std::string(name));
        ASSERT_FALSE(text.empty()) << name;
        size_t n = 0;
        for (size_t p = text.find("\nvoid r_"); p != std::string::npos; p = text.find("\nvoid r_", p + 1)) n++;
        least = std::min(least, n);
        most = std::max(most, n);
    }
    EXPECT_GT(least, 0u);
    EXPECT_LE(most - least, 1u);
}

}  // namespace
