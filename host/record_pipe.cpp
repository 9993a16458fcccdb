#include "host/record_pipe.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "host/host_state.h"

static std::string record_url;

int record_start(const char* path) {
    // "file:" keeps a path beginning with '-' or holding ':' from being read as an option or protocol.
    record_url = std::string("file:") + path;
    // clang-format off
    const char* argv[] = {
        "ffmpeg",
        "-loglevel", "error",
        "-y",
        "-f", "rawvideo",
        "-pixel_format", "bgra",
        "-video_size", "320x224",
        "-framerate", "59.185606",
        "-i", "pipe:0",
        "-vf", "scale=640:448:flags=neighbor",
        "-c:v", "libx264",
        "-pix_fmt", "yuv420p",
        "-crf", "18",
        record_url.c_str(),
        nullptr};
    // clang-format on

    int data[2], status[2];
    if (pipe2(data, O_CLOEXEC) != 0) return -1;
    if (pipe2(status, O_CLOEXEC) != 0) {
        close(data[0]);
        close(data[1]);
        return -1;
    }
    pid_t pid = fork();
    if (pid < 0) {
        close(data[0]);
        close(data[1]);
        close(status[0]);
        close(status[1]);
        return -1;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        signal(SIGPIPE, SIG_DFL);
        // A group of its own: Ctrl-C at the terminal stops us, and we then end the recording properly.
        setpgid(0, 0);
        // Out of the terminal's foreground group, its error line would stop it under "stty tostop",
        // and we would wait on the full pipe for ever.
        signal(SIGTTOU, SIG_IGN);
        signal(SIGTTIN, SIG_IGN);
        int ok = data[0] == 0 ? fcntl(0, F_SETFD, 0) == 0 : dup2(data[0], 0) == 0;
        if (ok) execvp(argv[0], const_cast<char* const*>(argv));
        int err = errno;
        ssize_t w = write(status[1], &err, sizeof err);
        (void)w;
        _exit(127);
    }
    setpgid(pid, pid);  // also here, so that no signal can reach the child before its own call
    close(data[0]);
    close(status[1]);
    // The status pipe closes on a successful exec; an error number arrives when exec failed.
    int err = 0;
    ssize_t got;
    do got = read(status[0], &err, sizeof err);
    while (got < 0 && errno == EINTR);
    close(status[0]);
    if (got > 0) {
        close(data[1]);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    host_state.record_pipe = data[1];
    host_state.record_pid = pid;
    host_state.record_failed = 0;
    host_state.record_path = path;
    return 0;
}

void record_write(const uint32_t* frame) {
    if (host_state.record_pipe < 0 || host_state.record_failed) return;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(frame);
    size_t left = 320 * 224 * 4;
    while (left) {
        ssize_t n = write(host_state.record_pipe, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The encoder has gone or the pipe broke: stop feeding it, report at the end.
            host_state.record_failed = 1;
            return;
        }
        p += n;
        left -= size_t(n);
    }
}

static int wait_encoder(pid_t pid) {
    int st = 0;
    while (waitpid(pid, &st, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return st;
}

int record_finish() {
    if (host_state.record_pipe < 0) return 0;
    close(host_state.record_pipe);
    host_state.record_pipe = -1;
    int st = wait_encoder(host_state.record_pid);
    host_state.record_pid = 0;
    int result = 0;
    if (st == -1) {
        fprintf(stderr, "error: lost the ffmpeg process recording %s\n", host_state.record_path);
        result = -1;
    } else if (WIFEXITED(st) && WEXITSTATUS(st) != 0) {
        fprintf(stderr, "error: ffmpeg exited with status %d recording %s\n", WEXITSTATUS(st),
                host_state.record_path);
        result = -1;
    } else if (WIFSIGNALED(st)) {
        fprintf(stderr, "error: ffmpeg was killed by signal %d recording %s\n", WTERMSIG(st),
                host_state.record_path);
        result = -1;
    } else if (host_state.record_failed) {
        fprintf(stderr, "error: cannot write frames to ffmpeg recording %s\n", host_state.record_path);
        result = -1;
    }
    return result;
}

void record_abort() {
    if (host_state.record_pipe < 0) return;
    close(host_state.record_pipe);
    host_state.record_pipe = -1;
    kill(host_state.record_pid, SIGKILL);
    wait_encoder(host_state.record_pid);
    host_state.record_pid = 0;
}
