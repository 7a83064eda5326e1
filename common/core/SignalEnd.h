#pragma once
// What both programs do with a signal that ends them: its name for the log,
// the status of a program it ended, and the end at once, when nothing may be
// waited for any more (a second Ctrl+C, a run that does not stop).

#include <functional>
#include <string>

namespace kvr {

// "SIGINT", "SIGTERM", "SIGUSR1", ..., "SIGRTMIN+3".
std::string signalName(int signal);

// The usual status of a program ended by that signal: 128 + its number.
constexpr int signalExitCode(int signal) { return 128 + signal; }

// Removes the files listed for an abrupt end (RemovedOnAbruptEnd: temporary
// files being written, a lock's name file), logs the signal's name followed by
// `what` and how many files went, and ends the process with the signal's exit
// code. The log line gets a moment, the end does not wait for it: the log may
// itself be the write that is held up (a console pipe nobody reads).
[[noreturn]] void endAtOnce(int signal, const std::string& what);

// A step endAtOnce takes before the process ends, after the files went, in
// the order added: what the program's ordinary end would have done and an
// abrupt one must not skip (the crash dump's removal). Runs on the thread
// that ends the process while the others go on: it must not wait for them.
void addEndAtOnceStep(std::function<void()> step);

}  // namespace kvr
