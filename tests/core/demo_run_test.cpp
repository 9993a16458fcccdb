// The demo cartridge's program run as a user runs it: stopped from outside, its output pipes closed
// early, given files it cannot read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "tests/host/test_util.h"

namespace {

constexpr size_t frame_bytes = 320 * 224 * 4;

uint32_t le32(const std::string& s, size_t at) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data()) + at;
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

// Starts quarvex-demo on the demo ROM set with the arguments, in a process group of its own (as a
// shell job is), standard output and standard error going to the descriptors given.
pid_t start_demo(const std::vector<std::string>& args, int out_fd, int err_fd) {
    std::vector<std::string> all = {QUARVEX_DEMO_BIN, "--rom-path", DEMO_ROM_DIR, "--headless"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid > 0) setpgid(pid, pid);
    return pid;
}

// The wait status, or -1 when the run has not ended within the time (its group is then killed).
int wait_for(pid_t pid, int seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int st = 0;
    while (waitpid(pid, &st, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(-pid, SIGKILL);
            waitpid(pid, &st, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return st;
}

// Waits until done() holds, for at most ten seconds.
template <class F>
bool eventually(F done) {
    for (int k = 0; k < 2000; k++) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

off_t file_size(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct demo_run : testing::Test {
    std::string dir = make_temp_dir();
    std::string err_path = dir + "/stderr.txt";
    int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    int null_fd = open("/dev/null", O_WRONLY);
    void TearDown() override {
        close(err_fd);
        close(null_fd);
        remove_tree(dir);
    }
    std::string err() const { return read_file(err_path); }
};

void expect_whole_wav(const std::string& path) {
    const std::string wav = read_file(path);
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(le32(wav, 40), wav.size() - 44);
}

// The first SIGINT (Ctrl-C reaches the whole job) or SIGTERM ends the run as a closed window does.
TEST_F(demo_run, stop_signal_finishes_every_file) {
    const struct {
        int sig;
        bool group;
    } cases[] = {{SIGINT, true}, {SIGTERM, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.sig));
        ASSERT_EQ(ftruncate(err_fd, 0), 0);
        stand_in fake;
        const std::string wav = dir + "/" + std::to_string(c.sig) + ".wav", misses = dir + "/misses.txt";
        ASSERT_TRUE(write_file(misses, "ABCDE0\n"));
        const pid_t pid =
            start_demo({"--wav", wav, "--record", dir + "/a.mp4", "--dump-misses", misses}, null_fd, err_fd);
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(eventually([&] { return file_size(wav) > 65536; }));
        kill(c.group ? -pid : pid, c.sig);
        const int st = wait_for(pid);
        ASSERT_TRUE(WIFEXITED(st)) << st << "\n" << err();
        EXPECT_EQ(WEXITSTATUS(st), 0) << err();
        EXPECT_TRUE(has(err(), "\n[exec] native blocks ")) << err();
        EXPECT_TRUE(has(err(), "; " + misses + " now lists ")) << err();
        expect_whole_wav(wav);
        const off_t recorded = file_size(fake.dir + "/stdin");
        EXPECT_GT(recorded, 0);
        EXPECT_EQ(recorded % off_t(frame_bytes), 0);
        EXPECT_TRUE(has(read_file(misses), "ABCDE0\n"));
    }
}

// While the shutdown waits for an encoder that does not end, a second SIGINT ends the process.
TEST_F(demo_run, second_stop_signal_ends_at_once) {
    stand_in fake("linger");
    const pid_t pid = start_demo({"--record", dir + "/a.mp4"}, null_fd, err_fd);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(eventually([&] { return has(err(), "[quarvex] demo: "); }));
    kill(pid, SIGINT);
    EXPECT_TRUE(eventually([&] { return has(err(), "[exec] native blocks "); })) << err();
    kill(pid, SIGINT);
    const int st = wait_for(pid, 10);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGINT) << st;
    if (eventually([&] { return file_exists(fake.dir + "/pid"); }))
        kill(std::stoi(read_file(fake.dir + "/pid")), SIGKILL);
}

// A reader that goes away makes writes fail like any other: the run goes on to its end.
TEST_F(demo_run, closed_pipes_end_no_run) {
    int fds[2];
    // The WAV file on standard output, read 1,000 bytes deep (as "| head -c 1000" does).
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);  // the run must not hold the reading end
    const std::string shot = dir + "/late.png";
    pid_t pid = start_demo({"--frames", "300", "--wav", "/dev/stdout", "--screenshot", "250:" + shot}, fds[1],
                           err_fd);
    close(fds[1]);
    char buf[1000];
    size_t got = 0;
    for (ssize_t n; got < sizeof buf && (n = read(fds[0], buf, sizeof buf - got)) > 0;) got += size_t(n);
    close(fds[0]);
    int st = wait_for(pid);
    ASSERT_TRUE(WIFEXITED(st)) << st;
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_TRUE(has(err(), "error: cannot write /dev/stdout\n")) << err();
    EXPECT_TRUE(has(err(), "[quarvex] frame 250 -> " + shot + "\n[exec] native blocks ")) << err();
    EXPECT_GT(file_size(shot), 0);

    // Standard error read up to its first line (as "2>&1 | head -1" does).
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const std::string wav = dir + "/b.wav", misses = dir + "/misses.txt";
    pid = start_demo({"--frames", "300", "--wav", wav, "--dump-misses", misses}, null_fd, fds[1]);
    close(fds[1]);
    for (char ch = 0; ch != '\n' && read(fds[0], &ch, 1) == 1;) {
    }
    close(fds[0]);
    st = wait_for(pid);
    ASSERT_TRUE(WIFEXITED(st)) << st;
    EXPECT_EQ(WEXITSTATUS(st), 0);
    expect_whole_wav(wav);
    EXPECT_TRUE(file_exists(misses));
}

// A scripted-input path that opens but cannot be read ends the run before any ROM is looked for.
TEST_F(demo_run, unreadable_script_ends_the_run) {
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // /proc/self/mem is a regular file whose first page fails to read.
    for (const std::string& script : {dir, std::string("/dev/zero"), fifo, std::string("/proc/self/mem")}) {
        SCOPED_TRACE(script);
        ASSERT_EQ(ftruncate(err_fd, 0), 0);
        const pid_t pid = start_demo({"--rom-path", "/nonexistent", "--input", script}, null_fd, err_fd);
        const int st = wait_for(pid, 10);
        ASSERT_TRUE(WIFEXITED(st)) << st;
        EXPECT_EQ(WEXITSTATUS(st), 1);
        EXPECT_EQ(err(), "error: cannot read " + script + "\n");
    }
}

}  // namespace
