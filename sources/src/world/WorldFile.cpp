#include "WorldFile.h"

#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "World.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <boost/filesystem/operations.hpp>

#include <cmath>
#include <limits>

namespace fs = boost::filesystem;

namespace {

// A JSON number that is a whole number within [low, high], else 0. The value
// is taken as the double the number stands for: Qt writes integers beyond 2^53
// as their nearest double (the largest 64-bit value as 2^63, which only that
// value can have produced), and its reader may turn that text into a nearby
// integer instead.
std::int64_t wholeNumber(const QJsonValue& v, std::int64_t low, std::int64_t high) {
  if (!v.isDouble()) return 0;
  constexpr double two63 = 9223372036854775808.0;
  const double d = v.toDouble();
  if (!std::isfinite(d) || d != std::floor(d) || d < -two63 || d > two63) return 0;
  const std::int64_t i = (d == two63) ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(d);
  return (i >= low && i <= high) ? i : 0;
}

std::int32_t toInt32(const QJsonValue& v) {
  return static_cast<std::int32_t>(
      wholeNumber(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int64_t toInt64(const QJsonValue& v) {
  return wholeNumber(v, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

// Any number truncated toward zero; 0 where the int32 cannot hold it.
std::int32_t truncatedInt32(const QJsonValue& v) {
  const double d = std::trunc(v.toDouble());
  const bool fits = d >= std::numeric_limits<std::int32_t>::min() && d <= std::numeric_limits<std::int32_t>::max();
  return fits ? static_cast<std::int32_t>(d) : 0;
}

std::string toStd(const QJsonValue& v) { return v.toString().toStdString(); }

bool present(const QJsonObject& o, const char* key) { return !o.value(key).isUndefined(); }

template <class T>
QJsonObject recordObject(const T& record) {
  QJsonObject o;
  record.write(o);
  return o;
}

void ensureDataFolder(const std::string& projectDirectory) {
  const fs::path data = fs::path(projectDirectory) / "data";
  try {
    if (!fs::exists(data)) {
      fs::create_directories(data);
      KVR_LOG(info) << "Project data sub directory created in " << data;
    }
  } catch (const std::exception& e) {
    KVR_LOG(error) << "Failed to create project data sub directory " << data << " with the exception " << e.what();
  }
}

QString outputFolderText(const std::string& projectDirectory, const std::string& folder) {
  const fs::path relative = makeRelativePath(projectDirectory, folder);
  return QString::fromStdString(relative.empty() ? folder : relative.string());
}

std::string absoluteOutputFolder(const fs::path& normalisedProject, const std::string& stored) {
  if (fs::path(stored).is_absolute()) return stored;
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
  const QByteArray binary = QJsonDocument(object).toBinaryData();
  return QString::fromLatin1(QCryptographicHash::hash(binary, QCryptographicHash::Sha256).toHex());
}

void World::setPaths(std::string resources, std::string project) {
  resourcesDirectory = std::move(resources);
  projectDirectory = std::move(project);
}

void World::write(QJsonObject& o) const {
  ensureDataFolder(projectDirectory);
  o["projectionsDirectory"] = outputFolderText(projectDirectory, projectionsDirectory);
  o["reconstructionDirectory"] = outputFolderText(projectDirectory, reconstructionDirectory);
  o["d0"] = d0;
  o["d1"] = d1;
  o["startingAngle"] = startingAngle;
  o["angleRange"] = angleRange;
  o["renderAlgorithm"] = renderAlgorithm;
  o["source"] = recordObject(source);
  QJsonArray filterArray;
  for (const Filter& f : filters) filterArray.append(recordObject(f));
  o["filters"] = filterArray;
  QJsonArray componentArray;
  for (const SampleComponent& c : sampleComponents) componentArray.append(recordObject(c));
  o["sampleComponents"] = componentArray;
  o["scintillatorName"] = QString::fromStdString(detector.scintillator.name);
  o["thickness"] = detector.thickness;
  o["scintillator"] = recordObject(detector.scintillator);
  o["lensName"] = QString::fromStdString(detector.lens.name);
  o["lens"] = recordObject(detector.lens);
  o["screenName"] = QString::fromStdString(detector.screen.name);
  o["screen"] = recordObject(detector.screen);
  o["mtf"] = recordObject(detector.mtf);
  o["detectorName"] = QString::fromStdString(detector.name);
  o["components"] = components;
  o["componentsStrategy"] = QString::fromStdString(componentsStrategy);
  o["n"] = n;
  o["Nrefs"] = Nrefs;
  o["Ndarks"] = Ndarks;
  o["exposureTime"] = exposureTime;
  o["accumulation"] = accumulation;
  o["averageAccumulation"] = averageAccumulation;
  o["width"] = width;
  o["height"] = height;
  o["disableNoise"] = disableNoise;
  o["autoPreview"] = autoPreview;
  o["previewAngle"] = static_cast<double>(previewAngle);
  o["disablePhaseSim"] = disablePhaseSim;
  o["saveImageComponentsSeparately"] = saveImageComponentsSeparately;
  o["lockSourceToScint"] = lockSourceToScint;
  o["volumeSize_x"] = volumeSize_x;
  o["volumeSize_y"] = volumeSize_y;
  o["volumeSize_z"] = volumeSize_z;
  o["voxelSize_x"] = static_cast<double>(voxelSize_x);
  o["voxelSize_y"] = static_cast<double>(voxelSize_y);
  o["voxelSize_z"] = static_cast<double>(voxelSize_z);
  o["volumePos_x"] = static_cast<double>(volumePos_x);
  o["volumePos_y"] = static_cast<double>(volumePos_y);
  o["volumePos_z"] = static_cast<double>(volumePos_z);
  o["autoGeomConfig"] = autoGeomConfig;
  o["minTransmission"] = static_cast<double>(minTransmission);
  o["apodizationStart"] = static_cast<double>(apodizationStart);
  o["deltaOverBeta"] = static_cast<double>(deltaOverBeta);
  o["doRampFilter"] = doRampFilter;
  o["doPaganin"] = doPaganin;
  o["rotationAxis"] = static_cast<double>(rotationAxis);
  o["scatterSimulationEnabled"] = scatterSimulationEnabled;
  o["monteCarlo.Nparticles"] = static_cast<qint64>(Nparticles);
  o["monteCarlo.NdrawnPhotons"] = static_cast<qint64>(NdrawnPhotons);
  o["monteCarlo.savePhaseSpace"] = savePhaseSpace;
  o["monteCarlo.seed"] = static_cast<qint64>(seed);
  o["monteCarlo.scatterBlur"] = scatterBlur;
  o["monteCarlo.autoScatterBlur"] = autoScatterBlur;
  o["monteCarlo.scaling"] = scaling;
  o["monteCarlo.autoScaling"] = autoScaling;
  o["monteCarlo.maxScatter"] = maxScatter;
}

void World::readOutputFolders(const QJsonObject& o) {
  const fs::path project = fs::path(projectDirectory).lexically_normal();
  if (present(o, "projectionsDirectory"))
    projectionsDirectory = absoluteOutputFolder(project, toStd(o["projectionsDirectory"]));
  if (present(o, "reconstructionDirectory"))
    reconstructionDirectory = absoluteOutputFolder(project, toStd(o["reconstructionDirectory"]));
}

void World::readSample(const QJsonObject& o) {
  sampleComponents.clear();
  try {
    for (const QJsonValue& v : o["sampleComponents"].toArray()) {
      SampleComponent c;
      c.sampleComponentType = 2;
      if (!c.read(v.toObject())) KVR_LOG(info) << "Object reading failed.";
      sampleComponents.push_back(std::move(c));
    }
    for (const QJsonValue& v : o["objects"].toArray()) {
      SampleComponent c;
      c.name = defaultComponentName(sampleComponents.size());
      c.sampleComponentType = 2;
      if (!c.objectSample.read(v.toObject())) KVR_LOG(info) << "Object reading failed (old format).";
      sampleComponents.push_back(std::move(c));
    }
  } catch (const std::exception& e) {
    KVR_THROW(std::runtime_error, e.what());
  } catch (...) {
    KVR_THROW(std::runtime_error, "Unknown exception in object reading");
  }
}

void World::readAcquisition(const QJsonObject& o) {
  if (present(o, "detectorName")) detector.name = toStd(o["detectorName"]);
  components = truncatedInt32(o["components"]);
  componentsStrategy = toStd(o["componentsStrategy"]);
  if (present(o, "n")) n = toInt32(o["n"]);
  if (n < 1) n = 100;
  if (present(o, "Nrefs")) Nrefs = toInt32(o["Nrefs"]);
  if (Nrefs < 1) Nrefs = 40;
  if (present(o, "Ndarks")) Ndarks = toInt32(o["Ndarks"]);
  if (Ndarks < 1) Ndarks = 40;
  if (present(o, "exposureTime")) exposureTime = o["exposureTime"].toDouble();
  if (present(o, "accumulation")) accumulation = toInt32(o["accumulation"]);
  if (present(o, "averageAccumulation")) averageAccumulation = o["averageAccumulation"].toBool();
  if (present(o, "width")) width = toInt32(o["width"]);
  if (present(o, "height")) height = toInt32(o["height"]);
  disableNoise = o["disableNoise"].toBool();
  autoPreview = o["autoPreview"].toBool();
  if (present(o, "previewAngle")) previewAngle = static_cast<float>(o["previewAngle"].toDouble());
  if (present(o, "disablePhaseContrast")) disablePhaseSim = !o["disablePhaseContrast"].toBool();
  if (present(o, "disablePhaseSim")) disablePhaseSim = o["disablePhaseSim"].toBool();
  if (present(o, "saveImageComponentsSeparately"))
    saveImageComponentsSeparately = o["saveImageComponentsSeparately"].toBool();
  lockSourceToScint = o["lockSourceToScint"].toBool();
}

void World::readReconstruction(const QJsonObject& o) {
  if (present(o, "volumeSize_x")) {
    volumeSize_x = toInt32(o["volumeSize_x"]);
    volumeSize_y = toInt32(o["volumeSize_y"]);
    volumeSize_z = toInt32(o["volumeSize_z"]);
    voxelSize_x = static_cast<float>(o["voxelSize_x"].toDouble());
    voxelSize_y = static_cast<float>(o["voxelSize_y"].toDouble());
    voxelSize_z = static_cast<float>(o["voxelSize_z"].toDouble());
    volumePos_x = static_cast<float>(o["volumePos_x"].toDouble());
    volumePos_y = static_cast<float>(o["volumePos_y"].toDouble());
    volumePos_z = static_cast<float>(o["volumePos_z"].toDouble());
  }
  autoGeomConfig = o["autoGeomConfig"].toBool();
  if (present(o, "minTransmission")) minTransmission = static_cast<float>(o["minTransmission"].toDouble());
  apodizationStart = static_cast<float>(o["apodizationStart"].toDouble());
  deltaOverBeta = static_cast<float>(o["deltaOverBeta"].toDouble());
  if (present(o, "doRampFilter")) doRampFilter = o["doRampFilter"].toBool();
  if (present(o, "doPaganin")) doPaganin = o["doPaganin"].toBool();
  if (present(o, "rotationAxis")) rotationAxis = static_cast<float>(o["rotationAxis"].toDouble());
}

void World::readMonteCarlo(const QJsonObject& o) {
  if (present(o, "scatterSimulationEnabled")) scatterSimulationEnabled = o["scatterSimulationEnabled"].toBool();
  // 64-bit counts and the unsigned seed are kept at their full range.
  if (present(o, "monteCarlo.Nparticles")) Nparticles = toInt64(o["monteCarlo.Nparticles"]);
  if (present(o, "monteCarlo.NdrawnPhotons")) NdrawnPhotons = toInt64(o["monteCarlo.NdrawnPhotons"]);
  if (present(o, "monteCarlo.savePhaseSpace")) savePhaseSpace = o["monteCarlo.savePhaseSpace"].toBool();
  if (present(o, "monteCarlo.seed"))
    seed = static_cast<std::uint32_t>(wholeNumber(o["monteCarlo.seed"], 0, std::numeric_limits<std::uint32_t>::max()));
  if (present(o, "monteCarlo.scatterBlur")) scatterBlur = o["monteCarlo.scatterBlur"].toDouble();
  if (present(o, "monteCarlo.autoScatterBlur")) autoScatterBlur = o["monteCarlo.autoScatterBlur"].toBool();
  if (present(o, "monteCarlo.scaling")) scaling = o["monteCarlo.scaling"].toDouble();
  if (present(o, "monteCarlo.autoScaling")) autoScaling = o["monteCarlo.autoScaling"].toBool();
  if (present(o, "monteCarlo.maxScatter")) maxScatter = toInt32(o["monteCarlo.maxScatter"]);
}

ReadStatus World::read(const QJsonObject& o) {
  readOutputFolders(o);
  d0 = o["d0"].toDouble();
  d1 = o["d1"].toDouble();
  startingAngle = o["startingAngle"].toDouble();
  if (present(o, "angleRange")) {
    angleRange = o["angleRange"].toDouble();
    if (angleRange <= 0) angleRange = 360;
  }
  if (present(o, "renderAlgorithm")) renderAlgorithm = toInt32(o["renderAlgorithm"]);
  if (!source.read(o["source"].toObject())) KVR_LOG(info) << "Source reading failed";
  filters.clear();
  for (const QJsonValue& v : o["filters"].toArray()) {
    Filter f;
    if (!f.read(v.toObject())) KVR_LOG(info) << "Filter reading failed.";
    filters.push_back(f);
  }
  readSample(o);
  detector.thickness = o["thickness"].toDouble();
  resolveChainRecords(o);
  if (!detector.mtf.read(o["mtf"].toObject())) KVR_LOG(info) << "MTF.read: Cannot read the MTF.";
  readAcquisition(o);
  readReconstruction(o);
  readMonteCarlo(o);
  return checkHash(o);
}

ReadStatus World::checkHash(const QJsonObject& o) const {
  if (!present(o, "hash")) {
    KVR_LOG(info) << "World.read:No hash found in the vexa file.";
    return NoHash;
  }
  const QString stored = o["hash"].toString();
  QJsonObject rewritten;
  write(rewritten);
  if (stored == projectHash(rewritten)) {
    KVR_LOG(info) << "World.read: hash contained in the vexa file is valid.";
    return HashValid;
  }
  KVR_LOG(info) << "World.read: hash contained in the vexa file is different from the hash generated.";
  return HashDiffers;
}

ReadStatus World::readProjectFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    KVR_LOG(error) << "Cannot open project file :  " << path;
    return FileNotOpened;
  }
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  // A truncated, binary or empty file never opens as an empty set-up.
  if (error.error != QJsonParseError::NoError)
    KVR_THROW(std::invalid_argument, "World.readProjectFile: " + path + " is not a valid project file (" +
                                         error.errorString().toStdString() + " at offset " +
                                         std::to_string(error.offset) + ")");
  if (!document.isObject())
    KVR_THROW(std::invalid_argument, "World.readProjectFile: " + path + " does not hold a project object");
  return read(document.object());
}

void World::saveProjectFile(const std::string& path) const {
  QJsonObject object;
  write(object);
  object["hash"] = projectHash(object);
  // Written beside the target and renamed into place: a failure never leaves a
  // truncated project.
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly))
    KVR_THROW(std::runtime_error, "World.saveProjectFile: cannot write " + path + " (" +
                                      file.errorString().toStdString() + ")");
  file.write(QJsonDocument(object).toJson());
  if (!file.commit())
    KVR_THROW(std::runtime_error, "World.saveProjectFile: cannot write " + path + " (" +
                                      file.errorString().toStdString() + ")");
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
