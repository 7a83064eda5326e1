/*
 * Chooses the folder for previews by asking the file system at each call, and keeps no answer
 * between calls. previewFolder and previewsNowIn share isReadOnlyFolder and previewCacheFolder, so
 * writing and looking agree on the cache folder's name. Only previewFolder creates that folder and
 * logs.
 */
#include "world/PreviewFolder.h"

#include "common/core/Log.h"
#include "common/core/UserMessage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <mutex>
#include <set>
#include <utility>

#include <unistd.h>

namespace fs = boost::filesystem;

namespace {

// Part of the cache folder's name: with another count, previews already in the cache would no
// longer be found.
constexpr int kPathDigits = 16;

// Adding a file to a folder needs both write and search permission. On refusal errno is left set
// for isReadOnlyFolder to read.
bool takesNewFiles(const std::string& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

// Each project folder's state (read-only, and whether its cache folder
// serves) is logged the first time it is met: a preview asks at every image.
// The cache folder names the project folder however its path is written.
void logOnce(const std::string& projectDirectory, const std::string& cache, bool cacheServes) {
  static std::mutex guard;
  static std::set<std::pair<std::string, bool>> said;
  {
    const std::lock_guard<std::mutex> lock(guard);
    // The flag is part of the key, so a cache folder that stops or starts serving is logged once
    // more. The lock is released before the logging.
    if (!said.emplace(cache, cacheServes).second) return;
  }
  if (cacheServes)
    KVR_LOG(info) << "The project folder " << kvr::excerpt(projectDirectory)
                  << " is read-only: its previews are written in " << kvr::excerpt(cache);
  else
    KVR_LOG(warning) << "The project folder " << kvr::excerpt(projectDirectory) << " is read-only and "
                     << kvr::excerpt(cache) << " cannot be written: no preview is computed";
}

}  // namespace

bool isReadOnlyFolder(const std::string& folder) {
  boost::system::error_code unreadable;
  if (folder.empty() || !fs::is_directory(folder, unreadable)) return false;
  // Nothing may come between this call and the reading of errno below, or the reason for the
  // refusal could be lost.
  if (takesNewFiles(folder)) return false;
  // EPERM: an immutable folder, even for the superuser.
  return errno == EACCES || errno == EROFS || errno == EPERM;
}

std::string previewCacheFolder(const std::string& projectDirectory) {
  const QFileInfo project(QString::fromStdString(projectDirectory));
  // Makes "/a/b/" and "/a/./b" both "/a/b", hence one digest. Links are not resolved, so a project
  // reached through a link gets another folder.
  const QString path = QDir::cleanPath(project.absoluteFilePath());
  const QString digest =
      QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(kPathDigits));
  // Empty for the root folder "/", which is then called "project".
  const QString name = QFileInfo(path).fileName();
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  return (cache + "/previews/" + (name.isEmpty() ? QStringLiteral("project") : name) + "-" + digest).toStdString();
}

std::optional<std::string> previewFolder(const std::string& projectDirectory) {
  if (!isReadOnlyFolder(projectDirectory)) return projectDirectory;
  const std::string cache = previewCacheFolder(projectDirectory);
  boost::system::error_code failure;
  fs::create_directories(cache, failure);
  // create_directories reports no error for a folder that already exists, so whether it can be
  // written is asked separately.
  const bool serves = !failure && fs::is_directory(cache, failure) && takesNewFiles(cache);
  logOnce(projectDirectory, cache, serves);
  if (!serves) return std::nullopt;
  return cache;
}

std::string previewsNowIn(const std::string& projectDirectory) {
  if (!isReadOnlyFolder(projectDirectory)) return projectDirectory;
  const std::string cache = previewCacheFolder(projectDirectory);
  boost::system::error_code unreadable;
  return fs::is_directory(cache, unreadable) ? cache : projectDirectory;
}
