#include "TempDir.h"

#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace kvr::test {

TempDir::TempDir() : path_(fs::temp_directory_path() / fs::unique_path("pelorix-test-%%%%-%%%%-%%%%")) {
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  boost::system::error_code ec;
  // Read-only folders made by a test are made writable again before removal.
  for (fs::recursive_directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec))
    fs::permissions(it->path(), fs::add_perms | fs::owner_write | fs::owner_exe | fs::owner_read, ec);
  fs::permissions(path_, fs::add_perms | fs::owner_write | fs::owner_exe | fs::owner_read, ec);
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
