#pragma once
// File handling shared by the catalogues: which names may become file names,
// listing a catalogue folder, and reading or writing one record's JSON file.
// Failures are logged at error severity and reported by a false result, so one
// bad file never stops a catalogue from loading.

#include "common/core/RegularFile.h"

#include <QJsonObject>

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace catalogue {

// A name saved as "<name>.json" must stay inside the user folder: no path
// separators, no "..", no control characters, not empty, and short enough
// for a file name.
bool isSafeFileName(const std::string& name);

// The longest name in bytes: "<name>.json" within the 255 bytes a file name may have.
constexpr std::size_t kLongestName = 255 - 5;

// The ".json" files (extension case-sensitive) of a folder, sorted by file name
// so that which of two files naming the same entry wins does not depend on the
// file system. A folder that cannot be listed logs an error and gives nothing.
std::vector<boost::filesystem::path> listJsonFiles(const boost::filesystem::path& folder);

// The bounds of a record's file: a file beyond them is of another kind.
const kvr::TextLimits& recordFileLimits();

// Reads a file holding one JSON object. False, with an error line, when the
// file cannot be opened (a folder included) or is not a JSON object.
bool readJsonObject(const boost::filesystem::path& file, QJsonObject& object);

// Writes the object as an indented JSON document (jsontext::write) under a
// temporary name renamed onto the file. False, with an error line and `why`
// set to what follows the entry's name in a message ("its file would be 40
// MB long, ...; nothing was written", "its file cannot be written: No space
// left on device"), when readJsonObject would refuse what it writes or the
// write fails; the file keeps what it held.
bool writeJsonObject(const boost::filesystem::path& file, const QJsonObject& object, std::string* why = nullptr);

}  // namespace catalogue
