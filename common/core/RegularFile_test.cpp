// What stands at an input's name, links that lead nowhere included, what
// opening it for reading or writing says, and reading a small text within its bounds.
#include "RegularFile.h"

#include "common/core/MemoryRoom.h"
#include "common/testsupport/AtAName.h"
#include "common/testsupport/TempDir.h"
#include "common/testsupport/Watchdog.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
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

namespace {

// A small text read whole, and what lies beyond a kind's bounds refused with
// its own reason: a file too large (judged from its size, even sparse), a
// line too long (measured to its end, over many chunks of reading).
struct TextCase {
  const char* name;
  std::function<void(const std::string& path)> make;
  kvr::TextLimits limits;
  const char* reason;  // empty: read whole
};

std::function<void(const std::string&)> writing(const std::string& content) {
  return [content](const std::string& path) { kvr::test::writeFile(path, content); };
}

// A file of `size` bytes that holds nothing on disk: all zeros, no line end.
std::function<void(const std::string&)> sparse(off_t size) {
  return [size](const std::string& path) {
    kvr::test::writeFile(path, "");
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
  };
}

const kvr::TextLimits kTiny{1000, 10, "a test table"};
const std::string kTwoLines = "0;1\r\n0.1;0.5\n";

class ReadRegularFile : public ::testing::TestWithParam<TextCase> {
protected:
  kvr::test::TempDir dir;
};

TEST_P(ReadRegularFile, ReadsSmallTextsAndRefusesWhatIsBeyondItsKind) {
  const std::string path = dir.file("table.csv");
  GetParam().make(path);
  const kvr::test::Watchdog watchdog(std::string("reading ") + GetParam().name);
  if (*GetParam().reason == '\0') {
    EXPECT_EQ(kvr::readRegularFile(path, GetParam().limits), kvr::test::readFile(path));
    return;
  }
  try {
    kvr::readRegularFile(path, GetParam().limits);
    FAIL() << "read";
  } catch (const kvr::FileRefused& refused) {
    EXPECT_EQ(refused.reason(), GetParam().reason);
    EXPECT_EQ(std::string(refused.what()), path + " " + GetParam().reason);
    EXPECT_TRUE(refused.ofAnotherKind());
    EXPECT_EQ(refused.systemCause(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadRegularFile,
    ::testing::Values(
        TextCase{"Lines", writing(kTwoLines + std::string(10, 'x')), kTiny, ""},
        TextCase{"Empty", writing(""), kTiny, ""},
        TextCase{"AtTheSizeBound", writing(std::string(1000, '\n')), kTiny, ""},
        TextCase{"LineBeyond", writing(kTwoLines + std::string(11, 'x') + "\n0;1\n"), kTiny,
                 "is not a test table: its line 3 is 11 B long, and a line of one is at most 10 B"},
        TextCase{"LastLineBeyondWithoutItsEnd", writing(kTwoLines + std::string(25, 'x')), kTiny,
                 "is not a test table: its line 3 is 25 B long, and a line of one is at most 10 B"},
        TextCase{"LineOverManyChunks", writing("\n" + std::string(300'000, 'x') + "\n"),
                 kvr::TextLimits{1'000'000, 100'000, "an MTF table"},
                 "is not an MTF table: its line 2 is 300 kB long, and a line of one is at most 100 kB"},
        TextCase{"FileBeyond", writing(std::string(1500, '\n')), kTiny,
                 "is not a test table: it is 1.5 kB long, and one is at most 1 kB"},
        TextCase{"SparseGigabyte", sparse(off_t(1) << 30), kTiny,
                 "is not a test table: it is 1.1 GB long, and one is at most 1 kB"},
        TextCase{"BinaryWithoutLineBound", writing(std::string(900, '\0') + "\x01\x02"),
                 kvr::TextLimits{1000}, ""}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// What cannot be opened is refused as openRegularFile refuses it, with the
// system's words apart when the system gave them.
TEST(ReadRegularFileOpening, RefusesWhatIsNoRegularFileWithoutWaiting) {
  kvr::test::TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  const struct {
    std::string path;
    const char* reason;
    const char* cause;
  } cases[] = {
      {dir.file("missing"), "cannot be opened: No such file or directory", "No such file or directory"},
      {dir.path().string(), "is a folder, not a file", ""},
      {dir.file("pipe"), "is a named pipe (FIFO), not a regular file", ""},
  };
  const kvr::test::Watchdog watchdog("opening a pipe");
  for (const auto& c : cases) {
    try {
      kvr::readRegularFile(c.path, kTiny);
      ADD_FAILURE() << "read " << c.path;
    } catch (const kvr::FileRefused& refused) {
      EXPECT_EQ(refused.reason(), c.reason);
      EXPECT_EQ(refused.systemCause(), c.cause);
      EXPECT_FALSE(refused.ofAnotherKind());
    }
  }
}

// A line of 256 MB (a file within the size bound) is measured, never kept:
// under an address space of 128 MB more than the process holds, keeping it
// would fail to allocate.
TEST(ReadRegularFileMemory, AnEnormousLineIsMeasuredWithoutBeingKept) {
  kvr::test::TempDir dir;
  const std::string path = dir.file("one line.csv");
  sparse(off_t(256) << 20)(path);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
  const double limit = kvr::memoryFactsNow().virtualSize + 128.0 * 1048576;
  if (before.rlim_cur != RLIM_INFINITY && double(before.rlim_cur) < limit) GTEST_SKIP() << "already tighter";
  rlimit lowered = before;
  lowered.rlim_cur = rlim_t(limit);
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &lowered), 0);
  std::string said;
  try {
    kvr::readRegularFile(path, kvr::TextLimits{1'000'000'000, 4'000, "an MTF table"});
  } catch (const std::exception& e) {
    said = e.what();
  }
  ::setrlimit(RLIMIT_AS, &before);
  EXPECT_EQ(said, path + " is not an MTF table: its line 1 is 268 MB long, and a line of one is at most 4 kB");
}

}  // namespace

namespace {

// A file written in place is a regular file at its name, whatever the writer
// does with it: a link there (out of the folder, to a device, to nothing) is
// never followed, what is no regular file is never opened, and nothing
// changes at the name or where a link leads, nor is a dangling link's target
// made.
const kvr::WriteAt kHows[] = {kvr::WriteAt::end, kvr::WriteAt::inPlace, kvr::WriteAt::emptied};

class WriteAtAName : public ::testing::TestWithParam<kvr::test::AtAName> {};

TEST_P(WriteAtAName, IsRefusedAndLeavesItAsItWas) {
  kvr::test::TempDir project, outside;
  const fs::path at = project.path() / "phasespace.csv";
  GetParam().plant(at, outside.path());
  const kvr::test::WhatStands before(at);
  for (const kvr::WriteAt how : kHows) {
    const kvr::test::Watchdog watchdog(std::string("a write in place at ") + GetParam().name);
    std::string why;
    const int fd = kvr::openRegularFileForWriting(at, how, &why);
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(fd, -1) << int(how);
    EXPECT_EQ(why.rfind(GetParam().said, 0), 0u) << why;
    if (GetParam().link) {
      EXPECT_NE(why.find(", and nothing is written through a link"), std::string::npos) << why;
    }
    EXPECT_TRUE(before.unchanged()) << int(how);
  }
}

INSTANTIATE_TEST_SUITE_P(Writer, WriteAtAName, ::testing::ValuesIn(kvr::test::thingsAtAName()),
                         [](const auto& info) { return std::string(info.param.name); });

// What each way of writing does to a regular file at the name, and that each
// makes a missing one.
TEST(WriteRegularFile, AppendsWritesInPlaceOrEmptiesAndMakesAMissingFile) {
  kvr::test::TempDir dir;
  const struct {
    kvr::WriteAt how;
    const char* after;
  } cases[] = {{kvr::WriteAt::end, "old textNEW"}, {kvr::WriteAt::inPlace, "NEW text"}, {kvr::WriteAt::emptied, "NEW"}};
  for (const auto& c : cases) {
    for (const bool present : {true, false}) {
      const std::string path = dir.file("table" + std::to_string(int(c.how)) + (present ? "a" : "b"));
      if (present) kvr::test::writeFile(path, "old text");
      std::string why;
      const kvr::Descriptor file(kvr::openRegularFileForWriting(path, c.how, &why));
      ASSERT_GE(file.fd(), 0) << why;
      EXPECT_EQ(::fcntl(file.fd(), F_GETFL) & O_NONBLOCK, 0);
      const bool atTheEnd = c.how == kvr::WriteAt::end;
      ASSERT_TRUE(atTheEnd ? ::write(file.fd(), "NEW", 3) == 3 : kvr::writeAllAt(file.fd(), "NEW", 3, 0));
      EXPECT_EQ(kvr::test::readFile(path), present ? c.after : "NEW") << path;
    }
  }
}

}  // namespace
