#pragma once
// The desktop program runs as the child of a small restarter process that starts it again when
// a crash ends it. WebKitGTK ends the whole program when a web process it has just started dies
// before it has told its process id ("readPIDFromPeer: Unexpected short read from PID socket",
// a fatal GLib error raised from the main loop with no code of the program on the stack, and
// fatal for good: past a caught trap the error macro spins for ever), so no recovery exists
// inside the program; the restarter brings the window back instead.
//
// The restarter forwards SIGTERM, SIGINT, SIGHUP and SIGQUIT to the program and ends as the
// program ends: with its exit status, or on the same signal when one other than a crash ended
// it. A crash (SIGTRAP, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS) writes one line to
// standard error and starts the program again with no argument but its path (a link or switch
// is not carried out twice), at once unless it keeps crashing within a minute of its start:
// then after a pause that doubles with each such crash in a row (1 s, at most 60 s). The eighth
// such crash in a row ends the restarter too, with a line saying so and the status 128 plus the
// signal's number: a program that crashes at every start is not started for ever. Without a
// process to spare (fork fails) the program runs in this process, unguarded.

namespace brindo {

// Runs `program` (the desktop mode: it ends the process or returns its exit status) in a child
// as above, unless this process is already such a child (started_by_restarter, the updater's
// restart); gives the status to end the process with.
[[nodiscard]] int run_restarting_after_crashes(int argc, char** argv,
                                               int (*program)(int argc, char** argv));

}  // namespace brindo
