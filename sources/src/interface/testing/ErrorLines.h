#pragma once
// What a test asks of the log after a failure: that it was said once, at
// error severity, where it was thrown (the message alone) or by the handler
// that reported it (its words, then the message), not both.

#include <string>

#include "common/core/Log.h"

namespace kvr::test {

inline int errorLinesSaying(const kvr::log::CaptureSink& log, const std::string& message,
                            const std::string& handlerWords) {
  int lines = 0;
  for (const auto& record : log.records())
    lines += record.severity == kvr::log::Severity::error &&
             (record.message == message || record.message == handlerWords + message);
  return lines;
}

}  // namespace kvr::test
