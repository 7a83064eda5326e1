// The process-wide formula cache: one map from the name a material was asked for
// (its formula when no name was given) to the shared material. Project loading
// and spectrum computations on worker threads use it while the GUI thread does,
// so every access holds one mutex.

#include "FormulaCache.h"

#include "CompositeMaterial.h"
#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "common/core/RegularFile.h"
#include "common/core/UserFiles.h"
#include "common/core/UserMessage.h"
#include "PeriodicTable.h"
#include "world/records/JsonText.h"

#include <QJsonDocument>

#include <iterator>
#include <new>

namespace formulacache {

std::mutex& mutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, std::shared_ptr<CompositeMaterial>>& entries() {
  static std::map<std::string, std::shared_ptr<CompositeMaterial>> map;
  return map;
}

void put(const std::string& key, std::shared_ptr<CompositeMaterial> material) {
  std::lock_guard<std::mutex> lock(mutex());
  entries()[key] = std::move(material);
}

void putIfAbsent(const std::string& key, std::shared_ptr<CompositeMaterial> material) {
  std::lock_guard<std::mutex> lock(mutex());
  entries().emplace(key, std::move(material));
}

bool contains(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex());
  return entries().count(key) != 0;
}

void forgetAllBut(const std::string& kept, const std::shared_ptr<CompositeMaterial>& material) {
  std::lock_guard<std::mutex> lock(mutex());
  auto& map = entries();
  for (auto it = map.begin(); it != map.end();)
    it = it->second == material && it->first != kept ? map.erase(it) : std::next(it);
}

bool isPlainFileName(const std::string& text) {
  return !text.empty() && text != "." && text != ".." && text.find_first_of("/\\:") == std::string::npos;
}

}  // namespace formulacache

namespace {

const kvr::TextLimits& kMaterialDocument = kvr::bounds::materialDocument;

// A material document named by a plain file name in the working folder, else null.
// Project files name materials, so a path with folders is never opened.
std::shared_ptr<CompositeMaterial> readMaterialFile(const std::string& fileName) {
  if (!formulacache::isPlainFileName(fileName)) return nullptr;
  std::string bytes;
  try {
    bytes = kvr::readRegularFile(fileName, kMaterialDocument);
  } catch (const kvr::FileRefused& refused) {
    if (refused.ofAnotherKind()) KVR_LOG(warning) << "The material file " << refused.what();
    return nullptr;
  }
  auto material = std::make_shared<CompositeMaterial>(false);
  // A document of another kind is refused naming the file, which the
  // material's own words do not.
  try {
    QJsonParseError parse{};
    material->read(jsontext::parse(fileName, bytes, kMaterialDocument, parse).object());
  } catch (const kvr::FileRefused& refused) {
    KVR_LOG(warning) << "The material file " << refused.what();
    return nullptr;
  } catch (const std::bad_alloc&) {
    KVR_LOG(warning) << "The material file " << kvr::noMemoryFor(fileName, kMaterialDocument).what();
    return nullptr;
  } catch (const std::invalid_argument& e) {
    KVR_THROW_SILENT(std::invalid_argument, "The material file " + kvr::excerpt(fileName) +
                                                " is not a material document: " + kvr::messageForUser(e.what()));
  }
  return material;
}

}  // namespace

std::shared_ptr<CompositeMaterial> PeriodicTable::makeMaterial(const std::string& name, const std::string& formula,
                                                               bool userDefinition, double density) {
  auto material = std::make_shared<CompositeMaterial>(userDefinition);
  material->friendlyName = name;
  material->setDensity(density);
  material->setFormula(formula);
  return material;
}

std::shared_ptr<CompositeMaterial> PeriodicTable::getMaterialFromFormula(const std::string& formula, std::string name,
                                                                         double density, bool userDefinition) const {
  if (name.empty()) name = formula;
  std::lock_guard<std::mutex> lock(formulacache::mutex());
  auto& cache = formulacache::entries();
  if (const auto it = cache.find(name); it != cache.end()) return it->second;
  auto material = makeMaterial(name, formula, userDefinition, density);
  if (!material->isValid()) {
    KVR_LOG(info) << "Can't parse formula: " << kvr::excerpt(formula) << " for material: " << kvr::excerpt(name);
    auto fromFile = readMaterialFile(name);
    if (!fromFile) return material;
    material = std::move(fromFile);
  }
  cache[name] = material;
  return material;
}
