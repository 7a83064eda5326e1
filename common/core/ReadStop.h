#pragma once
// A long read of a user's file (a project file with its meshes) that another
// thread may stop: the reading thread holds a ScopedReadStop over a flag that
// the other thread sets, and the reader calls stopReadIfAsked() between its
// steps and objects, which throws ReadStopped once the flag is set. What was
// read so far goes with the stack: the file itself is only read. A thread
// without a ScopedReadStop reads to the end (the console, the readers' tests).
// A save's build of a project's text is stopped the same way, and its write
// looks once before it starts: a stopped save writes nothing.

#include "ScopedReplacement.h"

#include <atomic>
#include <functional>

namespace kvr {

// Not a std::exception: no handler of failures takes it for one. A reader
// that turns the exceptions of its parts into its own lets it through.
struct ReadStopped {};

class ScopedReadStop {
public:
  // `stop` outlives this object; reads on this thread look at it until then.
  explicit ScopedReadStop(const std::atomic<bool>& stop);
  ~ScopedReadStop();
  ScopedReadStop(const ScopedReadStop&) = delete;
  ScopedReadStop& operator=(const ScopedReadStop&) = delete;

private:
  const std::atomic<bool>* outer_;
};

// Throws ReadStopped when the read on this thread has been asked to stop.
void stopReadIfAsked();

// Called at each checkpoint of a read that may be stopped, before the flag is
// looked at: a test slows the read there, as a slow disk would.
using ReadCheckpointHook = std::function<void()>;
ReadCheckpointHook& readCheckpointHook();
using ScopedReadCheckpointHook = ScopedReplacement<ReadCheckpointHook, readCheckpointHook>;

}  // namespace kvr
