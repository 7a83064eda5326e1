#include "interface/shell/UnusedMeshes.h"

#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "common/core/RegularFile.h"
#include "common/core/UserFiles.h"
#include "world/DataFolder.h"
#include "world/World.h"
#include "world/WorldFile.h"
#include "world/records/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <boost/filesystem/operations.hpp>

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

void MeshKeys::add(const SampleComponent& part) {
  // Looked up before it is copied: nearly every key is one seen already.
  const auto addOf = [this](const ObjectSample& object) {
    for (const auto& entry : object.meshes)
      if (!keys_.count(entry.first.native())) keys_.insert(entry.first.native());
  };
  addOf(part.objectSample);
  for (const SampleSubComponent& sub : part.sampleSubComponents) addOf(sub.objectSample);
}

void MeshKeys::add(const World& world) {
  for (const SampleComponent& component : world.sampleComponents) add(component);
}

void MeshKeys::addFiles(const fs::path& dataDirectory, std::vector<fs::path>& files) const {
  for (const std::string& key : keys_) addKey(fs::path(key), dataDirectory, files);
}

void addFilesUsedBy(const World& world, const fs::path& dataDirectory, std::vector<fs::path>& files) {
  MeshKeys keys;
  keys.add(world);
  keys.addFiles(dataDirectory, files);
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
    QJsonDocument document;
    try {
      if (text) document = jsontext::parse(file, std::string_view(text->constData(), std::size_t(text->size())),
                                           kvr::bounds::projectFile, parsed);
    } catch (const kvr::FileRefused& refused) {
      why = refused.reason();
    }
    if (text && why.empty() && parsed.error != QJsonParseError::NoError) why = "is not JSON";
    if (!why.empty()) {
      KVR_LOG(warning) << "No unused mesh is removed: the project file " << kvr::quotedPath(file)
                       << " cannot be read (it " << why << "), and a mesh it names must stay";
      return false;
    }
    addNamedKeys(document.object(), dataDirectory, files);
  }
  if (error) {
    KVR_LOG(warning) << "No unused mesh is removed: the project folder " << kvr::quotedPath(projectFolder)
                     << " cannot be listed: " << error.message();
    return false;
  }
  return true;
}

namespace {

// The ".stl" files directly in the data folder that nothing uses and the
// rule does not let the sweep remove: each said, for the log.
void sayWhatStays(const runs::ProjectFolder& data, const std::set<std::string>& vouched, const std::set<fs::path>& used,
                  std::vector<std::string>& kept) {
  boost::system::error_code error;
  for (fs::directory_iterator it(data.path, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string(), path = data.file(name);
    if (fs::path(name).extension() != ".stl" || vouched.count(path) || used.count(normalised(path))) continue;
    kept.push_back(kvr::excerpt(path) +
                   " is used by no object and stays: this project did not put it there, or it has changed "
                   "since");
  }
  if (error) KVR_LOG(warning) << "Project data directory not fully searched for unused meshes: " << error.message();
}

}  // namespace

Found listUnused(const runs::ProjectFolder& data, const std::vector<fs::path>& usedFiles) {
  const std::set<fs::path> used = normalisedSet(usedFiles);
  Found found;
  std::set<std::string> vouched;
  for (runs::Vouched& mesh : runs::meshesPutIn(data, found.kept)) {
    vouched.insert(mesh.file);
    if (!used.count(normalised(mesh.file))) found.unused.push_back(std::move(mesh));
  }
  // What was said of a folder that is a link, or keeps no account, holds for all of it.
  if (found.kept.empty() && data.exists()) sayWhatStays(data, vouched, used, found.kept);
  return found;
}

Found findUnused(const fs::path& projectFolder, const fs::path& replaced, std::vector<fs::path> inUse) {
  const std::string data = projectDataFolder(projectFolder.string());
  if (!addFilesNamedByProjectFiles(projectFolder, replaced, data, inUse)) return {};
  return listUnused(runs::resolveFolder(data), inUse);
}

void remove(const std::vector<runs::Vouched>& listed, const std::vector<fs::path>& usedFiles) {
  const std::set<fs::path> used = normalisedSet(usedFiles);
  std::vector<runs::Vouched> unused;
  for (const runs::Vouched& mesh : listed) {
    if (used.count(normalised(mesh.file))) continue;
    KVR_LOG(info) << "Found unused mesh in project data directory: " << '"' << kvr::excerpt(mesh.file) << '"';
    unused.push_back(mesh);
  }
  // Replaced, turned into a link or gone since it was listed: not the file found unused.
  runs::removeVouched(unused);
}

}  // namespace unusedmeshes
