#pragma once
// The text of what a job threw, for work whose failure the document reports
// instead of letting it escape (a computation of the set-up's figures, a
// removal on its own thread).

#include <QString>

#include <exception>
#include <optional>
#include <utility>
#include "common/core/UserMessage.h"

namespace document {

// Runs job: nothing when it returned, else a standard exception's message or
// "Unknown error encountered".
template <class Job>
std::optional<QString> failureOf(Job&& job) {
  try {
    std::forward<Job>(job)();
    return std::nullopt;
  } catch (const std::exception& e) {
    return QString::fromStdString(kvr::messageForUser(e.what()));
  } catch (...) {
    return QString("Unknown error encountered");
  }
}

}  // namespace document
