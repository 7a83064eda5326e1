#include "common/core/Log.h"
#include "Reconstruction.h"
#include "ReconstructionTestFiles_test.h"
#include "common/image/LinkAtTemporary_test.h"
#include "common/testsupport/MessageOf.h"
#include "common/image/TiffClaims_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace {

constexpr int kW = 8, kH = 6;

std::vector<float> constant(float v) { return std::vector<float>(size_t(kW) * kH, v); }

// Projections, flats and darks of 8 x 6 pixels in folders of a fresh directory,
// and an engine wired to them without filters.
class Preprocessing : public ::testing::Test {
protected:
  std::shared_ptr<Reconstruction> engine(const std::vector<std::vector<float>>& projections) {
    auto e = std::make_shared<Reconstruction>();
    e->tmpDirectory = dir.file("tmp");
    e->setInputs(recon::test::writeSeries(dir.path() / "proj", "proj", projections, kW, kH),
                 std::vector<glm::mat4>(projections.size(), glm::mat4(1.0f)), flats, darks);
    e->doRampFilter = false;
    return e;
  }
  std::string processed(const Reconstruction& e) const { return e.processedProjectionsPath; }

  kvr::test::TempDir dir;
  ImageFileList flats = recon::test::writeSeries(dir.path() / "ref", "ref", {constant(1.0f), constant(3.0f)}, kW, kH);
  ImageFileList darks = recon::test::writeSeries(dir.path() / "dark", "dark", {constant(0.25f), constant(0.75f)}, kW, kH);
};

TEST_F(Preprocessing, AveragesFlatsAndDarksIntoCacheFiles) {
  darks.addPath((dir.path() / "dark" / "unreadable.png").string());  // skipped, with a warning
  kvr::log::CaptureSink log;
  auto e = engine({constant(2.0f)});
  e->setInputs(e->projectionFiles, e->matrices, flats, darks);
  e->preprocessing();
  EXPECT_EQ(recon::test::readFloats(dir.file("ref/meanFlat_8x6.raw")), constant(2.0f));
  // Divided by the two images read, not by the three listed.
  EXPECT_EQ(recon::test::readFloats(dir.file("dark/meanDark_8x6.raw")), constant(0.5f));
  EXPECT_TRUE(log.contains("Reconstruction : Cannot read dark image \""));
  EXPECT_TRUE(log.contains("Mean flat image generated."));
  // A projection equal to the mean flat is the open beam: zero attenuation.
  EXPECT_EQ(recon::test::readFloats(processed(*e)), constant(0.0f));
}

TEST_F(Preprocessing, CorrectsEachPixelWithTheMeanFlatAndDark) {
  std::vector<float> flat = constant(2.0f), dark = constant(0.5f), p = constant(2.0f);
  flat[0] = 0.5f, p[0] = 0.5f;  // flat = dark = projection: no information
  p[1] = 0.2f;                  // below the dark: floored transmission
  p[2] = 1.25f;                 // half the open beam
  flats = recon::test::writeSeries(dir.path() / "ref", "ref", {flat}, kW, kH);
  darks = recon::test::writeSeries(dir.path() / "dark", "dark", {dark}, kW, kH);
  auto e = engine({p});
  e->minTransmission = 0.5f;  // the CPU path keeps its own floor
  e->preprocessing();
  const std::vector<float> out = recon::test::readFloats(processed(*e));
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_TRUE(std::abs(out[1] - 13.815511f) < 1e-4f) << out[1];
  EXPECT_TRUE(std::abs(out[2] - 0.6931472f) < 1e-6f) << out[2];
  EXPECT_EQ(out[3], 0.0f);
}

// The caches of the same flats and darks; the table in runs/MadeFiles_test
// covers the ways they stop being the same.
TEST_F(Preprocessing, ReloadsTheMeanCachesOnALaterRun) {
  engine({constant(2.0f)})->preprocessing();
  fs::remove_all(dir.path() / "tmp");
  kvr::log::CaptureSink log;
  auto e = engine({constant(2.0f)});
  e->preprocessing();
  EXPECT_TRUE(log.contains("Mean flat image reloaded."));
  EXPECT_TRUE(log.contains("Mean dark image reloaded."));
  EXPECT_EQ(recon::test::readFloats(processed(*e)), constant(0.0f));
}

TEST_F(Preprocessing, SkipsEverythingWhenTheStackOfTheSameInputsExists) {
  auto e = engine({constant(2.0f)});
  e->preprocessing();
  fs::remove(dir.path() / "ref" / "meanFlat_8x6.raw");
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink log;
  e->preprocessing();
  EXPECT_TRUE(log.contains("Radio preprocessing already done"));
  EXPECT_FALSE(log.contains("Do preprocess"));
  EXPECT_FALSE(fs::exists(dir.path() / "ref" / "meanFlat_8x6.raw"));
}

// The stack of one series or settings is not that of another of the same
// size: the scatter-free projections and the merged ones, another filter.
TEST_F(Preprocessing, TheStackIsReusedOnlyForTheInputsAndSettingsItWasMadeFrom) {
  const ImageFileList plain = recon::test::writeSeries(dir.path() / "proj", "proj", {constant(2.0f)}, kW, kH);
  const ImageFileList merged = recon::test::writeSeries(dir.path() / "proj", "merged", {constant(1.25f)}, kW, kH);
  const auto make = [&](const ImageFileList& series, bool ramp) {
    auto e = std::make_shared<Reconstruction>();
    e->tmpDirectory = dir.file("tmp");
    e->setInputs(series, {glm::mat4(1.0f)}, flats, darks);
    e->doRampFilter = ramp;
    return e;
  };
  struct Case {
    const char* what;
    const ImageFileList& series;
    bool ramp;
    bool reused;
    float value;  // the stack's first pixel
  };
  const float open = 0.0f, half = 0.6931472f;
  const Case cases[] = {{"first run", plain, false, false, open},
                        {"same inputs", plain, false, true, open},
                        {"the other series", merged, false, false, half},
                        {"another setting", merged, true, false, std::nanf("")},
                        {"back to the first", plain, false, false, open}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kvr::log::CaptureSink log;
    auto e = make(c.series, c.ramp);
    e->preprocessing();
    EXPECT_EQ(log.contains("Radio preprocessing already done"), c.reused);
    const std::vector<float> stack = recon::test::readFloats(processed(*e));
    ASSERT_EQ(stack.size(), size_t(kW) * kH);
    if (!std::isnan(c.value)) {
      EXPECT_TRUE(std::abs(stack[0] - c.value) < 1e-5f) << stack[0];
    }
  }
}

TEST_F(Preprocessing, CancelLeavesNoProcessedFileSoTheNextRunRedoesIt) {
  auto e = engine(std::vector<std::vector<float>>(8, constant(2.0f)));
  recon::test::cancelWhen(e, "Preprocessing radiographs", 2);
  e->preprocessing();
  EXPECT_TRUE(e->isCanceled());
  EXPECT_FALSE(fs::exists(processed(*e)));
  EXPECT_FALSE(recon::test::holdsTemporaryFile(fs::path(processed(*e)).parent_path()));
  auto again = engine(std::vector<std::vector<float>>(8, constant(2.0f)));
  again->preprocessing();
  EXPECT_EQ(fs::file_size(processed(*again)), 8u * kW * kH * 4u);
}

TEST_F(Preprocessing, CancelBeforeStartingWritesNothing) {
  auto e = engine({constant(2.0f)});
  e->canceled = true;
  e->preprocessing();
  e->backprojection();
  EXPECT_FALSE(fs::exists(processed(*e)));
  EXPECT_FALSE(fs::exists(dir.path() / "ref" / "meanFlat_8x6.raw"));
}

// A failure inside the parallel loop reaches the caller, and no file is left
// that a later run would take as finished.
TEST_F(Preprocessing, AProjectionOfAnotherSizeFailsTheRunAndLeavesNoFile) {
  auto e = engine(std::vector<std::vector<float>>(6, constant(2.0f)));
  recon::test::writeFloatTiff(e->projectionFiles.getPath(3).string(), std::vector<float>(9 * kH, 1.0f), 9, kH);
  e->Nthreads = 3;
  EXPECT_THROW(e->preprocessing(), std::invalid_argument);
  EXPECT_FALSE(fs::exists(processed(*e)));
  EXPECT_FALSE(recon::test::holdsTemporaryFile(fs::path(processed(*e)).parent_path()));
}

// Another process that can write the folders renames a link onto a temporary
// name the moment it is made (a mean image's cache, the processed stack's):
// the run fails naming that name, the file the link leads to keeps its bytes,
// and no processed stack is left that a later run would take as finished.
TEST_F(Preprocessing, ALinkPutAtATemporaryNameFailsTheRunNamingIt) {
  for (const char* only : {"meanFlat_", "meanDark_", "processedProjs_"}) {
    SCOPED_TRACE(only);
    kvr::test::TempDir outside;
    kvr::test::writeFile(outside.file("precious"), "keep");
    auto e = engine(std::vector<std::vector<float>>(3, constant(2.0f)));
    e->Nthreads = 2;
    {
      const kvr::test::LinkAtEveryTemporary other(outside.path() / "precious", only);
      const std::string said = kvr::test::messageOf([&] { e->preprocessing(); });
      EXPECT_TRUE(other.refusedOne(said)) << said;
      EXPECT_EQ(other.names().size(), 1u);
    }
    EXPECT_EQ(kvr::test::readFile(outside.file("precious")), "keep");
    EXPECT_FALSE(fs::exists(fs::symlink_status(processed(*e))));
  }
}

// The engine takes pixels as float32 without conversion; a 16-bit image of the
// right size holds half the bytes and must be refused, not read past its end.
void writeUInt16Tiff(const std::string& path) {
  std::vector<uint16_t> pixels(size_t(kW) * kH, 1000);
  writeToTiffFile(path, *wrapMemoryImage<uint16_t>(pixels.data(), size_t(kW), size_t(kH), 1));
}

TEST_F(Preprocessing, RefusesAProjectionThatIsNotFloat32) {
  auto e = engine(std::vector<std::vector<float>>(3, constant(2.0f)));
  writeUInt16Tiff(e->projectionFiles.getPath(1).string());
  EXPECT_THROW(e->preprocessing(), std::invalid_argument);
  EXPECT_FALSE(fs::exists(processed(*e)));
}

TEST_F(Preprocessing, RefusesAFlatThatIsNotFloat32) {
  writeUInt16Tiff(flats.getPath(1).string());
  EXPECT_THROW(engine({constant(2.0f)})->preprocessing(), std::invalid_argument);
  EXPECT_FALSE(fs::exists(dir.path() / "ref" / "meanFlat_8x6.raw"));
}

TEST_F(Preprocessing, ReportsATemporaryDirectoryThatCannotBeCreated) {
  auto e = engine({constant(2.0f)});
  e->tmpDirectory = dir.file("missing/parent/tmp");  // only one level is created
  try {
    e->preprocessing();
    FAIL() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_EQ(std::string(error.what()), "Couldn't create the temporary directory: " + e->tmpDirectory);
  }
}

TEST_F(Preprocessing, RejectsAnEmptyDarkList) {
  darks = ImageFileList();
  EXPECT_THROW(engine({constant(2.0f)})->preprocessing(), std::invalid_argument);
}

// Each image of the series is held to the first projection's size by its
// header, when the inputs are set; the message names the file and both sizes.
TEST_F(Preprocessing, RejectsDarkImagesOfAnotherSize) {
  darks = recon::test::writeSeries(dir.path() / "dark", "dark", {std::vector<float>(4, 0.0f)}, 2, 2);
  try {
    engine({constant(2.0f)});
    FAIL() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_EQ(std::string(error.what()), "Tiff image file " + darks.getPath(0).string() +
                                             ": it holds 2 x 2 pixels, not the 8 x 6 expected (the size of the "
                                             "first projection, proj_1000.tif)");
  }
}

// The first projection sets the size by its header alone, and every image's
// header is read before any image's pixels: here every image's pixels are
// noise no decoder takes, and a fault in the header of the last image of a
// list is refused, naming that image, before any of them is read.
TEST_F(Preprocessing, EveryHeaderIsReadBeforeAnyImagesPixels) {
  const auto claims = [&](const std::string& prefix, int count) {
    ImageFileList list = recon::test::writeSeries(dir.path() / prefix, prefix,
                                                  std::vector<std::vector<float>>(size_t(count), constant(2.0f)), kW, kH);
    for (const fs::path& path : list.paths)
      kvr::test::writeClaim(path.string(), 2048, 2048, COMPRESSION_ADOBE_DEFLATE, kvr::test::noise(32000));
    return list;
  };
  const std::string expected = ": it holds 8 x 6 pixels, not the 2048 x 2048 expected (the size of the first "
                               "projection, proj_1000.tif)";
  const struct {
    const char* list;
    bool notAnImage;  // else a sound image of another size
    std::string said;  // after the file's name
  } cases[] = {{"proj", false, expected}, {"ref", false, expected}, {"dark", false, expected}, {"ref", true, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.list) + (c.notAnImage ? ", not an image" : ", another size"));
    std::map<std::string, ImageFileList> lists{{"proj", claims("proj", 3)}, {"ref", claims("ref", 2)},
                                               {"dark", claims("dark", 2)}};
    const std::string last = lists[c.list].paths.back().string();
    if (c.notAnImage)
      kvr::test::writeFile(last, "not an image");
    else
      recon::test::writeFloatTiff(last, constant(1.0f), kW, kH);
    auto e = std::make_shared<Reconstruction>();
    e->tmpDirectory = dir.file("tmp");
    try {
      e->setInputs(lists["proj"], std::vector<glm::mat4>(3, glm::mat4(1.0f)), lists["ref"], lists["dark"]);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
      const std::string said = error.what();
      EXPECT_NE(said.find(last + c.said), std::string::npos) << said;
    }
  }
}

// A flat equal to its dark gives one pixel without a defined transmission; it
// must not turn the whole Paganin-filtered image into NaN (and then zeros).
TEST_F(Preprocessing, PaganinFilterSurvivesAPixelWhoseFlatEqualsItsDark) {
  std::vector<float> flat = constant(2.0f);
  flat[2 * kW + 3] = 0.5f;
  flats = recon::test::writeSeries(dir.path() / "ref", "ref", {flat}, kW, kH);
  darks = recon::test::writeSeries(dir.path() / "dark", "dark", {constant(0.5f)}, kW, kH);
  auto e = engine({constant(1.25f)});
  e->deltaOverBeta = 100.0f;
  e->sampleCameraDist = 0.1f;
  e->waveLength = 5e-11f;
  e->preprocessing();
  const std::vector<float> out = recon::test::readFloats(processed(*e));
  for (float v : out) EXPECT_TRUE(std::isfinite(v)) << v;
  EXPECT_TRUE(std::abs(out[5 * kW + 7] - 0.6931472f) < 0.02f) << out[5 * kW + 7];
}

}  // namespace
