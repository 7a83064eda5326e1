#include "interface/workers/ImReadWorker.h"

#include "common/core/Log.h"
#include "common/core/UserMessage.h"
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

// One try block for both kinds of path: whatever a reader throws ends in the
// error, then finished.
void ImReadWorker::start() {
  if (previewCheck_) {
    const kvr::RecordCheck check = runs::answer(previewCheck_());
    if (!check) {
      emit stale(QString::fromStdString(check.reason));
      emit finished();
      return;
    }
  }
  const bool merged = namesMergedImage(path_);
  const std::string stem = path_.toStdString();
  const fs::path tif(stem + ".tif");
  const fs::path edf(stem + ".edf");
  // The name the messages give: a merged image's own, else the TIFF file's.
  const QString shown = merged ? path_ : path_ + ".tif";
  try {
    if (merged && namesSomething(stem)) {
      emit imLoaded(runs::readMergedProjection(stem));
    } else if (!merged && namesSomething(tif)) {
      emit imLoaded(readFromTiffFile(tif, -1, -1));
    } else if (!merged && namesSomething(edf)) {
      emit imLoaded(readFromEdfFile(edf));
    } else {
      emit error(tr("Missing file: ") + shown);
      KVR_LOG(info) << "\"" << kvr::excerpt(shown.toStdString()) << "\" wasn't found!";
    }
  } catch (const std::exception& e) {
    // The reader's reason: what is wrong with the file.
    emit error(tr("Error while loading the image: ") + shown + "\n" +
               QString::fromStdString(kvr::messageForUser(e.what())));
    KVR_LOG(warning) << kvr::excerpt(stem) << " can't be opened ! Exception: " << kvr::messageForUser(e.what());
  } catch (...) {
    emit error(tr("Error while loading the image: ") + shown + "\n" + tr("Unknown error"));
    KVR_LOG(warning) << kvr::excerpt(stem) << " can't be opened ! Exception: Unknown.";
  }
  emit finished();
}
