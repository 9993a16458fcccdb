// Small helpers shared by the host tests: temporary folders, files, child processes, Xvfb, Openbox.
#pragma once
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Returns an empty string on failure. mkdtemp replaces the X's in place, so the template has to be
// a writable array and not a pointer to a literal.
inline std::string make_temp_dir() {
    char tmpl[] = "/tmp/quarvex-host-XXXXXX";
    char* d = mkdtemp(tmpl);
    return d ? std::string(d) : std::string();
}

inline void remove_tree(const std::string& dir) {
    // Refuses to delete anything that make_temp_dir did not name, including the empty string it
    // returns on failure. The prefix must stay the same as in its template, or folders are
    // silently left behind.
    if (dir.rfind("/tmp/quarvex-host-", 0) != 0) return;
    std::string cmd = "rm -rf '" + dir + "'";
    int r = system(cmd.c_str());
    (void)r;
}

// A file that cannot be opened and an empty file both give an empty string.
inline std::string read_file(const std::string& path) {
    std::string s;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return s;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

inline bool write_file(const std::string& path, const std::string& data, mode_t mode = 0644) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    // Buffered data may reach the disk only in fclose, so a full disk can show up here first. The
    // &= also closes the file after a short write.
    ok &= fclose(f) == 0;
    // Set explicitly because the umask limits what fopen creates; the 0755 is what makes a script
    // executable.
    chmod(path.c_str(), mode);
    return ok;
}

inline bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Runs argv (searched on PATH) without a shell; returns its exit status, -1 if it could not run.
// Standard output is collected into *out when given.
inline int run_program(const std::vector<std::string>& args, std::string* out = nullptr) {
    // The pointers refer to the strings in args, which outlive the exec. The list is built before
    // the fork, so the child has little left to do.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        execvp(argv[0], argv.data());
        // _exit leaves out the exit handlers and the stdio buffers copied from the parent, which
        // would otherwise be run or printed twice.
        _exit(127);
    }
    // While the parent held the write end too, the read loop would never see the end of the
    // output.
    close(fds[1]);
    char buf[4096];
    ssize_t n;
    // Reads to the end even when out is null, and before waitpid: a child with more output than
    // the pipe holds would block, and the wait would never return.
    while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0 && out) out->append(buf, size_t(n));
    close(fds[0]);
    int st;
    while (waitpid(pid, &st, 0) < 0)
        if (errno != EINTR) return -1;
    // A child killed by a signal has no exit status and gives -1.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Tries the PATH entries from left to right. With "/a:/b", five characters long, the first pass
// ends at 2 and the second starts at 3 and ends at 5; start then becomes 6 and the loop stops.
inline bool program_on_path(const char* name) {
    const char* path = getenv("PATH");
    std::string p = path ? path : "";
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string cand = p.substr(start, end - start) + "/" + name;
        if (access(cand.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// A stand-in encoder first on PATH: it keeps its arguments (NUL-separated) and its standard input.
// Modes: quit at once, fail after reading, complain (an error line on standard error, then fail without
// reading), linger (sleep on after reading, its pid in "pid").
inline const char* stand_in_script =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$STAND_IN_DIR/args\"\n"
    "case \"$STAND_IN_MODE\" in\n"
    "  quit) exec 0<&-; exit 0 ;;\n"
    "  fail) cat > \"$STAND_IN_DIR/stdin\"; exit 3 ;;\n"
    "  complain) echo \"$STAND_IN_DIR: cannot open the output\" >&2; exit 1 ;;\n"
    "  linger) cat > \"$STAND_IN_DIR/stdin\"; echo $$ > \"$STAND_IN_DIR/pid\"; exec sleep 60 ;;\n"
    "  *) cat > \"$STAND_IN_DIR/stdin\" ;;\n"
    "esac\n";

// Changes the environment of the whole process, so it must be created before the recording starts
// and live until it has ended. The destructor puts PATH back and deletes the folder with the saved
// files.
struct stand_in {
    std::string dir, old_path;
    explicit stand_in(const char* mode = "") {
        dir = make_temp_dir();
        write_file(dir + "/ffmpeg", stand_in_script, 0755);
        const char* p = getenv("PATH");
        old_path = p ? p : "";
        // Put in front rather than in place of the old PATH, because the script itself needs cat
        // and sleep.
        setenv("PATH", (dir + ":" + old_path).c_str(), 1);
        setenv("STAND_IN_DIR", dir.c_str(), 1);
        setenv("STAND_IN_MODE", mode, 1);
    }
    ~stand_in() {
        setenv("PATH", old_path.c_str(), 1);
        remove_tree(dir);
    }
    // The script ends each argument with a NUL, so empty arguments and ones with blanks or
    // newlines come back intact. Call it once the script has finished writing.
    std::vector<std::string> args() const {
        std::string s = read_file(dir + "/args");
        std::vector<std::string> out;
        size_t start = 0, end;
        while ((end = s.find('\0', start)) != std::string::npos) {
            out.push_back(s.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }
};

// True only when the process has no child at all. A running child makes waitpid return 0, and one
// that ended without being waited for returns its pid and is reaped here, so both give false.
inline bool no_child_left() {
    errno = 0;
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// An X server of our own, on a display number it picks itself.
struct xvfb_server {
    pid_t pid = 0;
    std::string display;

    bool start(const char* screen = "1920x1080x24") {
        if (!program_on_path("Xvfb")) return false;
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            close(fds[0]);
            int devnull = open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                dup2(devnull, 0);
                dup2(devnull, 2);
            }
            // The write end stays open across the exec, and Xvfb is told its number as text.
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                   "-noreset", (char*)nullptr);
            _exit(127);
        }
        // If Xvfb dies before writing, the read below then sees the end of the pipe and num stays
        // empty, instead of the test hanging.
        close(fds[1]);
        // Xvfb writes the display number once it accepts connections.
        std::string num;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') num += c;
        close(fds[0]);
        if (num.empty()) {
            stop();
            return false;
        }
        display = ":" + num;
        setenv("DISPLAY", display.c_str(), 1);
        return true;
    }

    void stop() {
        // A pid of 0 would make kill signal the whole process group. Resetting it below lets the
        // destructor follow an explicit stop without harm.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = 0;
    }
    ~xvfb_server() { stop(); }
};

// Openbox on the display an xvfb_server set, with its configuration and log in a folder of its own.
struct openbox_wm {
    pid_t pid = 0;
    std::string dir;

    bool start() {
        if (!program_on_path("openbox")) return false;
        dir = make_temp_dir();
        if (dir.empty()) return false;
        const std::string ready = dir + "/ready";
        const std::string home = "HOME=" + dir, config = "XDG_CONFIG_HOME=" + dir,
                          cache = "XDG_CACHE_HOME=" + dir, data = "XDG_DATA_HOME=" + dir,
                          startup = "touch " + ready;
        pid = fork();
        if (pid < 0) {
            // Marks that there is no process, so stop only removes the folder.
            pid = 0;
            stop();
            return false;
        }
        if (pid == 0) {
            int devnull = open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                dup2(devnull, 0);
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            // env sets these variables for Openbox alone and then replaces itself with it, so pid
            // is Openbox's own and can be signalled directly.
            execlp("env", "env", home.c_str(), config.c_str(), cache.c_str(), data.c_str(), "openbox",
                   "--sm-disable", "--startup", startup.c_str(), (char*)nullptr);
            _exit(127);
        }
        // Openbox runs its startup command once it manages the screen.
        for (int k = 0; k < 500; k++) {
            if (file_exists(ready)) return true;
            // This call reaps an Openbox that ended early. Clearing pid keeps stop from signalling
            // a number that may belong to another process by then. Otherwise the loop waits up to
            // 500 * 10 ms = 5 s.
            if (waitpid(pid, nullptr, WNOHANG) == pid) pid = 0;
            if (pid == 0) break;
            usleep(10000);
        }
        stop();
        return false;
    }

    void stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = 0;
        // Removed only after the wait, when Openbox can no longer write into it; clearing the name
        // makes a second stop do nothing.
        if (!dir.empty()) remove_tree(dir);
        dir.clear();
    }
    ~openbox_wm() { stop(); }
};
