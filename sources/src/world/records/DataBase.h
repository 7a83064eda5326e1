#pragma once
// Process-wide catalogue of detector-chain records (detectors, lenses,
// scintillators, cameras) keyed by record name. Entries come from a built-in
// folder the user cannot change and from a per-user folder holding one JSON
// file per entry. Failures are logged and reported by false; only a lookup of
// a missing name throws. No lock: the GUI thread owns the catalogues.

#include "Detector.h"
#include "Lens.h"
#include "Scintillator.h"
#include "Screen.h"

#include <boost/filesystem/path.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

template <class T>
class DataBase {
public:
  static DataBase& getInstance();
  DataBase(const DataBase&) = delete;
  DataBase& operator=(const DataBase&) = delete;

  // Replaces the catalogue by the built-in folder's entries, then the user
  // folder's (created when missing); the first entry read under a name wins.
  void load(const boost::filesystem::path& builtInFolder, const boost::filesystem::path& userFolder);

  bool hasElement(const std::string& name) const;
  // Throws std::runtime_error for a name not in the catalogue.
  const T& getElement(const std::string& name) const;
  bool isUserElement(const std::string& name) const;
  // Names whose user flag equals `user`, in byte order.
  std::vector<std::string> getElementNames(bool user) const;

  // Adds a user entry and saves its file; false when the name is taken, cannot
  // be a file name, no user folder is known yet (no load) or the file cannot
  // be written.
  bool addElement(const T& record);
  // Removes a user entry and deletes its file.
  bool removeElement(const std::string& name);
  bool saveElement(const T& record) const;
  // Why the last save failed, after the entry's name in a message ("its
  // file would be 40 MB long, ..."); empty after a save that succeeded.
  const std::string& saveFailure() const { return saveFailure_; }
  // Reads one catalogue file; a bad file is logged and skipped (false).
  bool readElementFile(const boost::filesystem::path& file, bool user);
  bool updateElement(const T& record);
  // Adds the record, renaming it name_0, name_1, ... when an entry of its name
  // differs; an equal entry is reused. The record keeps the name it ends with.
  void addOrReuseElement(T& record);

  std::map<std::string, std::pair<bool, T>> elements;
  boost::filesystem::path userFolder;

private:
  DataBase() = default;
  const std::pair<bool, T>& entry(const std::string& name) const;
  boost::filesystem::path fileOf(const std::string& name) const;
  mutable std::string saveFailure_;
};

extern template class DataBase<Detector>;
extern template class DataBase<Lens>;
extern template class DataBase<Scintillator>;
extern template class DataBase<Screen>;
