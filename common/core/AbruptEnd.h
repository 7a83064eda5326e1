#pragma once
// Files that exist only while an operation is under way: a temporary file
// being written, the name file of a folder lock. Their makers remove them when
// the operation ends; a process that must end at once (the console program
// stopped by a signal while no image is worth finishing, or by a second
// signal) removes them through this list first, so that nothing half-made
// stays behind.

#include <string>

namespace kvr {

// Lists a path for as long as it lives, with the device and inode numbers of
// the file made there: the path is removed only while it still names that
// file, and what another process renamed onto the name is left alone.
class RemovedOnAbruptEnd {
public:
  RemovedOnAbruptEnd(std::string path, unsigned long long device, unsigned long long inode);
  ~RemovedOnAbruptEnd();
  RemovedOnAbruptEnd(const RemovedOnAbruptEnd&) = delete;
  RemovedOnAbruptEnd& operator=(const RemovedOnAbruptEnd&) = delete;

private:
  std::string path_;
};

// Removes every listed path (each still the file made there, when listed
// with its numbers); returns how many were removed. Called by the
// thread that ends the process: the others may still be writing, and the list
// stays locked afterwards, so that no file is listed (nor delisted by a
// rename) between this call and the end.
int removeFilesOnAbruptEnd() noexcept;

// Whether nothing is listed now: no temporary file being written, no lock
// held. When so, the list is held for good, as removeFilesOnAbruptEnd holds
// it (which the same thread may still call), so that nothing starts being
// written before the process ends; the caller must end it. When not, the list
// is left as it was.
bool holdListIfEmpty() noexcept;

}  // namespace kvr
