#include "TempDir.h"

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace kvr::test {

TempDir::TempDir() : path_(fs::temp_directory_path() / fs::unique_path("pelorix-test-%%%%-%%%%-%%%%")) {
  fs::create_directories(path_);
}

namespace {

// Gives the owner every permission on a folder a test made read-only (or
// unreadable), and on the folders below it, so that their content can go.
// Only real folders of the scratch tree: a change through a link would change
// what it leads to (a link to /dev/null made that device executable for
// everyone when the tests ran as root). fchmodat refuses a link that took the
// folder's place since the lstat.
void openUp(const fs::path& folder) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return;
  ::fchmodat(AT_FDCWD, folder.c_str(), (status.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
  boost::system::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->symlink_status(ec).type() == fs::directory_file) openUp(it->path());
}

}  // namespace

TempDir::~TempDir() {
  openUp(path_);
  // remove_all takes a link away without following it.
  boost::system::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return (path_ / name).string(); }

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("writeFile: cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("readFile: cannot open " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace kvr::test
