#include "world/MeshAccount.h"

#include "common/core/Log.h"
#include "common/core/UserMessage.h"

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>

#include <exception>
#include <mutex>
#include <set>
#include <string>

namespace fs = boost::filesystem;

namespace meshaccount {

namespace {

// The setting that tells an account from another record of its name.
constexpr const char* kSetting = "account";
constexpr const char* kWhat = "meshes put into the data folder by this project";

bool regularAt(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool nothingAt(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) != 0;
}

// Why no account can be written for that folder; empty when one can.
std::string whyNot(const fs::path& dataFolder) {
  boost::system::error_code error;
  if (fs::is_symlink(fs::symlink_status(dataFolder, error)))
    return kvr::excerpt(dataFolder.string()) +
           " is a link, a folder other projects may share, whose meshes are never swept";
  const fs::path account = of(dataFolder);
  if (!nothingAt(account) && !regularAt(account)) return kvr::excerpt(account.string()) + " is no regular file";
  return {};
}

// The entries of the account there now that still have their files, but
// those of `replaced` (put in again now).
kvr::MadeFrom kept(const fs::path& dataFolder, const std::set<std::string>& replaced) {
  kvr::MadeFrom account;
  account.setting(kSetting, kWhat);
  const fs::path record = of(dataFolder);
  if (nothingAt(record)) return account;
  std::string why;
  const std::optional<kvr::MadeFrom> before = kvr::readRecord(record, &why);
  if (!before || !isAccount(*before)) {
    KVR_LOG(warning) << kvr::quotedPath(record) << (before ? " is no account of meshes" : " " + why)
                     << ": it is written anew, and the meshes it listed are never swept";
    return account;
  }
  for (const kvr::FileIdentity& mesh : before->outputs())
    if (!replaced.count(mesh.path) && kvr::FileIdentity::of(mesh.path).present) account.output(mesh);
  return account;
}

}  // namespace

fs::path of(const fs::path& dataFolder) { return dataFolder / kName; }

bool isAccount(const kvr::MadeFrom& record) { return record.settingValue(kSetting) == std::string(kWhat); }

void recordPutIn(const fs::path& dataFolder, const std::vector<fs::path>& meshes) {
  const std::string folder = kvr::normalPath(dataFolder);
  std::set<std::string> added;
  for (const fs::path& mesh : meshes)
    if (kvr::normalPath(mesh.parent_path()) == folder && regularAt(mesh)) added.insert(kvr::normalPath(mesh));
  if (added.empty()) return;
  // One writer at a time in this process: two hand-overs must not lose each other's meshes.
  static std::mutex oneAtATime;
  const std::lock_guard<std::mutex> lock(oneAtATime);
  try {
    if (const std::string why = whyNot(dataFolder); !why.empty()) {
      KVR_LOG(info) << "The meshes put into " << kvr::excerpt(dataFolder.string()) << " are not recorded: " << why;
      return;
    }
    kvr::MadeFrom account = kept(dataFolder, added);
    for (const std::string& mesh : added) account.output(fs::path(mesh));
    kvr::writeRecord(of(dataFolder), account);
  } catch (const std::exception& e) {
    KVR_LOG(warning) << "The meshes put into " << kvr::excerpt(dataFolder.string())
                     << " are not recorded, and are never swept: " << e.what();
  }
}

}  // namespace meshaccount
