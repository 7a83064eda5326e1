#include "interface/workers/ImReadWorker.h"

#include "common/core/Log.h"
#include "common/image/ImageFileUtils.h"
#include "runs/ProjectionSeries.h"

#include <boost/filesystem/operations.hpp>

#include <exception>
#include <utility>

namespace fs = boost::filesystem;

namespace {

// Whatever the path names (a file, a folder, a link) counts; the reader then
// says why it cannot be read.
bool namesSomething(const fs::path& path) {
  boost::system::error_code ignored;
  const fs::file_type type = fs::status(path, ignored).type();
  return type != fs::file_not_found && type != fs::status_error;
}

}  // namespace

ImReadWorker::ImReadWorker(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

ImReadWorker::~ImReadWorker() = default;

void ImReadWorker::start() {
  if (namesMergedImage(path_)) {
    readMerged();
    emit finished();
    return;
  }
  const std::string stem = path_.toStdString();
  const fs::path tif(stem + ".tif");
  const fs::path edf(stem + ".edf");
  try {
    if (namesSomething(tif)) {
      emit imLoaded(readFromTiffFile(tif, -1, -1));
    } else if (namesSomething(edf)) {
      emit imLoaded(readFromEdfFile(edf));
    } else {
      emit error(tr("Missing file: ") + path_ + ".tif");
      KVR_LOG(info) << "\"" << tif.string() << "\" wasn't found!";
    }
  } catch (const std::exception& e) {
    emit error(tr("Error while loading the image : ") + path_ + ".tif");
    KVR_LOG(warning) << stem << " can't be opened ! Exception: " << e.what();
  } catch (...) {
    emit error(tr("Error while loading the image : ") + path_ + ".tif");
    KVR_LOG(warning) << stem << " can't be opened ! Exception: Unknown.";
  }
  emit finished();
}

void ImReadWorker::readMerged() {
  const std::string path = path_.toStdString();
  try {
    if (!namesSomething(path)) {
      emit error(tr("Missing file: ") + path_);
      KVR_LOG(info) << "\"" << path << "\" wasn't found!";
      return;
    }
    emit imLoaded(runs::readMergedProjection(path));
  } catch (const std::exception& e) {
    emit error(tr("Error while loading the image : ") + path_);
    KVR_LOG(warning) << path << " can't be opened ! Exception: " << e.what();
  }
}
