#include "CatalogueFiles.h"

#include "common/core/Log.h"
#include "common/core/RegularFile.h"
#include "common/core/UserFiles.h"
#include "common/image/AtomicFile.h"
#include "JsonText.h"
#include "common/core/UserMessage.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <sstream>

namespace fs = boost::filesystem;

namespace catalogue {

bool isSafeFileName(const std::string& name) {
  if (name.empty() || name.size() > kLongestName || name.find("..") != std::string::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || u < 0x20 || u == 0x7f;
  });
}

std::vector<fs::path> listJsonFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  boost::system::error_code error;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    if (it->path().extension() == ".json") files.push_back(it->path());
  }
  if (error) {
    KVR_LOG(error) << "Failed to list catalogue folder " << kvr::quotedPath(folder) << " : " << error.message();
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A file beyond its bounds is of another kind, put in the folder by mistake.
const kvr::TextLimits& recordFileLimits() { return kvr::bounds::catalogueRecord; }

bool readJsonObject(const fs::path& file, QJsonObject& object) {
  std::string text;
  try {
    text = kvr::readRegularFile(file, recordFileLimits());
  } catch (const kvr::FileRefused& refused) {
    KVR_LOG(error) << "Failed to read element to file " << kvr::quotedPath(file) << ": it " << refused.reason();
    return false;
  }
  QJsonParseError parse{};
  QJsonDocument document;
  try {
    document = jsontext::parse(file, text, recordFileLimits(), parse);
  } catch (const kvr::FileRefused& refused) {
    KVR_LOG(error) << "Skipping element file " << kvr::quotedPath(file) << ": it " << refused.reason();
    return false;
  }
  if (parse.error != QJsonParseError::NoError || !document.isObject()) {
    const std::string why = parse.error != QJsonParseError::NoError
                                ? parse.errorString().toStdString() + " at offset " + std::to_string(parse.offset)
                                : std::string("the top level is not an object");
    KVR_LOG(error) << "Skipping element file " << kvr::quotedPath(file) << " : " << why;
    return false;
  }
  object = document.object();
  return true;
}

// Written whole and renamed onto the file, as a save: a write that fails keeps
// the entry as it was, a pipe or a device at its name is refused, and an
// entry the user keeps as a link stays one.
bool writeJsonObject(const fs::path& file, const QJsonObject& object, std::string* why) {
  const auto failed = [&](const std::string& reason) {
    KVR_LOG(error) << "Failed to save element to file " << kvr::quotedPath(file) << ": " << reason;
    if (why) *why = reason;
    return false;
  };
  // A detector's entry holds its MTF curve, whose samples are floats.
  const jsontext::Text text = jsontext::write(object, {{"mtf", "data"}});
  if (const jsontext::Beyond beyond = jsontext::beyondReader(text, recordFileLimits()))
    return failed("its file " + beyond.why + "; nothing was written");
  const char* const operation = "Saving a catalogue entry";
  try {
    kvr::writeBytesAtomically(file, operation, text.bytes.data(), text.bytes.size());
  } catch (const std::exception& failure) {
    // The writer's own reason, without the operation and the file the line names already.
    const std::string said = failure.what();
    const std::string named = std::string(operation) + ": cannot write " + kvr::excerpt(file.string()) + ": ";
    return failed("its file cannot be written: " + (said.rfind(named, 0) == 0 ? said.substr(named.size()) : said));
  }
  return true;
}

}  // namespace catalogue
