#pragma once
// A fresh folder under the system's temporary directory, removed with its
// content when the object goes out of scope.

#include <boost/filesystem/path.hpp>

#include <string>

namespace kvr::test {

class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const boost::filesystem::path& path() const { return path_; }
  // path() / name as a UTF-8 text.
  std::string file(const std::string& name) const;

private:
  boost::filesystem::path path_;
};

// Writes bytes to a file, replacing it.
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

}  // namespace kvr::test
