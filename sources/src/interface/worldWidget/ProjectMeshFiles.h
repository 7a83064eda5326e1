#pragma once
// How a mesh file given to a sample object becomes part of the project: the
// key the object and the mesh registry know it by, and the copy into the
// project's data folder that the key names. Copies and comparisons read whole
// files: the scene editor runs them on a thread of its own.

#include <boost/filesystem/path.hpp>

#include <functional>
#include <string>

#include "common/core/ScopedReplacement.h"

// True when both files have the same size and the same bytes. The sizes are
// compared first, so files of different sizes are never read. False when
// either file cannot be opened.
bool filesHaveSameContent(const std::string& a, const std::string& b);

// With copying off: the path as given. With copying on: the file's name when
// the data folder holds it with the same content or it is copied there; when
// the data folder holds a different file of that name, the first of
// "<stem>_1<ext>", "<stem>_2<ext>" ... that is free (the copy goes there) or
// holds the same content. A copy that fails is logged and the path as given
// is the key, so the mesh is read from where it is. Files already in the data
// folder are never overwritten. A copy made is entered in the project's
// account of the meshes it put there (world/MeshAccount.h); a file found
// there already is not.
boost::filesystem::path projectMeshKey(const boost::filesystem::path& given,
                                       const boost::filesystem::path& dataFolder, bool copyIntoDataFolder);

// What the scene editor calls for each file (projectMeshKey); tests replace it.
// Taken by value when a hand-over starts, so a replacement never changes
// under a running copy.
using MeshKeyFunction = std::function<boost::filesystem::path(
    const boost::filesystem::path& given, const boost::filesystem::path& dataFolder, bool copyIntoDataFolder)>;
MeshKeyFunction& meshKeyFunction();
using ScopedMeshKeyFunction = kvr::ScopedReplacement<MeshKeyFunction, meshKeyFunction>;
