#pragma once
// A record written ahead of the files it stands for, and kept true at every
// instant of their writes: a run killed at any moment leaves no file at its
// names that the record does not vouch for, and the next run replaces them
// as an earlier run's. A file written whole is listed, by its identity at
// its name and the digest of its content (kvr::FileIdentity::comingTo),
// before it takes that name, beside what the record listed there until then;
// once it has taken it, it is listed alone there. A rename changes a file's
// status-change time: until the record says so, the digest tells the file.
// One writer at a time (a thread that waits for the other's writes).

#include "common/image/MadeFrom.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class MemoryImage;

namespace runs {

class RecordAhead {
public:
  // The record at `record` of files made from `sources` (its settings and
  // inputs).
  RecordAhead(const std::string& record, kvr::MadeFrom sources);

  // A setting written after the sources' own, in place of its earlier value.
  void setting(const std::string& name, const std::string& value);
  // The record as it stands. Throws what kvr::writeRecord throws, naming it.
  void write();
  // The file `coming` is about to take its name: listed beside what the
  // record listed there.
  void coming(const kvr::FileIdentity& coming);
  // It has taken its name: listed alone there, as
  // kvr::FileIdentity::renamed gives it, which is returned, and handed to
  // `taken` before the record is written (a writer that must know what it
  // wrote even when the record cannot be).
  kvr::FileIdentity took(const kvr::FileIdentity& coming,
                         const std::function<void(const kvr::FileIdentity&)>& taken = {});

  // Whether it lists a file at `path` (any spelling of it).
  bool lists(const std::string& path) const;
  const std::string& path() const { return record_; }
  // The record as last written, for a removal of what a run wrote; not
  // present before its first write.
  kvr::FileIdentity written() const;

private:
  void write(const kvr::FileIdentity* coming);

  std::string record_;
  kvr::MadeFrom sources_;
  std::vector<std::pair<std::string, std::string>> settings_;
  // What each name holds, as listed.
  std::map<std::string, kvr::FileIdentity> files_;
  mutable std::mutex writtenMutex_;
  kvr::FileIdentity written_;
};

// `image` written at `path` under `record`, listed as above around its
// commit (with `ahead`; without, only once it has taken its name); `taken`
// as for RecordAhead::took.
void writeImageRecordedAhead(const std::string& path, const MemoryImage& image, RecordAhead& record, bool ahead,
                             const std::function<void(const kvr::FileIdentity&)>& taken);

}  // namespace runs
