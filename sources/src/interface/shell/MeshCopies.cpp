#include "interface/shell/MeshCopies.h"

#include "common/core/ReadStop.h"

#include "common/core/Log.h"
#include "common/core/RegularFile.h"
#include "common/image/AtomicFile.h"
#include "common/core/UserMessage.h"
#include "world/MeshAccount.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace fs = boost::filesystem;

namespace meshcopies {

namespace {

// Its path below the data folder; a mesh outside it goes by its file name.
fs::path relativeTo(const fs::path& source, const fs::path& oldData) {
  const fs::path relative = source.lexically_relative(oldData);
  return relative.empty() || *relative.begin() == ".." ? source.filename() : relative;
}

// The bytes of `source` into the file open on `copy`. The source is read as
// any input is: a regular file only, never waiting on a pipe.
void copyContent(const fs::path& source, int copy) {
  std::string why;
  const kvr::Descriptor from(kvr::openRegularFile(source, &why));
  if (from.fd() < 0) throw std::runtime_error("it " + why);
  std::vector<char> buffer(std::size_t(1) << 20);
  for (std::uint64_t at = 0;;) {
    // A copy the window stopped (the program ends by a signal) goes no
    // further: its temporary file goes, no mesh of the new folder is touched.
    kvr::stopReadIfAsked();
    const long long read = kvr::readUpTo(from.fd(), buffer.data(), buffer.size());
    if (read < 0) throw std::runtime_error(std::string("it cannot be read: ") + std::strerror(errno));
    if (!kvr::writeAllAt(copy, buffer.data(), std::size_t(read), at)) throw std::runtime_error(kvr::lastWriteFailure());
    if (std::size_t(read) < buffer.size()) return;
    at += std::uint64_t(read);
  }
}

// Why the mesh could not be copied to `target`; empty once it is, or when it
// is its own copy (Save as into the project's own folder: `copied` stays false).
std::string copyFailure(const fs::path& source, const fs::path& target, bool& copied) {
  boost::system::error_code error;
  if (fs::exists(target, error) && fs::equivalent(source, target, error)) return {};
  // A pipe would hold the copy until someone writes into it, /dev/zero would fill the disk.
  if (const std::string what = kvr::notARegularFile(source); !what.empty()) return "it " + what;
  fs::create_directories(target.parent_path(), error);
  if (error) return error.message();
  // Written whole beside the target and renamed onto it: a link at the
  // target (to a library's mesh, to a device) is replaced, never written
  // through, and a pipe or a device there is refused.
  try {
    kvr::writeAtomically(
        target, "Copying a mesh", [&source](int copy) { copyContent(source, copy); }, kvr::LinkAtTarget::replace);
  } catch (const std::exception& failure) {
    return failure.what();
  }
  copied = true;
  return {};
}

}  // namespace

QStringList copyInto(const std::vector<fs::path>& meshes, const fs::path& oldData, const fs::path& newData,
                     std::atomic<int>& done) {
  QStringList notCopied;
  std::vector<fs::path> copies;
  for (const fs::path& source : meshes) {
    boost::system::error_code error;
    if (fs::exists(source, error)) {
      const fs::path relative = relativeTo(source, oldData);
      const fs::path target = newData / relative;
      bool copied = false;
      if (const std::string failure = copyFailure(source, target, copied); !failure.empty()) {
        KVR_LOG(error) << "Cannot copy the mesh " << kvr::quotedPath(source) << " to " << kvr::quotedPath(target)
                       << ": " << failure;
        notCopied << QString::fromStdString(relative.generic_string());
      }
      if (copied) copies.push_back(target);
    }
    done.fetch_add(1, std::memory_order_relaxed);
  }
  // The new project put them there: its sweep of unused meshes may take them back.
  meshaccount::recordPutIn(newData, copies);
  return notCopied;
}

Copier& copier() {
  static Copier current = copyInto;
  return current;
}

}  // namespace meshcopies
