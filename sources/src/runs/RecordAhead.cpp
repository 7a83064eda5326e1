/*
 * Rebuilds the whole record on each write from the sources, the added settings and the files
 * listed so far, so that it can be rewritten around the moment an image takes its name.
 * writeImageRecordedAhead gets the new file's identity from the image writer's callback and passes
 * it to coming(), which lists it for that one write, then to took(), which keeps it in files_ for
 * later writes.
 */
#include "runs/RecordAhead.h"

#include "common/image/ImageFileUtils.h"

#include <algorithm>
#include <optional>

namespace runs {

RecordAhead::RecordAhead(const std::string& record, kvr::MadeFrom sources)
    : record_(record), sources_(std::move(sources)) {}

bool RecordAhead::lists(const std::string& path) const { return files_.count(kvr::normalPath(path)) > 0; }

void RecordAhead::setting(const std::string& name, const std::string& value) {
  // Replacing the value in place keeps the order in which the settings were first given.
  const auto it = std::find_if(settings_.begin(), settings_.end(), [&name](const auto& s) { return s.first == name; });
  if (it == settings_.end())
    settings_.emplace_back(name, value);
  else
    it->second = value;
}

void RecordAhead::write() { write(nullptr); }

void RecordAhead::coming(const kvr::FileIdentity& coming) { write(&coming); }

kvr::FileIdentity RecordAhead::took(const kvr::FileIdentity& coming,
                                    const std::function<void(const kvr::FileIdentity&)>& taken) {
  // One whose own descriptor could not be read is taken as it stands.
  const kvr::FileIdentity now =
      coming.present ? kvr::FileIdentity::renamed(coming) : kvr::FileIdentity::withDigestOf(coming.path);
  // Takes the place of an earlier entry under the same path, so the next write lists one file
  // there.
  files_[now.path] = now;
  if (taken) taken(now);
  write(nullptr);
  return now;
}

kvr::FileIdentity RecordAhead::written() const {
  const std::lock_guard<std::mutex> lock(writtenMutex_);
  return written_;
}

void RecordAhead::write(const kvr::FileIdentity* coming) {
  // A fresh copy each time: a file listed as coming does not stay in sources_ if its write then
  // fails.
  kvr::MadeFrom made = sources_;
  for (const auto& [name, value] : settings_) made.setting(name, value);
  for (const auto& [path, file] : files_) made.output(file);
  if (coming) made.output(*coming);
  kvr::writeRecord(record_, made);
  // The lock covers written_ alone, for a reader on another thread. When writeRecord throws,
  // written_ keeps the identity of the previous write.
  const std::lock_guard<std::mutex> lock(writtenMutex_);
  written_ = kvr::FileIdentity::of(record_);
}

void writeImageRecordedAhead(const std::string& path, const MemoryImage& image, RecordAhead& record, bool ahead,
                             const std::function<void(const kvr::FileIdentity&)>& taken) {
  std::optional<kvr::FileIdentity> coming;
  writeToTiffFile(path, image, TiffDeflate::standard, {}, [&](const kvr::FileIdentity& made) {
    coming = made;
    if (ahead) record.coming(made);
  });
  // An exception from writeToTiffFile skips this step, so files_ still lists what it did before.
  record.took(*coming, taken);
}

}  // namespace runs
