#include "host/signals.h"

#include <csignal>

static volatile sig_atomic_t stop_signal;

static void on_stop_signal(int sig) {
    if (stop_signal) {
        // The run was already asked to stop and has not: the default action ends it now.
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    stop_signal = sig;
}

void install_signal_handlers() {
    // A reader that goes away (the encoder, "| head" on standard error or a WAV file on a pipe) makes
    // the write fail with EPIPE instead of ending the process before its files are finished.
    signal(SIGPIPE, SIG_IGN);
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // Installed before SDL starts, which then leaves SIGINT and SIGTERM alone. SIGHUP comes when the
    // terminal closes: the run's files are still finished.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

int stop_requested() { return stop_signal != 0; }
