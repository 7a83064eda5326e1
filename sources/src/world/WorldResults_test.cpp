/*
 * Checks which files in a projections or results folder count as series images or stored results,
 * judged by name, by image size and by the record file beside them. The fixture points a new World
 * at a temporary folder and a small 4 x 3 pixel series; its tests add, replace or remove files and
 * then ask the World again. Two table tests run the name readers on plain strings, with no disk
 * involved. The last test rebuilds a results folder for each row and asks which kinds of results
 * it holds.
 */
#include "World.h"
#include "ResultFiles.h"

#include "common/image/ImageFileUtils.h"
#include "common/core/Log.h"
#include "common/image/MemoryImage.h"
#include "common/testsupport/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// googletest builds a new fixture object for each test, so a test may change the World's counts or
// folders without affecting the next.
class ResultFiles : public ::testing::Test {
protected:
  kvr::test::TempDir dir;
  World w;
  // Only the projections folder is created; the reconstruction folder is just named.
  void SetUp() override {
    w.projectDirectory = dir.path().string();
    w.projectionsDirectory = dir.file("projections");
    w.reconstructionDirectory = dir.file("rec");
    fs::create_directories(w.projectionsDirectory);
    // Width and height differ so that swapping them would be noticed. With these counts a complete
    // series is proj_0000, proj_0001, ref_0000 and dark_0000.
    w.width = 4;
    w.height = 3;
    w.n = 2;
    w.Nrefs = 1;
    w.Ndarks = 1;
  }
  // Writes a real one-channel float TIFF. The default size matches the World's, so a test passes
  // other sizes only to make an image that does not fit. No pixel values are set here, since the
  // tests depend on the dimensions alone.
  void image(const std::string& name, int width = 4, int height = 3) {
    auto img = allocateMemoryImage(ImageDataType::Float32, width, height, 1);
    writeToTiffFile(fs::path(w.projectionsDirectory) / name, *img);
  }
  // The single byte is enough where only the name counts, and it cannot be decoded as an image,
  // which the unreadable-image test relies on.
  void touch(const fs::path& p) { kvr::test::writeFile(p.string(), "x"); }
  bool has(const std::string& name) const { return fs::exists(fs::path(w.projectionsDirectory) / name); }
};

TEST_F(ResultFiles, CompleteSeriesAcceptsTifAndEdf) {
  image("proj_0000.tif");
  image("ref_0000.tif");
  image("dark_0000.tif");
  EXPECT_FALSE(w.hasProjectionFiles());  // proj_0001 missing
  EdfImage edf;
  edf.width = 4;
  edf.height = 3;
  // One value for each pixel: 4 x 3 = 12.
  edf.data.assign(12, 1.f);
  // The missing radiograph arrives as EDF while its neighbour is TIFF, so one series may mix both
  // formats.
  edf.write((fs::path(w.projectionsDirectory) / "proj_0001.edf").string());
  EXPECT_TRUE(w.hasProjectionFiles());
  // Darks are required as much as radiographs: with Ndarks at 1, losing the only one makes the
  // series incomplete.
  fs::remove(fs::path(w.projectionsDirectory) / "dark_0000.tif");
  EXPECT_FALSE(w.hasProjectionFiles());
  // The right name is back, but the image is 5 pixels wide instead of 4, so presence alone is not
  // enough.
  image("dark_0000.tif", 5, 3);
  EXPECT_FALSE(w.hasProjectionFiles());
}

TEST_F(ResultFiles, OnlyTheTifIsMeasuredWhenBothExist) {
  image("proj_0000.tif");
  image("proj_0001.tif");
  image("ref_0000.tif");
  image("dark_0000.tif");
  // If this file were opened its size could not be read and the answer would be false. The true
  // result shows that the TIFF of the same number is preferred.
  touch(fs::path(w.projectionsDirectory) / "proj_0000.edf");  // not an image at all
  EXPECT_TRUE(w.hasProjectionFiles());
}

TEST_F(ResultFiles, EmptySeriesNeedsOnlyTheFolder) {
  // With all counts at zero no image is expected, so the answer depends on the folder alone.
  w.n = w.Nrefs = w.Ndarks = 0;
  EXPECT_TRUE(w.hasProjectionFiles());
  w.projectionsDirectory = dir.file("missing");
  EXPECT_FALSE(w.hasProjectionFiles());
  w.projectionsDirectory.clear();
  EXPECT_FALSE(w.hasProjectionFiles());
  EXPECT_FALSE(w.hasAnyProjectionImage());
}

TEST_F(ResultFiles, UnreadableImageIsLoggedAndFalse) {
  // The series shrinks to one radiograph, which leaves the unreadable file as the sole cause of
  // the false result.
  w.n = 1;
  w.Nrefs = w.Ndarks = 0;
  touch(fs::path(w.projectionsDirectory) / "proj_0000.tif");
  // The sink has to exist before the query, because the message is logged while the query runs.
  kvr::log::CaptureSink capture;
  EXPECT_FALSE(w.hasProjectionFiles());
  EXPECT_TRUE(capture.contains("Failed to get the image size for the file "));
}

// Every reader takes a series image by this one reading of its name.
TEST(SeriesImageName, TakesTheNamesTheRendererWritesAndNoOther) {
  using Series = SeriesImage::Series;
  struct Case {
    const char* name;
    bool image;
    Series series;
    int index;
    bool tif;
  };
  // Numbers are zero-filled to four digits and grow without filling beyond that: 12 is 0012, 10000
  // stays as it is, 00007 is refused. Nine digits are accepted and ten are not, even though
  // 1234567890 would fit a 32-bit int, so the digit count decides and not the value.
  const Case cases[] = {
      {"proj_0000.tif", true, Series::Radiographs, 0, true},
      {"ref_0012.edf", true, Series::References, 12, false},
      {"dark_0007.tif", true, Series::Darks, 7, true},
      {"proj_10000.tif", true, Series::Radiographs, 10000, true},
      {"proj_123456789.tif", true, Series::Radiographs, 123456789, true},
      // not as the renderer writes them: another digit count, zero-filled beyond four
      {"proj_7.tif", false, {}, 0, false},
      {"proj_007.tif", false, {}, 0, false},
      {"proj_00007.tif", false, {}, 0, false},
      {"proj_1234567890.tif", false, {}, 0, false},
      // other files of the folder
      {"Proj_0000.tif", false, {}, 0, false},
      {"proj_0000.TIF", false, {}, 0, false},
      {"proj_0000.tiff", false, {}, 0, false},
      {"proj_0000.tif.key", false, {}, 0, false},
      {"proj_0000.tif.4242-3.part", false, {}, 0, false},
      {"proj_0003512x256x1.raw", false, {}, 0, false},
      {"proj_0000_component_002.tif", false, {}, 0, false},
      {"proj_00a0.tif", false, {}, 0, false},
      {"proj_.tif", false, {}, 0, false},
      {"flat_0000.tif", false, {}, 0, false},
      {"", false, {}, 0, false},
  };
  for (const Case& c : cases) {
    const std::optional<SeriesImage> image = seriesImageName(c.name);
    ASSERT_EQ(image.has_value(), c.image) << c.name;
    EXPECT_EQ(isSeriesImageName(c.name), c.image) << c.name;
    // A refused name leaves the optional empty, and reading it would be undefined behaviour. The
    // remaining columns of such a row carry no expectation.
    if (!image) continue;
    EXPECT_EQ(image->series, c.series) << c.name;
    EXPECT_EQ(image->index, c.index) << c.name;
    EXPECT_EQ(image->tif, c.tif) << c.name;
    // Round trip: ref_0012.edf is read as index 12 and not TIFF, and must be rebuilt as exactly
    // ref_0012.edf. Accepted rows start with p, r or d, so the first letter is enough to choose
    // the prefix.
    EXPECT_EQ(seriesFileName(c.name[0] == 'p' ? "proj_" : c.name[0] == 'r' ? "ref_" : "dark_", image->index,
                             image->tif ? ".tif" : ".edf"),
              c.name)
        << "one name per image";
  }
}

// A band image is read as the image it belongs to and its band, by the same
// reading of the image's name.
TEST(BandImageName, TakesTheBandImagesOfSeriesImagesAndNoOther) {
  using Series = SeriesImage::Series;
  struct Case {
    const char* name;
    bool band;
    Series series;
    int index, bandIndex;
  };
  // Band numbers are zero-filled to three digits: 2 is 002, 1000 stays as it is, while 02 and 0002
  // are refused. The part before the band must itself pass as a series image name, which rules out
  // proj_007 and the preview_ prefix.
  const Case cases[] = {
      {"proj_0007_component_002.tif", true, Series::Radiographs, 7, 2},
      {"ref_0000_component_000.tif", true, Series::References, 0, 0},
      {"proj_10000_component_1000.tif", true, Series::Radiographs, 10000, 1000},
      {"dark_0001_component_001.edf", true, Series::Darks, 1, 1},
      // the image itself, or not as the renderer writes band images
      {"proj_0007.tif", false, {}, 0, 0},
      {"proj_0007_component_02.tif", false, {}, 0, 0},
      {"proj_0007_component_0002.tif", false, {}, 0, 0},
      {"proj_007_component_002.tif", false, {}, 0, 0},
      {"proj_0007_component_.tif", false, {}, 0, 0},
      {"proj_0007_component_00a.tif", false, {}, 0, 0},
      {"proj_0007_component_002.tif.key", false, {}, 0, 0},
      {"proj_0007_component_002", false, {}, 0, 0},
      {"preview_proj_0000_component_000.tif", false, {}, 0, 0},
      {"_component_000.tif", false, {}, 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<BandImage> band = bandImageName(c.name);
    ASSERT_EQ(band.has_value(), c.band) << c.name;
    // The run-image check accepts both sorts of name: proj_0007.tif is no band image, yet the
    // expected answer is true.
    EXPECT_EQ(isSeriesRunImageName(c.name), c.band || isSeriesImageName(c.name)) << c.name;
    if (!band) continue;
    EXPECT_EQ(band->image.series, c.series) << c.name;
    EXPECT_EQ(band->image.index, c.index) << c.name;
    EXPECT_EQ(band->band, c.bandIndex) << c.name;
  }
}

// What a change asks about before the folder is listed: the images and
// volumes a removal of that kind would delete, beside the record it goes by;
// never the caches, the user's own files, nor images no record vouches for.
TEST_F(ResultFiles, StoredResultsAreTheImagesARemovalWouldDelete) {
  struct Case {
    const char* name;
    const char* record;  // beside it, or nothing
    bool projections, scatter, reconstructions;
  };
  // The record must fit the file. The same proj_0003512x256x1.raw counts as projections and
  // scatter beside a scatterMerge key but as nothing beside series.key, and a reconstruction needs
  // the key carrying its own full name.
  const Case cases[] = {
      {"proj_0000.tif", "series.key", true, false, false},
      {"ref_0012.edf", "series.key", true, false, false},
      {"dark_10000.tif", "series.key", true, false, false},
      {"proj_0000_component_002.tif", "series.key", true, false, false},
      {"proj_0003512x256x1.raw", "scatterMerge_512x256.key", true, true, false},
      {"MCS_scatter_filtered_0010.tif", "scatterMerge_512x256.key", true, true, false},
      {"MCS_scatter_filtered_0010.tif", "MCS_scatter.key", true, true, false},
      {"rec_512x512x512.raw", "rec_512x512x512.raw.key", false, false, true},
      {"slice_7_512x512x1.raw", "slice_7_512x512x1.raw.key", false, false, true},
      // images and volumes no record vouches for (copied in, of an earlier version)
      {"proj_0500.tif", nullptr, false, false, false},
      {"proj_0003512x256x1.raw", "series.key", false, false, false},
      {"rec_512x512x512.raw", "rec_4x4x4.raw.key", false, false, false},
      // caches, cut writes and the user's files
      {"meanFlat_4x3.raw", "series.key", false, false, false},
      {"proj_0007.tif.4242-3.part", "series.key", false, false, false},
      {"holiday.tif", "series.key", false, false, false},
      {"proj_12.tif", "series.key", false, false, false},
      {"notes.raw", "series.key", false, false, false},
  };
  const fs::path folder = dir.path() / "results";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " beside " + (c.record ? c.record : "no record"));
    // Rows must not see each other's files: a series.key left from one row would vouch for the
    // image of the next.
    fs::remove_all(folder);
    fs::create_directories(folder);
    touch(folder / "readme.txt");
    // Image and record are both one-byte files, so the expected answers can rest only on names and
    // not on contents.
    touch(folder / c.name);
    if (c.record) touch(folder / c.record);
    EXPECT_EQ(holdsStoredResults(folder.string(), ResultKind::Projections), c.projections);
    EXPECT_EQ(holdsStoredResults(folder.string(), ResultKind::Scatter), c.scatter);
    EXPECT_EQ(holdsStoredResults(folder.string(), ResultKind::Reconstructions), c.reconstructions);
  }
  // A folder that does not exist gives a plain false, not an exception.
  EXPECT_FALSE(holdsStoredResults((dir.path() / "missing").string(), ResultKind::Projections));
  EXPECT_FALSE(holdsStoredResults("", ResultKind::Projections));
}

}  // namespace
