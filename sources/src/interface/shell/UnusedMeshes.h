#pragma once
// The sweep of a project's "data" folder at every save: mesh files that
// nothing uses any more are deleted, so removed objects do not leave their
// meshes behind. A mesh is in use when the mesh manager holds it or when an
// object of the current World, or of a state the user can still go back to,
// names it, or when a project file or autosave copy in the project's folder
// names it; the sweep must never take a file one of them needs.
//
// It runs in two steps so that the window never waits on a file: the reads
// (the project files beside, the listing of the data folder) on a pool
// thread, giving the files found unused; the removal back on the window's
// thread, once the meshes in use there have been looked at again (a mesh
// added meanwhile stays).

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <vector>

class World;

namespace unusedmeshes {

// The most a project file beside is read of: larger, it is taken for one
// that cannot be read (it may name any mesh) rather than read whole.
constexpr std::uint64_t kMostProjectFileBytes = std::uint64_t(256) << 20;

// Appends the files of the data folder that the objects of the World name
// (their mesh keys joined to the folder; an absolute key also as itself).
void addFilesUsedBy(const World& world, const boost::filesystem::path& dataDirectory,
                    std::vector<boost::filesystem::path>& files);

// Appends the files of the data folder that the project files in
// `projectFolder` name, the autosave copies (hidden) among them: every
// ".vexa" file there, read as text without loading a mesh. A recovery copy
// left by a crash may name a mesh the open project no longer uses. The file
// a save is about to replace (`replaced`) is left out: the World written
// there names its own meshes. False when one of them cannot be read whole (a
// named pipe, a device, a folder, a link that leads nowhere, larger than
// kMostProjectFileBytes, unreadable, not JSON): what it names is not known,
// and nothing may be swept. Only regular files are opened, never waiting.
bool addFilesNamedByProjectFiles(const boost::filesystem::path& projectFolder,
                                 const boost::filesystem::path& replaced,
                                 const boost::filesystem::path& dataDirectory,
                                 std::vector<boost::filesystem::path>& files);

// A mesh file as the listing found it; the removal takes only the same file
// (a file put in its place since is not this one).
struct Listed {
  boost::filesystem::path file;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t changedNs = 0;
};

// The regular files below the data folder, sub-folders included (links not
// followed), whose extension is exactly ".stl" and that are none of
// usedFiles (paths compared once normalised, links resolved). Unreadable
// entries are skipped.
std::vector<Listed> listUnused(const boost::filesystem::path& dataDirectory,
                               const std::vector<boost::filesystem::path>& usedFiles);

// The pool thread's step: listUnused of "<projectFolder>/data" for what
// `inUse` and the project files beside (but `replaced`) do not name; nothing
// when one of those files cannot be read.
std::vector<Listed> findUnused(const boost::filesystem::path& projectFolder, const boost::filesystem::path& replaced,
                               std::vector<boost::filesystem::path> inUse);

// Deletes each listed file that is none of usedFiles and still the file
// listed (a regular file, not a link, of the same identity), logging each one
// first. A failure is logged: the sweep never stops a save.
void remove(const std::vector<Listed>& listed, const std::vector<boost::filesystem::path>& usedFiles);

}  // namespace unusedmeshes
