/*
 * Checks the image names in both directions: built from indices, then parsed back by the readers
 * from ResultFiles. The prefix tests then tie the preview stem to the name seriesImageName gives
 * image 0 of the same mode.
 */
#include "RenderNames.h"

#include "world/ResultFiles.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  int index;
  int band;  // -1: series image
  const char* name;
};

class ImageNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ImageNames, ZeroFillIndicesAndKeepLongerOnesWhole) {
  const NameCase c = GetParam();
  const std::string name = c.band < 0 ? seriesImageName("/out/proj_", c.index, "tif")
                                      : componentImageName("/out/proj_", c.index, c.band, "tif");
  EXPECT_EQ(name, c.name);
  // The records and the clean-up read the names back as the renderer writes them.
  const std::string file = name.substr(name.rfind('/') + 1);
  // The parsers get the bare file name, without the "/out/" folder.
  if (c.band < 0) {
    EXPECT_EQ(seriesImageName(file)->index, c.index);
  } else {
    const std::optional<BandImage> band = bandImageName(file);
    // Ends the case here when the name is not recognised, before the optional is dereferenced
    // below.
    ASSERT_TRUE(band) << file;
    EXPECT_EQ(band->image.index, c.index);
    EXPECT_EQ(band->band, c.band);
  }
}

// The cases sit on both sides of the padding width: 9999 fills the four digits and 12345 outgrows
// them, as band 1000 outgrows its three.
INSTANTIATE_TEST_SUITE_P(Names, ImageNames,
                         ::testing::Values(NameCase{0, -1, "/out/proj_0000.tif"},
                                           NameCase{7, -1, "/out/proj_0007.tif"},
                                           NameCase{9999, -1, "/out/proj_9999.tif"},
                                           NameCase{12345, -1, "/out/proj_12345.tif"},
                                           NameCase{7, 2, "/out/proj_0007_component_002.tif"},
                                           NameCase{0, 1000, "/out/proj_0000_component_1000.tif"}));

TEST(SeriesPrefixes, FullRunAndPreviewPrefixes) {
  EXPECT_EQ(projectionSeriesPrefix("d/"), "d/proj_");
  EXPECT_EQ(referenceSeriesPrefix("d/"), "d/ref_");
  EXPECT_EQ(darkSeriesPrefix("d/"), "d/dark_");
  EXPECT_EQ(previewSeriesPrefix("p/preview_", World::attenuation), "p/preview_attenuation_");
  // The key of mode proj is "proj", so its preview series prefix equals the projection prefix for
  // the same start.
  EXPECT_EQ(seriesImageName(previewSeriesPrefix("o/", World::proj), 0, "tif"), "o/proj_0000.tif");
}

// The tabs look for the preview under the name the renderer writes it.
TEST(SeriesPrefixes, PreviewStemIsTheRenderersFirstImageOfThePreviewPrefix) {
  // Holds whether previewFolder answers "/p" itself or nothing, since value_or falls back to the
  // directory passed in.
  EXPECT_EQ(previewPrefix("/p"), "/p/preview_");
  EXPECT_EQ(previewImageStem("/p", World::MCS_total), "/p/preview_MCS_total_0000");
  // Counts through the modes by number, so a mode numbered below renderModeCount is covered
  // without being listed here.
  for (int mode = 0; mode < World::renderModeCount; ++mode) {
    const auto m = static_cast<World::RenderMode>(mode);
    EXPECT_EQ(previewImageStem("/p", m) + ".tif", seriesImageName(previewSeriesPrefix(previewPrefix("/p"), m), 0, "tif"));
  }
}

}  // namespace
