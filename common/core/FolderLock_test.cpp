// The output folder's lock: a second holder is refused naming the folder and
// the first; the lock file goes with the lock and is never written through.

#include "FolderLock.h"
#include "WriterMark.h"

#include "common/testsupport/LimitedChild.h"
#include "common/testsupport/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// The refusal names the folder and the first holder, and says why by what
// that holder does there.
TEST(FolderLock, ASecondHolderIsRefusedNamingTheFolderAndTheFirst) {
  struct Case {
    const char* first;
    const char* says;
  };
  const Case cases[] = {
      {"Pelorix_cmd",
       " is in use by another run (Pelorix_cmd, process @): a second run into it is refused, as the two would mix "
       "their images"},
      {"Pelorix reconstruction",
       " is in use by a reconstruction (Pelorix reconstruction, process @): a run into it is refused until the "
       "reconstruction has ended, as it reads the images the run would replace"},
  };
  for (const Case& c : cases) {
    kvr::test::TempDir dir;
    const std::string folder = dir.path().string();
    auto first = std::make_unique<kvr::FolderLock>(folder, c.first);
    try {
      kvr::FolderLock second(folder, "Pelorix");
      ADD_FAILURE() << "two holders at once";
    } catch (const kvr::FolderInUse& e) {
      std::string said = e.what();
      // The host's name, whatever it is, as "@".
      const std::string process = std::to_string(::getpid()) + " on host ";
      const std::size_t at = said.find(process);
      ASSERT_NE(at, std::string::npos) << said;
      said.replace(at, said.find(')', at) - at, "@");
      EXPECT_EQ(said, "The output folder " + folder + c.says);
    }
    first.reset();
    EXPECT_FALSE(fs::exists(dir.path() / kvr::FolderLock::fileName()));
    EXPECT_NO_THROW(kvr::FolderLock again(folder, "Pelorix"));
  }
}

std::string thisHost() {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return host;
}

// Whoever asks who holds a folder gets the holder itself: this process only
// when both its process id and host are this one's, a reconstruction only by
// the program that holds the lock, and the same text in every message.
TEST(FolderLock, TheHolderTellsWhetherItIsThisProcessAndWhatItDoes) {
  using Holder = kvr::FolderLock::Holder;
  using Known = Holder::Known;
  const long self = long(::getpid());
  const std::string host = thisHost();
  const std::string selfText = "Pelorix reconstruction, process " + std::to_string(self) + " on host " + host;
  struct Case {
    const char* name;
    Holder holder;
    bool thisProcess;
    bool reconstruction;
    std::string text;
  };
  const Case cases[] = {
      {"this process", {Known::Process, "Pelorix reconstruction", self, host}, true, true, selfText},
      {"another host", {Known::Process, "Pelorix", self, "elsewhere"}, false, false,
       "Pelorix, process " + std::to_string(self) + " on host elsewhere"},
      {"another process of this host", {Known::Process, "Pelorix_cmd", self + 1, host}, false, false,
       "Pelorix_cmd, process " + std::to_string(self + 1) + " on host " + host},
      // The name file names this process, yet another run holds the lock.
      {"a name left by a reconstruction", {Known::LeftName, "Pelorix reconstruction", self, host}, false, false,
       "a run that could not replace the name file left by " + selfText + ", which has ended"},
      {"unnamed", {}, false, false, "a run that has not said who it is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.holder.isThisProcess(), c.thisProcess);
    EXPECT_EQ(c.holder.isReconstruction(), c.reconstruction);
    EXPECT_EQ(c.holder.text(), c.text);
  }
}

// The holder found by asking and the one a refused run is given are the
// same, read back from the name file.
TEST(FolderLock, TheHolderAskedForIsTheOneARefusalNames) {
  kvr::test::TempDir dir;
  const std::string folder = dir.path().string();
  EXPECT_FALSE(kvr::FolderLock::holder(folder));
  const kvr::FolderLock first(folder, "Pelorix reconstruction");
  const std::optional<kvr::FolderLock::Holder> asked = kvr::FolderLock::holder(folder);
  ASSERT_TRUE(asked);
  EXPECT_EQ(int(asked->known), int(kvr::FolderLock::Holder::Known::Process));
  EXPECT_EQ(asked->program, "Pelorix reconstruction");
  EXPECT_EQ(asked->pid, long(::getpid()));
  EXPECT_EQ(asked->host, thisHost());
  try {
    kvr::FolderLock second(folder, "Pelorix_cmd");
    ADD_FAILURE() << "two holders at once";
  } catch (const kvr::FolderInUse& e) {
    EXPECT_EQ(e.holder().text(), asked->text());
    EXPECT_TRUE(e.holder().isThisProcess());
    EXPECT_TRUE(e.holder().isReconstruction());
  }
}

// A link at the name file's place, planted by anyone: it is replaced by the
// run's own file, and what it names keeps its bytes.
TEST(FolderLock, ALinkAtTheNameFileIsReplacedNeverFollowed) {
  kvr::test::TempDir dir;
  kvr::test::writeFile(dir.file("elsewhere.txt"), "keep");
  const fs::path name = dir.path() / kvr::FolderLock::fileName();
  fs::create_symlink(dir.path() / "elsewhere.txt", name);
  {
    kvr::FolderLock lock(dir.path().string(), "Pelorix_cmd");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
    EXPECT_NE(kvr::test::readFile(name.string()).find("pid=" + std::to_string(::getpid())), std::string::npos);
  }
  EXPECT_EQ(kvr::test::readFile(dir.file("elsewhere.txt")), "keep");
  EXPECT_FALSE(fs::exists(fs::symlink_status(name)));
}

// The lock removes its name file only while the name stands for the file it
// wrote: a file another program renamed onto the name meanwhile stays.
TEST(FolderLock, AFileRenamedOntoTheNameFileStays) {
  kvr::test::TempDir dir;
  const fs::path name = dir.path() / kvr::FolderLock::fileName();
  {
    kvr::FolderLock lock(dir.path().string(), "Pelorix_cmd");
    kvr::test::writeFile(dir.file("theirs.txt"), "theirs");
    fs::rename(dir.path() / "theirs.txt", name);
  }
  EXPECT_EQ(kvr::test::readFile(name.string()), "theirs");
}

// Whoever is refused reads the holder's name, whatever the umask of the run
// that wrote it (077 on many shared machines).
TEST(FolderLock, TheNameFileIsReadableByEveryUser) {
  kvr::test::TempDir dir;
  const mode_t before = ::umask(077);
  {
    kvr::FolderLock lock(dir.path().string(), "Pelorix_cmd");
    struct stat status {};
    ASSERT_EQ(::stat((dir.path() / kvr::FolderLock::fileName()).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
  }
  ::umask(before);
}

TEST(FolderLock, AFileLeftByAKilledRunIsTakenOver) {
  kvr::test::TempDir dir;
  kvr::test::writeFile(dir.file(kvr::FolderLock::fileName()), "Pelorix_cmd, process 1 on host gone\n");
  EXPECT_NO_THROW(kvr::FolderLock lock(dir.path().string(), "Pelorix"));
}

// The name file a run killed outright left tells the mark of its writes,
// by which the next run knows that run's unfinished files, what kind of run
// it was and the folders it wrote; the name file the lock then writes
// carries this process's own.
TEST(FolderLock, TheMarkKindAndFoldersOfTheRunThatLeftItsNameFileAreKnown) {
  using Folders = std::vector<std::pair<std::string, std::string>>;
  const std::string longPath = "/" + std::string(20000, 'x');
  const struct {
    const char* name;
    std::optional<std::string> left;  // none: no name file
    std::string mark;
    std::string kind;
    Folders folders;
  } cases[] = {
      {"a killed reconstruction's",
       "program=Pelorix reconstruction\npid=1\nhost=gone\nmark=0123456789abcdef\nkind=reconstruction\n"
       "folder.projections=/p/proj\nfolder.tmp=/p/tmp\nfolder.reconstructions=/p/rec\n",
       "0123456789abcdef",
       "reconstruction",
       {{"projections", "/p/proj"}, {"tmp", "/p/tmp"}, {"reconstructions", "/p/rec"}}},
      {"a relative folder is no folder it wrote",
       "program=Pelorix\npid=1\nhost=gone\nmark=0123456789abcdef\nkind=acquisition\nfolder.projections=proj\n"
       "folder.=/p\n",
       "0123456789abcdef", "acquisition", {}},
      {"an earlier version's, without a kind or folders",
       "program=Pelorix_cmd\npid=1\nhost=gone\nmark=0123456789abcdef\n", "0123456789abcdef", "", {}},
      {"an earlier version's, without a mark", "program=Pelorix_cmd\npid=1\nhost=gone\n", "", "", {}},
      {"a mark of another shape", "program=Pelorix_cmd\npid=1\nhost=gone\nmark=../../etc\n", "", "", {}},
      {"a file past the bound, read to it", "program=Pelorix_cmd\npid=1\nhost=gone\nfolder.tmp=" + longPath + "\n", "",
       "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kvr::test::TempDir dir;
    const std::string name = dir.file(kvr::FolderLock::fileName());
    if (c.left) kvr::test::writeFile(name, *c.left);
    const kvr::FolderLock lock(dir.path().string(), "Pelorix");
    ASSERT_TRUE(lock.left());
    EXPECT_EQ(lock.left()->mark, c.mark);
    EXPECT_EQ(lock.left()->writes.kind, c.kind);
    EXPECT_EQ(lock.left()->writes.folders, c.folders);
    EXPECT_NE(kvr::test::readFile(name).find("mark=" + kvr::temporaryNameMark() + "\n"), std::string::npos);
  }
  kvr::test::TempDir dir;
  EXPECT_FALSE(kvr::FolderLock(dir.path().string(), "Pelorix").left()) << "no name file, no run left";
}

// What a run writes goes into its name file whole, and the lock taken after
// the run was killed reads it back; a folder whose path would break its line,
// or that would pass the reader's bound, is left out.
TEST(FolderLock, TheWritesOfAKilledHolderAreReadBackAsItWroteThem) {
  kvr::test::TempDir dir;
  const std::string folder = dir.path().string();
  const std::string deep = "/" + std::string(5000, 'd');
  const kvr::FolderLock::Writes writes{
      "reconstruction",
      {{"projections", folder}, {"tmp", "/p/tmp\nmark=0123456789abcdef"}, {"a", deep}, {"b", deep}, {"c", deep},
       {"d", deep}, {"reconstructions", "/p/rec"}}};
  const kvr::test::ChildEnd end = kvr::test::runWorkInChild(
      [&]() -> std::string {
        const kvr::FolderLock held(folder, "Pelorix reconstruction", writes);
        std::raise(SIGKILL);
        return "it was not killed";
      },
      {});
  ASSERT_EQ(end.signal, SIGKILL) << end.said;
  const kvr::FolderLock lock(folder, "Pelorix");
  ASSERT_TRUE(lock.left());
  EXPECT_EQ(lock.left()->mark.size(), 16u);
  EXPECT_NE(lock.left()->mark, kvr::temporaryNameMark()) << "the killed process drew its own";
  EXPECT_EQ(lock.left()->writes.kind, "reconstruction");
  // By their words: the paths are long.
  std::vector<std::string> words;
  for (const auto& [word, path] : lock.left()->writes.folders) {
    words.push_back(word);
    EXPECT_EQ(path, word == "projections" ? folder : word == "reconstructions" ? "/p/rec" : deep) << word;
  }
  EXPECT_EQ(words, (std::vector<std::string>{"projections", "a", "b", "c", "reconstructions"}));
}

// A holder that writes nothing of its own (a removal) cleans up after no
// killed run: the killed run's name goes on to the next holder that writes,
// which finds it as that run left it. A holder that writes takes it over.
TEST(FolderLock, AHolderThatWritesNothingHandsAKilledRunsNameOn) {
  kvr::test::TempDir dir;
  const std::string folder = dir.path().string(), name = dir.file(kvr::FolderLock::fileName());
  const std::string left =
      "program=Pelorix reconstruction\npid=1\nhost=gone\nmark=0123456789abcdef\nkind=reconstruction\n"
      "folder.tmp=/p/tmp\n";
  kvr::test::writeFile(name, left);
  { const kvr::FolderLock removal(folder, "Pelorix"); }
  EXPECT_EQ(kvr::test::readFile(name), left);
  {
    const kvr::FolderLock run(folder, "Pelorix_cmd", {"acquisition", {{"projections", folder}}});
    ASSERT_TRUE(run.left());
    EXPECT_EQ(run.left()->mark, "0123456789abcdef");
    EXPECT_EQ(run.left()->writes.kind, "reconstruction");
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(name))) << "a run that writes lets its name go with the lock";
  EXPECT_FALSE(kvr::FolderLock(folder, "Pelorix").left());
}

// A shared machine: runs of two users into one folder. The test switches a
// child process to the user "nobody", which only root can do.
class SecondUser : public ::testing::Test {
protected:
  void SetUp() override {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "switching users needs root and a user nobody";
    uid_ = nobody->pw_uid;
    gid_ = nobody->pw_gid;
    fs::permissions(dir_.path(), fs::perms(0755));
  }

  // Runs `body` as nobody in a child process; its return value is the
  // child's exit code (0 for success).
  template <class Body>
  int asNobody(Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgid(gid_) != 0 || ::setuid(uid_) != 0) std::_Exit(90);
      std::_Exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
  }

  // A folder every user may write, where only a file's owner may remove it.
  std::string sharedFolder() {
    const fs::path shared = dir_.path() / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    return shared.string();
  }

  kvr::test::TempDir dir_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

// A name file another user wrote in a shared folder chooses nothing this
// user's run deletes: its mark and folders are not taken for a killed run's.
TEST_F(SecondUser, AnotherUsersNameFileNamesNoWritesOfThisUsers) {
  const std::string folder = sharedFolder();
  kvr::test::writeFile(folder + "/" + kvr::FolderLock::fileName(),
                       "program=Pelorix\npid=1\nhost=gone\nmark=0123456789abcdef\nkind=reconstruction\n"
                       "folder.tmp=/home/someone/tmp\n");
  ::chmod((folder + "/" + kvr::FolderLock::fileName()).c_str(), 0644);
  EXPECT_EQ(asNobody([&] { return kvr::FolderLock(folder, "Pelorix_cmd", {"acquisition", {}}).left() ? 1 : 0; }), 0);
  EXPECT_TRUE(kvr::FolderLock(folder, "Pelorix_cmd", {"acquisition", {}}).left()) << "its owner's own";
}

// Another user's run killed in a shared sticky folder left its name file,
// readable or not (a run under umask 077), or a link: no other user may
// write or remove it, and it must block nobody. The lock still keeps every
// other run out while held, and the refused one is told the holder's
// process, which could not write its name.
struct StaleNameFile {
  const char* name;
  // Makes the file at the path, naming a process of this host that has ended.
  std::function<void(const std::string& path, pid_t gone)> make;
};

void PrintTo(const StaleNameFile& c, std::ostream* os) { *os << c.name; }

std::string namingAnEndedRun(pid_t gone) {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return "program=Pelorix_cmd\npid=" + std::to_string(gone) + "\nhost=" + host + "\n";
}

class StaleNameOfAnotherUser : public SecondUser, public ::testing::WithParamInterface<StaleNameFile> {};

TEST_P(StaleNameOfAnotherUser, BlocksNobodyInAStickyFolder) {
  const std::string folder = sharedFolder();
  const std::string nameFile = folder + "/" + kvr::FolderLock::fileName();
  const pid_t gone = ::fork();
  if (gone == 0) std::_Exit(0);
  ::waitpid(gone, nullptr, 0);
  GetParam().make(nameFile, gone);
  int held[2], release[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(held[0]);
    ::close(release[1]);
    if (::setgid(gid_) != 0 || ::setuid(uid_) != 0) std::_Exit(90);
    try {
      kvr::FolderLock lock(folder, "Pelorix_cmd");
      char byte = 1;
      if (::write(held[1], &byte, 1) != 1) std::_Exit(91);
      if (::read(release[0], &byte, 1) != 1) std::_Exit(92);
    } catch (...) {
      std::_Exit(93);
    }
    std::_Exit(0);
  }
  // Only the child writes `held`: a child that fails ends the read.
  ::close(held[1]);
  ::close(release[0]);
  char byte = 0;
  const bool locked = ::read(held[0], &byte, 1) == 1;
  if (locked) {
    try {
      kvr::FolderLock second(folder, "Pelorix");
      ADD_FAILURE() << "the lock was not honoured";
    } catch (const kvr::FolderInUse& e) {
      EXPECT_NE(std::string(e.what()).find(", process " + std::to_string(child) + " on host "), std::string::npos)
          << e.what();
    }
  }
  (void)!::write(release[1], &byte, 1);
  ::close(release[1]);
  ::close(held[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(locked);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NO_THROW(kvr::FolderLock again(folder, "Pelorix"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, StaleNameOfAnotherUser,
    ::testing::Values(StaleNameFile{"readable",
                                    [](const std::string& path, pid_t gone) {
                                      kvr::test::writeFile(path, namingAnEndedRun(gone));
                                      ::chmod(path.c_str(), 0644);
                                    }},
                      StaleNameFile{"private",
                                    [](const std::string& path, pid_t gone) {
                                      kvr::test::writeFile(path, namingAnEndedRun(gone));
                                      ::chmod(path.c_str(), 0600);
                                    }},
                      StaleNameFile{"oldLine",
                                    [](const std::string& path, pid_t gone) {
                                      kvr::test::writeFile(path, "Pelorix_cmd, process " + std::to_string(gone) +
                                                                     " on host gone\n");
                                      ::chmod(path.c_str(), 0600);
                                    }},
                      StaleNameFile{"link",
                                    [](const std::string& path, pid_t) {
                                      fs::create_symlink("/nonexistent/target", path);
                                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder the user may not write: the lock cannot be made there, and the
// message says why rather than that the lock file is missing.
TEST_F(SecondUser, AFolderTheUserCannotWriteSaysPermissionDenied) {
  const fs::path closed = dir_.path() / "closed";
  fs::create_directory(closed);
  ::chmod(closed.c_str(), 0755);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const int code = asNobody([&] {
    std::string said;
    try {
      kvr::FolderLock lock(closed.string(), "Pelorix_cmd");
    } catch (const std::exception& e) {
      said = e.what();
    }
    return ::write(pipeEnds[1], said.data(), said.size()) == ssize_t(said.size()) ? 0 : 1;
  });
  ::close(pipeEnds[1]);
  char text[1024] = {};
  const ssize_t length = ::read(pipeEnds[0], text, sizeof text - 1);
  ::close(pipeEnds[0]);
  const std::string said(text, length > 0 ? size_t(length) : 0);
  EXPECT_EQ(code, 0);
  EXPECT_NE(said.find("The output folder " + closed.string() + " cannot be locked for the run: "), std::string::npos)
      << said;
  EXPECT_NE(said.find(": Permission denied (the folder belongs to user root): choose a folder this user may write "
                      "into"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("No such file"), std::string::npos) << said;
}

}  // namespace
