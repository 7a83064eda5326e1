#include "interface/shell/UnusedMeshes.h"

#include "common/core/Log.h"
#include "world/World.h"
#include "world/WorldFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <boost/filesystem/operations.hpp>

#include <set>
#include <stdexcept>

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
    boost::system::error_code statusError;
    if (file.extension() != ".vexa" || !fs::is_regular_file(file, statusError) || normalised(file) == skipped)
      continue;
    std::string text;
    bool opened = true;
    try {
      text = readProjectText(file.string());
    } catch (const std::invalid_argument&) {
      opened = false;
    }
    // A project file chosen and not saved yet names nothing.
    if (opened && text.empty()) continue;
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &parsed);
    if (!opened || parsed.error != QJsonParseError::NoError) {
      KVR_LOG(warning) << "No unused mesh is removed: the project file " << file
                       << " cannot be read, and a mesh it names must stay";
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

void remove(const fs::path& dataDirectory, const std::vector<fs::path>& usedFiles) {
  std::set<fs::path> used;
  for (const fs::path& file : usedFiles) used.insert(normalised(file));

  // Listed first, deleted after: the walk must not see its own deletions.
  std::vector<fs::path> unused;
  boost::system::error_code error;
  for (fs::recursive_directory_iterator it(dataDirectory, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    const fs::path& file = it->path();
    boost::system::error_code statusError;
    if (fs::is_regular_file(file, statusError) && file.extension() == ".stl" && !used.count(normalised(file)))
      unused.push_back(file);
  }
  if (error && fs::exists(dataDirectory))
    KVR_LOG(warning) << "Project data directory not fully searched for unused meshes: " << error.message();

  for (const fs::path& file : unused) {
    KVR_LOG(info) << "Found unused mesh in project data directory: " << file;
    fs::remove(file, error);
    if (error) KVR_LOG(warning) << "Unused mesh " << file << " not removed: " << error.message();
  }
}

}  // namespace unusedmeshes
