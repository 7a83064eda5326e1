// What stands at an input's name, links that lead nowhere included, and what
// opening it for reading says.
#include "RegularFile.h"

#include "common/testsupport/TempDir.h"
#include "common/testsupport/Watchdog.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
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

namespace {

// What stands at a name a user or a record gives, and what opening it for
// reading says.
struct Standing {
  const char* name;
  std::function<void(const std::string& path)> make;
  const char* why;  // empty: opened
};

class OpenRegularFile : public ::testing::TestWithParam<Standing> {
protected:
  kvr::test::TempDir dir;
};

TEST_P(OpenRegularFile, OpensRegularFilesOnlyAndNeverWaits) {
  const std::string path = dir.file("record.key");
  GetParam().make(path);
  const kvr::test::Watchdog watchdog(std::string("opening ") + GetParam().name);
  std::string why;
  const int fd = kvr::openRegularFile(path, &why);
  if (*GetParam().why == '\0') {
    ASSERT_GE(fd, 0) << why;
    char byte = 0;
    EXPECT_EQ(::read(fd, &byte, 1), 1);
    EXPECT_EQ(byte, 'x');
    // A plain descriptor: the reader waits as for any file.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    ::close(fd);
    return;
  }
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(why, GetParam().why);
}

void bindSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    AtTheName, OpenRegularFile,
    ::testing::Values(
        Standing{"RegularFile", [](const std::string& p) { kvr::test::writeFile(p, "x"); }, ""},
        Standing{"LinkToARegularFile",
                 [](const std::string& p) {
                   kvr::test::writeFile(p + ".target", "x");
                   fs::create_symlink(p + ".target", p);
                 },
                 ""},
        Standing{"PipeWithoutWriter", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                 "is a named pipe (FIFO), not a regular file"},
        Standing{"LinkToDevZero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
                 "is a device, not a regular file"},
        Standing{"Socket", bindSocket, "is a socket, not a regular file"},
        Standing{"Folder", [](const std::string& p) { fs::create_directory(p); }, "is a folder, not a file"},
        Standing{"Nothing", [](const std::string&) {}, "cannot be opened: No such file or directory"},
        Standing{"DanglingLink", [](const std::string& p) { fs::create_symlink("record.key.gone", p); },
                 "is a link to record.key.gone, which does not exist"}),
    [](const ::testing::TestParamInfo<Standing>& info) { return std::string(info.param.name); });

}  // namespace
