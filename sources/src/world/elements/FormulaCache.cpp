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

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <new>
#include <set>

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

// What a material name gives as the name of a file: the file's material, or
// why the file of that name is none; neither when there is no such file.
struct FromFile {
  std::shared_ptr<CompositeMaterial> material;
  std::string fault;  // "the material file /data/steel is not a material document: ..."
};

// The fault, said once in the log; `refused` names the file, then why. A
// field looks its name up at every keystroke, and more than once: the same
// refusal again is not logged again. (Called under the cache's mutex.)
FromFile refusedFile(const std::string& refused) {
  static std::set<std::string> said;
  if (said.insert(refused).second) KVR_LOG(warning) << "The material file " << refused;
  return {nullptr, "the material file " + refused};
}

// A material document named by a plain file name in the working folder.
// Project files name materials, so a path with folders is never opened. The
// file is named by its whole path in what is said of it: the working folder
// is not always the one the user thinks of.
FromFile readMaterialFile(const std::string& fileName) {
  if (!formulacache::isPlainFileName(fileName)) return {};
  boost::system::error_code error;
  const boost::filesystem::path folder = boost::filesystem::current_path(error);
  const boost::filesystem::path file = error ? boost::filesystem::path(fileName) : folder / fileName;
  std::string bytes;
  try {
    bytes = kvr::readRegularFile(file, kMaterialDocument);
  } catch (const kvr::FileRefused& refused) {
    // No file of that name: the name is a formula that does not parse, no more.
    if (!refused.ofAnotherKind() && refused.systemCause() == std::strerror(ENOENT)) return {};
    return refusedFile(refused.what());
  }
  auto material = std::make_shared<CompositeMaterial>(false);
  try {
    QJsonParseError parse{};
    // Each component the document holds is an object of its own: the reading
    // makes an Element of each, counted with what Qt holds of the text.
    const QJsonDocument document =
        jsontext::parse(file, bytes, kMaterialDocument, parse, double(CompositeMaterial::kBytesPerComponent));
    std::string().swap(bytes);
    if (parse.error != QJsonParseError::NoError)
      return refusedFile(kvr::excerpt(file.string()) + " is not a material document: " +
                         parse.errorString().toStdString() + " at offset " + std::to_string(parse.offset));
    material->read(document.object());
    material->setSourceFile(file.string());
  } catch (const kvr::FileRefused& refused) {
    return refusedFile(refused.what());
  } catch (const std::bad_alloc&) {
    return refusedFile(kvr::noMemoryFor(file, kMaterialDocument).what());
  } catch (const std::invalid_argument& e) {
    return refusedFile(kvr::excerpt(file.string()) + " is not a material document: " + kvr::messageForUser(e.what()));
  }
  return {material, {}};
}

}  // namespace

std::shared_ptr<CompositeMaterial> PeriodicTable::makeMaterial(const std::string& name, const std::string& formula,
                                                               bool userDefinition, double density) {
  auto material = std::make_shared<CompositeMaterial>(userDefinition);
  material->friendlyName = name;
  material->setDensity(density);
  material->setFormula(formula, FormulaFaults::LeftToCaller);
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
    FromFile fromFile = readMaterialFile(name);
    // Not cached: the file is read again at the next look-up, once mended.
    if (!fromFile.fault.empty()) material->setInvalid(std::move(fromFile.fault));
    if (!fromFile.material) return material;
    material = std::move(fromFile.material);
  }
  cache[name] = material;
  return material;
}
