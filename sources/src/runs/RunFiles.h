#pragma once
// Folders and files of the runs, with failures that name the path and the
// reason.

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

class World;

namespace runs {

// Creates the folder with its missing parents. Throws std::runtime_error
// "<what> <path>: <reason>" when it cannot, when the path is a file, or a
// link that names no folder (dangling, or a loop of links).
void createFolder(const std::string& folder, const std::string& what);

// `path` when absolute, else `path` below `base`.
std::string underFolder(const std::string& base, const std::string& path);

// The mesh files of the World's sample, each as the program reads it: from
// the project's data folder, else from the built-in meshes, else the name as
// it stands. In component order, sub-components after their component.
std::vector<boost::filesystem::path> meshFiles(const World& world);

}  // namespace runs
