// The demo cartridge's program run as a user runs it: stopped from outside, its output pipes closed
// early, given files it cannot read.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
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

// Descriptor values for start_demo: closed in the run, or /dev/null.
constexpr int closed_fd = -1, null_input = -2;

// Starts quarvex-demo on the demo ROM set with the arguments, in a process group of its own (as a
// shell job is), standard input, output and error going to the descriptors given.
pid_t start_demo(const std::vector<std::string>& args, int out_fd, int err_fd, int in_fd = null_input) {
    std::vector<std::string> all = {QUARVEX_DEMO_BIN, "--rom-path", DEMO_ROM_DIR, "--headless"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        if (in_fd == null_input) in_fd = open("/dev/null", O_RDONLY);
        const int from[] = {in_fd, out_fd, err_fd};
        for (int fd = 0; fd < 3; fd++) {
            if (from[fd] == closed_fd)
                close(fd);
            else
                dup2(from[fd], fd);
        }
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

// The first SIGINT (Ctrl-C reaches the whole job), SIGTERM or SIGHUP (the terminal closed) ends the run
// as a closed window does.
TEST_F(demo_run, stop_signal_finishes_every_file) {
    const struct {
        int sig;
        bool group;
    } cases[] = {{SIGINT, true}, {SIGTERM, false}, {SIGHUP, true}};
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
    // /proc/self/mem is a regular file whose first page fails to read.
    for (const std::string& script : {dir, std::string("/dev/zero"), std::string("/proc/self/mem")}) {
        SCOPED_TRACE(script);
        ASSERT_EQ(ftruncate(err_fd, 0), 0);
        const pid_t pid = start_demo({"--rom-path", "/nonexistent", "--input", script}, null_fd, err_fd);
        const int st = wait_for(pid, 10);
        ASSERT_TRUE(WIFEXITED(st)) << st;
        EXPECT_EQ(WEXITSTATUS(st), 1);
        EXPECT_EQ(err(), "error: cannot read " + script + "\n");
    }
}

// A standard descriptor closed at start is no file of the run's: the WAV file holds only its samples.
TEST_F(demo_run, closed_standard_descriptors_stay_out_of_the_files) {
    const std::string reference = dir + "/reference.wav";
    pid_t pid = start_demo({"--frames", "300", "--wav", reference}, null_fd, err_fd);
    ASSERT_EQ(wait_for(pid), 0) << err();
    const std::string expected = read_file(reference);
    ASSERT_GT(expected.size(), 44u);
    const struct {
        const char* name;
        int in, out, err;
    } cases[] = {{"2>&-", null_input, null_fd, closed_fd}, {"<&- >&- 2>&-", closed_fd, closed_fd, closed_fd}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wav = dir + "/closed.wav";
        pid = start_demo({"--frames", "300", "--wav", wav}, c.out, c.err, c.in);
        EXPECT_EQ(wait_for(pid), 0);
        EXPECT_TRUE(read_file(wav) == expected);
    }
}

// The script's presses reach the game when it comes through a pipe: the demo's self-check then
// passes (its final byte goes from 0 to 'P'), which without the presses it cannot.
TEST_F(demo_run, scripts_from_pipes_are_read) {
    const std::string script = read_file(DEMO_INPUT);
    const std::string passed = " $100006: 00 -> 50\n";
    const std::vector<std::string> run = {"--mute", "--frames", "110"};
    const struct watch_guard {
        watch_guard() { setenv("VT_WATCH", "100006", 1); }
        ~watch_guard() { unsetenv("VT_WATCH"); }
    } watch;

    // Process substitution, as a shell user writes it.
    ASSERT_EQ(ftruncate(err_fd, 0), 0);
    const std::string command = std::string("exec '") + QUARVEX_DEMO_BIN + "' --rom-path '" + DEMO_ROM_DIR +
                                "' --headless --mute --frames 110 --input <(cat '" + DEMO_INPUT + "')";
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(err_fd, 2);
        execlp("bash", "bash", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    EXPECT_EQ(wait_for(pid), 0) << err();
    EXPECT_TRUE(has(err(), passed)) << err();

    // /dev/stdin on a pipe.
    ASSERT_EQ(ftruncate(err_fd, 0), 0);
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    std::vector<std::string> args = run;
    args.insert(args.end(), {"--input", "/dev/stdin"});
    pid = start_demo(args, null_fd, err_fd, fds[0]);
    close(fds[0]);
    EXPECT_EQ(write(fds[1], script.data(), script.size()), ssize_t(script.size()));
    close(fds[1]);
    EXPECT_EQ(wait_for(pid), 0) << err();
    EXPECT_TRUE(has(err(), passed)) << err();

    // A named FIFO whose writer comes after the run has started: the run waits for it.
    ASSERT_EQ(ftruncate(err_fd, 0), 0);
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    args = run;
    args.insert(args.end(), {"--input", fifo});
    pid = start_demo(args, null_fd, err_fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the run did not wait for the FIFO's writer:\n" << err();
    const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(write(writer, script.data(), script.size()), ssize_t(script.size()));
    close(writer);
    EXPECT_EQ(wait_for(pid), 0) << err();
    EXPECT_TRUE(has(err(), passed)) << err();
}

// With the terminal's tostop set, an encoder outside the foreground group that prints its error is
// not stopped for it: the run ends and says why, as it does on any terminal.
TEST_F(demo_run, failing_encoder_on_a_tostop_terminal) {
    stand_in fake("complain");
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios mode{};
    ASSERT_EQ(tcgetattr(slave, &mode), 0);
    mode.c_lflag |= TOSTOP;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &mode), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // The session leader in the terminal's foreground group, as a shell's job is.
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        for (int fd = 0; fd < 3; fd++) dup2(slave, fd);
        execl(QUARVEX_DEMO_BIN, QUARVEX_DEMO_BIN, "--rom-path", DEMO_ROM_DIR, "--headless", "--frames", "100",
              "--record", "/nonexistent/x.mp4", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(slave);
    std::string terminal;
    char buf[4096];
    int st = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(pid, &st, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            st = -1;
            break;
        }
        pollfd p = {master, POLLIN, 0};
        ssize_t n;
        if (poll(&p, 1, 5) > 0 && (n = read(master, buf, sizeof buf)) > 0) terminal.append(buf, size_t(n));
    }
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) terminal.append(buf, size_t(n));
    close(master);
    ASSERT_TRUE(st != -1 && WIFEXITED(st)) << "the run hung:\n" << terminal;
    EXPECT_EQ(WEXITSTATUS(st), 1) << terminal;
    EXPECT_TRUE(has(terminal, fake.dir + ": cannot open the output")) << terminal;
    EXPECT_TRUE(has(terminal, "error: ffmpeg exited with status 1 recording /nonexistent/x.mp4")) << terminal;
}

}  // namespace
