#pragma once
// The account a project keeps of the meshes it put into its own data folder
// (world/DataFolder.h): the copies made when a file is given to a sample
// object, and those Save as made from the project before. The save's sweep
// of unused meshes removes only meshes this account lists that are still the
// very files put there (runs::meshesPutIn, the one removal rule): a mesh the
// user put there, one of a project written by an earlier version (no
// account), one the user replaced by hand, and anything behind a link stay.
//
// The account is a record ("meshes.key", kvr::MadeFrom) in the data folder,
// naming each mesh relative to it with its identity and content digest: it
// moves with a project moved or copied (cp -r gives the copies other inodes
// and times, their content tells them), and is read within a record's bounds.
// It reads and digests files: never on the window's thread.

#include "common/image/MadeFrom.h"

#include <boost/filesystem/path.hpp>

#include <vector>

namespace meshaccount {

// The account's name in the data folder.
inline constexpr const char* kName = "meshes.key";
// The account of the data folder `dataFolder`.
boost::filesystem::path of(const boost::filesystem::path& dataFolder);

// Whether a record is such an account (and not another record of that name).
bool isAccount(const kvr::MadeFrom& record);

// Adds to the account the meshes this program has just put directly into
// `dataFolder` (regular files; others, and those in sub-folders, are never
// swept and are not listed), dropping the entries whose files are gone; a
// mesh listed before keeps its entry as then, so that one replaced by hand
// since stays unlike the file put there. Nothing is written when the data
// folder is a link (a folder other projects may share: no mesh there is ever
// removed), or when something other than a regular file stands at the
// account's name. Never throws: a mesh left out of the account is only ever
// kept, and that is logged. Safe from any thread but the window's.
void recordPutIn(const boost::filesystem::path& dataFolder, const std::vector<boost::filesystem::path>& meshes);

}  // namespace meshaccount
