#include "MadeFrom.h"
#include "AtomicFile.h"
#include "common/testsupport/LimitedChild.h"
#include "common/testsupport/TempDir.h"
#include "common/testsupport/Watchdog.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>

namespace {

namespace fs = boost::filesystem;
using kvr::test::writeFile;

// Sets a file's modification time to `seconds` + `nanoseconds`.
void setModified(const std::string& path, time_t seconds, long nanoseconds) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class MadeFromTest : public ::testing::Test {
public:  // The cases of a table change the files through it.
  kvr::test::TempDir dir;
  std::string a = dir.file("proj_0000.tif"), b = dir.file("proj_0001.tif"), flat = dir.file("ref_0000.tif");
  std::string made = dir.file("stack.raw");

  void SetUp() override {
    writeFile(a, "aaaa");
    writeFile(b, "bbbb");
    writeFile(flat, "ffff");
    setModified(a, 1700000000, 100);
    setModified(b, 1700000000, 100);
    writeFile(made, "made");
  }

  kvr::MadeFrom now() const {
    kvr::MadeFrom m;
    m.setting("size", "2 2").setting("ramp", 0.2f).inputs("radiographs", {a, b});
    return m;
  }

  void record() {
    kvr::MadeFrom m = now();
    m.input("reference images", flat).output(made);
    kvr::writeRecord(kvr::recordPathOf(made), m);
  }
};

// A changed setting is named; its values are shown only where they tell the
// user something: never a digest, never a text that would make a long line.
TEST_F(MadeFromTest, AChangedDigestOrLongSettingIsNamedWithoutItsValues) {
  const std::string digest(64, 'a'), otherDigest(64, 'b'), series(300, 's'), otherSeries(300, 't');
  const struct {
    const char* name;
    std::string then, now, reason;
  } cases[] = {
      {"setup", digest, otherDigest, "made with other settings: setup changed"},
      {"series", series, otherSeries, "made with other settings: series changed"},
      {"deltaOverBeta", "0", "250", "made with other settings: deltaOverBeta 0, now 250"},
  };
  for (const auto& c : cases) {
    kvr::MadeFrom then = now();
    then.setting(c.name, c.then).input("reference images", flat).output(made);
    kvr::writeRecord(kvr::recordPathOf(made), then);
    kvr::MadeFrom asked = now();
    asked.setting(c.name, c.now);
    EXPECT_EQ(kvr::checkRecord(kvr::recordPathOf(made), asked).reason, c.reason);
  }
}

TEST_F(MadeFromTest, ARecordMatchesTheDiskItWasMadeFrom) {
  record();
  const kvr::RecordCheck check = kvr::checkRecord(kvr::recordPathOf(made), now());
  EXPECT_TRUE(check.current) << check.reason;
  EXPECT_EQ(kvr::recordPathOf(made).filename().string(), "stack.raw.key");
}

// Each change the record must see, and what it says about it: a change on
// disk, or the inputs and settings the caller would make it from now.
struct Change {
  const char* name;
  std::function<void(MadeFromTest&)> onDisk;
  const char* reason;
  std::function<kvr::MadeFrom(MadeFromTest&)> askedWith = {};
};

class MadeFromChanges : public MadeFromTest, public ::testing::WithParamInterface<Change> {};

TEST_P(MadeFromChanges, AreSeenAndNamed) {
  // A pipe or a device at a listed name must be refused, not waited on.
  const kvr::test::Watchdog watchdog(std::string("the record check of ") + GetParam().name);
  record();
  if (GetParam().onDisk) GetParam().onDisk(*this);
  const kvr::MadeFrom current = GetParam().askedWith ? GetParam().askedWith(*this) : now();
  const kvr::RecordCheck check = kvr::checkRecord(kvr::recordPathOf(made), current);
  EXPECT_FALSE(check.current);
  EXPECT_NE(check.reason.find(GetParam().reason), std::string::npos) << check.reason;
}

INSTANTIATE_TEST_SUITE_P(
    Record, MadeFromChanges,
    ::testing::Values(
        // Rewritten in the same second, at the same size: only the nanoseconds tell.
        Change{"ContentSameSizeAndSecond",
               [](MadeFromTest& t) {
                 writeFile(t.a, "AAAA");
                 setModified(t.a, 1700000000, 900);
               },
               "made from other radiographs: proj_0000.tif has changed"},
        // Another file renamed onto the name with the very same size and times.
        Change{"ReplacedByRename",
               [](MadeFromTest& t) {
                 const std::string other = t.dir.file("other");
                 writeFile(other, "cccc");
                 setModified(other, 1700000000, 100);
                 fs::rename(other, t.a);
               },
               "proj_0000.tif has changed"},
        Change{"InputGone", [](MadeFromTest& t) { fs::remove(t.b); }, "proj_0001.tif is gone"},
        Change{"FewerInputs", {}, "made from other radiographs: 2 then, 1 now",
               [](MadeFromTest& t) {
                 kvr::MadeFrom m;
                 m.setting("size", "2 2").setting("ramp", 0.2f).inputs("radiographs", {t.a});
                 return m;
               }},
        Change{"SettingChanged", {}, "made with other settings: ramp 0.2",
               [](MadeFromTest& t) {
                 kvr::MadeFrom m;
                 m.setting("size", "2 2").setting("ramp", 0.3f).inputs("radiographs", {t.a, t.b});
                 return m;
               }},
        // An input the caller does not list (the scatter images of a merge) is looked at again.
        Change{"OtherKindChanged",
               [](MadeFromTest& t) {
                 writeFile(t.flat, "gggg");
                 setModified(t.flat, 1700000001, 0);
               },
               "made from other reference images: ref_0000.tif has changed"},
        Change{"MadeFileReplaced", [](MadeFromTest& t) { writeFile(t.made, "madeX"); },
               "stack.raw has changed since it was made"},
        Change{"RecordMissing", [](MadeFromTest& t) { fs::remove(kvr::recordPathOf(t.made)); },
               "no record of what it was made from"},
        Change{"RecordCut",
               [](MadeFromTest& t) {
                 const std::string path = kvr::recordPathOf(t.made).string();
                 const std::string text = kvr::test::readFile(path);
                 writeFile(path, text.substr(0, text.size() - 8));
               },
               "its record stack.raw.key cannot be read"},
        Change{"RecordGarbled",
               [](MadeFromTest& t) { writeFile(kvr::recordPathOf(t.made).string(), "\x01\x02zz"); },
               "cannot be read"},
        Change{"RecordIsAFolder",
               [](MadeFromTest& t) {
                 fs::remove(kvr::recordPathOf(t.made));
                 fs::create_directory(kvr::recordPathOf(t.made));
               },
               "its record stack.raw.key is a folder, not a file"},
        // Written by someone else into a shared folder: a pipe no one writes.
        Change{"RecordIsAPipe",
               [](MadeFromTest& t) {
                 fs::remove(kvr::recordPathOf(t.made));
                 ASSERT_EQ(::mkfifo(kvr::recordPathOf(t.made).c_str(), 0600), 0);
               },
               "its record stack.raw.key is a named pipe (FIFO), not a regular file"},
        Change{"RecordIsALinkToADevice",
               [](MadeFromTest& t) {
                 fs::remove(kvr::recordPathOf(t.made));
                 fs::create_symlink("/dev/zero", kvr::recordPathOf(t.made));
               },
               "its record stack.raw.key is a device, not a regular file"},
        // A sparse file a byte over the bound: refused from its size, unread.
        Change{"RecordTooLarge",
               [](MadeFromTest& t) {
                 ASSERT_EQ(::truncate(kvr::recordPathOf(t.made).c_str(), off_t(kvr::kMostRecordBytes + 1)), 0);
               },
               "its record stack.raw.key is too large to be a record (68 MB"},
        // The input replaced by a pipe of the recorded size and time: only a
        // digest could tell, and a pipe is never digested.
        Change{"InputReplacedByAPipeOfItsSizeAndTime",
               [](MadeFromTest& t) {
                 writeFile(t.a, "");
                 setModified(t.a, 1700000000, 100);
                 t.record();
                 fs::remove(t.a);
                 ASSERT_EQ(::mkfifo(t.a.c_str(), 0600), 0);
                 setModified(t.a, 1700000000, 100);
               },
               "made from other radiographs: proj_0000.tif has changed"},
        Change{"MadeFileReplacedByALinkToADeviceOfItsSizeAndTime",
               [](MadeFromTest& t) {
                 struct stat zero {};
                 ASSERT_EQ(::stat("/dev/zero", &zero), 0);
                 writeFile(t.made, "");
                 setModified(t.made, zero.st_mtim.tv_sec, zero.st_mtim.tv_nsec);
                 t.record();
                 fs::remove(t.made);
                 fs::create_symlink("/dev/zero", t.made);
               },
               "stack.raw has changed since it was made"}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

// One file or folder named several ways is one path: the folders a project
// names with a trailing separator ("projections/") among them.
// A file made under a temporary name is known, before it takes its final
// name, by the identity it will have there: after the rename it is that file
// by its content (the rename changed its status-change time), and
// FileIdentity::renamed gives it as it stands with that digest. Another
// file of the same size put at the name since is not it.
TEST_F(MadeFromTest, AFileKnownBeforeItsRenameIsThatFileByItsContentAfter) {
  const std::string target = dir.file("image.tif");
  for (const bool replacedAfter : {false, true}) {
    SCOPED_TRACE(replacedAfter ? "another file put at the name after the rename" : "the file renamed");
    kvr::FileIdentity coming;
    {
      kvr::AtomicFile file(target);
      const std::string bytes = "the image's own bytes";
      ASSERT_EQ(::write(file.descriptor("test"), bytes.data(), bytes.size()), ssize_t(bytes.size()));
      coming = kvr::FileIdentity::comingTo(target, file.descriptor("test"));
      file.commit("test");
    }
    ASSERT_TRUE(coming.present);
    EXPECT_EQ(coming.path, kvr::normalPath(target));
    EXPECT_EQ(coming.size, 21u);
    if (replacedAfter) {
      fs::remove(target);
      writeFile(target, "the user's other text");
    }
    EXPECT_EQ(kvr::sameFile(coming, kvr::FileIdentity::of(target)), !replacedAfter);
    const kvr::FileIdentity renamed = kvr::FileIdentity::renamed(coming);
    if (replacedAfter) {
      EXPECT_EQ(renamed.inode, coming.inode);
      EXPECT_FALSE(kvr::sameFile(renamed, kvr::FileIdentity::of(target)));
    } else {
      EXPECT_EQ(renamed, kvr::FileIdentity::of(target));
      EXPECT_EQ(renamed.digest, kvr::FileIdentity::withDigestOf(target).digest);
    }
  }
}

TEST(NormalPath, OneFileOrFolderNamedSeveralWaysIsOnePath) {
  const struct {
    const char* given;
    const char* normal;
  } cases[] = {{"/p/projections", "/p/projections"},   {"/p/projections/", "/p/projections"},
               {"/p//projections/.", "/p/projections"}, {"/p/tmp/../projections/proj_0000.tif", "/p/projections/proj_0000.tif"},
               {"/", "/"}};
  for (const auto& c : cases) EXPECT_EQ(kvr::normalPath(c.given), c.normal) << c.given;
  EXPECT_EQ(fs::path(kvr::normalPath("/p/projections/proj_0000.tif")).parent_path().string(),
            kvr::normalPath("/p/projections/"));
}

TEST_F(MadeFromTest, NamesAndPathsWithTabsAndLineBreaksReadBack) {
  const std::string odd = dir.file("a\tb\nc\\d");
  writeFile(odd, "x");
  kvr::MadeFrom m;
  m.setting("name\twith tab", "value\nwith line").input("odd\\kind", odd);
  const std::optional<kvr::MadeFrom> back = kvr::MadeFrom::parse(m.text());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->settings(), m.settings());
  ASSERT_EQ(back->inputList().size(), 1u);
  EXPECT_EQ(back->inputList()[0].kind, "odd\\kind");
  EXPECT_EQ(back->inputList()[0].file, m.inputList()[0].file);
  EXPECT_TRUE(back->inputList()[0].file.present);
}

TEST_F(MadeFromTest, AnInputMissingWhenRecordedStaysMissing) {
  kvr::MadeFrom m;
  m.input("radiographs", dir.file("none.tif"));
  const std::optional<kvr::MadeFrom> back = kvr::MadeFrom::parse(m.text());
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->inputList()[0].file.present);
  kvr::writeRecord(dir.file("r.key"), m);
  EXPECT_TRUE(kvr::checkRecord(dir.file("r.key"), m).current);
  writeFile(dir.file("none.tif"), "now here");
  kvr::MadeFrom later;
  later.input("radiographs", dir.file("none.tif"));
  EXPECT_FALSE(kvr::checkRecord(dir.file("r.key"), later).current);
}

TEST_F(MadeFromTest, RemovingARecordMakesItsFileUntrusted) {
  record();
  EXPECT_TRUE(kvr::removeRecord(kvr::recordPathOf(made)));
  EXPECT_TRUE(kvr::removeRecord(kvr::recordPathOf(made)));  // nothing there: nothing stays
  EXPECT_FALSE(kvr::checkRecord(kvr::recordPathOf(made), now()).current);
}

// A made file that has replaced another: its record takes the old one's
// place. A record that cannot be written (something else holds its name)
// takes the made file with it, and the old record goes: neither a file
// without its record nor a record beside a file it does not describe stays.
// A file put at the made file's name meanwhile is not the made file, and stays.
TEST_F(MadeFromTest, AReplacedRecordGoesWithItsFileOrNeitherStays) {
  record();
  writeFile(made, "made again");
  kvr::replaceRecord(kvr::recordPathOf(made), now().output(made));
  EXPECT_TRUE(kvr::checkRecord(kvr::recordPathOf(made), now().output(made)).current);

  for (const bool replacedByHand : {false, true}) {
    SCOPED_TRACE(replacedByHand ? "the made file replaced by hand" : "the made file as written");
    kvr::MadeFrom third = now();
    third.output(made);
    if (replacedByHand) writeFile(made, "the user's");
    const fs::path path = kvr::recordPathOf(made);
    fs::remove(path);
    fs::create_directory(path);  // no record can be renamed onto it
    EXPECT_THROW(kvr::replaceRecord(path, third), std::runtime_error);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(fs::exists(made), replacedByHand);
    writeFile(made, "made");
  }
}

// Where a full disk leaves no room for a new record: the one that stands is
// written over, the same file, within the room it takes; what does not fit,
// and a link at its name, leave it as it was.
TEST_F(MadeFromTest, ARecordIsWrittenOverWhereItStandsOnlyWithinItsRoom) {
  record();
  const fs::path path = kvr::recordPathOf(made);
  const kvr::FileIdentity before = kvr::FileIdentity::of(path);
  kvr::MadeFrom failed = now();
  failed.setting("state", "failed").output(made);
  ASSERT_TRUE(kvr::overwriteRecord(path, failed));
  EXPECT_EQ(kvr::FileIdentity::of(path).inode, before.inode);
  const std::optional<kvr::MadeFrom> back = kvr::readRecord(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->settingValue("state"), std::string("failed"));
  EXPECT_EQ(back->outputs().size(), 1u);

  const std::string text = kvr::test::readFile(path.string());
  kvr::MadeFrom larger = failed;
  larger.setting("padding", std::string(std::size_t(1) << 20, 'x'));
  EXPECT_FALSE(kvr::overwriteRecord(path, larger));
  EXPECT_EQ(kvr::test::readFile(path.string()), text);

  const fs::path link = dir.path() / "link.key";
  fs::create_symlink(path, link);
  EXPECT_FALSE(kvr::overwriteRecord(link, failed));
  EXPECT_EQ(kvr::test::readFile(path.string()), text);
}

// A record readRecord would refuse is never written: the one that stands
// keeps every byte, and the write says why.
TEST_F(MadeFromTest, ARecordBeyondWhatIsReadBackIsNotWritten) {
  record();
  const fs::path path = kvr::recordPathOf(made);
  const std::string text = kvr::test::readFile(path.string());
  kvr::MadeFrom larger = now();
  larger.setting("padding", std::string(std::size_t(kvr::kMostRecordBytes), 'x')).output(made);
  try {
    kvr::writeRecord(path, larger);
    FAIL() << "written";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(path.string() + ": it would be 68 MB long, and a record is at most 67 MB"),
              std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(kvr::overwriteRecord(path, larger));
  EXPECT_EQ(kvr::test::readFile(path.string()), text);
}

// What the lines of a record take once parsed is asked for before it is
// taken: a record of many short lines is refused unparsed, for the memory
// left, naming what it needs, in a child whose data limit leaves less.
TEST_F(MadeFromTest, ARecordOfMoreLinesThanTheMemoryLeftIsRefusedUnparsed) {
  const fs::path path = dir.path() / "short-lines.key";
  std::string text = "Pelorix made-from 2\n";
  for (int i = 0; i < 500000; ++i) text += "setting\ta\t1\n";
  writeFile(path.string(), text + "end\n");
  const kvr::test::ChildEnd end = kvr::test::runWorkInChild(
      [&] {
        std::string why;
        bool forMemory = false;
        if (kvr::readRecord(path, &why, &forMemory)) return std::string("read");
        return (forMemory ? "for memory: " : "") + why;
      },
      {0, 16u << 20});
  ASSERT_TRUE(end.inTime);
  EXPECT_EQ(end.said.rfind("for memory: cannot be read: its 500002 lines need 32 MB of memory, the data limit", 0), 0u)
      << end.said;
  EXPECT_LT(end.peakGrowth, std::uint64_t(16) << 20);
  EXPECT_TRUE(kvr::readRecord(path)) << "read where the memory is left";
}

// A project folder holding a series and a file made from it in a folder
// beside it, as the projections and the temporary folder are.
class TravellingRecord : public ::testing::Test {
protected:
  kvr::test::TempDir dir;
  fs::path project = dir.path() / "project";

  void SetUp() override {
    fs::create_directories(project / "projections");
    fs::create_directories(project / "tmp");
    writeFile(input(project).string(), "radiograph");
    writeFile(made(project).string(), "stack");
    kvr::writeRecord(kvr::recordPathOf(made(project)), sources(project).output(made(project)));
  }

  static fs::path input(const fs::path& p) { return p / "projections" / "proj_0000.tif"; }
  static fs::path made(const fs::path& p) { return p / "tmp" / "stack.raw"; }
  static kvr::MadeFrom sources(const fs::path& p) {
    kvr::MadeFrom m;
    m.setting("size", "2 2").input("radiographs", input(p));
    return m;
  }
  static kvr::RecordCheck check(const fs::path& p) {
    return kvr::checkRecord(kvr::recordPathOf(made(p)), kvr::MadeFrom(sources(p)).output(made(p)));
  }

  // A copy keeping every file's modification time, as cp -a and rsync -a make
  // it: other inodes and status-change times.
  static void copyKeepingTimes(const fs::path& from, const fs::path& to) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(from)) {
      const fs::path target = to / e.path().lexically_relative(from);
      if (fs::is_directory(e.path())) {
        fs::create_directories(target);
        continue;
      }
      fs::copy_file(e.path(), target);
      struct stat status {};
      ASSERT_EQ(::stat(e.path().c_str(), &status), 0);
      const timespec times[2] = {status.st_atim, status.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), times, 0), 0);
    }
  }
};

TEST_F(TravellingRecord, AProjectMovedOrRenamedKeepsWhatWasMadeInIt) {
  const fs::path moved = dir.path() / "renamed project";
  fs::rename(project, moved);
  const kvr::RecordCheck c = check(moved);
  EXPECT_TRUE(c.current) << c.reason;
}

TEST_F(TravellingRecord, ACopyKeepingTimesIsTheSameByItsContent) {
  const fs::path copy = dir.path() / "copy";
  copyKeepingTimes(project, copy);
  const kvr::RecordCheck c = check(copy);
  EXPECT_TRUE(c.current) << c.reason;
  // The copy's record now names the copy's files as they are: no digest is
  // needed to trust them again, and the original's record is untouched.
  const std::optional<kvr::MadeFrom> refreshed = kvr::readRecord(kvr::recordPathOf(made(copy)));
  ASSERT_TRUE(refreshed);
  EXPECT_EQ(refreshed->inputList().at(0).file, kvr::FileIdentity::of(input(copy)));
  EXPECT_TRUE(check(project).current);
}

// Another user's record is read, never taken over: found current through
// the digests, it is not written again (a record written again would be the
// user's own, and vouch for what that user listed).
TEST_F(TravellingRecord, AnotherUsersCopiedRecordIsNotWrittenAgain) {
  const passwd* nobody = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
  if (!nobody) GTEST_SKIP() << "giving a file to another user needs root and a user nobody";
  const fs::path copy = dir.path() / "copy", record = kvr::recordPathOf(made(copy));
  copyKeepingTimes(project, copy);
  ASSERT_EQ(::lchown(record.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  const kvr::FileIdentity before = kvr::FileIdentity::of(record);
  const kvr::RecordCheck c = check(copy);
  EXPECT_TRUE(c.current) << c.reason;
  EXPECT_EQ(kvr::FileIdentity::of(record), before);
}

// The check that writes a copied record again meets a run writing that
// record, or removing it, at the same moment (the desktop program watching a
// folder the console program writes into): the run's record is the one that
// stays, whichever began first. The run starts just as the check has made
// its new record's file, and the check goes on once the run has ended, or
// after a second: a run that waits for the check's turn ends only after it.
TEST_F(TravellingRecord, ARefreshNeverPutsBackAnOlderRecordOverTheOneARunWrites) {
  const struct {
    const char* name;
    std::function<void(const fs::path& copy)> write;
    const char* size;  // the setting the record then holds; null: no record
  } rows[] = {
      {"written whole",
       [](const fs::path& copy) {
         kvr::MadeFrom m;
         m.setting("size", "3 3").input("radiographs", input(copy)).output(made(copy));
         kvr::writeRecord(kvr::recordPathOf(made(copy)), m);
       },
       "3 3"},
      {"written over where it stands (a full disk)",
       [](const fs::path& copy) {
         kvr::MadeFrom m;
         m.setting("size", "4 4").input("radiographs", input(copy)).output(made(copy));
         EXPECT_TRUE(kvr::overwriteRecord(kvr::recordPathOf(made(copy)), m));
       },
       "4 4"},
      {"removed", [](const fs::path& copy) { EXPECT_TRUE(kvr::removeRecord(kvr::recordPathOf(made(copy)))); },
       nullptr},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path copy = dir.path() / ("copy" + std::to_string(n++));
    copyKeepingTimes(project, copy);
    std::future<void> run;
    std::atomic<bool> started{false};
    kvr::onTemporaryFileMade([&](const fs::path&) {
      if (started.exchange(true)) return;
      run = std::async(std::launch::async, [&] { row.write(copy); });
      run.wait_for(std::chrono::seconds(1));
    });
    const kvr::RecordCheck c = check(copy);
    kvr::onTemporaryFileMade({});
    ASSERT_TRUE(started) << "the check wrote no record again";
    run.get();
    EXPECT_TRUE(c.current) << c.reason;
    const std::optional<kvr::MadeFrom> now = kvr::readRecord(kvr::recordPathOf(made(copy)));
    if (!row.size) {
      EXPECT_FALSE(fs::exists(kvr::recordPathOf(made(copy))));
      continue;
    }
    ASSERT_TRUE(now);
    EXPECT_EQ(now->settingValue("size").value_or("none"), row.size);
  }
}

// A record another program is writing is left to it: the check does not wait
// for its turn, and writes nothing.
TEST_F(TravellingRecord, ARefreshLeavesARecordBeingWrittenAlone) {
  const fs::path copy = dir.path() / "copy", record = kvr::recordPathOf(made(copy));
  copyKeepingTimes(project, copy);
  const int writing = ::open(record.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(writing, 0);
  ASSERT_EQ(::flock(writing, LOCK_EX), 0);
  const kvr::FileIdentity before = kvr::FileIdentity::of(record);
  const kvr::RecordCheck c = check(copy);
  EXPECT_TRUE(c.current) << c.reason;
  EXPECT_EQ(kvr::FileIdentity::of(record), before);
  ::close(writing);
  // Its turn over, the next check writes it again.
  EXPECT_TRUE(check(copy).current);
  EXPECT_NE(kvr::FileIdentity::of(record), before);
}

// Content changed at the same size and modification time: the copy looks the
// same by its status alone, its content tells.
TEST_F(TravellingRecord, ACopyWithOtherContentAtTheSameSizeAndTimeIsCaught) {
  const fs::path copy = dir.path() / "copy";
  copyKeepingTimes(project, copy);
  struct stat before {};
  ASSERT_EQ(::stat(input(copy).c_str(), &before), 0);
  writeFile(input(copy).string(), "RADIOGRAPH");
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, input(copy).c_str(), times, 0), 0);
  const kvr::RecordCheck c = check(copy);
  EXPECT_FALSE(c.current);
  EXPECT_NE(c.reason.find("proj_0000.tif has changed"), std::string::npos) << c.reason;
}

TEST_F(TravellingRecord, TheRecordNamesItsFilesRelativeToItsFolder) {
  const std::string text = kvr::test::readFile(kvr::recordPathOf(made(project)).string());
  EXPECT_NE(text.find("\t../projections/proj_0000.tif\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tstack.raw\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(project.string()), std::string::npos) << text;
}

// A made file its record does not list is not vouched for by it.
TEST_F(TravellingRecord, ARecordWithoutItsMadeFileIsNotCurrent) {
  const fs::path record = kvr::recordPathOf(made(project));
  kvr::writeRecord(record, sources(project));
  const kvr::RecordCheck c = check(project);
  EXPECT_FALSE(c.current);
  EXPECT_NE(c.reason.find("does not list stack.raw"), std::string::npos) << c.reason;
}

TEST_F(TravellingRecord, ARecordOfTheFirstVersionIsStillRead) {
  const fs::path record = kvr::recordPathOf(made(project));
  const kvr::FileIdentity in = kvr::FileIdentity::of(input(project)), out = kvr::FileIdentity::of(made(project));
  const auto fields = [](const kvr::FileIdentity& f) {
    return std::to_string(f.size) + "\t" + std::to_string(f.modifiedNs) + "\t" + std::to_string(f.changedNs) + "\t" +
           std::to_string(f.inode) + "\t" + f.path;
  };
  writeFile(record.string(), "Pelorix made-from 1\nsetting\tsize\t2 2\ninput\tradiographs\t" + fields(in) +
                                 "\noutput\t" + fields(out) + "\nend\n");
  const kvr::RecordCheck c = check(project);
  EXPECT_TRUE(c.current) << c.reason;
}

}  // namespace

namespace {

// Records read and written where a link stands on the way to their folder:
// what a relative name means is told from the folder the record really is
// in, so that a record in a folder two projects share names the files of
// the project that wrote it, whoever reads it.
class RecordBehindALink : public TravellingRecord {
protected:
  fs::path other = dir.path() / "other";

  // A second project of the same layout, whose "tmp" is `target`.
  void otherProjectWithTmpAt(const fs::path& target) {
    fs::create_directories(other / "projections");
    writeFile(input(other).string(), "the other project's radiograph");
    fs::create_directory_symlink(target, other / "tmp");
  }
  static std::string inputRead(const fs::path& p) {
    const std::optional<kvr::MadeFrom> read = kvr::readRecord(kvr::recordPathOf(made(p)));
    return read ? read->inputList().at(0).file.path : "no record";
  }
};

TEST_F(RecordBehindALink, ReadThroughAnotherProjectsNameItNamesTheFilesOfItsOwnProject) {
  otherProjectWithTmpAt(project / "tmp");
  EXPECT_EQ(inputRead(other), input(project).string());
  EXPECT_EQ(inputRead(project), input(project).string());
  EXPECT_FALSE(check(other).current);
}

// Written through the writer's link to a scratch folder both projects use:
// the writer reads its own files back by its own names, the other project
// reads the writer's files, not its own.
TEST_F(RecordBehindALink, WrittenThroughALinkItNamesTheWritersFilesForEveryReader) {
  const fs::path scratch = dir.path() / "scratch";
  fs::rename(project / "tmp", scratch);
  fs::create_directory_symlink(scratch, project / "tmp");
  kvr::writeRecord(kvr::recordPathOf(made(project)), sources(project).output(made(project)));
  otherProjectWithTmpAt(scratch);
  EXPECT_EQ(inputRead(project), input(project).string());
  EXPECT_EQ(inputRead(other), input(project).string());
  EXPECT_TRUE(check(project).current) << check(project).reason;
  EXPECT_FALSE(check(other).current);
}

// A link above the project (a home folder that is a link) changes nothing:
// the names stay relative and are read back by the reader's own names.
TEST_F(RecordBehindALink, ALinkAboveTheProjectKeepsTheNamesRelative) {
  const fs::path alias = dir.path() / "alias";
  fs::create_directory_symlink(dir.path(), alias);
  const fs::path seen = alias / "project";
  kvr::writeRecord(kvr::recordPathOf(made(seen)), sources(seen).output(made(seen)));
  const std::string text = kvr::test::readFile(kvr::recordPathOf(made(project)).string());
  EXPECT_NE(text.find("\t../projections/proj_0000.tif\n"), std::string::npos) << text;
  EXPECT_EQ(inputRead(seen), input(seen).string());
  EXPECT_TRUE(check(seen).current) << check(seen).reason;
}

}  // namespace
