// Reads one file with one reader of the table of readers, as a child of the
// hostile-file test under a memory bound and a time limit.
// Usage: pelorix_user_file_probe <kind> <file> <resources folder>
// Prints "read" or "refused", then how far its resident memory peaked above
// what it held before reading, in bytes, then the refusal's message.

#include "UserFileReaders.h"
#include "common/core/Log.h"
#include "common/testsupport/LimitedChild.h"
#include "common/testsupport/MemoryBound.h"

#include <malloc.h>

#include <iostream>
#include <string>

namespace {

std::string lastWarning(const kvr::log::CaptureSink& log) {
  std::string said;
  for (const auto& line : log.records())
    if (line.severity >= kvr::log::Severity::warning) said = line.message;
  return said;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cout << "usage: pelorix_user_file_probe <kind> <file> <resources folder>\n";
    return 2;
  }
  const userfiles::Reader* reader = userfiles::userFileReader(argv[1]);
  if (!reader) {
    std::cout << "no reader of the kind " << argv[1] << "\n";
    return 2;
  }
  // The bound holds what the reader maps from here on.
  kvr::test::takeAddressRoomGiven();
  // glibc reserves 64 MB of address space for the heap of each thread that
  // allocates (OpenMP's threads): eight of them would fill the room before
  // the reader allocates anything. The room is to measure the reader.
  mallopt(M_ARENA_MAX, 2);
  const kvr::log::CaptureSink log;
  const std::uint64_t start = kvr::test::statusBytes("VmRSS");
  std::string outcome = "read", message;
  try {
    reader->read(argv[2], argv[3]);
  } catch (const userfiles::RefusedInLog&) {
    outcome = "refused";
    message = lastWarning(log);
  } catch (const std::exception& e) {
    outcome = "refused";
    message = e.what();
  }
  const std::uint64_t peak = kvr::test::statusBytes("VmHWM");
  std::cout << outcome << "\n" << (peak > start ? peak - start : 0) << "\n" << message << std::flush;
  return 0;
}
