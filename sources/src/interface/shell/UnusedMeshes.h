#pragma once
// The sweep of a project's "data" folder at every save: mesh files that
// nothing uses any more are deleted, so removed objects do not leave their
// meshes behind. A mesh is in use when the mesh manager holds it or when an
// object of the current World, or of a state the user can still go back to,
// names it, or when a project file or autosave copy in the project's folder
// names it; the sweep must never take a file one of them needs.

#include <boost/filesystem/path.hpp>

#include <vector>

class World;

namespace unusedmeshes {

// Appends the files of the data folder that the objects of the World name
// (their mesh keys joined to the folder; an absolute key also as itself).
void addFilesUsedBy(const World& world, const boost::filesystem::path& dataDirectory,
                    std::vector<boost::filesystem::path>& files);

// Appends the files of the data folder that the project files in
// `projectFolder` name, the autosave copies (hidden) among them: every
// ".vexa" file there, read as text without loading a mesh. A recovery copy
// left by a crash may name a mesh the open project no longer uses. The file
// a save is about to replace (`replaced`) is left out: the World written
// there names its own meshes. False when one of them cannot be read: what it
// names is not known, and nothing may be swept.
bool addFilesNamedByProjectFiles(const boost::filesystem::path& projectFolder,
                                 const boost::filesystem::path& replaced,
                                 const boost::filesystem::path& dataDirectory,
                                 std::vector<boost::filesystem::path>& files);

// Deletes every regular file below the data folder, sub-folders included,
// whose extension is exactly ".stl" and that is none of usedFiles (paths
// compared once normalised, links resolved), logging each one first.
// Unreadable entries are skipped: the sweep never stops a save.
void remove(const boost::filesystem::path& dataDirectory, const std::vector<boost::filesystem::path>& usedFiles);

}  // namespace unusedmeshes
