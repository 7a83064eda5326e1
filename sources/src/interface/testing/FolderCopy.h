#pragma once
// Copies of example projects for the tests and benchmarks that open them.

#include <QString>

namespace kvr::test {

// Copies a folder with its content; false when something could not be copied.
bool copyFolder(const QString& from, const QString& to);

}  // namespace kvr::test
