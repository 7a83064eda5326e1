// The readers of records and digests trip the guard of the window's thread
// when they read on it, naming what they read, and only there: another
// thread, a scope that allows the read (unless a scope within forbids it
// again), and a digest already known read nothing that trips it.

#include "MadeFrom.h"
#include "common/core/ForbiddenReads.h"
#include "common/testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using kvr::test::writeFile;

class ForbiddenReads : public ::testing::Test {
public:  // The readers of the table read through it.
  kvr::test::TempDir dir;
  std::string image = dir.file("proj_0000.tif");
  std::vector<std::string> tripped;

  void SetUp() override {
    writeFile(image, "image");
    kvr::writeRecord(kvr::recordPathOf(image), kvr::MadeFrom().setting("state", "whole").output(image));
    kvr::forbidReadsOn(std::this_thread::get_id(), [this](const std::string& what) { tripped.push_back(what); });
  }
  void TearDown() override { kvr::forbidReadsOn(std::thread::id()); }

  // A file whose content is not digested yet: the digest reads it.
  kvr::FileIdentity fresh() {
    const std::string name = dir.file("mesh" + std::to_string(++files) + ".stl");
    writeFile(name, name);
    return kvr::FileIdentity::of(name);
  }
  int files = 0;
};

struct Reader {
  const char* name;
  std::function<void(ForbiddenReads&)> read;
  const char* said;  // the start of what the guard says
};

TEST_F(ForbiddenReads, TripOnTheForbiddenThreadAloneNamingTheRead) {
  const Reader readers[] = {
      {"record", [](ForbiddenReads& t) { kvr::readRecord(kvr::recordPathOf(t.image)); }, "the record "},
      {"digest", [](ForbiddenReads& t) { kvr::contentDigest(t.fresh()); }, "the content of "},
  };
  for (const Reader& reader : readers) {
    SCOPED_TRACE(reader.name);
    tripped.clear();
    std::thread([&] { reader.read(*this); }).join();
    {
      const kvr::ReadsAllowed aTestsOwnLook;
      reader.read(*this);
      EXPECT_EQ(tripped.size(), 0u) << "read elsewhere or allowed";
      const kvr::ReadsForbidden anEventTheWindowHandles;
      reader.read(*this);
    }
    reader.read(*this);
    ASSERT_EQ(tripped.size(), 2u);
    EXPECT_EQ(tripped[0].rfind(reader.said, 0), 0u) << tripped[0];
    EXPECT_NE(tripped[0].find("was read on the window's thread"), std::string::npos) << tripped[0];
  }
}

// A digest the process already took reads nothing again.
TEST_F(ForbiddenReads, AKnownDigestIsNoRead) {
  const kvr::FileIdentity mesh = fresh();
  std::thread([&] { kvr::contentDigest(mesh); }).join();
  kvr::contentDigest(mesh);
  EXPECT_EQ(tripped, std::vector<std::string>());
}

}  // namespace
