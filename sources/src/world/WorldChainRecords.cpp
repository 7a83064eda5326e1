/*
 * Settles which lens, scintillator and screen a project uses when it is read. For each of the
 * three, resolveRecord tries the sources in a fixed order and stops at the first that gives a
 * record, so a detector record is always set at the end, if need be to a default-constructed one.
 * Reading a data folder file goes through loadObjectFromJsonFile, which turns exceptions into a
 * warning and false, so that a bad file leads on to the catalogue instead of ending the project
 * read. The project directory must be set before, since the data folder is derived from it.
 */
#include "WorldChainRecords.h"

#include "world/DataFolder.h"
#include "world/records/CatalogueFiles.h"
#include "world/records/DataBase.h"
#include "world/records/JsonText.h"
#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "common/core/RegularFile.h"
#include "World.h"
#include "WorldFile.h"

#include <QJsonDocument>

#include <boost/filesystem/operations.hpp>

#include <new>

namespace fs = boost::filesystem;

namespace {

// What a record of each kind is called in the log.
const char* recordWord(const Lens&) { return "lens"; }
const char* recordWord(const Scintillator&) { return "scintillator"; }
const char* recordWord(const Screen&) { return "screen"; }

}  // namespace

// The result tells whether the search may stop, not whether values were taken: a file without a
// JSON object still gives true, and the catalogue is then not asked. After false the record may be
// partly filled if its read threw, so a caller must overwrite it or drop it.
template <class T>
bool loadObjectFromJsonFile(const fs::path& file, T& record) {
  const std::string path = file.string();
  KVR_LOG(debug) << "Trying to load object from json file " << kvr::excerpt(path);
  if (!fs::exists(file)) {
    KVR_LOG(warning) << "Input json file " << kvr::excerpt(path) << " does not exist";
    return false;
  }
  // The returned text is empty for a regular file and otherwise completes the sentence "it ..." in
  // the warning. Checking before opening gives the user this reason.
  const std::string special = kvr::notARegularFile(file);
  if (!special.empty()) {
    KVR_LOG(warning) << "Input json file " << kvr::excerpt(path) << " cannot be read: it " << special;
    return false;
  }
  try {
    const std::string text = kvr::readRegularFile(file, catalogue::recordFileLimits());
    QJsonParseError parse{};
    const QJsonDocument document = jsontext::parse(file, text, catalogue::recordFileLimits(), parse);
    // A file that holds no object counts as read and changes nothing: the
    // values the record held stay, which in a project read afresh are the
    // defaults. The user named the file and gets other values than its own.
    if (!document.isObject())
      KVR_LOG(warning) << "Input json file " << kvr::excerpt(path) << " holds no record ("
                       << (text.empty()                                ? std::string("it is empty")
                           : parse.error != QJsonParseError::NoError ? parse.errorString().toStdString() +
                                                                           " at offset " + std::to_string(parse.offset)
                                                                     : std::string("it holds no JSON object"))
                       << "): the " << recordWord(record)
                       << " keeps the values it had, the default ones in a project read afresh";
    // For a document that is not an object, object() returns an empty one, so the read runs with
    // no keys at all.
    record.read(document.object());
    KVR_LOG(debug) << "Object successfully read from json file.";
    return true;
  } catch (const kvr::FileRefused& refused) {
    // The handlers go from specific to general: std::bad_alloc derives from std::exception, so
    // below that handler it would never be reached and the message about memory would be lost.
    KVR_LOG(warning) << "Input json file " << kvr::excerpt(path) << " cannot be used: it " << refused.reason();
  } catch (const std::bad_alloc&) {
    KVR_LOG(warning) << "Input json file " << kvr::excerpt(path) << " cannot be used: it "
                     << kvr::noMemoryFor(file, catalogue::recordFileLimits()).reason();
  } catch (const std::exception& e) {
    KVR_LOG(warning) << "Exception while reading input json file " << kvr::excerpt(path) << " : "
                     << kvr::messageForUser(e.what());
  } catch (...) {
    KVR_LOG(warning) << "Unknown exception type thrown while reading input json file " << kvr::excerpt(path);
  }
  return false;
}

// The template's body is visible only in this source file, so callers elsewhere link against these
// three instantiations. A further record type needs a line here and a recordWord overload.
template bool loadObjectFromJsonFile<Lens>(const fs::path&, Lens&);
template bool loadObjectFromJsonFile<Scintillator>(const fs::path&, Scintillator&);
template bool loadObjectFromJsonFile<Screen>(const fs::path&, Screen&);

namespace {

// Filled by position in resolveChainRecords, and five of the members are plain strings: two
// swapped entries would still compile.
struct ChainKeys {
  const char* object;
  const char* name;
  const char* label;  // "Scintillator", "Lens", "Screen"
  const char* none;
  const char* defaulting;
  bool reportFileMiss;
};

// Embedded object -> data/<name>.json -> catalogue -> default, each step logged
// at debug; only the default, which the user did not choose, is a warning.
template <class T>
void resolveRecord(const QJsonObject& o, const fs::path& dataFolder, const ChainKeys& keys, T& record) {
  bool found = false;
  const auto read = [&record](const QJsonObject& stored) { return record.read(stored); };
  // A missing key gives an undefined value and skips this step. A key that is present but from
  // which readNested gets nothing leaves found false, and the search goes on by name.
  if (!o.value(keys.object).isUndefined() && recordjson::readNested(o.value(keys.object), keys.object, read)) {
    KVR_LOG(debug) << keys.label << " found in world";
    found = true;
  }
  if (!found && !o.value(keys.name).isUndefined()) {
    const std::string name = recordjson::readText(o.value(keys.name), keys.name);
    const recordjson::KeyPath path(keys.object);
    // Only a plain file name may be looked for in the data folder.
    if (catalogue::isSafeFileName(name) && !dataFolder.empty() &&
        loadObjectFromJsonFile(dataFolder / (name + ".json"), record)) {
      KVR_LOG(debug) << keys.label << " found in the project directory";
      found = true;
    } else {
      if (keys.reportFileMiss) KVR_LOG(debug) << "Screen not found in the project directory";
      // Reached also when the name was not fit for a file name or there is no data folder. The
      // assignment replaces the whole record, including anything a failed file read left in it.
      if (DataBase<T>::getInstance().hasElement(name)) {
        found = true;
        KVR_LOG(debug) << keys.label << " found in the resources";
        record = DataBase<T>::getInstance().getElement(name);
      }
    }
  }
  if (!found) {
    KVR_LOG(debug) << keys.none;
    KVR_LOG(warning) << keys.defaulting;
    // The line above names no key: say which of the file's entries gave nothing.
    KVR_LOG(warning) << "In the project file, neither \"" << keys.object << "\" nor \"" << keys.name
                     << "\" gives a record; the default " << keys.object << " record is used";
    // Resets the record even though nothing was found, because a failed step may have changed some
    // of its values.
    record = T();
  }
}

}  // namespace

void World::resolveChainRecords(const QJsonObject& o) {
  // Worked out once, so all three records are looked for in the same folder.
  const fs::path dataFolder = projectDataFolder(projectDirectory);
  resolveRecord(o, dataFolder,
                {"scintillator", "scintillatorName", "Scintillator", "No scintillator can be loaded.",
                 "Defaulting to empty scintillator", false},
                detector.scintillator);
  resolveRecord(o, dataFolder,
                {"lens", "lensName", "Lens", "No lens can be loaded.", "Defaulting to empty lens", false},
                detector.lens);
  // Only the screen sets the last flag, as the message it switches on names the screen in fixed
  // text.
  resolveRecord(o, dataFolder,
                {"screen", "screenName", "Screen", "No screen can be loaded.", "Defaulting to empty screen",
                 true},
                detector.screen);
}
