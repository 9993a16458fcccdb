// The process's signals: writes to a closed pipe fail as errors, and a stop from outside ends the
// run through its normal shutdown.
#pragma once

// SIGPIPE ignored; the first SIGINT, SIGTERM or SIGHUP asks for a stop, a second one ends the process at
// once.
void install_signal_handlers();
// 1 once a stop has been asked for.
int stop_requested();
