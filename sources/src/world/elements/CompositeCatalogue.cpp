// The catalogue of named composite materials: built-in and user entries, changed
// on the GUI thread only; every change rewrites the user file.

#include "CompositeMaterial.h"
#include "FormulaCache.h"
#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "PeriodicTable.h"

#include <boost/filesystem.hpp>

namespace {

void logCreationFailure(const std::string& formula) {
  KVR_LOG(error) << "Failed to create the composite material with the formula: " << kvr::excerpt(formula);
}

// An entry's material leaves the catalogue. When the entry came from a file it
// is cached under its formula too: asked for by that formula it would still
// carry the entry's name, so the formula gives a material of its own from now
// on. The entry's name keeps it for this run (see makeEntryMaterial).
void retireEntryMaterial(const std::string& name, const std::shared_ptr<CompositeMaterial>& material) {
  formulacache::forgetAllBut(name, material);
}

}  // namespace

void PeriodicTable::loadCompositeMaterials(const boost::filesystem::path& builtinFile,
                                           const boost::filesystem::path& userFile) {
  builtinCompositeFile_ = builtinFile;
  userCompositeFile_ = userFile;
  userFileUnread_.clear();
  loadCompositeFile(builtinFile, false);
  boost::system::error_code error;
  if (boost::filesystem::exists(userFile, error)) loadCompositeFile(userFile, true);
}

std::shared_ptr<CompositeMaterial> PeriodicTable::createCompositeMaterial(const std::string& name,
                                                                          const std::string& formula,
                                                                          bool userDefinition, double density) {
  auto material = getMaterialFromFormula(formula, name, density, userDefinition);
  if (material->isValid()) return material;
  logCreationFailure(formula);
  return nullptr;
}

// Not through the cache: it may still hold an earlier material under this text (an
// entry removed in this run, a sample's formula, a built-in entry's formula), with
// another formula, density and origin than the entry's own.
std::shared_ptr<CompositeMaterial> PeriodicTable::makeEntryMaterial(const std::string& name,
                                                                    const std::string& formula,
                                                                    bool userDefinition, double density) {
  auto material = makeMaterial(name, formula, userDefinition, density);
  if (!material->isValid()) {
    logCreationFailure(formula);
    return nullptr;
  }
  formulacache::put(name, material);
  return material;
}

std::shared_ptr<CompositeMaterial> PeriodicTable::addCompositeMaterial(const std::string& name,
                                                                       const std::string& formula, double density) {
  if (isCompositeMaterial(name)) {
    KVR_LOG(warning) << "Can't add already existing composite material " << kvr::excerpt(name);
    return nullptr;
  }
  auto material = makeEntryMaterial(name, formula, true, density);
  if (!material) {
    KVR_LOG(warning) << "can't add composite material " << kvr::excerpt(name) << " with invalid formula "
                     << kvr::excerpt(formula);
    return nullptr;
  }
  compositeMaterials_[name] = material;
  saveUserCompositeMaterials();
  return material;
}

bool PeriodicTable::removeCompositeMaterial(const std::string& name) {
  const auto it = compositeMaterials_.find(name);
  if (it == compositeMaterials_.end()) {
    KVR_LOG(warning) << "Can't remove unexisting composite material " << kvr::excerpt(name);
    return false;
  }
  if (!it->second->isUserDefinition()) {
    KVR_LOG(warning) << "Can't remove builtin composite material " << kvr::excerpt(name);
    return false;
  }
  retireEntryMaterial(name, it->second);
  compositeMaterials_.erase(it);
  saveUserCompositeMaterials();
  return true;
}

bool PeriodicTable::modifyCompositeMaterial(const std::string& name, const std::string& formula, double density) {
  const auto it = compositeMaterials_.find(name);
  if (it == compositeMaterials_.end()) {
    KVR_LOG(warning) << "Can't modify unexisting composite material " << kvr::excerpt(name);
    return false;
  }
  // A new material rather than an edit: the old one may be in use on worker threads.
  auto material = makeMaterial(name, formula, it->second->isUserDefinition(), density);
  if (!material->isValid()) {
    KVR_LOG(warning) << "Can't modify composite material " << kvr::excerpt(name) << " with invalid formula "
                     << kvr::excerpt(formula);
    return false;
  }
  retireEntryMaterial(name, it->second);
  it->second = material;
  formulacache::put(name, material);
  saveUserCompositeMaterials();
  return true;
}

bool PeriodicTable::isCompositeMaterial(const std::string& name) const { return compositeMaterials_.count(name) > 0; }

std::shared_ptr<CompositeMaterial> PeriodicTable::getCompositeMaterial(const std::string& name) const {
  const auto it = compositeMaterials_.find(name);
  return it == compositeMaterials_.end() ? nullptr : it->second;
}

std::vector<std::string> PeriodicTable::getCompositeMaterialNames() const {
  std::vector<std::string> names;
  for (const auto& entry : compositeMaterials_) names.push_back(entry.first);
  return names;
}
