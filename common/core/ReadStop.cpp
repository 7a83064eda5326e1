/*
 * Keeps one stop flag per thread; nested scopes each put back the outer one as they end.
 */
#include "ReadStop.h"

namespace kvr {
namespace {

thread_local const std::atomic<bool>* t_stop = nullptr;

}  // namespace

ScopedReadStop::ScopedReadStop(const std::atomic<bool>& stop) : outer_(t_stop) { t_stop = &stop; }

ScopedReadStop::~ScopedReadStop() { t_stop = outer_; }

void stopReadIfAsked() {
  if (!t_stop) return;
  // The hook runs first, so a flag it sets stops this same checkpoint.
  if (const ReadCheckpointHook& hook = readCheckpointHook()) hook();
  if (t_stop->load(std::memory_order_relaxed)) throw ReadStopped();
}

ReadCheckpointHook& readCheckpointHook() {
  static ReadCheckpointHook hook;
  return hook;
}

}  // namespace kvr
