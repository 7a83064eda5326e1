#include "runs/ScatterRecord.h"

#include "common/image/ImageFileUtils.h"
#include "common/image/MemoryImage.h"
#include "common/testsupport/MessageOf.h"
#include "common/testsupport/TempDir.h"
#include "runs/NewSeries.h"
#include "runs/RunPlan.h"
#include "runs/RunsTestSupport_test.h"
#include "world/SetUpLooks.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

// The scatter image of one angle written again and again over the run's own
// earlier one, as each batch of a tomography rewrites it, its record written
// by a ScatterRecorder; the next run's guard as the console program takes it.
class ScatterRecorderTest : public ::testing::Test {
protected:
  void SetUp() override {
    world = runs::test::projectWorld(4, true, project);
    world.n = 1;
    world.angularSubsampling = 1;
    folder = world.projectionsDirectory;
    fs::create_directories(folder);
    image = runs::scatterImagePath(folder, 0);
  }
  // An image of `value` written at the angle's name, `beforeCommit` handed the file coming.
  void write(float value, const std::function<void(const kvr::FileIdentity&)>& beforeCommit) {
    std::vector<float> pixels(16, value);
    writeToTiffFile(image, *wrapMemoryImage<float>(pixels.data(), 4, 4, 1), TiffDeflate::standard, {}, beforeCommit);
  }
  // What the next run's guard does with the image: replaced unasked (true),
  // or the run refused naming it (false). An edit that makes the scatter
  // stale then removes it once, and the log says nothing of it staying.
  bool replacedUnasked() const {
    runs::RunPlan next = runs::RunPlan::ofAcquisition(world, folder, true);
    try {
      const runs::StaleBeforeANewSeries stale = runs::staleUnasked(next);
      for (const runs::Vouched& file : stale.madeFromOldSeries) {
        if (kvr::normalPath(file.file) != kvr::normalPath(image)) continue;
        std::vector<std::string> kept;
        const std::vector<runs::Vouched> edit = runs::vouchedFor(next.folders(), ResultKind::Scatter, kept);
        EXPECT_EQ(std::count_if(edit.begin(), edit.end(), [&file](const runs::Vouched& one) { return one.file == file.file; }),
                  1);
        for (const std::string& note : kept)
          EXPECT_EQ(note.find("MCS_scatter_filtered_0000.tif"), std::string::npos) << note;
        return true;
      }
      ADD_FAILURE() << "neither replaced nor refused";
    } catch (const runs::RunRefused& refused) {
      EXPECT_NE(std::string(refused.what()).find("MCS_scatter_filtered_0000.tif"), std::string::npos)
          << refused.what();
    }
    return false;
  }
  // The first batch's image, recorded; the second's renamed onto its name,
  // the record not yet saying so.
  std::unique_ptr<runs::ScatterRecorder> secondBatchRenamed(std::optional<kvr::FileIdentity>& coming) {
    auto held = std::make_unique<runs::ScatterRecorder>(folder, world);
    runs::ScatterRecorder& recorder = *held;
    recorder.begin();
    write(1.0f, [&](const kvr::FileIdentity& made) {
      coming = made;
      recorder.coming(made);
    });
    recorder.took(*coming);
    write(2.0f, [&](const kvr::FileIdentity& made) {
      coming = made;
      recorder.coming(made);
      EXPECT_TRUE(replacedUnasked()) << "before the rename, the name holding the first batch's image";
    });
    return held;
  }

  kvr::test::TempDir project;
  World world;
  std::string folder, image;
};

TEST_F(ScatterRecorderTest, VouchesForWhatTheNameHoldsAtEveryStepOfACommit) {
  std::optional<kvr::FileIdentity> coming;
  const std::unique_ptr<runs::ScatterRecorder> held = secondBatchRenamed(coming);
  runs::ScatterRecorder& recorder = *held;
  EXPECT_TRUE(replacedUnasked()) << "after the rename, before the record said so";
  const kvr::FileIdentity now = recorder.took(*coming);
  EXPECT_EQ(now, kvr::FileIdentity::of(image));
  EXPECT_TRUE(replacedUnasked()) << "once the record said so";
  // Listed once, as the name holds it, with the digest taken before the rename.
  const std::optional<kvr::MadeFrom> made = kvr::readRecord(recorder.path());
  ASSERT_TRUE(made);
  ASSERT_EQ(made->outputs().size(), 1u);
  EXPECT_EQ(made->outputs()[0], now);
  EXPECT_EQ(made->outputs()[0].digest, kvr::FileIdentity::withDigestOf(image).digest);
  const std::string refused = kvr::test::messageOf([&] { runs::vouchedMonteCarlo(folder, 1, 1, 4, 4); });
  EXPECT_NE(refused.find("did not finish"), std::string::npos) << refused;
  recorder.whole();
  EXPECT_EQ(runs::vouchedMonteCarlo(folder, 1, 1, 4, 4), setup::monteCarloDigest(world));
}

// Killed between the rename and the record's rewrite, the record lists the
// image by the identity it had before the rename: only its very content
// passes for it, a copy of it (another inode, other times) too.
TEST_F(ScatterRecorderTest, AnImageListedAsComingIsTheRunsOnlyByItsContent) {
  const struct {
    const char* name;
    std::function<std::string(const std::string&)> edit;  // of the image's bytes
    bool replaced;
  } cases[] = {
      {"a copy byte for byte", [](const std::string& bytes) { return bytes; }, true},
      {"a copy of the same size, one byte other",
       [](std::string bytes) {
         bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
         return bytes;
       },
       false},
      {"the user's own text", [](const std::string&) { return std::string("the user's own file"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<kvr::FileIdentity> coming;
    secondBatchRenamed(coming);
    const std::string bytes = c.edit(kvr::test::readFile(image));
    fs::remove(image);
    kvr::test::writeFile(image, bytes);
    EXPECT_EQ(replacedUnasked(), c.replaced);
    EXPECT_EQ(kvr::test::readFile(image), bytes);
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
}

}  // namespace
