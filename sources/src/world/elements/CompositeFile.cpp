// The composite csv files: a header line, then "Friendly Name;Formula;Density"
// records with the density in g/cm3; empty fields are dropped, so ";;" is one
// separator; no quoting, no trimming.

#include "CompositeMaterial.h"
#include "DecimalText.h"
#include "FormulaCache.h"
#include "common/core/Log.h"
#include "common/core/RegularFile.h"
#include "common/core/UserFiles.h"
#include "common/core/UserMessage.h"
#include "PeriodicTable.h"
#include "common/image/AtomicFile.h"

#include <boost/filesystem.hpp>

#include <locale>
#include <sstream>

namespace {

std::vector<std::string> nonEmptyFields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ';'))
    if (!field.empty()) fields.push_back(field);
  return fields;
}

// Beyond its bounds the file is of another kind. A refused user file loses
// its entries at the next save, so the bounds are far beyond any true
// catalogue.
const kvr::TextLimits& kMaterialTable = kvr::bounds::materialTable;

// Shortest general form with at most six significant digits, with a point in any locale.
std::string densityText(double gramsPerCm3) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << gramsPerCm3;
  return out.str();
}

}  // namespace

void PeriodicTable::loadCompositeFile(const boost::filesystem::path& file, bool userDefinition) {
  KVR_LOG(info) << "Loading cached elements csv file " << kvr::quotedPath(file);
  std::string text;
  try {
    text = kvr::readRegularFile(file, kMaterialTable);
  } catch (const kvr::FileRefused& refused) {
    KVR_LOG(error) << "Failed to open cached elements csv file " << kvr::quotedPath(file) << ": it "
                   << refused.reason();
    if (userDefinition) userFileUnread_ = "it " + refused.reason();
    return;
  }
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const auto fields = nonEmptyFields(line);
    if (fields.size() != 3) {
      KVR_LOG(warning) << "Don't know how to interpret cached elements csv line " << kvr::excerpt(line);
      continue;
    }
    const std::string& name = fields[0];
    try {
      const double density = elements::decimalFromText(fields[2]) * 1000.0;
      if (isCompositeMaterial(name)) {
        KVR_LOG(warning) << "Material with friendly name [" << kvr::excerpt(name) << "] already set skipping new one";
        continue;
      }
      // A user entry named like a cached formula (say "Al2O3", a built-in entry's
      // formula) would otherwise get that material: flagged built-in, it would be
      // left out of the user file at the next save.
      const auto material = formulacache::contains(name)
                                ? makeEntryMaterial(name, fields[1], userDefinition, density)
                                : createCompositeMaterial(name, fields[1], userDefinition, density);
      if (!material) {
        KVR_LOG(warning) << "Failed to parse chemical composition for material with friendly name [" << kvr::excerpt(name)
                         << "]";
      } else {
        compositeMaterials_[name] = material;
        KVR_LOG(debug) << "Adding Material with friendly name [" << kvr::excerpt(name) << "]";
        formulacache::putIfAbsent(fields[1], material);
      }
    } catch (const std::exception&) {
      KVR_LOG(warning) << "Don't know how to interpret cached elements csv line " << kvr::excerpt(line);
    }
  }
}

bool PeriodicTable::saveUserCompositeMaterials() {
  KVR_LOG(info) << "Saving user cached elements to user csv file " << kvr::quotedPath(userCompositeFile_);
  userFileFailure_.clear();
  // A user file that could not be read holds entries the catalogue does not:
  // written over, they would be lost.
  if (!userFileUnread_.empty()) {
    userFileFailure_ = kvr::quotedPath(userCompositeFile_) + " could not be read when the materials were loaded (" +
                       userFileUnread_ + "): it is kept as it is, and the changes since are not saved in it. " +
                       "Move it away and start the program again.";
    KVR_LOG(error) << userFileFailure_;
    return false;
  }
  const boost::filesystem::path folder = userCompositeFile_.parent_path();
  boost::system::error_code error;
  if (!folder.empty() && !boost::filesystem::exists(folder, error) &&
      !boost::filesystem::create_directories(folder, error)) {
    KVR_LOG(error) << "Failed to create root directory for target user cached elements csv file "
                   << kvr::quotedPath(userCompositeFile_);
    userFileFailure_ = "cannot create " + kvr::excerpt(folder.string()) + ": " + error.message();
    return false;
  }
  std::ostringstream out;
  out << "Friendly Name" << ";" << "Formula" << ";" << "Density" << "\n";
  for (const auto& [name, material] : compositeMaterials_)
    if (material->isUserDefinition())
      out << material->friendlyName << ";" << material->name << ";" << densityText(material->getDensity() * 0.001)
          << "\n";
  const std::string text = out.str();
  // A file the next start would refuse would lose every entry: the one that stands stays.
  if (const std::string beyond = kvr::beyondLimits(text, kMaterialTable); !beyond.empty()) {
    userFileFailure_ = kvr::quotedPath(userCompositeFile_) + " is kept as it is: with the changes it " + beyond + ".";
    KVR_LOG(error) << userFileFailure_;
    return false;
  }
  // A full disk or a cut write must not take the entries of earlier runs with it.
  try {
    kvr::writeBytesAtomically(userCompositeFile_, "Saving the user materials", text.data(), text.size());
  } catch (const std::exception& e) {
    KVR_LOG(error) << "Failed to open target user cached elements csv file " << kvr::quotedPath(userCompositeFile_)
                   << ": " << e.what();
    userFileFailure_ = e.what();
    return false;
  }
  return true;
}
