#pragma once
// How a program a test started ended, as the program itself saw it: in a
// sanitizer build every program writes its exit status and the moment it
// ended to the file PELORIX_PROGRAM_END names, before the sanitizers' own
// work at exit (the leak check's scan of the heap, which may replace the
// status). A test judges the time a program takes to end by this record, as
// the user's program would take it; other builds write none, and the test
// takes the time the process took. See common/sanitizer/SanitizedProgram.cpp.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdint>
#include <optional>

namespace kvr::test {

// The system-wide monotonic clock the record is written in, in milliseconds.
std::int64_t monotonicMs();

class ProgramEndRecord {
public:
  ProgramEndRecord();

  // `base` with PELORIX_PROGRAM_END naming this record's file.
  QProcessEnvironment environment(QProcessEnvironment base) const;

  struct End {
    int status;
    std::int64_t monotonicMs;
  };
  // The program's end, once it has written it.
  std::optional<End> read() const;

  // Sends `signal` to the running program, started with environment(), and
  // waits up to patienceMs for its end (then kills it): whether it ended, and
  // how long after the signal, by this record where the program wrote it,
  // else by the process's end.
  struct SignalledEnd {
    bool ended = false;
    std::int64_t afterMs = 0;
    std::optional<End> recorded;
  };
  SignalledEnd signalAndWait(QProcess& program, int signal, int patienceMs) const;

private:
  QTemporaryDir folder_;
};

}  // namespace kvr::test
