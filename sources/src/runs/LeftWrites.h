#pragma once
// The unfinished writes of a run killed outright while it held a projections
// folder's lock (SIGKILL, the kernel's memory killer, a crash): its temporary
// files in every folder it wrote into. Whatever takes that lock next (an
// acquisition or a reconstruction, of either program) removes them first: the
// killed run cannot, and once a later holder has let the lock go, the name
// file that told its mark is gone with it. The name file says what kind of
// run it was, its mark, and the folders it wrote (kvr::FolderLock::Writes);
// the files removed are those of that mark there, by the removal rule
// (RecordSweep::writesOf), in one line naming the kind of run that left them.

#include "common/core/FolderLock.h"

#include <optional>
#include <string>

class World;

namespace runs {

// The kinds of run a name file names.
inline constexpr char kAcquisitionRun[] = "acquisition";
inline constexpr char kReconstructionRun[] = "reconstruction";

// What a run of `kind` into `projections` writes, for its lock's name file:
// the project's projections, "tmp" and reconstruction folders, as the
// project's rules resolve them (ProjectFolders). A folder that cannot be
// resolved (a link that leads nowhere) is left out, said by the run that
// meets it.
kvr::FolderLock::Writes writesOf(const World& world, const std::string& projections, const char* kind);

// Removes the unfinished writes of `left` (kvr::FolderLock::left) in the
// folders its name file names; a name file of an earlier version names
// none, and the folders of `world`'s run into `projections` are looked at
// instead. Logs one line naming the files and what kind of run left them,
// and what of its mark stays. Never throws: a run goes on whatever its
// clean-up meets.
void removeWritesLeftBy(const std::optional<kvr::FolderLock::Holder>& left, const World& world,
                        const std::string& projections);

}  // namespace runs
