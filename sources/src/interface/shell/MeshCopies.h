#pragma once
// The copy of a project's mesh files into the "data" folder of the project a
// "Save as" creates. It runs on a pool thread while the window waits with a
// progress box, so a large mesh or a slow drive never freezes the window.

#include <QString>
#include <QStringList>

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <functional>
#include <vector>

#include "common/core/ScopedReplacement.h"

namespace meshcopies {

// Copies each existing mesh to newData, keeping its path below oldData (a
// mesh outside oldData goes to newData under its file name); a mesh that is
// already its own copy is left alone. Returns the meshes that could not be
// copied, relative to the data folder, each logged: among them those that
// are no regular file (a named pipe, a device, a link to one), which are
// never opened. The copies made directly in newData are entered in the new
// project's account of its meshes (world/MeshAccount.h). `done` counts the
// meshes handled so far; any thread but the window's. On a thread that holds
// a kvr::ScopedReadStop, a stop ends the copy within a megabyte: it throws
// kvr::ReadStopped, the mesh being copied left out.
QStringList copyInto(const std::vector<boost::filesystem::path>& meshes, const boost::filesystem::path& oldData,
                     const boost::filesystem::path& newData, std::atomic<int>& done);

// The copy in use: copyInto unless a test put another in its place.
using Copier = std::function<QStringList(const std::vector<boost::filesystem::path>&, const boost::filesystem::path&,
                                         const boost::filesystem::path&, std::atomic<int>&)>;
Copier& copier();
using ScopedCopier = kvr::ScopedReplacement<Copier, copier>;

}  // namespace meshcopies
