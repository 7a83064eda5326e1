#include "MadeFrom.h"
#include "common/testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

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
               "cannot be read"}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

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

}  // namespace
