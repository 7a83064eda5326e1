#include "runs/RecordAhead.h"

#include "common/image/AtomicFile.h"
#include "common/image/ImageFileUtils.h"
#include "common/image/MemoryImage.h"
#include "common/testsupport/MessageOf.h"
#include "common/testsupport/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

// What the record on disk lists, by name.
std::vector<std::string> listed(const std::string& record) {
  std::vector<std::string> names;
  if (const std::optional<kvr::MadeFrom> made = kvr::readRecord(record))
    for (const kvr::FileIdentity& file : made->outputs()) names.push_back(fs::path(file.path).filename().string());
  return names;
}

// An image written under its record, ahead or not: at the image's commit the
// record lists it (ahead) or still stands as it was; once it has taken its
// name, the record lists it alone. The writer learns what the name holds
// even when the record's rewrite then fails, so that a failed run takes back
// an image it wrote.
TEST(RecordAhead, ListsAnImageAroundItsCommitAndTellsTheWriterWhatItWrote) {
  for (const bool ahead : {true, false})
    for (const bool recordFails : {false, true}) {
      SCOPED_TRACE(std::string(ahead ? "ahead" : "after") + (recordFails ? ", the record's rewrite failing" : ""));
      kvr::test::TempDir dir;
      const std::string image = dir.file("image.tif"), record = dir.file("image.tif.key");
      runs::RecordAhead made(record, kvr::MadeFrom().setting("mode", "test"));
      made.write();
      std::vector<std::string> atTheCommit;
      kvr::onCommitting([&](const fs::path& temporary) {
        const std::string target = kvr::temporaryFileTarget(temporary.filename().string());
        if (target == "image.tif") atTheCommit = listed(record);
        if (target == "image.tif.key" && recordFails && fs::exists(image)) throw std::runtime_error("no room");
      });
      std::vector<float> pixels(4, 1.0f);
      std::optional<kvr::FileIdentity> taken;
      const std::string said = kvr::test::messageOf([&] {
        runs::writeImageRecordedAhead(image, *wrapMemoryImage<float>(pixels.data(), 2, 2, 1), made, ahead,
                                      [&](const kvr::FileIdentity& now) { taken = now; });
      });
      kvr::onCommitting({});
      EXPECT_EQ(atTheCommit, ahead ? std::vector<std::string>{"image.tif"} : std::vector<std::string>{});
      ASSERT_TRUE(taken);
      EXPECT_EQ(*taken, kvr::FileIdentity::of(image));
      if (recordFails) {
        EXPECT_NE(said.find("no room"), std::string::npos) << said;
      } else {
        EXPECT_EQ(said, "<no exception>");
        EXPECT_EQ(listed(record), std::vector<std::string>{"image.tif"});
        EXPECT_EQ(made.written(), kvr::FileIdentity::of(record));
      }
    }
}

}  // namespace
