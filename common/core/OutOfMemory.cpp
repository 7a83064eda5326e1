/*
 * Turns a refused allocation, or a thread that could not start, into advice that names the memory
 * limit in force; other exceptions give an empty string.
 */
#include "OutOfMemory.h"

#include "MemoryRoom.h"
#include "NumericUtils.h"
#include "ThreadCount.h"

#include <new>
#include <system_error>

namespace kvr {

std::string outOfMemoryMessage(const std::exception& e, const std::string& advice) {
  std::string what;
  if (const auto* thread = dynamic_cast<const std::system_error*>(&e)) {
    // Comparing with the errc condition lets through only EAGAIN; a permission_denied, say,
    // returns empty.
    if (thread->code() != std::errc::resource_unavailable_try_again) return {};
    what = " to start a thread (" + thread->code().message() + ")";
  } else if (!dynamic_cast<const std::bad_alloc*>(&e)) {
    return {};
  }
  const MemoryRoom room = memoryRoom();
  // A machine bound cannot be raised by a setting, so the text then ends after the advice.
  return "Out of memory" + what + ": " + boundName(room.bound) + " allows the program " +
         bytesText(room.limit).toStdString() + ". Use fewer threads (" + threadCountSetting() + ")" + advice +
         (room.bound == MemoryBound::machine ? "." : ", or raise the limit.");
}

}  // namespace kvr
