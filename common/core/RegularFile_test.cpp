#include "RegularFile.h"

#include "common/testsupport/TempDir.h"
#include "common/testsupport/Watchdog.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>

namespace {

namespace fs = boost::filesystem;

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
        Standing{"DanglingLink", [](const std::string& p) { fs::create_symlink(p + ".gone", p); },
                 "cannot be opened: No such file or directory"}),
    [](const ::testing::TestParamInfo<Standing>& info) { return std::string(info.param.name); });

}  // namespace
