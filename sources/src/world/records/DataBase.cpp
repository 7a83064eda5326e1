/*
 * Keeps one in-memory catalogue per record type, keyed by record name, where each entry carries a
 * flag telling user entries from built-in ones. load() fills it from JSON files and sets the user
 * folder, so it has to run before anything can be saved. Changes apply to user entries only and go
 * to disk first, then to memory, so a failed write or removal leaves the entry in memory as it
 * was.
 */
#include "DataBase.h"

#include "CatalogueFiles.h"
#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "common/core/UserMessage.h"

#include <boost/filesystem/operations.hpp>

#include <exception>

namespace fs = boost::filesystem;

// One instance per record type, built on first use and empty until load() is called.
template <class T>
DataBase<T>& DataBase<T>::getInstance() {
  static DataBase instance;
  return instance;
}

// Built-in files are read first, and a name already present is refused, so a user file cannot
// replace a built-in entry.
template <class T>
void DataBase<T>::load(const fs::path& builtInFolder, const fs::path& userFolderPath) {
  elements.clear();
  for (const fs::path& file : catalogue::listJsonFiles(builtInFolder)) readElementFile(file, false);
  userFolder = userFolderPath;
  boost::system::error_code error;
  if (!fs::exists(userFolder, error)) {
    fs::create_directories(userFolder, error);
    if (error) {
      KVR_LOG(error) << "Failed to create root directory for target user cached elements file "
                     << kvr::quotedPath(userFolder);
    }
    // A folder just created has nothing to read. After a failed creation the path stays set, so
    // later saves still aim at it.
    return;
  }
  for (const fs::path& file : catalogue::listJsonFiles(userFolder)) readElementFile(file, true);
}

template <class T>
bool DataBase<T>::readElementFile(const fs::path& file, bool user) {
  KVR_LOG(debug) << "Reading element from file " << kvr::quotedPath(file);
  QJsonObject object;
  if (!catalogue::readJsonObject(file, object)) return false;
  T record;
  try {
    record.read(object);
  } catch (const std::exception& e) {
    // One bad file must not cost the other entries (nor the program's start).
    KVR_LOG(error) << "Skipping element file " << kvr::quotedPath(file) << " : " << e.what();
    return false;
  }
  // Entries are matched by the name inside the record, not by the file name; the first one read
  // wins.
  if (hasElement(record.name)) {
    KVR_LOG(error) << "Element with name [" << kvr::excerpt(record.name) << "] already exists, can't add it";
    return false;
  }
  // The name is copied out because the record, its own name included, is moved from while the
  // arguments of emplace are built.
  std::string name = record.name;
  elements.emplace(std::move(name), std::make_pair(user, std::move(record)));
  return true;
}

template <class T>
bool DataBase<T>::hasElement(const std::string& name) const {
  return elements.count(name) != 0;
}

// Throws for an unknown name, so callers that are not sure ask hasElement first. The reference
// points into the catalogue and lasts until the entry is removed or load() runs again.
template <class T>
const std::pair<bool, T>& DataBase<T>::entry(const std::string& name) const {
  const auto it = elements.find(name);
  if (it == elements.end()) KVR_THROW(std::runtime_error, "Can't find element with name [" + name + "] in cache");
  return it->second;
}

template <class T>
const T& DataBase<T>::getElement(const std::string& name) const {
  return entry(name).second;
}

template <class T>
bool DataBase<T>::isUserElement(const std::string& name) const {
  return entry(name).first;
}

template <class T>
std::vector<std::string> DataBase<T>::getElementNames(bool user) const {
  std::vector<std::string> names;
  for (const auto& [name, value] : elements) {
    if (value.first == user) names.push_back(name);
  }
  return names;
}

// Does not check the name itself: saveElement and removeElement pass it through isSafeFileName
// before they come here.
template <class T>
fs::path DataBase<T>::fileOf(const std::string& name) const {
  return userFolder / (name + ".json");
}

template <class T>
bool DataBase<T>::saveElement(const T& record) const {
  // Filled only when writing the file fails. A refused name or a missing user folder leaves it
  // empty and gives its reason in the log alone.
  saveFailure_.clear();
  if (!catalogue::isSafeFileName(record.name)) {
    KVR_LOG(error) << "Element name [" << kvr::excerpt(record.name) << "] can't be used as a file name";
    return false;
  }
  // Without a load there is no user folder, and the working directory is no
  // place for catalogue files.
  if (userFolder.empty()) {
    KVR_LOG(error) << "Element [" << kvr::excerpt(record.name) << "] can't be saved before the catalogue is loaded";
    return false;
  }
  QJsonObject object;
  record.write(object);
  return catalogue::writeJsonObject(fileOf(record.name), object, &saveFailure_);
}

template <class T>
bool DataBase<T>::addElement(const T& record) {
  KVR_LOG(info) << "Adding element [" << kvr::excerpt(record.name) << "]";
  if (hasElement(record.name)) {
    KVR_LOG(error) << "Element with name [" << kvr::excerpt(record.name) << "] already exists, can't add it";
    return false;
  }
  // The file is written before the entry is added, so a record that could not be saved does not
  // appear in the catalogue.
  if (!saveElement(record)) return false;
  elements.emplace(record.name, std::make_pair(true, record));
  return true;
}

template <class T>
bool DataBase<T>::removeElement(const std::string& name) {
  KVR_LOG(info) << "Remove of user element [" << kvr::excerpt(name) << "]";
  const auto it = elements.find(name);
  if (it == elements.end()) {
    KVR_LOG(error) << "Element with name [" << kvr::excerpt(name) << "] does not exist, can't remove it";
    return false;
  }
  if (!it->second.first) {
    KVR_LOG(error) << "Element with name [" << kvr::excerpt(name) << "] is a builtin element, can't remove it";
    return false;
  }
  // A user file may name its entry anything; never let that name reach
  // outside the user folder.
  if (!catalogue::isSafeFileName(name)) {
    KVR_LOG(error) << "Element name [" << kvr::excerpt(name) << "] can't be used as a file name";
    return false;
  }
  // fs::remove returns false when there was no such file and throws on other errors; either way
  // the entry stays in the catalogue.
  if (!fs::remove(fileOf(name))) {
    KVR_LOG(error) << "Failed to remove element file " << kvr::quotedPath(fileOf(name));
    return false;
  }
  elements.erase(it);
  return true;
}

template <class T>
bool DataBase<T>::updateElement(const T& record) {
  KVR_LOG(info) << "Update of element [" << kvr::excerpt(record.name) << "]";
  const auto it = elements.find(record.name);
  if (it == elements.end()) {
    KVR_LOG(error) << "Element with name [" << kvr::excerpt(record.name) << "] does not exist, can't update";
    return false;
  }
  if (!it->second.first) {
    KVR_LOG(error) << "Element with name [" << kvr::excerpt(record.name) << "] is a builtin element, can't be modified";
    return false;
  }
  if (!saveElement(record)) return false;
  // Assigned in place, so references handed out by getElement stay valid and see the new values.
  it->second.second = record;
  return true;
}

// Makes sure that the record's name stands for exactly these values, changing the caller's
// record.name if need be. With "A" and "A_0" taken by different records, the loop tries "A_0",
// then stops at "A_1", which is free, and adds the record under it. Had "A_1" held an equal
// record, that one would be reused and nothing written.
template <class T>
void DataBase<T>::addOrReuseElement(T& record) {
  if (!hasElement(record.name)) {
    addElement(record);
    return;
  }
  if (getElement(record.name) == record) return;
  // Kept because the loop overwrites record.name; each suffix goes on the first name, giving "A_1"
  // rather than "A_0_1".
  const std::string firstName = record.name;
  // The candidate name is set before comparing, so the equality test sees the record under the
  // same name as the stored one.
  for (int i = 0; hasElement(record.name) && !(getElement(record.name) == record); ++i) {
    record.name = firstName + "_" + std::to_string(i);
  }
  KVR_LOG(warning) << "An element with name [" << kvr::excerpt(firstName)
                   << "] already exists in database with different parameters";
  if (hasElement(record.name)) {
    KVR_LOG(warning) << "Using element with same parameters [" << kvr::excerpt(record.name) << "]";
    return;
  }
  KVR_LOG(warning) << "Element renamed to [" << kvr::excerpt(record.name) << "]";
  addElement(record);
}

// The member templates are defined in this source file, so other sources can link only against the
// types instantiated here; a new record type needs its own line.
template class DataBase<Detector>;
template class DataBase<Lens>;
template class DataBase<Scintillator>;
template class DataBase<Screen>;
