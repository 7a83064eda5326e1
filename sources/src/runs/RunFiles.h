#pragma once
// Folders and files of the runs, with failures that name the path and the
// reason.

#include <string>

namespace runs {

// Creates the folder with its missing parents. Throws std::runtime_error
// "<what> <path>: <reason>" when it cannot, or when the path is a file.
void createFolder(const std::string& folder, const std::string& what);

// `path` when absolute, else `path` below `base`.
std::string underFolder(const std::string& base, const std::string& path);

// Writes `bytes` bytes to `path` through a temporary file beside it that is
// renamed into place once complete: a failed write leaves no file of that
// name behind (nor the temporary one). Throws std::runtime_error naming the
// path.
void writeWholeFile(const std::string& path, const void* data, std::size_t bytes);

}  // namespace runs
