#include "AtomicFile.h"
#include "common/core/AbruptEnd.h"
#include "common/core/RegularFile.h"
#include "common/testsupport/AtAName.h"
#include "common/testsupport/FileSizeLimit.h"
#include "ImageFileUtils.h"
#include "ImageTestSupport_test.h"
#include "LinkAtTemporary_test.h"
#include "MadeFrom.h"
#include "common/testsupport/TempDir.h"
#include "common/testsupport/Watchdog.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <set>
#include <thread>
#include <vector>

namespace {

namespace fs = boost::filesystem;
using kvr::test::messageOf;
using kvr::test::readFile;

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

class AtomicFileTest : public ::testing::Test {
protected:
  kvr::test::TempDir dir;
};

TEST_F(AtomicFileTest, CommitReplacesTheTargetWhole) {
  kvr::test::writeFile(dir.file("a.dat"), "old");
  kvr::AtomicFile file(dir.file("a.dat"));
  ASSERT_TRUE(kvr::writeAllAt(file.descriptor("test"), "new content", 11, 0));
  EXPECT_EQ(readFile(dir.file("a.dat")), "old");  // nothing shows before the commit
  file.commit("test");
  EXPECT_EQ(readFile(dir.file("a.dat")), "new content");
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"a.dat"});
}

TEST_F(AtomicFileTest, AnAbandonedWriteLeavesTheTargetAndNoTemporaryFile) {
  kvr::test::writeFile(dir.file("a.dat"), "old");
  EXPECT_THROW(kvr::writeAtomically(dir.file("a.dat"), "test",
                                    [](int fd) {
                                      ASSERT_TRUE(kvr::writeAllAt(fd, "half", 4, 0));
                                      throw std::runtime_error("interrupted");
                                    }),
               std::runtime_error);
  EXPECT_EQ(readFile(dir.file("a.dat")), "old");
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"a.dat"});
}

TEST_F(AtomicFileTest, TemporaryNamesAreDistinctAndRecognised) {
  kvr::AtomicFile first(dir.file("proj_0001.tif"));
  kvr::AtomicFile second(dir.file("proj_0001.tif"));
  EXPECT_NE(first.temporary(), second.temporary());
  EXPECT_EQ(first.temporary().parent_path(), dir.path());
  EXPECT_TRUE(kvr::isTemporaryFileName(first.temporary().filename().string()));
  for (const char* name : {"proj_0001.tif", "a.part", "proj_0001.tif.12.part", "x.1-2.partial"})
    EXPECT_FALSE(kvr::isTemporaryFileName(name)) << name;
}

// A temporary name carries its process's mark, by which a record written
// ahead of the writes tells the files a killed process left as its own; an
// earlier version's name is still a temporary name, of no mark.
TEST_F(AtomicFileTest, ATemporaryNameCarriesItsProcesssMark) {
  const std::string& mark = kvr::temporaryNameMark();
  ASSERT_EQ(mark.size(), 16u);
  EXPECT_EQ(mark.find_first_not_of("0123456789abcdef"), std::string::npos) << mark;
  const std::string made = kvr::AtomicFile(dir.file("proj_0001.tif")).temporary().filename().string();
  EXPECT_EQ(kvr::temporaryNameMarkOf(made), mark) << made;
  EXPECT_EQ(kvr::temporaryFileTarget(made), "proj_0001.tif");
  const struct {
    const char* name;
    const char* target;
    const char* mark;
  } cases[] = {
      {"proj_0001.tif.0123456789abcdef-7.part", "proj_0001.tif", "0123456789abcdef"},
      {"proj_0001.tif.4242-3.part", "proj_0001.tif", ""},
      {"proj_0001.tif.0123456789ABCDEF-7.part", "", ""},
      {"proj_0001.tif.0123456789abcde-7.part", "", ""},
      {"proj_0001.tif.0123456789abcdef.part", "", ""},
      {"proj_0001.tif", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kvr::temporaryFileTarget(c.name), c.target) << c.name;
    EXPECT_EQ(kvr::temporaryNameMarkOf(c.name), c.mark) << c.name;
  }
}

// A temporary name is no secret once a folder or a record shows it: what
// another user put at the next names beforehand (a link out of the folder, to a
// device, a pipe) is passed over, never written through, and left as it is.
TEST_F(AtomicFileTest, WhatStandsAtATemporaryNameIsPassedOver) {
  kvr::test::TempDir outside;
  kvr::test::writeFile(outside.file("kept.txt"), "the user's own file");
  std::string name = kvr::AtomicFile(dir.file("proj_0000.tif")).temporary().filename().string();
  const std::size_t dash = name.rfind('-');
  const unsigned long last = std::stoul(name.substr(dash + 1));
  const auto nextName = [&](unsigned long ahead) {
    return dir.path() / (name.substr(0, dash + 1) + std::to_string(last + ahead) + ".part");
  };
  fs::create_symlink(outside.path() / "kept.txt", nextName(1));
  fs::create_symlink("/dev/zero", nextName(2));
  ASSERT_EQ(::mkfifo(nextName(3).c_str(), 0600), 0);
  {
    const kvr::test::Watchdog watchdog("a write beside planted temporary names");
    kvr::writeBytesAtomically(dir.file("proj_0000.tif"), "test", "new", 3, kvr::LinkAtTarget::replace);
  }
  EXPECT_EQ(readFile(dir.file("proj_0000.tif")), "new");
  EXPECT_EQ(readFile(outside.file("kept.txt")), "the user's own file");
  EXPECT_TRUE(fs::is_symlink(nextName(1)));
  EXPECT_TRUE(fs::is_symlink(nextName(2)));
  EXPECT_EQ(fs::status(nextName(3)).type(), fs::fifo_file);
}

TEST_F(AtomicFileTest, AFailedRenameNamesTheTargetAndCleansUp) {
  fs::create_directories(dir.path() / "taken" / "inside");
  const std::string message = messageOf([&] { kvr::writeBytesAtomically(dir.file("taken"), "Op", "x", 1); });
  EXPECT_EQ(message.rfind("Op: cannot write " + dir.file("taken") + ": ", 0), 0u) << message;
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"taken"});
  const std::string missing = dir.file("no/such/folder/a.dat");
  EXPECT_EQ(messageOf([&] { kvr::writeBytesAtomically(missing, "Op", "x", 1); }).rfind("Op: cannot write " + missing, 0),
            0u);
}

TEST_F(AtomicFileTest, ALinkedFileIsReplacedAndTheLinkKept) {
  fs::create_directory(dir.path() / "real");
  kvr::test::writeFile(dir.file("real/a.dat"), "old");
  fs::create_symlink(dir.path() / "real" / "a.dat", dir.path() / "link.dat");
  kvr::writeBytesAtomically(dir.file("link.dat"), "test", "new", 3);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.dat"));
  EXPECT_EQ(readFile(dir.file("real/a.dat")), "new");
}

// Another process that can write the folder renames something of its own
// onto the temporary name between its creation and the commit: a link out of
// the folder, or a file. What is written goes into the file made, never
// through the name; the commit refuses the name, naming it, and leaves what
// stands there and the target as they were.
TEST_F(AtomicFileTest, ANameReplacedAfterItsCreationIsRefusedAndLeftAlone) {
  kvr::test::TempDir outside;
  kvr::test::writeFile(outside.file("kept.txt"), "the user's own file");
  const std::function<void(const fs::path&)> plants[] = {
      [&](const fs::path& name) { fs::create_symlink(outside.path() / "kept.txt", name); },
      [&](const fs::path& name) { kvr::test::writeFile(name.string(), "another's file"); },
  };
  for (const auto& plant : plants) {
    kvr::test::writeFile(dir.file("a.dat"), "old");
    kvr::AtomicFile file(dir.file("a.dat"));
    const fs::path swap = file.temporary().string() + ".swap";
    plant(swap);
    fs::rename(swap, file.temporary());
    const kvr::test::WhatStands atTheName(file.temporary());
    ASSERT_TRUE(kvr::writeAllAt(file.descriptor("Op"), "new", 3, 0));
    const std::string said = messageOf([&] { file.commit("Op"); });
    EXPECT_EQ(said.rfind("Op: cannot write " + dir.file("a.dat") + ": another program put something else at its "
                         "temporary name " + file.temporary().string() + " while it was being written", 0),
              0u)
        << said;
    EXPECT_TRUE(atTheName.unchanged());
    EXPECT_EQ(readFile(outside.file("kept.txt")), "the user's own file");
    EXPECT_EQ(readFile(dir.file("a.dat")), "old");
    file.discard();  // the name is not the file made here: it stays
    EXPECT_TRUE(atTheName.unchanged());
    fs::remove(file.temporary());
  }
}

// A process that must end at once removes its temporary files first, but
// only a name that is still the file it made: a link another process renamed
// onto a name stays, and so does the file it leads to.
TEST_F(AtomicFileTest, AnAbruptEndRemovesOnlyTheTemporaryFilesStillItsOwn) {
  kvr::test::TempDir outside;
  kvr::test::writeFile(outside.file("precious"), "keep");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const kvr::test::LinkAtEveryTemporary other(outside.path() / "precious", "b.dat");
    kvr::AtomicFile ours(dir.file("a.dat")), swapped(dir.file("b.dat"));
    ::_exit(kvr::removeFilesOnAbruptEnd());
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::set<std::string> left = namesIn(dir.path());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left.begin()->rfind("b.dat.", 0), 0u) << *left.begin();
  EXPECT_TRUE(fs::is_symlink(dir.path() / *left.begin()));
  EXPECT_EQ(readFile(outside.file("precious")), "keep");
}

// The end that waits for nothing takes the list only while nothing is being
// written, and then keeps it: a write that starts afterwards goes no further
// than making its empty file, and the end's own removal does not wait.
TEST_F(AtomicFileTest, TheListIsHeldForTheEndOnlyWhileEmpty) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int failed = 0;
    {
      kvr::AtomicFile writing(dir.file("a.dat"));
      failed |= kvr::holdListIfEmpty() ? 1 : 0;
    }
    failed |= kvr::holdListIfEmpty() ? 0 : 2;
    std::atomic<bool> made{false};
    std::thread([this, &made] {
      kvr::AtomicFile late(dir.file("b.dat"));
      made = true;
    }).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    failed |= made ? 4 : 0;
    // Held by this thread: the end's own removal does not wait for itself.
    failed |= kvr::removeFilesOnAbruptEnd() == 0 ? 0 : 8;
    ::_exit(failed);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: held over a file being written; 2: not held when empty; 4: a write "
                                       "started after it; 8: the end's removal";
}

// Whatever stands at the name apart from a regular file (after the link, for
// a document that follows one) is refused naming it: nothing is written into
// it, it is not replaced, and no temporary file is left. A pipe opened for
// writing would hold the writer until someone reads it.
struct Standing {
  const char* name;
  kvr::LinkAtTarget link;
  std::function<std::string(const kvr::test::TempDir&)> make;  // the path written to
  const char* said;
};

std::string pipeAt(const kvr::test::TempDir& d, const char* name) {
  EXPECT_EQ(::mkfifo(d.file(name).c_str(), 0600), 0);
  return d.file(name);
}

std::string linkAt(const kvr::test::TempDir& d, const char* to) {
  fs::create_symlink(to, d.path() / "link.dat");
  return d.file("link.dat");
}

const Standing kStanding[] = {
    {"ResultPipe", kvr::LinkAtTarget::replace, [](const auto& d) { return pipeAt(d, "proj_0000.tif"); },
     "is a named pipe (FIFO), not a regular file"},
    {"DocumentPipe", kvr::LinkAtTarget::follow, [](const auto& d) { return pipeAt(d, "scan.vexa"); },
     "is a named pipe (FIFO), not a regular file"},
    {"DocumentLinkToAPipe", kvr::LinkAtTarget::follow,
     [](const auto& d) {
       pipeAt(d, "pipe");
       return linkAt(d, d.file("pipe").c_str());
     },
     "is a named pipe (FIFO), not a regular file"},
    {"DocumentLinkToDevNull", kvr::LinkAtTarget::follow, [](const auto& d) { return linkAt(d, "/dev/null"); },
     "is a device, not a regular file"},
    {"Device", kvr::LinkAtTarget::follow, [](const auto&) { return std::string("/dev/null"); },
     "is a device, not a regular file"},
};

class SpecialFileAtTarget : public ::testing::TestWithParam<Standing> {};

TEST_P(SpecialFileAtTarget, IsRefusedNamedAndLeftAlone) {
  kvr::test::TempDir dir;
  const std::string path = GetParam().make(dir);
  const std::set<std::string> before = namesIn(dir.path());
  const fs::file_type type = fs::status(path).type();
  std::string said;
  {
    const kvr::test::Watchdog watchdog(std::string("a write at ") + GetParam().name);
    said = messageOf([&] { kvr::writeBytesAtomically(path, "test", "x", 1, GetParam().link); });
  }
  EXPECT_NE(said.find("cannot write "), std::string::npos) << said;
  EXPECT_NE(said.find(GetParam().said), std::string::npos) << said;
  EXPECT_EQ(fs::status(path).type(), type);
  EXPECT_EQ(namesIn(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(AtomicFile, SpecialFileAtTarget, ::testing::ValuesIn(kStanding),
                         [](const auto& info) { return std::string(info.param.name); });

// Every image writer on a full disk: the earlier file keeps its bytes and no
// partial file is left beside it.
struct WriterCase {
  const char* name;
  const char* file;  // what the writer produces in the folder
  std::function<void(const kvr::test::TempDir&, float)> write;
};

std::vector<float> pixels(float value) { return std::vector<float>(64 * 64, value); }

const WriterCase kWriters[] = {
    {"tiff", "a.tif",
     [](const kvr::test::TempDir& d, float v) {
       std::vector<float> p = pixels(v);
       // Noise-like values: Deflate cannot shrink them below the limit.
       for (size_t i = 0; i < p.size(); ++i) p[i] += float((i * 2654435761u) % 1000);
       writeToTiffFile(d.file("a.tif"), *wrapMemoryImage(p.data(), 64, 64, 1));
     }},
    {"edf", "a.edf",
     [](const kvr::test::TempDir& d, float v) {
       EdfImage edf;
       edf.width = edf.height = 64;
       edf.data = pixels(v);
       edf.write(d.file("a.edf"));
     }},
    {"raw", "a_64x64x1.raw",
     [](const kvr::test::TempDir& d, float v) {
       std::vector<float> p = pixels(v);
       writeToRawFile(d.file("a"), *wrapMemoryImage(p.data(), 64, 64, 1), 0);
     }},
    {"raw volume", "b_64x64x1.raw", [](const kvr::test::TempDir& d, float) { createRawFile(d.file("b"), 4, 64, 64, 1); }},
};

class FullDisk : public ::testing::TestWithParam<WriterCase> {};

TEST_P(FullDisk, KeepsThePreviousFileAndLeavesNoPartOne) {
  kvr::test::TempDir dir;
  GetParam().write(dir, 1.0f);
  const std::string path = dir.file(GetParam().file);
  const std::string before = readFile(path);
  ASSERT_GT(before.size(), 4096u);
  {
    kvr::test::FileSizeLimit disk(4096);
    EXPECT_THROW(GetParam().write(dir, 2.0f), std::exception);
  }
  EXPECT_EQ(readFile(path), before);
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{GetParam().file});
}

std::string writerName(const ::testing::TestParamInfo<WriterCase>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(ImageWriters, FullDisk, ::testing::ValuesIn(kWriters), writerName);

// Result files go into folders others may write into: a link planted at an
// image's name is replaced by the image, and the file it points to keeps its bytes.
class LinkAtImageName : public ::testing::TestWithParam<WriterCase> {};

TEST_P(LinkAtImageName, IsReplacedNeverWrittenThrough) {
  kvr::test::TempDir dir;
  kvr::test::writeFile(dir.file("precious"), "keep");
  fs::create_symlink(dir.path() / "precious", dir.path() / GetParam().file);
  GetParam().write(dir, 1.0f);
  EXPECT_TRUE(readFile(dir.file("precious")) == "keep");
  EXPECT_EQ(fs::symlink_status(dir.path() / GetParam().file).type(), fs::regular_file);
  EXPECT_GT(fs::file_size(dir.path() / GetParam().file), 4096u);
}

INSTANTIATE_TEST_SUITE_P(ImageWriters, LinkAtImageName, ::testing::ValuesIn(kWriters), writerName);

// Every writer of files whole, with another process renaming a link onto each
// temporary name the moment it is made: nothing reaches the file the link
// leads to, the earlier file keeps its bytes, and the refusal names the name.
// The image writers, the record of a made file, and the writers of bytes and
// of a stream that the other files of the programs go through (a project, a
// catalogue entry, a spectrum table, a phase-space file) and of a copy.
std::vector<WriterCase> wholeWriters() {
  std::vector<WriterCase> writers(std::begin(kWriters), std::end(kWriters));
  writers.push_back({"record", "a.key", [](const kvr::test::TempDir& d, float v) {
                       kvr::MadeFrom made;
                       made.setting("value", std::to_string(v)).input("image", d.file("none.tif"));
                       kvr::writeRecord(d.file("a.key"), made);
                     }});
  writers.push_back({"bytes", "a.json", [](const kvr::test::TempDir& d, float v) {
                       const std::string text = "{\"value\": " + std::to_string(v) + "}";
                       kvr::writeBytesAtomically(d.file("a.json"), "Saving", text.data(), text.size());
                     }});
  writers.push_back({"stream", "a.dat", [](const kvr::test::TempDir& d, float v) {
                       kvr::writeStreamAtomically(d.file("a.dat"), "Saving", [v](std::ostream& out) { out << v; },
                                                  std::ios::out);
                     }});
  writers.push_back({"copy", "a.stl", [](const kvr::test::TempDir& d, float v) {
                       kvr::writeAtomically(d.file("a.stl"), "Copying", [v](int fd) {
                         const std::string text = "solid " + std::to_string(v);
                         if (!kvr::writeAllAt(fd, text.data(), text.size(), 0)) throw std::runtime_error("short");
                       });
                     }});
  return writers;
}

class LinkAtTemporaryName : public ::testing::TestWithParam<WriterCase> {};

TEST_P(LinkAtTemporaryName, IsRefusedNamedAndNeverWrittenThrough) {
  kvr::test::TempDir dir, outside;
  GetParam().write(dir, 1.0f);
  const std::string path = dir.file(GetParam().file);
  const std::string before = readFile(path);
  kvr::test::writeFile(outside.file("precious"), "keep");
  std::string said;
  {
    const kvr::test::LinkAtEveryTemporary other(outside.path() / "precious");
    said = messageOf([&] { GetParam().write(dir, 2.0f); });
    ASSERT_FALSE(other.names().empty());
    EXPECT_TRUE(other.refusedOne(said)) << said;
    EXPECT_NE(said.find(path), std::string::npos) << said;
    for (const fs::path& name : other.names()) EXPECT_TRUE(fs::is_symlink(name)) << name;  // left as it stands
  }
  EXPECT_EQ(readFile(outside.file("precious")), "keep");
  EXPECT_EQ(readFile(path), before);
  EXPECT_EQ(fs::symlink_status(path).type(), fs::regular_file);
}

INSTANTIATE_TEST_SUITE_P(WholeWriters, LinkAtTemporaryName, ::testing::ValuesIn(wholeWriters()), writerName);

// A writer that looked at its name before writing takes it at the commit only
// while it still holds what was found there: a name found free stays free up
// to the rename, a file vouched for is still the one replaced. What another
// program put there meanwhile stays byte for byte and the file written goes.
// The same where the file system refuses renameat2's flags: a look just
// before the rename stands in.
struct AtCommit {
  const char* name;
  bool vouch;  // the name holds a file before, and the writer vouches for it
  std::function<void(const kvr::test::TempDir&)> meanwhile;  // between the write and the commit
  const char* said;  // empty: written
};

void PrintTo(const AtCommit& c, std::ostream* os) { *os << c.name; }

void userFileAt(const kvr::test::TempDir& d) {
  const std::string beside = d.file("user.swap");
  kvr::test::writeFile(beside, "the user's own file");
  fs::rename(beside, d.file("a.dat"));
}

const AtCommit kAtCommit[] = {
    {"FreeNameStaysFree", false, [](const auto&) {}, ""},
    {"AFileArrivesAtAFreeName", false, userFileAt,
     "another program put a file at its name during the run, and it was left as it is"},
    {"APipeArrivesAtAFreeName", false,
     [](const auto& d) {
       ASSERT_EQ(::mkfifo(d.file("pipe.swap").c_str(), 0600), 0);
       fs::rename(d.path() / "pipe.swap", d.path() / "a.dat");
     },
     "another program put a file at its name during the run, and it was left as it is"},
    {"VouchedFileStillThere", true, [](const auto&) {}, ""},
    {"VouchedFileReplacedByAnother", true, userFileAt,
     "it holds another file than the one checked before the run; that file was left as it is"},
    {"VouchedFileReplacedByALink", true,
     [](const auto& d) {
       fs::create_symlink(d.file("user.txt"), d.path() / "link.swap");
       fs::rename(d.path() / "link.swap", d.path() / "a.dat");
     },
     "it holds another file than the one checked before the run; that file was left as it is"},
    {"VouchedFileRemoved", true, [](const auto& d) { fs::remove(d.file("a.dat")); },
     "the file checked at its name before the run was removed during it"},
};

class NameCheckedAtCommit : public ::testing::TestWithParam<std::tuple<AtCommit, bool>> {
protected:
  void TearDown() override { kvr::refuseRenameFlagsForTests(false); }
};

TEST_P(NameCheckedAtCommit, TakesTheNameOnlyWhileItHoldsWhatWasFound) {
  const AtCommit& c = std::get<0>(GetParam());
  kvr::refuseRenameFlagsForTests(std::get<1>(GetParam()));
  kvr::test::TempDir dir;
  kvr::test::writeFile(dir.file("user.txt"), "a file the user keeps");
  kvr::NameAtCommit expected = kvr::NameAtCommit::free();
  if (c.vouch) {
    kvr::test::writeFile(dir.file("a.dat"), "the earlier file");
    ASSERT_EQ(::chmod(dir.file("a.dat").c_str(), 0600), 0);
    struct stat vouched {};
    ASSERT_EQ(::lstat(dir.file("a.dat").c_str(), &vouched), 0);
    expected = kvr::NameAtCommit::holding(vouched.st_dev, vouched.st_ino);
  }
  kvr::AtomicFile file(dir.file("a.dat"), kvr::LinkAtTarget::replace);
  file.expectAtCommit(expected);
  ASSERT_TRUE(kvr::writeAllAt(file.descriptor("Op"), "new", 3, 0));
  c.meanwhile(dir);
  const kvr::test::WhatStands atTheName(dir.path() / "a.dat");
  std::set<std::string> before = namesIn(dir.path());
  before.erase(file.temporary().filename().string());
  std::string said;
  bool changed = false;
  try {
    file.commit("Op");
  } catch (const kvr::NameChangedError& e) {
    said = e.what();
    changed = e.name() == dir.path() / "a.dat";
  }
  if (*c.said == '\0') {
    EXPECT_EQ(said, "");
    EXPECT_EQ(readFile(dir.file("a.dat")), "new");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"a.dat", "user.txt"}));
    struct stat written {};
    ASSERT_EQ(::stat(dir.file("a.dat").c_str(), &written), 0);
    if (c.vouch) {
      EXPECT_EQ(written.st_mode & 07777, 0600u) << "the replaced file's permissions";
    }
    return;
  }
  EXPECT_TRUE(changed) << said;
  EXPECT_EQ(said.rfind("Op: cannot write " + dir.file("a.dat") + ": " + c.said, 0), 0u) << said;
  EXPECT_TRUE(atTheName.unchanged());
  EXPECT_EQ(readFile(dir.file("user.txt")), "a file the user keeps");
  EXPECT_EQ(namesIn(dir.path()), before);  // the temporary file went
}

INSTANTIATE_TEST_SUITE_P(AtomicFile, NameCheckedAtCommit,
                         ::testing::Combine(::testing::ValuesIn(kAtCommit), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "WithoutRenameFlags" : "");
                         });

// Another process renames a link onto the temporary name in the instant
// between the commit's look at it and the rename. Where the writer said what
// the name holds, the rename is undone: the link goes back to the temporary
// name, the name keeps what it held, and the refusal names the temporary name.
TEST_F(AtomicFileTest, ALinkSwappedInAtTheRenameIsPutBack) {
  kvr::test::TempDir outside;
  kvr::test::writeFile(outside.file("precious"), "keep");
  for (const bool vouch : {false, true}) {
    const std::string path = dir.file(vouch ? "vouched.dat" : "free.dat");
    if (vouch) kvr::test::writeFile(path, "the earlier file");
    const kvr::NameAtCommit expected = kvr::whatStandsAt(path);
    ASSERT_EQ(expected.kind, vouch ? kvr::NameAtCommit::Kind::file : kvr::NameAtCommit::Kind::free);
    kvr::AtomicFile file(path);
    file.expectAtCommit(expected);
    ASSERT_TRUE(kvr::writeAllAt(file.descriptor("Op"), "new", 3, 0));
    kvr::onCommitting([&](const fs::path& name) {
      fs::create_symlink(outside.path() / "precious", name.string() + ".swap");
      fs::rename(name.string() + ".swap", name);
    });
    const std::string said = messageOf([&] { file.commit("Op"); });
    kvr::onCommitting({});
    EXPECT_NE(said.find("another program put something else at its temporary name " + file.temporary().string() +
                        " as it was renamed; it was put back"),
              std::string::npos)
        << said;
    EXPECT_TRUE(fs::is_symlink(file.temporary()));
    if (vouch)
      EXPECT_EQ(readFile(path), "the earlier file");
    else
      EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_EQ(readFile(outside.file("precious")), "keep");
    fs::remove(file.temporary());
  }
}

// A run's plan answers for the names it covers, handed over absolute and
// normal whatever the writer was given; a name it does not cover is written
// as before; a name it refuses outright leaves nothing written, and its
// refusal passes on as it was thrown.
TEST_F(AtomicFileTest, ThePlanAnswersForEveryCommitWithoutAnExpectationOfItsOwn) {
  std::vector<fs::path> asked;
  std::mutex mutex;
  const kvr::ScopedCommitPlan plan([&](const fs::path& target) -> std::optional<kvr::NameAtCommit> {
    const std::lock_guard<std::mutex> lock(mutex);
    asked.push_back(target);
    if (target.filename() == "planned.dat") return kvr::NameAtCommit::free();
    if (target.filename() == "unlisted.dat") throw std::logic_error("not on the plan: " + target.string());
    return std::nullopt;
  });
  fs::create_directory(dir.path() / "sub");
  kvr::test::writeFile(dir.file("planned.dat"), "the user's own file");
  kvr::test::writeFile(dir.file("other.dat"), "old");
  const fs::path roundabout = dir.path() / "sub" / ".." / "." / "planned.dat";
  EXPECT_THROW(kvr::writeBytesAtomically(roundabout, "Op", "x", 1, kvr::LinkAtTarget::replace), kvr::NameChangedError);
  EXPECT_THROW(kvr::writeBytesAtomically(dir.file("unlisted.dat"), "Op", "x", 1), std::logic_error);
  kvr::writeBytesAtomically(dir.file("other.dat"), "Op", "new", 3);
  {
    kvr::AtomicFile own(dir.file("planned.dat"));
    own.expectAtCommit(kvr::NameAtCommit::anything());
    kvr::writeBytesAtomically(own, "Op", "mine", 4);
  }
  EXPECT_EQ(readFile(dir.file("planned.dat")), "mine");
  EXPECT_EQ(readFile(dir.file("other.dat")), "new");
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"other.dat", "planned.dat", "sub"}));
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0], dir.path() / "planned.dat");
  EXPECT_TRUE(asked[1].is_absolute());
}

// Two runs of one process overlap and end in either order: each plan holds
// for its own folder while it lives, whatever the other did meanwhile, and
// goes with its own end only.
TEST_F(AtomicFileTest, OverlappingPlansEndingInEitherOrderKeepEachOthersNames) {
  for (const bool firstEndsFirst : {true, false}) {
    SCOPED_TRACE(firstEndsFirst ? "the first plan ends first" : "the second plan ends first");
    const fs::path one = dir.path() / (firstEndsFirst ? "a1" : "a2");
    const fs::path two = dir.path() / (firstEndsFirst ? "b1" : "b2");
    fs::create_directories(one);
    fs::create_directories(two);
    const auto freeIn = [](const fs::path& folder) {
      return [folder](const fs::path& target) -> std::optional<kvr::NameAtCommit> {
        if (target.parent_path() == folder) return kvr::NameAtCommit::free();
        return std::nullopt;
      };
    };
    auto first = std::make_unique<kvr::ScopedCommitPlan>(freeIn(one));
    auto second = std::make_unique<kvr::ScopedCommitPlan>(freeIn(two));
    kvr::test::writeFile((one / "x.dat").string(), "user one");
    kvr::test::writeFile((two / "x.dat").string(), "user two");
    (firstEndsFirst ? first : second).reset();
    const fs::path stillPlanned = firstEndsFirst ? two : one;
    const fs::path noLongerPlanned = firstEndsFirst ? one : two;
    EXPECT_THROW(kvr::writeBytesAtomically(stillPlanned / "x.dat", "Op", "run", 3), kvr::NameChangedError);
    kvr::writeBytesAtomically(noLongerPlanned / "x.dat", "Op", "run", 3);
    EXPECT_EQ(readFile((noLongerPlanned / "x.dat").string()), "run");
    first.reset();
    second.reset();
    kvr::writeBytesAtomically(stillPlanned / "x.dat", "Op", "run", 3);
    EXPECT_EQ(readFile((stillPlanned / "x.dat").string()), "run");
  }
}

// A plan that learns each of its run's commits: the run's second write of
// a name found free replaces the run's own first file, while a file another
// program swapped in after that commit is refused and kept. What the plan
// learns is the file the commit made, not what a look afterwards finds.
TEST_F(AtomicFileTest, APlanLearnsEachCommitOfItsNamesAndHoldsTheNextOneToIt) {
  std::map<fs::path, kvr::NameAtCommit> expected;
  std::mutex mutex;
  const fs::path name = dir.path() / "run.dat";
  const kvr::ScopedCommitPlan plan(
      [&](const fs::path& target) -> std::optional<kvr::NameAtCommit> {
        const std::lock_guard<std::mutex> lock(mutex);
        if (target != name) return std::nullopt;
        const auto it = expected.find(target);
        return it == expected.end() ? kvr::NameAtCommit::free() : it->second;
      },
      [&](const fs::path& target, const kvr::NameAtCommit& holds) {
        const std::lock_guard<std::mutex> lock(mutex);
        expected[target] = holds;
      });
  kvr::writeBytesAtomically(name, "Op", "first", 5);
  kvr::writeBytesAtomically(name, "Op", "second", 6);
  EXPECT_EQ(readFile(name.string()), "second");
  struct stat written {};
  ASSERT_EQ(::lstat(name.c_str(), &written), 0);
  ASSERT_EQ(expected.count(name), 1u);
  EXPECT_EQ(expected[name].kind, kvr::NameAtCommit::Kind::file);
  EXPECT_EQ(expected[name].inode, static_cast<unsigned long long>(written.st_ino));
  // Another program's file, renamed in over the run's.
  kvr::test::writeFile(dir.file("beside.dat"), "the user's own file");
  fs::rename(dir.file("beside.dat"), name);
  EXPECT_THROW(kvr::writeBytesAtomically(name, "Op", "third", 5), kvr::NameChangedError);
  EXPECT_EQ(readFile(name.string()), "the user's own file");
}

// A file written over keeps who may read it, whichever writer writes it: a
// private file stays private, a group's file stays the group's, its owner
// and group included where the process may set them (root's write leaves a
// user's file the user's); a new file takes the folder's default.
class WrittenOver : public ::testing::TestWithParam<WriterCase> {};

TEST_P(WrittenOver, KeepsThePermissionsOfTheFileItReplaces) {
  kvr::test::TempDir dir;
  const mode_t umask = ::umask(022);
  ::umask(umask);
  GetParam().write(dir, 1.0f);
  const std::string path = dir.file(GetParam().file);
  struct stat made {};
  ASSERT_EQ(::stat(path.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0666 & ~umask) << "a new file";
  const bool root = ::geteuid() == 0;  // may give the file away
  for (const mode_t mode : {0600, 0664}) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    if (root) {
      ASSERT_EQ(::chown(path.c_str(), 4243, 4242), 0);
    }
    GetParam().write(dir, 2.0f);
    struct stat written {};
    ASSERT_EQ(::stat(path.c_str(), &written), 0);
    EXPECT_EQ(written.st_mode & 07777, mode);
    if (root) {
      EXPECT_EQ(written.st_uid, 4243u);
      EXPECT_EQ(written.st_gid, 4242u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WholeWriters, WrittenOver, ::testing::ValuesIn(wholeWriters()), writerName);

}  // namespace
