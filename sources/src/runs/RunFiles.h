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

}  // namespace runs
