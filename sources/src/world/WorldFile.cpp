#include "WorldFile.h"

#include "common/core/Errors.h"
#include "common/core/ForbiddenReads.h"
#include "common/core/Log.h"
#include "common/core/ReadStop.h"
#include "common/core/RegularFile.h"
#include "common/core/UserFiles.h"
#include "common/core/UserMessage.h"
#include "common/image/AtomicFile.h"
#include "world/DataFolder.h"
#include "World.h"
#include "WorldKeys.h"
#include "world/BinaryJsonForm.h"
#include "world/records/JsonText.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>

#include <boost/filesystem/operations.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>


namespace fs = boost::filesystem;

namespace {

using recordjson::readNested;
using recordjson::storedText;

bool present(const QJsonObject& o, const char* key) { return !o.value(key).isUndefined(); }

// Leads the lines about a value of the file, which name it by its key.
const char* const kInProjectFile = "In the project file, ";

template <class T>
QJsonObject recordObject(const T& record) {
  QJsonObject o;
  record.write(o);
  return o;
}

void ensureDataFolder(const std::string& projectDirectory) {
  const fs::path data = projectDataFolder(projectDirectory);
  if (data.empty()) return;
  try {
    if (!fs::exists(data)) {
      fs::create_directories(data);
      KVR_LOG(info) << "Project data sub directory created in " << kvr::excerpt(data.string());
    }
  } catch (const std::exception& e) {
    KVR_LOG(error) << "Failed to create project data sub directory " << kvr::excerpt(data.string()) << ": "
                   << kvr::messageForUser(e.what());
  }
}

// Projects of many parts reach megabytes. They are written indented, one
// value a line and numbers a line of them at a time, so only a long text
// makes a long line; a hand-made compact project is one line, and may be long
// too.
const kvr::TextLimits& kProjectFile = kvr::bounds::projectFile;

// The MTF curve's samples are floats: written with a float's digits, a
// curve of a table at its bound takes about what the table takes.
const std::vector<jsontext::KeyPath> kSinglePrecision{{"mtf", "data"}};

std::uint64_t meshFilesOf(const QJsonValue& body) {
  return std::uint64_t(body.toObject().value(QLatin1String("filenames")).toArray().size());
}

// The parts, filters and mesh files of the file's object, each of which
// becomes a record of the World (older files hold bodies under "objects").
std::uint64_t recordsOf(const QJsonObject& o) {
  std::uint64_t records = std::uint64_t(o.value(QLatin1String("filters")).toArray().size());
  for (const QJsonValue& c : o.value(QLatin1String("sampleComponents")).toArray()) {
    const QJsonObject component = c.toObject();
    records += 1 + meshFilesOf(component.value(QLatin1String("objectSample")));
    const QLatin1String subs(component.contains(QLatin1String("holes")) ? "holes" : "sampleSubComponents");
    for (const QJsonValue& sub : component.value(subs).toArray())
      records += 1 + meshFilesOf(sub.toObject().value(QLatin1String("objectSample")));
  }
  for (const QJsonValue& body : o.value(QLatin1String("objects")).toArray()) records += 1 + meshFilesOf(body);
  return records;
}

std::uint64_t recordsOf(const World& world) {
  std::uint64_t records = world.filters.size();
  for (const SampleComponent& c : world.sampleComponents) {
    records += 1 + c.objectSample.meshes.size();
    for (const SampleSubComponent& sub : c.sampleSubComponents) records += 1 + sub.objectSample.meshes.size();
  }
  return records;
}

// "500000 sample parts, filters and mesh files, and <holder> holds at most 50000".
std::string recordsText(std::uint64_t records, const std::string& holder) {
  return std::to_string(records) + " sample parts, filters and mesh files, and " + holder + " holds at most " +
         std::to_string(kvr::bounds::projectParts);
}

// What the member of the file that takes most of a project too large is made of.
std::string heldBy(const World& world, const std::string& member) {
  if (member == "mtf")
    return ": the MTF curve holds " + std::to_string(world.detector.mtf.data.size()) +
           " samples; use an MTF table of fewer samples, or another PSF model";
  if (member == "sampleComponents") return ": the sample holds " + std::to_string(world.sampleComponents.size()) + " parts";
  return {};
}

QString outputFolderText(const std::string& projectDirectory, const std::string& folder) {
  const fs::path relative = makeRelativePath(projectDirectory, folder);
  return QString::fromStdString(relative.empty() ? folder : relative.string());
}

// An empty text is a folder that was never set, and stays unset: taken as the
// project folder, it would be saved back as that folder's absolute path.
std::string absoluteOutputFolder(const fs::path& normalisedProject, const std::string& stored) {
  if (stored.empty() || fs::path(stored).is_absolute()) return stored;
  return (normalisedProject / stored).string();
}

}  // namespace

fs::path makeRelativePath(const std::string& projectDirectory, const std::string& target) {
  const fs::path base = fs::path(projectDirectory).lexically_normal();
  const fs::path full = fs::path(target).lexically_normal();
  auto b = base.begin();
  auto t = full.begin();
  while (b != base.end() && t != full.end() && *b == *t) {
    ++b;
    ++t;
  }
  if (b != base.end()) return fs::path();
  fs::path result;
  for (; t != full.end(); ++t)
    if (*t != ".") result /= *t;
  return result;
}

QString projectHash(const QJsonObject& object) {
  // Files already saved carry digests of Qt 5's binary JSON form, which Qt
  // itself builds in time that grows with the square of an array's length.
  QCryptographicHash hash(QCryptographicHash::Sha256);
  const std::uint64_t size = binaryjson::write(
      object, [&hash](const char* bytes, std::size_t count) { hash.addData(bytes, int(count)); });
  // Past its bound Qt leaves values out of the form, and its digest would
  // tell such objects apart by what fits alone: theirs is over the whole
  // form, marked so that it never equals a digest Qt's form could give.
  if (!binaryjson::formFitsQt(size)) hash.addData(QByteArrayLiteral("whole form beyond Qt's bound"));
  return QString::fromLatin1(hash.result().toHex());
}

void World::setPaths(std::string resources, std::string project) {
  resourcesDirectory = std::move(resources);
  // "/proj/" and "/proj" are one folder; with the separator kept, no output
  // folder would be found inside it and all would be saved as absolute paths.
  while (project.size() > 1 && project.back() == '/') project.pop_back();
  projectDirectory = std::move(project);
}

// A JSON form of the set-up only: reading a project (its hash is checked on
// it) makes no folder, so a read-only project opens without an error.
void World::write(QJsonObject& o) const { writeSetUp(o); }

void World::writeSetUp(QJsonObject& o) const {
  o["projectionsDirectory"] = outputFolderText(projectDirectory, projectionsDirectory);
  o["reconstructionDirectory"] = outputFolderText(projectDirectory, reconstructionDirectory);
  worldkeys::writeScalars(o, *this);
  o["source"] = recordObject(source);
  QJsonArray filterArray;
  for (const Filter& f : filters) filterArray.append(recordObject(f));
  o["filters"] = filterArray;
  QJsonArray componentArray;
  // A build or read that another thread may stop looks at it between parts.
  for (const SampleComponent& c : sampleComponents) {
    kvr::stopReadIfAsked();
    componentArray.append(recordObject(c));
  }
  o["sampleComponents"] = componentArray;
  // The chain's names let a reader find each record in the catalogues when its
  // object is missing (resolveChainRecords).
  o["scintillatorName"] = QString::fromStdString(detector.scintillator.name);
  o["scintillator"] = recordObject(detector.scintillator);
  o["lensName"] = QString::fromStdString(detector.lens.name);
  o["lens"] = recordObject(detector.lens);
  o["screenName"] = QString::fromStdString(detector.screen.name);
  o["screen"] = recordObject(detector.screen);
  o["mtf"] = recordObject(detector.mtf);
}

void World::readOutputFolders(const QJsonObject& o) {
  const fs::path project = fs::path(projectDirectory).lexically_normal();
  for (auto [key, folder] : {std::pair<const char*, std::string*>{"projectionsDirectory", &projectionsDirectory},
                             {"reconstructionDirectory", &reconstructionDirectory}})
    if (present(o, key)) *folder = absoluteOutputFolder(project, recordjson::readText(o[key], key));
}

// A body's stored density that its reader replaces by 0 (negative, not a
// number): the body would vanish from the images without a word.
void World::checkStoredDensity(const QJsonObject& body, const std::string& name) {
  const QJsonValue v = body.value(QLatin1String("density"));
  if (v.isUndefined() || (v.isDouble() && std::isfinite(v.toDouble()) && v.toDouble() >= 0)) return;
  const std::string key = "objectSample.density" + name;
  readFaults[key] = QObject::tr("Object ").toStdString() + kvr::excerpt(name) +
                    ": density = " + storedText(v).toStdString() + " kg/m3" +
                    QObject::tr(" in the project file: a density must be a finite number, 0 or more.").toStdString();
  KVR_LOG(error) << readFaults[key];
}

void World::readSample(const QJsonObject& o) {
  sampleComponents.clear();
  try {
    const QJsonArray components = recordjson::readArray(o["sampleComponents"], "sampleComponents");
    for (int i = 0; i < components.size(); ++i) {
      kvr::stopReadIfAsked();
      SampleComponent c;
      c.sampleComponentType = 2;
      if (!readNested(components.at(i), recordjson::elementKey("sampleComponents", i),
                      [&c](const QJsonObject& stored) { return c.read(stored); }))
        KVR_LOG(info) << "Object reading failed.";
      const QJsonObject stored = components.at(i).toObject();
      checkStoredDensity(stored.value("objectSample").toObject(), c.name);
      const QJsonArray subs = stored.value(stored.contains("holes") ? "holes" : "sampleSubComponents").toArray();
      for (int s = 0; s < subs.size() && size_t(s) < c.sampleSubComponents.size(); ++s) {
        const QJsonObject body = subs.at(s).toObject().value("objectSample").toObject();
        checkStoredDensity(body, c.sampleSubComponents[size_t(s)].name);
      }
      sampleComponents.push_back(std::move(c));
    }
    const QJsonArray objects = recordjson::readArray(o["objects"], "objects");
    for (int i = 0; i < objects.size(); ++i) {
      kvr::stopReadIfAsked();
      SampleComponent c;
      c.name = defaultComponentName(sampleComponents.size());
      c.sampleComponentType = 2;
      if (!readNested(objects.at(i), recordjson::elementKey("objects", i),
                      [&c](const QJsonObject& stored) { return c.objectSample.read(stored); }))
        KVR_LOG(info) << "Object reading failed (old format).";
      checkStoredDensity(objects.at(i).toObject(), c.name);
      sampleComponents.push_back(std::move(c));
    }
  } catch (const kvr::ReadStopped&) {
    throw;
  } catch (const std::exception& e) {
    // One report per failure: an exception of the error convention was
    // logged with its stack where it was thrown.
    if (kvr::stackTraceOf(e)) throw;
    KVR_THROW(std::runtime_error, e.what());
  } catch (...) {
    KVR_THROW(std::runtime_error, "Unknown exception in object reading");
  }
}

ReadStatus World::read(const QJsonObject& o) {
  const std::optional<QString> stored = readValues(o);
  return checkHash(stored);
}

std::optional<QString> World::readValues(const QJsonObject& o) {
  readFaults.clear();
  conversions.clear();
  // Values of the wrong type are read as older versions read them, each with a warning.
  recordjson::ConversionReport report;
  readOutputFolders(o);
  worldkeys::readScalars(o, *this);
  correctScalars(o);
  if (!readNested(o["source"], "source", [this](const QJsonObject& stored) { return source.read(stored); }))
    KVR_LOG(info) << "Source reading failed";
  filters.clear();
  const QJsonArray storedFilters = recordjson::readArray(o["filters"], "filters");
  for (int i = 0; i < storedFilters.size(); ++i) {
    Filter f;
    if (!readNested(storedFilters.at(i), recordjson::elementKey("filters", i),
                    [&f](const QJsonObject& stored) { return f.read(stored); }))
      KVR_LOG(info) << "Filter reading failed.";
    filters.push_back(f);
  }
  readSample(o);
  resolveChainRecords(o);
  if (!readNested(o["mtf"], "mtf", [this](const QJsonObject& stored) { return detector.mtf.read(stored); }))
    KVR_LOG(info) << kInProjectFile << "\"mtf\" cannot be read.";
  std::optional<QString> stored;
  if (present(o, "hash")) stored = QString::fromStdString(recordjson::readText(o["hash"], "hash"));
  conversions = std::move(report.conversions);
  // A value refused as a fault of the file is said once, with its own range.
  for (const auto& [key, conversion] : conversions)
    if (!readFaults.count(key)) KVR_LOG(warning) << kInProjectFile << conversion.message(key);
  return stored;
}

// A stored whole number outside `lowest` to the largest int32, or not a whole
// number at all, reads as 0: a fault of the file, recorded under its key with
// the stored value. True when the stored value is whole and in range.
bool World::checkStoredWhole(const QJsonObject& o, const char* key, int lowest, const QString& rule) {
  const QJsonValue v = o.value(key);
  const double d = v.toDouble(std::nan(""));
  const bool whole = v.isDouble() && std::isfinite(d) && d == std::floor(d);
  if (whole && d >= lowest && d <= std::numeric_limits<std::int32_t>::max()) return true;
  readFaults[key] = std::string(key) + " = " + storedText(v).toStdString() + ": " + rule.arg(lowest).toStdString();
  KVR_LOG(error) << kInProjectFile << readFaults[key];
  return false;
}

// An image count the file holds that its reader replaces is a fault; a stored
// 0 where 0 is allowed is replaced by `replacement` all the same, with a warning.
void World::checkStoredCount(const QJsonObject& o, const char* key, int lowest, int replacement) {
  if (!present(o, key)) return;
  if (checkStoredWhole(o, key, lowest,
                       QObject::tr("a number of images must be a whole number from %1 to 2147483647.")) &&
      o.value(key).toDouble() < 1)
    KVR_LOG(warning) << kInProjectFile << key << " = 0 is read as " << replacement
                     << ": a series of the file is never left out";
}

// What the table's conversions cannot say: no scan without an angle range or
// without images, and the key that older versions wrote for the phase switch.
void World::correctScalars(const QJsonObject& o) {
  if (present(o, "angleRange") && angleRange <= 0) angleRange = 360;
  checkStoredCount(o, "n", 1, 100);
  checkStoredCount(o, "Nrefs", 0, 40);
  checkStoredCount(o, "Ndarks", 0, 40);
  const QString side = QObject::tr("a detector side must be a whole number of pixels from %1 to 2147483647.");
  for (const char* key : {"width", "height"})
    if (present(o, key)) checkStoredWhole(o, key, 1, side);
  if (n < 1) n = 100;
  if (Nrefs < 1) Nrefs = 40;
  if (Ndarks < 1) Ndarks = 40;
  if (present(o, "disablePhaseContrast") && !present(o, "disablePhaseSim"))
    disablePhaseSim = !recordjson::readBool(o["disablePhaseContrast"], "disablePhaseContrast");
}

ReadStatus World::checkHash(const std::optional<QString>& stored) const {
  if (!stored) {
    KVR_LOG(debug) << "World.read: no hash found in the project.";
    return NoHash;
  }
  QJsonObject rewritten;
  write(rewritten);
  if (*stored == projectHash(rewritten)) {
    KVR_LOG(debug) << "World.read: the project's hash is valid.";
    return HashValid;
  }
  KVR_LOG(debug) << "World.read: the project's hash differs from the hash of what was read.";
  return HashDiffers;
}

std::string readProjectText(const std::string& path) {
  kvr::guardRead("the project file", path);
  return kvr::readRegularFile(path, kProjectFile);
}

namespace {

// A file the program did not save as it stands is read all the same; the user
// learns why values may differ from what the program would have written.
ReadStatus saidOfFile(const std::string& path, ReadStatus status) {
  if (status == NoHash)
    KVR_LOG(info) << "The project file " << kvr::excerpt(path)
                  << " has no hash: it was written by hand or by another program; it is read as it stands.";
  if (status == HashDiffers)
    KVR_LOG(info) << "The project file " << kvr::excerpt(path)
                  << " does not match its hash: it was changed since it was saved, or saved by another version; it "
                     "is read as it stands.";
  return status;
}

}  // namespace

ReadStatus World::readProjectFile(const std::string& path) {
  // The file and why, and what to give instead.
  const auto notOpened = [&path](const std::string& why) {
    KVR_LOG(error) << "Cannot open the project file " << kvr::excerpt(path) << ": " << why
                   << ". Give the path of a project file (.vexa) that exists and that you may read.";
    return FileNotOpened;
  };
  std::optional<QString> stored;
  try {
    std::string text;
    try {
      text = readProjectText(path);
    } catch (const kvr::FileRefused& refused) {
      if (refused.ofAnotherKind()) throw;
      return notOpened(refused.systemCause().empty() ? "it " + refused.reason() : refused.systemCause());
    }
    kvr::stopReadIfAsked();
    QJsonParseError error;
    QJsonDocument document = jsontext::parse(path, text, kProjectFile, error);
    // Parsed, the text is no longer needed: it leaves room for the set-up.
    std::string().swap(text);
    // A truncated, binary or empty file never opens as an empty set-up.
    if (error.error != QJsonParseError::NoError)
      KVR_THROW(std::invalid_argument, kvr::excerpt(path) + " is not a valid project file (" +
                                           error.errorString().toStdString() + " at offset " +
                                           std::to_string(error.offset) + ")");
    if (!document.isObject()) KVR_THROW(std::invalid_argument, kvr::excerpt(path) + " does not hold a project object");
    const QJsonObject object = document.object();
    document = QJsonDocument();
    kvr::stopReadIfAsked();
    if (const std::uint64_t records = recordsOf(object); records > kvr::bounds::projectParts)
      throw kvr::FileRefused(path, std::string("is not ") + kProjectFile.kind + ": it holds " +
                                       recordsText(records, "one"), true);
    stored = readValues(object);
  } catch (const kvr::FileRefused& refused) {
    KVR_THROW(std::invalid_argument, refused.what());
  } catch (const std::bad_alloc&) {
    KVR_THROW(std::invalid_argument, kvr::noMemoryFor(path, kProjectFile).what());
  }
  // The file's document is gone: the set-up written again for its hash takes its place.
  kvr::stopReadIfAsked();
  return saidOfFile(path, checkHash(stored));
}

std::string World::projectFileText() const {
  const auto refuse = [](const std::string& why) {
    KVR_THROW(std::invalid_argument, "World.saveProjectFile: the project " + why +
                                         ": it could not be opened again. Nothing was written.");
  };
  if (const std::uint64_t records = recordsOf(*this); records > kvr::bounds::projectParts)
    refuse("holds " + recordsText(records, kProjectFile.kind));
  QJsonObject object;
  write(object);
  kvr::stopReadIfAsked();
  object["hash"] = projectHash(object);
  kvr::stopReadIfAsked();
  jsontext::Text text = jsontext::write(object, kSinglePrecision);
  if (const jsontext::Beyond beyond = jsontext::beyondReader(text, kProjectFile))
    refuse("file " + beyond.why + heldBy(*this, beyond.member));
  return std::move(text.bytes);
}

void World::saveProjectFile(const std::string& path) const { saveProjectFile(path, projectFileText()); }

namespace {

void writeProject(const std::string& projectDirectory, kvr::AtomicFile& file, const std::string& text) {
  // The project's meshes and results go into its "data" folder.
  ensureDataFolder(projectDirectory);
  // Written beside the target and renamed into place: a failure never leaves a
  // truncated project. (QSaveFile renames a file whose last buffer failed to
  // reach a full disk.)
  kvr::writeBytesAtomically(file, "World.saveProjectFile", text.data(), text.size());
}

}  // namespace

void World::saveProjectFile(const std::string& path, const std::string& text) const {
  kvr::AtomicFile file(path);
  writeProject(projectDirectory, file, text);
}

void World::saveProjectFile(const std::string& path, const std::string& text, kvr::LinkAtTarget link,
                            const kvr::NameAtCommit& standing) const {
  kvr::AtomicFile file(path, link);
  file.expectAtCommit(standing);
  writeProject(projectDirectory, file, text);
}

std::int64_t World::getComponentFirstMeshIndex(size_t component) const {
  if (component >= sampleComponents.size()) return -1;
  std::int64_t first = 0;
  for (size_t i = 0; i < component; ++i) first += sampleComponents[i].getMeshCount();
  return first;
}

std::int64_t World::getSubComponentFirstMeshIndex(size_t component, size_t subComponent) const {
  if (component >= sampleComponents.size()) return -1;
  const SampleComponent& c = sampleComponents[component];
  if (subComponent >= c.sampleSubComponents.size()) return -1;
  std::int64_t first = getComponentFirstMeshIndex(component) + static_cast<std::int64_t>(c.objectSample.meshes.size());
  for (size_t i = 0; i < subComponent; ++i)
    first += static_cast<std::int64_t>(c.sampleSubComponents[i].objectSample.meshes.size());
  return first;
}
