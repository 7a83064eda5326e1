#pragma once
// The message a call fails with, for tests that check what a refusal says.

#include <exception>
#include <string>

namespace kvr::test {

// The message of the exception the call throws, or "<no exception>".
template <class F>
std::string messageOf(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no exception>";
}

}  // namespace kvr::test
