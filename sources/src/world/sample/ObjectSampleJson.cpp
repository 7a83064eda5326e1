// The "objectSample" object of the project file.

#include "ObjectSample.h"

#include "common/core/Errors.h"
#include "common/core/ReadStop.h"
#include "common/core/UserMessage.h"
#include "common/mesh/MeshManager.h"
#include "world/records/JsonConversions.h"

#include <QJsonArray>

#include <boost/filesystem/operations.hpp>
#include <QObject>

namespace {

using namespace recordjson;

// Older projects hold "scale" with too few entries; only a full triple is taken.
bool readTriple(const QJsonObject& json, const char* key, glm::dvec3& out) {
  const QJsonValue value = json.value(QLatin1String(key));
  const bool triple = value.isArray() && value.toArray().size() == 3;
  noteConversion(value, key, triple, QObject::tr("a list of three numbers"), QObject::tr("the value it had"));
  if (!triple) return false;
  const QJsonArray array = value.toArray();
  for (int i = 0; i < 3; ++i) out[i] = readNumber(array.at(i), elementKey(key, i));
  return true;
}

QJsonArray tripleToJson(const glm::dvec3& v) { return QJsonArray{v.x, v.y, v.z}; }

}  // namespace

void ObjectSample::readMeshes(const QJsonObject& json) {
  meshes.clear();
  MeshManager& registry = MeshManager::getInstance();
  const QJsonArray names = readArray(json.value(QLatin1String("filenames")), "filenames");
  for (int i = 0; i < names.size(); ++i) {
    // Before the mesh is registered: a read stopped leaves none half made.
    kvr::stopReadIfAsked();
    const boost::filesystem::path key(readText(names.at(i), elementKey("filenames", i)));
    // A mesh already registered is shared as it is, loaded or not: several
    // components naming one file read it once.
    bool added = false;
    const std::shared_ptr<Mesh> mesh = registry.getOrAddMesh(key, added);
    if (added) {
      const boost::filesystem::path file = registry.resolveMeshPath(key);
      const std::string message = mesh->read(file);
      // The reader's words name the file and what is wrong with it. The
      // project does not open, so no page can give the body another mesh:
      // the file is what can be mended.
      if (!message.empty())
        KVR_THROW(std::runtime_error, message + ". Put an STL file of the mesh there, then open the project again.");
    }
    meshes.emplace(key, mesh);
  }
}

void ObjectSample::readPose(const QJsonObject& json) {
  if (json.contains(QLatin1String("scaling"))) scale = glm::dvec3(readNumber(json.value(QLatin1String("scaling")), "scaling"));
  readTriple(json, "scale", scale);
  // A flat or mirrored body cannot be cast; fall back to millimetres.
  for (int i = 0; i < 3; ++i)
    if (scale[i] <= 0.0) scale[i] = defaultScale;
  readTriple(json, "translation", translation);
  readTriple(json, "rotation", rotation);
}

bool ObjectSample::read(const QJsonObject& json) {
  // Meshes first: when one fails, everything else keeps its previous value.
  readMeshes(json);
  const QJsonArray rgba = readArray(json.value(QLatin1String("color")), "color");
  for (int i = 0; i < 4; ++i) color[i] = float(i < rgba.size() ? readNumber(rgba.at(i), elementKey("color", i)) : 0.0);
  density = readNumber(json.value(QLatin1String("density")), "density");
  readPose(json);
  material.reset();
  if (json.contains(QLatin1String("material")))
    setMaterialFormula(readText(json.value(QLatin1String("material")), "material"));
  if (!(density > 0.0)) density = 0.0;
  return true;
}

void ObjectSample::write(QJsonObject& json) const {
  QJsonArray names;
  for (const auto& entry : meshes) names.append(QString::fromStdString(entry.first.string()));
  json[QLatin1String("filenames")] = names;
  json[QLatin1String("color")] = QJsonArray{double(color.r), double(color.g), double(color.b), double(color.a)};
  json[QLatin1String("density")] = density;
  json[QLatin1String("scale")] = tripleToJson(scale);
  json[QLatin1String("translation")] = tripleToJson(translation);
  json[QLatin1String("rotation")] = tripleToJson(rotation);
  if (material) json[QLatin1String("material")] = QString::fromStdString(getMaterialName());
}
