// Miss list, profile table, traces and the exit statistics.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "core/miss_file.h"
#include "core_fixture.h"

namespace {

class exec_stats_test : public fake_bus_test {
   protected:
    void SetUp() override {
        fake_bus_test::SetUp();
        start(nullptr, 0, 0);
        char pattern[] = "/tmp/quarvex_misses_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    static std::string slurp(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    int entries_in_dir() {
        int n = 0;
        std::string cmd = "ls -A '" + dir + "' | wc -l";
        if (FILE* p = popen(cmd.c_str(), "r")) {
            if (std::fscanf(p, "%d", &n) != 1) n = -1;
            pclose(p);
        }
        return n;
    }

    std::string dir;
};

TEST_F(exec_stats_test, record_miss_lists_each_slot_once) {
    struct miss_case {
        uint32_t address;
        bool listed;
        uint32_t as;
    };
    const miss_case cases[] = {
        {0xC00400, true, 0xC00400},   {0xC20400, false, 0},       {0x000123, true, 0x000122},
        {0x000122, false, 0},         {0x100000, false, 0},       {0x3C0000, false, 0},
        {0x200400, true, 0x200400},   {0x2FFFFE, true, 0x2FFFFE}, {0x0FFFFF, true, 0x0FFFFE},
        {0xFF000400, true, 0x000400}, {0x000120, false, 0},  // the STOP of the test program
    };
    size_t expected = 0;
    for (const miss_case& c : cases) {
        record_miss(c.address);
        SCOPED_TRACE(c.address);
        if (c.listed) {
            ASSERT_EQ(miss_count, expected + 1);
            EXPECT_EQ(miss_list[expected], c.as);
            expected++;
        }
        EXPECT_EQ(miss_count, expected);
    }
}

TEST_F(exec_stats_test, profile_samples_add_up_per_start_address) {
    profile_sample(0x1234, 5);
    profile_sample(0x1234, 7);
    profile_sample(0x5678, 0);  // a sample of no steps leaves its slot free
    const uint32_t slot = (0x1234u * 0x9E3779B1u) & 0xFFF;
    EXPECT_EQ(profile_table[slot].address, 0x1234u);
    EXPECT_EQ(profile_table[slot].count, 12u);
    EXPECT_EQ(profile_table[(0x5678u * 0x9E3779B1u) & 0xFFF].count, 0u);
}

// Only the entries the file did not hold yet are new: a converged loop shows 0.
TEST_F(exec_stats_test, dump_merges_sorts_and_drops_duplicates) {
    const std::string path = dir + "/misses.txt";
    write_file(path, "c00400\n  0x000122 trailing words\n\nnot hex\n000122\n");
    record_miss(0x000122);
    record_miss(0x000400);
    testing::internal::CaptureStderr();
    EXPECT_EQ(dump_misses(path.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[exec] 1 new entry points; " + path + " now lists 3\n");
    EXPECT_EQ(slurp(path), "000122\n000400\nC00400\n");
    EXPECT_EQ(entries_in_dir(), 1);  // no temporary file left beside it
}

// A sign or a line led by another kind of space is no address; a 0x with no digits after it is 0.
TEST_F(exec_stats_test, lines_that_are_not_addresses_are_skipped) {
    const std::string path = dir + "/odd.txt";
    write_file(path, "+0001B4\n-100\n\v000200\n\f000300\n\r000400\n0x\n0xg1\n\t0X1f words\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(dump_misses(path.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[exec] 0 new entry points; " + path + " now lists 2\n");
    EXPECT_EQ(slurp(path), "000000\n00001F\n");
}

TEST_F(exec_stats_test, dump_without_file_or_misses_creates_an_empty_list) {
    const std::string path = dir + "/fresh.txt";
    testing::internal::CaptureStderr();
    EXPECT_EQ(dump_misses(path.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[exec] 0 new entry points; " + path + " now lists 0\n");
    EXPECT_EQ(slurp(path), "");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0044, 0u);  // readable like any file the user creates, not 0600
}

TEST_F(exec_stats_test, long_lines_and_big_numbers_read_as_the_format_says) {
    const std::string path = dir + "/odd.txt";
    // 70 characters: the first 63 read as one line, the rest as another that begins with "ABCDEF0".
    write_file(path, std::string(63, '0') + "ABCDEF0\n123456789\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(dump_misses(path.c_str()), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(slurp(path), "000000\nABCDEF0\n23456789\n");
}

// Root may write into any directory: only the immutable flag keeps it out of one.
bool set_immutable(const std::string& path, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

class dump_file_test : public exec_stats_test {
   protected:
    void TearDown() override {
        if (!read_only.empty()) {
            if (geteuid() == 0) set_immutable(read_only, false);
            chmod(read_only.c_str(), 0755);
        }
        exec_stats_test::TearDown();
    }
    // A directory this process cannot create files in; false where none can be made.
    bool make_read_only_dir(const std::string& path) {
        if (mkdir(path.c_str(), 0755) != 0) return false;
        write_file(path + "/list.txt", "000100\n");
        read_only = path;
        if (chmod(path.c_str(), 0555) != 0) return false;
        return geteuid() != 0 || set_immutable(path, true);
    }
    std::string read_only;
};

// The list is replaced where it lies, through a link, keeping its mode; when it cannot be read or
// written, one line names it and the old list stays as it was.
TEST_F(dump_file_test, dump_replaces_the_list_in_place_or_not_at_all) {
    ASSERT_EQ(mkdir((dir + "/real").c_str(), 0755), 0);
    write_file(dir + "/real/list.txt", "000100\n");
    ASSERT_EQ(chmod((dir + "/real/list.txt").c_str(), 0640), 0);
    ASSERT_EQ(symlink("real/list.txt", (dir + "/link.txt").c_str()), 0);
    write_file(dir + "/private.txt", "000100\n");
    ASSERT_EQ(chmod((dir + "/private.txt").c_str(), 0600), 0);
    const bool read_only_dir = make_read_only_dir(dir + "/ro");
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    write_file(dir + "/sub/inside", "kept");
    // A regular file whose first read fails.
    ASSERT_EQ(symlink("/proc/self/mem", (dir + "/unreadable.txt").c_str()), 0);
    record_miss(0x000400);

    struct dump_case {
        std::string path;
        int result;
        std::string err;      // after "error: ", or the whole line on success
        std::string file;     // whose contents and mode are checked, or empty
        std::string content;  // what it holds afterwards
        mode_t mode;
    };
    const std::string link = dir + "/link.txt", own = dir + "/private.txt", ro = dir + "/ro/list.txt";
    const std::string missing = dir + "/missing/list.txt", unreadable = dir + "/unreadable.txt";
    std::vector<dump_case> cases = {
        {link, 0, "[exec] 1 new entry points; " + link + " now lists 2\n", dir + "/real/list.txt",
         "000100\n000400\n", 0640},
        {own, 0, "[exec] 1 new entry points; " + own + " now lists 2\n", own, "000100\n000400\n", 0600},
        {missing, -1, "cannot write " + missing, "", "", 0},
        {unreadable, -1, "cannot read " + unreadable, "", "", 0},
        {dir + "/sub", -1, dir + "/sub is not a regular file", dir + "/sub/inside", "kept", 0},
        {"/dev/full", -1, "/dev/full is not a regular file", "", "", 0},
        {"/dev/zero", -1, "/dev/zero is not a regular file", "", "", 0},
        {dir + "/fifo", -1, dir + "/fifo is not a regular file", "", "", 0},
    };
    if (read_only_dir)
        cases.insert(cases.begin() + 2, {ro, -1, "cannot write " + ro, ro, "000100\n", 0});
    else
        std::printf("note: no directory this process cannot write to; that case is left out\n");
    for (const dump_case& c : cases) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStderr();
        EXPECT_EQ(dump_misses(c.path.c_str()), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.result == 0 ? c.err : "error: " + c.err + "\n");
        if (c.file.empty()) continue;
        EXPECT_EQ(slurp(c.file), c.content);
        struct stat st {};
        ASSERT_EQ(stat(c.file.c_str(), &st), 0);
        if (c.mode) {
            EXPECT_EQ(st.st_mode & 07777, c.mode);
        }
    }
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat(unreadable.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // No temporary file is left beside a list, written or not.
    EXPECT_EQ(entries_in_dir(), 7);
    EXPECT_EQ(std::system(("test $(ls -A '" + dir + "/real' | wc -l) = 1").c_str()), 0);
}

// Runs body in a child process, its standard error collected into *err; the child's exit status.
// Starts body in a child process whose standard error goes to *err_fd's pipe.
template <class F>
pid_t start_child(F body, int* err_fd) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        _exit(body());
    }
    close(fds[1]);
    *err_fd = fds[0];
    return pid;
}

// Waits for the child, its standard error collected into *err; its exit status.
int finish_child(pid_t pid, int err_fd, std::string* err) {
    char buf[512];
    for (ssize_t n; (n = read(err_fd, buf, sizeof buf)) > 0;) err->append(buf, size_t(n));
    close(err_fd);
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A list the user may not write is not replaced behind its back, although its directory may be written.
TEST_F(dump_file_test, read_only_list_is_left_alone) {
    const std::string list = dir + "/list.txt";
    write_file(list, "000100\n");
    ASSERT_EQ(chmod(list.c_str(), 0444), 0);
    record_miss(0x000400);
    // Root may write any file, so as root the dump runs as the ordinary user nobody, who owns both.
    const passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
    if (geteuid() == 0) {
        ASSERT_NE(nobody, nullptr);
        ASSERT_EQ(chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        ASSERT_EQ(chown(list.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    int err_fd = -1;
    const pid_t pid = start_child(
        [&] {
            if (nobody && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)) return 9;
            return dump_misses(list.c_str()) == -1 ? 1 : 0;
        },
        &err_fd);
    std::string err;
    EXPECT_EQ(finish_child(pid, err_fd, &err), 1);
    EXPECT_EQ(err, "error: cannot write " + list + "\n");
    EXPECT_EQ(slurp(list), "000100\n");
    struct stat st {};
    ASSERT_EQ(stat(list.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(entries_in_dir(), 1);
}

// A run holding the list's lock has read the list and is about to replace it: a dump beside it waits
// and merges into that run's result, so neither run's entries are lost.
TEST_F(dump_file_test, dump_waits_for_a_run_merging_into_the_same_list) {
    const std::string list = dir + "/list.txt";
    write_file(list, "000100\n");
    record_miss(0x000400);
    int locked[2], go[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(go), 0);
    std::fflush(nullptr);
    const pid_t holder = fork();
    if (holder == 0) {
        const int lock = lock_miss_file(list.c_str());
        char c = lock >= 0 ? 'L' : '-';
        if (write(locked[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(2);
        // What it read before the dump began, with its own entry added.
        const uint32_t values[] = {0x000100, 0x000A00};
        const int written = write_miss_file(list.c_str(), values, 2);
        unlock_miss_file(lock);
        _exit(written == 0 ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(locked[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');
    int err_fd = -1;
    const pid_t dumper = start_child([&] { return dump_misses(list.c_str()) == 0 ? 0 : 1; }, &err_fd);
    // Unlocked, the dump is over well within this time and the holder's replacement then loses its entry.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(write(go[1], "g", 1), 1);
    std::string err;
    const int dump_status = finish_child(dumper, err_fd, &err);
    int st = 0;
    waitpid(holder, &st, 0);
    for (int fd : {locked[0], locked[1], go[0], go[1]}) close(fd);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    EXPECT_EQ(dump_status, 0);
    EXPECT_EQ(err, "[exec] 1 new entry points; " + list + " now lists 3\n");
    EXPECT_EQ(slurp(list), "000100\n000400\n000A00\n");
}

TEST_F(exec_stats_test, statistics_line) {
    testing::internal::CaptureStderr();
    print_exec_stats();
    native_blocks = 2;
    native_instructions = 3;
    interpreted_instructions = 1;
    record_miss(0x400);
    print_exec_stats();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[exec] native blocks 0, native instructions 0, interpreted instructions 0 (0.00% native), 0 "
              "uncovered "
              "entry points\n"
              "[exec] native blocks 2, native instructions 3, interpreted instructions 1 (75.00% native), 1 "
              "uncovered "
              "entry points\n");
}

TEST_F(exec_stats_test, profile_lists_the_largest_counts_first) {
    for (uint32_t i = 0; i < 25; i++) profile_sample(0x100 + 2 * i, i + 1);
    setenv("VT_PROFILE", "", 1);
    testing::internal::CaptureStderr();
    print_exec_stats();
    const std::string out = testing::internal::GetCapturedStderr();
    unsetenv("VT_PROFILE");
    std::istringstream lines(out);
    std::string line;
    int n = 0;
    while (std::getline(lines, line))
        if (line.rfind("[profile] ", 0) == 0) n++;
    EXPECT_EQ(n, 20);
    EXPECT_EQ(out.rfind("[profile] " + std::string(8, ' ') + "25 interpreted from $000130  ", 0), 0u) << out;
    EXPECT_NE(out.find("[profile] " + std::string(9, ' ') + "6 interpreted from $00010A  "),
              std::string::npos);
    EXPECT_EQ(out.find("interpreted from $000108 "), std::string::npos);  // the 21st largest
}

TEST_F(exec_stats_test, pc_trace_modes) {
    struct trace_case {
        int32_t mode;
        int64_t from, to;
        int64_t frames[4];
        const char* expected;
    };
    const trace_case cases[] = {
        {2,
         -1,
         -1,
         {0, 0, 1, 1},
         "[pc] f=0 pc=$000100 sr=$2700 resets=0\n[pc] f=1 pc=$000100 sr=$2700 resets=0\n"},
        {1,
         -1,
         -1,
         {0, 59, 60, 61},
         "[pc] f=0 pc=$000100 sr=$2700 resets=0\n[pc] f=60 pc=$000100 sr=$2700 resets=0\n"},
        {3, -1, -1, {0, 5, 6, 7}, ""},
        {3,
         5,
         -1,
         {4, 5, 900, 900},
         "[hop] f=5 pc=$000100 sr=$2700\n[hop] f=900 pc=$000100 sr=$2700\n"
         "[hop] f=900 pc=$000100 sr=$2700\n"},
        {3, 5, 6, {5, 6, 7, 4}, "[hop] f=5 pc=$000100 sr=$2700\n[hop] f=6 pc=$000100 sr=$2700\n"},
    };
    for (const trace_case& c : cases) {
        pc_trace_mode = c.mode;
        trace_from = c.from;
        trace_to = c.to;
        last_trace_frame = -1;
        testing::internal::CaptureStderr();
        for (int64_t f : c.frames) {
            cpu_clock.cycles = f * frame_cycles + 100;
            pc_trace();
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected) << c.mode;
    }
}

TEST_F(exec_stats_test, watch_prints_changes_once) {
    watch_addr = 0x100001;
    watch_value = 0;
    testing::internal::CaptureStderr();
    watch_check();
    fake_page10[1] = 0x7F;
    cpu_clock.cycles = 3 * frame_cycles;
    watch_check();
    watch_check();
    pc_trace_mode = 3;
    trace_from = 0;
    pc_trace();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[watch] f=3 pc=$000100 $100001: 00 -> 7F\n[hop] f=3 pc=$000100 sr=$2700 watch=7F\n");
}

TEST_F(exec_stats_test, trace_settings_from_the_environment) {
    fake_page10[0x20] = 0x42;
    setenv("VT_PC_TRACE", "hops", 1);
    setenv("VT_PC_FROM", "5", 1);
    setenv("VT_WATCH", "100020", 1);
    clear_core_state();
    ASSERT_EQ(executor_init(nullptr, 0, 0), 0);
    EXPECT_EQ(pc_trace_mode, 3);
    EXPECT_EQ(trace_from, 5);
    EXPECT_EQ(trace_to, -1);
    EXPECT_EQ(watch_addr, 0x100020u);
    EXPECT_EQ(watch_value, 0x42);
    setenv("VT_PC_TRACE", "", 1);
    setenv("VT_WATCH", "zz", 1);
    clear_core_state();
    ASSERT_EQ(executor_init(nullptr, 0, 0), 0);
    EXPECT_EQ(pc_trace_mode, 1);
    EXPECT_EQ(watch_addr, 0u);
    unsetenv("VT_PC_TRACE");
    unsetenv("VT_PC_FROM");
    unsetenv("VT_WATCH");
    clear_core_state();
    ASSERT_EQ(executor_init(nullptr, 0, 0), 0);
    EXPECT_EQ(pc_trace_mode, 0);
    EXPECT_EQ(trace_from, -1);
}

}  // namespace
