// What stands at an input's name, links that lead nowhere included.
#include "RegularFile.h"

#include "common/testsupport/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>

namespace fs = boost::filesystem;

namespace {

struct AtName {
  const char* name;
  std::function<void(const fs::path& at, const fs::path& folder)> plant;
  const char* notRegular;  // what notARegularFile says
  bool something;          // what somethingAt says
};

void PrintTo(const AtName& c, std::ostream* os) { *os << c.name; }

// A file `file` of the folder, and at the name a link to `target`.
std::function<void(const fs::path&, const fs::path&)> fileAndLinkTo(const char* file, const char* target) {
  return [file, target](const fs::path& at, const fs::path& folder) {
    kvr::test::writeFile((folder / file).string(), "x");
    fs::create_symlink(target, at);
  };
}

const AtName kNames[] = {
    {"nothing", [](const fs::path&, const fs::path&) {}, "", false},
    {"file", [](const fs::path& at, const fs::path&) { kvr::test::writeFile(at.string(), "x"); }, "", true},
    {"folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }, "is a folder, not a file", true},
    {"fifo", [](const fs::path& at, const fs::path&) { ::mkfifo(at.c_str(), 0600); },
     "is a named pipe (FIFO), not a regular file", true},
    {"linkToAFile", fileAndLinkTo("real", "real"), "", true},
    {"linkToNothing", [](const fs::path& at, const fs::path&) { fs::create_symlink("gone", at); },
     "is a link to gone, which does not exist", true},
    {"linkToALinkToNothing",
     [](const fs::path& at, const fs::path& folder) {
       fs::create_symlink("gone", folder / "middle");
       fs::create_symlink(folder / "middle", at);
     },
     nullptr, true},  // the message names the middle link, an absolute path
    {"linkToItself", [](const fs::path& at, const fs::path&) { fs::create_symlink(at.filename(), at); },
     "is a link that leads round in a loop of links", true},
    {"linkThroughAFile", fileAndLinkTo("plain", "plain/inside"), "is a link to plain/inside, which does not exist",
     true},
};

class NamesOfInputs : public ::testing::TestWithParam<AtName> {
protected:
  kvr::test::TempDir dir;
};

TEST_P(NamesOfInputs, SayWhatStandsThere) {
  const fs::path at = dir.path() / "input";
  GetParam().plant(at, dir.path());
  const std::string said = kvr::notARegularFile(at);
  if (GetParam().notRegular)
    EXPECT_EQ(said, GetParam().notRegular);
  else
    EXPECT_EQ(said, "is a link to " + (dir.path() / "middle").string() + ", which leads to no file");
  EXPECT_EQ(kvr::somethingAt(at), GetParam().something);
}

INSTANTIATE_TEST_SUITE_P(Table, NamesOfInputs, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
