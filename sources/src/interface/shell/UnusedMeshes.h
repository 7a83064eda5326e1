#pragma once
// The sweep of a project's "data" folder at every save: mesh files that
// nothing uses any more are deleted, so removed objects do not leave their
// meshes behind. Only meshes the project itself put there, as its account
// says (world/MeshAccount.h), are ever deleted, by the one removal rule
// (runs/Removal.h); the user's own files there stay. A mesh is in use when
// the mesh manager holds it or when an object of the current World, or of a
// state the user can still go back to, names it, or when a project file or
// autosave copy in the project's folder names it; the sweep must never take
// a file one of them needs.
//
// It runs in two steps so that the window never waits on a file: the reads
// (the project files beside, the listing of the data folder) on a pool
// thread, giving the files found unused; the removal back on the window's
// thread, once the meshes in use there have been looked at again (a mesh
// added meanwhile stays).

#include "runs/Removal.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

class SampleComponent;
class World;

namespace unusedmeshes {

// The most a project file beside is read of: larger, it is taken for one
// that cannot be read (it may name any mesh) rather than read whole.
constexpr std::uint64_t kMostProjectFileBytes = std::uint64_t(256) << 20;

// The distinct mesh keys that the objects of some Worlds name. A history of
// a hundred states of five thousand parts names a few keys half a million
// times: each is kept once, so what the window's thread builds and what the
// sweep normalises grows with the meshes, not with the parts and states.
class MeshKeys {
public:
  void add(const World& world);
  void add(const SampleComponent& part);
  // The files of the data folder the keys name (each key joined to the
  // folder; an absolute key also as itself), appended.
  void addFiles(const boost::filesystem::path& dataDirectory, std::vector<boost::filesystem::path>& files) const;
  std::size_t size() const { return keys_.size(); }

private:
  std::unordered_set<std::string> keys_;
};

// Appends the files of the data folder that the objects of the World name
// (MeshKeys of that World alone).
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

// What a sweep found in the data folder: the meshes the removal rule lets it
// remove (runs::meshesPutIn) that nothing uses, and, for the log, what stays
// that nothing uses and why.
struct Found {
  std::vector<runs::Vouched> unused;
  std::vector<std::string> kept;
};

// The meshes directly in the data folder that the project's account vouches
// for and that are none of usedFiles (paths compared once normalised, links
// resolved). No sub-folder is entered and no link followed: a data folder
// that is a link is never swept. Each other ".stl" file there that nothing
// uses stays, said in `kept`.
Found listUnused(const runs::ProjectFolder& data, const std::vector<boost::filesystem::path>& usedFiles);

// The pool thread's step: listUnused of the project's data folder for what
// `inUse` and the project files beside (but `replaced`) do not name; nothing
// when one of those files cannot be read. Throws std::runtime_error naming
// a data folder whose link leads nowhere.
Found findUnused(const boost::filesystem::path& projectFolder, const boost::filesystem::path& replaced,
                 std::vector<boost::filesystem::path> inUse);

// Deletes, through the removal rule (runs::removeVouched: each still the
// file listed), each listed mesh that is none of usedFiles, logging each one
// first. A failure is logged: the sweep never stops a save.
void remove(const std::vector<runs::Vouched>& listed, const std::vector<boost::filesystem::path>& usedFiles);

}  // namespace unusedmeshes
