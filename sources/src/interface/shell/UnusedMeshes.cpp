#include "interface/shell/UnusedMeshes.h"

#include "common/core/Log.h"
#include "common/core/RegularFile.h"
#include "world/World.h"
#include "world/WorldFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>

#include <optional>
#include <set>
#include <string>

namespace fs = boost::filesystem;

namespace unusedmeshes {
namespace {

// One spelling per file: links and ".." resolved where the file system can,
// the lexical form otherwise.
fs::path normalised(const fs::path& path) {
  boost::system::error_code error;
  const fs::path canonical = fs::weakly_canonical(path, error);
  return error ? path.lexically_normal() : canonical;
}

void addKey(const fs::path& key, const fs::path& dataDirectory, std::vector<fs::path>& files) {
  files.push_back(dataDirectory / key);
  if (key.is_absolute()) files.push_back(key);
}

void addKeys(const ObjectSample& object, const fs::path& dataDirectory, std::vector<fs::path>& files) {
  for (const auto& entry : object.meshes) addKey(entry.first, dataDirectory, files);
}

// The mesh keys a project file's bodies name ("objectSample": {"filenames":
// [...]}), at whatever depth they stand.
void addNamedKeys(const QJsonValue& value, const fs::path& dataDirectory, std::vector<fs::path>& files) {
  if (value.isArray()) {
    for (const QJsonValue& item : value.toArray()) addNamedKeys(item, dataDirectory, files);
    return;
  }
  if (!value.isObject()) return;
  const QJsonObject object = value.toObject();
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it.key() == QLatin1String("objectSample") && it->isObject())
      for (const QJsonValue& name : it->toObject().value(QLatin1String("filenames")).toArray())
        if (name.isString()) addKey(fs::path(name.toString().toStdString()), dataDirectory, files);
    addNamedKeys(*it, dataDirectory, files);
  }
}

std::set<fs::path> normalisedSet(const std::vector<fs::path>& files) {
  std::set<fs::path> spelled(files.begin(), files.end());
  std::set<fs::path> once;
  for (const fs::path& file : spelled) once.insert(normalised(file));
  return once;
}

// The file at the name itself, when it is a regular one (a link is not).
std::optional<Listed> regularFileAt(const fs::path& file) {
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return Listed{file, std::uint64_t(status.st_dev), std::uint64_t(status.st_ino),
                std::int64_t(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec};
}

// The whole content of the project file, read as a project is read (a
// regular file, within a project file's bounds); else none, with `why` set
// to what follows "it" in a message.
std::optional<QByteArray> wholeText(const fs::path& file, std::string& why) {
  try {
    return QByteArray::fromStdString(readProjectText(file.string()));
  } catch (const kvr::FileRefused& refused) {
    why = refused.reason();
  } catch (const std::bad_alloc&) {
    why = "cannot be held in memory";
  }
  return std::nullopt;
}

}  // namespace

void addFilesUsedBy(const World& world, const fs::path& dataDirectory, std::vector<fs::path>& files) {
  for (const SampleComponent& component : world.sampleComponents) {
    addKeys(component.objectSample, dataDirectory, files);
    for (const SampleSubComponent& sub : component.sampleSubComponents) addKeys(sub.objectSample, dataDirectory, files);
  }
}

bool addFilesNamedByProjectFiles(const fs::path& projectFolder, const fs::path& replaced,
                                 const fs::path& dataDirectory, std::vector<fs::path>& files) {
  const fs::path skipped = replaced.empty() ? fs::path() : normalised(replaced);
  boost::system::error_code error;
  for (fs::directory_iterator it(projectFolder, error), end; !error && it != end; it.increment(error)) {
    const fs::path& file = it->path();
    if (file.extension() != ".vexa" || normalised(file) == skipped) continue;
    std::string why;
    const std::optional<QByteArray> text = wholeText(file, why);
    // A project file chosen and not saved yet names nothing.
    if (text && text->isEmpty()) continue;
    QJsonParseError parsed{};
    const QJsonDocument document = text ? QJsonDocument::fromJson(*text, &parsed) : QJsonDocument();
    if (text && parsed.error != QJsonParseError::NoError) why = "is not JSON";
    if (!why.empty()) {
      KVR_LOG(warning) << "No unused mesh is removed: the project file " << file << " cannot be read (it " << why
                       << "), and a mesh it names must stay";
      return false;
    }
    addNamedKeys(document.object(), dataDirectory, files);
  }
  if (error) {
    KVR_LOG(warning) << "No unused mesh is removed: the project folder " << projectFolder
                     << " cannot be listed: " << error.message();
    return false;
  }
  return true;
}

std::vector<Listed> listUnused(const fs::path& dataDirectory, const std::vector<fs::path>& usedFiles) {
  const std::set<fs::path> used = normalisedSet(usedFiles);
  std::vector<Listed> unused;
  boost::system::error_code error;
  for (fs::recursive_directory_iterator it(dataDirectory, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    const fs::path& file = it->path();
    if (file.extension() != ".stl" || used.count(normalised(file))) continue;
    if (const std::optional<Listed> found = regularFileAt(file)) unused.push_back(*found);
  }
  if (error && fs::exists(dataDirectory))
    KVR_LOG(warning) << "Project data directory not fully searched for unused meshes: " << error.message();
  return unused;
}

std::vector<Listed> findUnused(const fs::path& projectFolder, const fs::path& replaced, std::vector<fs::path> inUse) {
  const fs::path data = projectFolder / "data";
  if (!addFilesNamedByProjectFiles(projectFolder, replaced, data, inUse)) return {};
  return listUnused(data, inUse);
}

void remove(const std::vector<Listed>& listed, const std::vector<fs::path>& usedFiles) {
  const std::set<fs::path> used = normalisedSet(usedFiles);
  for (const Listed& mesh : listed) {
    if (used.count(normalised(mesh.file))) continue;
    // Replaced, turned into a link or gone since it was listed: not the file found unused.
    const std::optional<Listed> now = regularFileAt(mesh.file);
    if (!now || now->device != mesh.device || now->inode != mesh.inode || now->changedNs != mesh.changedNs) continue;
    KVR_LOG(info) << "Found unused mesh in project data directory: " << mesh.file;
    boost::system::error_code error;
    fs::remove(mesh.file, error);
    if (error) KVR_LOG(warning) << "Unused mesh " << mesh.file << " not removed: " << error.message();
  }
}

}  // namespace unusedmeshes
