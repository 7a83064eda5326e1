#pragma once
// A process-wide function that tests replace: `slot` returns a reference to
// the function in use (the real one until a test puts another in its place).
// A ScopedReplacement installs a replacement for its lifetime, then puts back
// the one it found, so replacements nest. Not thread-safe: install and remove
// them where nothing calls the function meanwhile.

#include <utility>

namespace kvr {

template <class Function, Function& (*slot)()>
class ScopedReplacement {
public:
  explicit ScopedReplacement(Function replacement) : saved_(std::exchange(slot(), std::move(replacement))) {}
  ~ScopedReplacement() { slot() = std::move(saved_); }
  ScopedReplacement(const ScopedReplacement&) = delete;
  ScopedReplacement& operator=(const ScopedReplacement&) = delete;

private:
  Function saved_;
};

}  // namespace kvr
