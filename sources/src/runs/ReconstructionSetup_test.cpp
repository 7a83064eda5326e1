#include "runs/ReconstructionSetup.h"
#include "runs/LeftWritesCases_test.h"

#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "common/image/AtomicFile.h"
#include "common/image/MadeFrom.h"
#include "common/testsupport/LimitedChild.h"
#include "common/testsupport/TempDir.h"

#include "renderer/wave/FresnelGeometry.h"
#include "reconstruction/Reconstruction.h"
#include "reconstruction/ReconstructionTestFiles_test.h"
#include "runs/NewSeries.h"
#include "runs/RunPlan.h"
#include "runs/RunsTestSupport_test.h"
#include "runs/ScatterMerge.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>

namespace {

namespace fs = boost::filesystem;
using runs::ReconstructionSetup;
using runs::ReconstructionSetupError;

// A 12 x 10 detector at magnification 2 (cone beam), its volume from the
// automatic geometry, and uniform images in the projections folder.
class ReconstructionSetupTest : public ::testing::Test {
protected:
  void SetUp() override {
    world = runs::test::projectWorld(12, true, project);
    world.height = 10;
    world.n = 4;
    world.updateAutoGeomConfig();
    fs::create_directories(world.projectionsDirectory);
  }
  void writeImages(int projections, int references, int darks) {
    const std::vector<float> pixels(size_t(world.width) * world.height, 1.0f);
    for (int i = 0; i < projections; ++i) writeImage("proj_", i, pixels);
    for (int i = 0; i < references; ++i) writeImage("ref_", i, std::vector<float>(pixels.size(), 2.0f));
    for (int i = 0; i < darks; ++i) writeImage("dark_", i, std::vector<float>(pixels.size(), 0.0f));
  }
  void writeImage(const char* stem, int index, const std::vector<float>& pixels) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%04d.tif", stem, index);
    recon::test::writeFloatTiff(world.projectionsDirectory + "/" + name, pixels, world.width, world.height);
  }
  std::string refusal(int sliceId = -1) {
    try {
      ReconstructionSetup(world).build(sliceId, control);
    } catch (const ReconstructionSetupError& e) {
      return e.what();
    }
    return "no refusal";
  }

  kvr::test::TempDir project;
  World world;
  RunControl control;
};

TEST_F(ReconstructionSetupTest, ListsOnlyWholeImageNamesOfEachKind) {
  const std::string d = world.projectionsDirectory + "/";
  for (const char* name : {"proj_0001.tif", "PROJ_0002.tif", "proj_a.tif", "proj_0003.edf", "proj_0004.tif.bak",
                           "xproj_0005.tif", "ref_0010.tif", "ref_0002.tif", "dark_0000.tif", "dark_0001.edf"})
    kvr::test::writeFile(d + name, "");
  const runs::ReconstructionImages images = runs::listReconstructionImages(world.projectionsDirectory);
  ASSERT_EQ(images.projections.size(), 1u);
  EXPECT_EQ(images.projections.getPath(0).filename(), "proj_0001.tif");
  ASSERT_EQ(images.references.size(), 2u);
  EXPECT_EQ(images.references.getPath(0).filename(), "ref_0002.tif");
  EXPECT_EQ(images.references.getPath(1).filename(), "ref_0010.tif");
  ASSERT_EQ(images.darks.size(), 1u);
  EXPECT_EQ(images.darks.getPath(0).filename(), "dark_0000.tif");
}

// With the scatter simulation on, the engine reconstructs the merged images
// once every projection has one; before that, the projections alone.
TEST_F(ReconstructionSetupTest, EngineReadsTheMergedImagesOnlyWhenTheMergeIsWhole) {
  writeImages(world.n, 1, 1);
  const std::vector<float> withScatter(size_t(world.width) * world.height, 1.25f);
  const auto writeMerged = [&](int i) {
    std::ofstream out(runs::ScatterMerge::mergedName(world.projectionsDirectory, i, world.width, world.height),
                      std::ios::binary);
    out.write(reinterpret_cast<const char*>(withScatter.data()), std::streamsize(withScatter.size() * 4));
  };
  for (int i = 0; i + 1 < world.n; ++i) writeMerged(i);
  const struct {
    const char* name;
    bool scatterEnabled;
    bool whole;
    float value;
    const char* series;
  } cases[] = {{"scatter on, one merged image missing", true, false, 1.0f,
                "Projections without scatter: the scatter merge is incomplete (3 of 4 merged images)"},
               {"scatter off", false, true, 1.0f, "Projections without scatter"},
               {"scatter on, merge whole", true, true, 1.25f, "Projections with scatter (4 merged images)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.whole) {
      writeMerged(world.n - 1);
      runs::test::recordMerge(world.projectionsDirectory, world.n, world.width, world.height);
    }
    world.scatterSimulationEnabled = c.scatterEnabled;
    // Images written without a series record are said so.
    EXPECT_EQ(ReconstructionSetup(world).prepare().series, c.series + std::string(", ") + runs::kUnrecordedSeries);
    const std::shared_ptr<Reconstruction> engine = ReconstructionSetup(world).build(-1, control);
    ASSERT_EQ(engine->projectionFiles.size(), size_t(world.n));
    for (size_t i = 0; i < size_t(world.n); ++i) {
      const MemoryImagePtr image = engine->projectionFiles.readImage(i);
      ASSERT_NE(image, nullptr) << i;
      EXPECT_EQ(image->rowPtr<float>(0)[0], c.value) << i;
    }
  }
}

TEST_F(ReconstructionSetupTest, MissingInputsAreRefusedWithTheUsersText) {
  fs::remove_all(world.projectionsDirectory);
  EXPECT_EQ(refusal(), "Projections not found, please process projections before use");
  fs::create_directories(world.projectionsDirectory);
  writeImages(2, 0, 1);
  EXPECT_EQ(refusal(), "No reference images found. Please check in general settings that you simulated more than "
                       "zero reference images.");
  writeImages(2, 1, 0);
  fs::remove(world.projectionsDirectory + "/dark_0000.tif");
  EXPECT_EQ(refusal(), "No dark images found. Please check in general settings that you simulated more than zero "
                       "dark images.");
  for (int i = 0; i < 2; ++i) fs::remove(world.projectionsDirectory + "/proj_000" + std::to_string(i) + ".tif");
  writeImages(0, 1, 1);
  EXPECT_EQ(refusal(), "No projection images found, please process projections before use");
}

TEST_F(ReconstructionSetupTest, OutputFolderThatCannotBeMadeIsRefused) {
  writeImages(2, 1, 1);
  kvr::test::writeFile(project.file("file"), "");
  world.reconstructionDirectory = project.file("file/reconstruction");
  // The folder, then why it cannot be made.
  EXPECT_EQ(refusal(), "Failed to create reconstruction directory " + world.reconstructionDirectory +
                           ": Not a directory (a file stands where one of its folders should be); move the file, or "
                           "choose another folder");
}

// Relative folders sit below the project folder, for the listing, the folder
// made and the engine's output prefix alike.
TEST_F(ReconstructionSetupTest, RelativeFoldersAreTakenBelowTheProject) {
  writeImages(2, 1, 1);
  world.n = 2;
  world.projectionsDirectory = "projections";
  world.reconstructionDirectory = "reconstruction";
  const ReconstructionSetup setup(world);
  EXPECT_EQ(setup.projectionsFolder(), project.file("projections"));
  const std::shared_ptr<Reconstruction> engine = setup.build(-1, control);
  EXPECT_TRUE(fs::is_directory(project.file("reconstruction")));
  EXPECT_EQ(engine->outputPrefix, project.file("reconstruction") + "/rec");
  EXPECT_EQ(engine->nProjections, 2);
}

TEST_F(ReconstructionSetupTest, EngineTakesTheWorldsSettings) {
  writeImages(4, 2, 1);
  world.doPaganin = true;
  world.deltaOverBeta = 250.0f;
  world.doRampFilter = false;
  world.apodizationStart = 0.7f;
  world.minTransmission = 0.01f;
  world.setNcpu(3, false);
  world.angleRange = 200.0;
  const ReconstructionSetup setup(world);
  const std::shared_ptr<Reconstruction> engine = setup.build(7, control);
  EXPECT_EQ(engine->tmpDirectory, project.file("tmp"));
  EXPECT_EQ(engine->width, 12);
  EXPECT_EQ(engine->height, 10);
  EXPECT_EQ(engine->nProjections, 4);
  EXPECT_EQ(engine->matrices.size(), 4u);
  EXPECT_EQ(engine->Nthreads, 3);
  EXPECT_FALSE(engine->useGPU);
  EXPECT_EQ(engine->outputPrefix, world.reconstructionDirectory + "/slice_7");
  EXPECT_EQ(engine->volumeSizeX, 12);
  EXPECT_EQ(engine->volumeSizeY, 12);
  EXPECT_EQ(engine->volumeSizeZ, 1);
  EXPECT_FALSE(engine->doRampFilter);
  EXPECT_EQ(engine->apodizationStart, 0.7f);
  EXPECT_EQ(engine->minTransmission, 0.01f);
  EXPECT_EQ(engine->deltaOverBeta, 250.0f);
  // The volume's scale: the pixel seen at the axis and the scan's range.
  EXPECT_EQ(engine->pixelSizeAtRotationAxis, float(world.getPixelSizeAtRotationAxis()));
  EXPECT_TRUE(engine->pixelSizeAtRotationAxis > 0.0f);
  EXPECT_EQ(engine->angleRange, 200.0f);
  // The detector-plane distance, as the renderer propagates: d1 (d0 + d1) / d0.
  EXPECT_EQ(engine->sampleCameraDist, float(detectorPlanePropagationDistance(world.d0, world.d1)));
  EXPECT_TRUE(std::abs(engine->sampleCameraDist - 0.1f) < 1e-7f) << engine->sampleCameraDist;
  // hc / E of the 20 keV line.
  EXPECT_TRUE(std::abs(engine->waveLength / 6.19921e-11f - 1.0f) < 1e-4f) << engine->waveLength;
  EXPECT_TRUE(fs::is_directory(world.reconstructionDirectory));

  world.doPaganin = false;
  world.setGPUids({2, 0}, false);
  const std::shared_ptr<Reconstruction> second = ReconstructionSetup(world).build(-1, control);
  EXPECT_EQ(second->deltaOverBeta, 0.0f);
  EXPECT_TRUE(second->useGPU);
  EXPECT_EQ(second->gpuId, 2);
  EXPECT_EQ(second->volumeSizeZ, 10);
}

glm::vec2 pixelOf(const glm::mat4& m, glm::vec3 voxel) {
  const glm::vec4 h = m * glm::vec4(voxel, 1.0f);
  return glm::vec2(h.x / h.w, h.y / h.w);
}

// The volume's centre voxel lies on the beam axis, shifted by rotationAxis
// along the columns; the volume's third index runs along the rotation axis,
// the detector's rows; a slice run's only slice is that slice of the volume.
TEST_F(ReconstructionSetupTest, MatricesPutTheVolumeOnTheAxisAndItsSlicesAcrossIt) {
  world.rotationAxis = 1.5f;
  world.volumeSize_x = world.volumeSize_y = 11;
  world.volumeSize_z = 9;
  const ReconstructionSetup setup(world);
  const std::vector<glm::mat4> volume = setup.matrices(-1), slice = setup.matrices(6);
  ASSERT_EQ(volume.size(), 4u);
  const glm::vec3 centre(5.0f, 5.0f, 4.0f);
  for (const glm::mat4& m : volume) {
    const glm::vec2 c = pixelOf(m, centre);
    EXPECT_TRUE(glm::length(c - glm::vec2(5.5f + 1.5f, 4.5f)) < 1e-4f) << c.x << ", " << c.y;
    // A voxel along the third index: the same column, another row, one voxel
    // (half a detector pixel at the centre) times the magnification of 2.
    const glm::vec2 up = pixelOf(m, centre + glm::vec3(0, 0, 2));
    EXPECT_TRUE(std::abs(up.x - c.x) < 1e-4f);
    EXPECT_TRUE(std::abs(std::abs(up.y - c.y) - 2.0f) < 1e-3f) << up.y - c.y;
  }
  for (size_t i = 0; i < volume.size(); ++i)
    EXPECT_TRUE(glm::length(pixelOf(slice[i], glm::vec3(3, 7, 0)) - pixelOf(volume[i], glm::vec3(3, 7, 6))) < 1e-4f);
}

// Each matrix against the product written out by hand: the World's
// projection and scene matrices of that angle, the exchange of the volume's
// second and third axes, the voxel size and the shift of the volume's centre
// (with the slice's index added along the third axis), the rotation axis'
// offset last, all in double.
TEST_F(ReconstructionSetupTest, MatricesAreTheProductOfTheGeometryInDouble) {
  world.rotationAxis = -2.25f;
  world.volumeSize_x = 11;
  world.volumeSize_y = 8;
  world.volumeSize_z = 9;
  world.voxelSize_x = 2e-5f;
  world.voxelSize_y = 3e-5f;
  world.voxelSize_z = 4e-5f;
  world.volumePos_x = 1.5f;
  world.volumePos_y = -2.0f;
  world.volumePos_z = 0.5f;
  const auto lists = world.getMatrices();
  for (int sliceId : {-1, 5}) {
    SCOPED_TRACE(sliceId);
    const std::vector<glm::mat4> matrices = ReconstructionSetup(world).matrices(sliceId);
    ASSERT_EQ(matrices.size(), size_t(world.n));
    glm::dmat4 axis(1.0), exchange(0.0), scale(1.0), shift(1.0);
    axis[3][0] = -2.25;
    exchange[0][0] = exchange[1][2] = exchange[2][1] = exchange[3][3] = 1.0;
    scale[0][0] = double(2e-5f);
    scale[1][1] = double(3e-5f);
    scale[2][2] = double(4e-5f);
    shift[3][0] = (1.0 - 11) / 2.0 + 1.5;
    shift[3][1] = (1.0 - 8) / 2.0 - 2.0;
    shift[3][2] = (1.0 - 9) / 2.0 + 0.5 + (sliceId < 0 ? 0.0 : sliceId);
    for (int i = 0; i < world.n; ++i) {
      const glm::dmat4 expected = axis * std::get<0>(lists)[i] * std::get<1>(lists)[i] * exchange * scale * shift;
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
          EXPECT_EQ(matrices[i][c][r], float(expected[c][r])) << "projection " << i << " [" << c << "][" << r << "]";
    }
  }
}

// The refusals name their reason and the folder concerned, for a program
// that words them in its user's language.
TEST_F(ReconstructionSetupTest, RefusalsCarryTheirReasonAndFolder) {
  using Reason = ReconstructionSetupError::Reason;
  const auto reasonOf = [&]() -> std::pair<Reason, std::string> {
    try {
      ReconstructionSetup(world).prepare();
    } catch (const ReconstructionSetupError& e) {
      return {e.reason(), e.path()};
    }
    ADD_FAILURE() << "no refusal";
    return {Reason::OutputFolder, ""};
  };
  // A folder no run has written into: that is the reason, not the missing references.
  fs::create_directories(world.projectionsDirectory);
  EXPECT_EQ(reasonOf(), std::make_pair(Reason::EmptyFolder, world.projectionsDirectory));
  writeImages(2, 0, 1);
  EXPECT_EQ(reasonOf(), std::make_pair(Reason::NoReferences, world.projectionsDirectory));
  writeImages(0, 1, 0);
  fs::remove(world.projectionsDirectory + "/dark_0000.tif");
  EXPECT_EQ(reasonOf(), std::make_pair(Reason::NoDarks, world.projectionsDirectory));
  fs::remove_all(world.projectionsDirectory);
  EXPECT_EQ(reasonOf(), std::make_pair(Reason::NoProjectionsFolder, world.projectionsDirectory));
  kvr::test::writeFile(project.file("file"), "");
  world.reconstructionDirectory = project.file("file/out");
  EXPECT_EQ(reasonOf(), std::make_pair(Reason::OutputFolder, world.reconstructionDirectory));
}

// One thread: a cancel made after the first processed projection leaves the
// rest undone, and neither a processed-projections file nor a volume.
TEST_F(ReconstructionSetupTest, CancelFromAnotherThreadEndsThePreprocessingWithinOneProjection) {
  world.n = 6;
  writeImages(6, 1, 1);
  world.setNcpu(1, false);
  runs::test::CancelFromAnotherThread canceller(control, [](const RunProgress& p) {
    return p.step.rfind("Preprocessing radiographs", 0) == 0 && p.fraction > 0.0;
  });
  EXPECT_EQ(ReconstructionSetup(world).run(-1, control), "");
  EXPECT_TRUE(canceller.cancelled());
  EXPECT_EQ(canceller.unitsDone("Preprocessing radiographs"), 1);
  EXPECT_FALSE(fs::exists(project.file("tmp/processedProjs_12x10x6.raw")));
  EXPECT_TRUE(fs::is_empty(world.reconstructionDirectory));
}

// A re-reconstruction of a series made anew, stopped at each step before its
// volume takes the name: every made file keeps a record that describes it,
// and those the run had not made again yet stay as they were with the very
// record they had (never removed, never rewritten with the new series'
// inputs, which would make a later run take the old stack for the new
// series'). Run to its end, the volume is the new series', with its record.
TEST_F(ReconstructionSetupTest, AStoppedReconstructionLeavesEveryMadeFileWithItsOwnRecord) {
  world.setNcpu(1, false);
  writeImages(4, 2, 1);
  const std::string volume = ReconstructionSetup(world).run(-1, control);
  ASSERT_FALSE(volume.empty());
  const std::string stack = project.file("tmp/processedProjs_12x10x4.raw");
  const std::string flat = world.projectionsDirectory + "/meanFlat_12x10.raw";
  const auto describes = [](const std::string& file) {
    const std::optional<kvr::MadeFrom> record = kvr::readRecord(kvr::recordPathOf(file));
    return record && record->outputs().size() == 1 &&
           kvr::sameFile(record->outputs().front(), kvr::FileIdentity::of(file));
  };
  const auto contents = [](const std::string& file) {
    return std::make_pair(kvr::test::readFile(file), kvr::test::readFile(kvr::recordPathOf(file).string()));
  };
  // A new series: other radiographs and references, so the mean images, the
  // stack and the volume are all made again.
  const size_t pixels = size_t(world.width) * world.height;
  for (int i = 0; i < 4; ++i) writeImage("proj_", i, std::vector<float>(pixels, 0.5f));
  for (int i = 0; i < 2; ++i) writeImage("ref_", i, std::vector<float>(pixels, 4.0f));
  const struct {
    const char* step;
    std::vector<std::string> untouched;  // not made again before the stop
  } cases[] = {{"Computing mean reference image", {volume, stack, flat}},
               {"Preprocessing radiographs", {volume, stack}},
               {"Backprojection", {volume}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    std::vector<std::pair<std::string, std::string>> before;
    for (const std::string& file : c.untouched) before.push_back(contents(file));
    RunControl stopped;
    runs::test::CancelFromAnotherThread canceller(
        stopped, [step = std::string(c.step)](const RunProgress& p) { return p.step.rfind(step, 0) == 0 && p.fraction > 0.0; });
    EXPECT_EQ(ReconstructionSetup(world).run(-1, stopped), "");
    EXPECT_TRUE(canceller.cancelled());
    for (size_t i = 0; i < c.untouched.size(); ++i) EXPECT_EQ(contents(c.untouched[i]), before[i]) << c.untouched[i];
    for (const std::string& file : {volume, stack, flat}) EXPECT_TRUE(describes(file)) << file;
  }
  const std::pair<std::string, std::string> old = contents(volume);
  ASSERT_EQ(ReconstructionSetup(world).run(-1, control), volume);
  EXPECT_NE(contents(volume), old);
  for (const std::string& file : {volume, stack, flat}) EXPECT_TRUE(describes(file)) << file;
}

// A scratch or reconstructions folder shared with another project through a
// link: a file of that project where this run would write (the other's
// stack or volume of the same size, its record naming the other's images)
// stops the run before anything is written, naming the file and what to do;
// every byte of it stays.
TEST_F(ReconstructionSetupTest, AnotherProjectsStackOrVolumeInASharedFolderIsNeverWrittenOver) {
  writeImages(4, 1, 1);
  const std::string others = project.file("other");
  const std::string otherImage = others + "/projections/proj_0000.tif";
  fs::create_directories(others + "/projections");
  kvr::test::writeFile(otherImage, "the other project's image");
  const std::shared_ptr<Reconstruction> engine = ReconstructionSetup(world).build(-1, control);
  const struct {
    const char* name;
    std::string folder, file;
  } cases[] = {
      {"a shared tmp", world.temporaryDirectory(), engine->processedProjectionsPath},
      {"a shared reconstructions folder", world.reconstructionDirectory, engine->volumePath()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string real = others + "/" + fs::path(c.folder).filename().string();
    fs::remove_all(c.folder);
    fs::create_directories(real);
    fs::create_directory_symlink(real, c.folder);
    const std::string theirs = real + "/" + fs::path(c.file).filename().string();
    kvr::test::writeFile(theirs, "the other project's result");
    kvr::MadeFrom made;
    made.input("radiographs", otherImage);
    kvr::writeRecord(kvr::recordPathOf(theirs), made.output(theirs));
    try {
      ReconstructionSetup(world).run(-1, control);
      ADD_FAILURE() << "no refusal";
    } catch (const std::runtime_error& e) {
      const std::string said = e.what();
      EXPECT_NE(said.find(c.file + " was made from " + otherImage), std::string::npos) << said;
      EXPECT_NE(said.find("then start the reconstruction again"), std::string::npos) << said;
    }
    EXPECT_EQ(kvr::test::readFile(theirs), "the other project's result");
    EXPECT_TRUE(fs::exists(kvr::recordPathOf(theirs)));
    fs::remove(c.folder);
  }
  // This project's own volume of an earlier series is written over.
  fs::remove_all(world.reconstructionDirectory);
  EXPECT_EQ(ReconstructionSetup(world).run(-1, control), engine->volumePath());
  writeImages(4, 1, 1);
  const std::string again = ReconstructionSetup(world).run(-1, control);
  EXPECT_EQ(again, engine->volumePath());
}

// The temporary files of unfinished writes directly in `folder`.
std::vector<std::string> unfinishedWrites(const std::string& folder) {
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (kvr::isTemporaryFileName(entry.path().filename().string())) found.push_back(entry.path().string());
  return found;
}

// A reconstruction killed outright (SIGKILL, as the kernel's memory killer
// ends a process) leaves the file it was writing under its temporary name:
// the preprocessed stack in the scratch folder, the volume in the
// reconstructions folder. The next run removes it, with a log line naming
// it, and ends with its files whole.
TEST_F(ReconstructionSetupTest, TheNextRunRemovesWhatAKilledRunLeftHalfWritten) {
  world.setNcpu(1, false);
  writeImages(4, 1, 1);
  const struct {
    const char* step;
    std::string folder;
  } cases[] = {{"Preprocessing radiographs", world.temporaryDirectory()},
               {"Backprojection", world.reconstructionDirectory}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    const kvr::test::ChildEnd end = kvr::test::runWorkInChild(
        [this, step = std::string(c.step)]() -> std::string {
          RunControl killed;
          killed.setProgressCallback([&step](const RunProgress& p) {
            if (p.step.rfind(step, 0) == 0 && p.fraction > 0.0) std::raise(SIGKILL);
          });
          ReconstructionSetup(world).run(-1, killed);
          return "it was not killed";
        },
        {});
    ASSERT_TRUE(end.inTime);
    ASSERT_EQ(end.signal, SIGKILL) << end.said;
    const std::vector<std::string> left = unfinishedWrites(c.folder);
    ASSERT_EQ(left.size(), 1u);
    // A file of the user's at a name of that shape, of a mark no run of
    // this folder left, is none of the killed run's: it stays.
    const std::string users =
        c.folder + "/" + kvr::temporaryFileTarget(fs::path(left.front()).filename().string()) + ".0123456789abcdef-1.part";
    kvr::test::writeFile(users, "the user's");
    kvr::log::CaptureSink log;
    ASSERT_FALSE(ReconstructionSetup(world).run(-1, control).empty());
    EXPECT_EQ(unfinishedWrites(c.folder), std::vector<std::string>{users});
    EXPECT_EQ(kvr::test::readFile(users), "the user's");
    const std::string name = fs::path(left.front()).filename().string();
    bool said = false, stays = false;
    for (const auto& record : log.records()) {
      said = said || (record.message.rfind("Deleting ", 0) == 0 && record.message.find(name) != std::string::npos);
      stays = stays || (record.message.find("stay") != std::string::npos &&
                        record.message.find("0123456789abcdef") != std::string::npos);
    }
    EXPECT_TRUE(said) << name;
    EXPECT_TRUE(stays) << "the user's file stays unsaid";
    fs::remove(users);
  }
}

// A run killed outright while it held the projections folder's lock, an
// acquisition or a reconstruction: the reconstruction that takes the lock
// next removes its half-written files from every folder it wrote, those of
// its project then included, and says what kind of run left them.
TEST_F(ReconstructionSetupTest, TheWritesOfARunKilledHoldingTheLockGoWhateverKindItWas) {
  world.setNcpu(1, false);
  writeImages(4, 1, 1);
  for (const runs::test::KilledHolder& holder : runs::test::kKilledHolders) {
    SCOPED_TRACE(holder.kind);
    const runs::test::LeftWrites planted = runs::test::plantKilledHolder(
        world.projectionsDirectory, world.temporaryDirectory(), (project.path() / "rec-then").string(), holder);
    kvr::log::CaptureSink log;
    ASSERT_FALSE(ReconstructionSetup(world).run(-1, control).empty());
    runs::test::expectLeftWritesGone(planted, runs::test::loggedLines(log), holder);
    for (const std::string& file : planted.stay) fs::remove(file);
  }
}

}  // namespace

// For as long as it lives, `put` is called once, just before the commit onto
// `target` renames the run's file there: where another program would put a
// file in the instant the guard's look and the rename leave.
class PutAtCommit {
public:
  PutAtCommit(const std::string& target, std::function<void()> put) {
    kvr::onCommitting([target = fs::path(target).filename().string(), put = std::move(put),
                       done = std::make_shared<bool>(false)](const fs::path& temporary) {
      if (*done || kvr::temporaryFileTarget(temporary.filename().string()) != target) return;
      *done = true;
      put();
    });
  }
  ~PutAtCommit() { kvr::onCommitting({}); }
  PutAtCommit(const PutAtCommit&) = delete;
  PutAtCommit& operator=(const PutAtCommit&) = delete;
};

// A user's file that arrives during the run at a name the reconstruction
// writes (free when the run looked, or holding the run's earlier file) is
// refused: the run fails naming it, and the file stays byte for byte.
TEST_F(ReconstructionSetupTest, AFilePutAtANameOfTheRunDuringItIsRefusedAndKept) {
  world.setNcpu(1, false);
  writeImages(4, 2, 1);
  const std::shared_ptr<Reconstruction> engine = ReconstructionSetup(world).build(-1, control);
  const std::string volume = engine->volumePath();
  const std::string stack = engine->processedProjectionsPath;
  const std::string flat = world.projectionsDirectory + "/meanFlat_12x10.raw";
  const std::string dark = world.projectionsDirectory + "/meanDark_12x10.raw";
  const std::string volumeRecord = kvr::recordPathOf(volume).string();
  const std::string stackRecord = kvr::recordPathOf(stack).string();
  const struct {
    const char* name;
    std::string file;
    bool earlierRun;  // the names hold the run's earlier files when it looks
  } cases[] = {
      {"the volume's name, free", volume, false},
      {"the stack's name, free", stack, false},
      {"the mean reference image's name, free", flat, false},
      {"the mean dark image's name, free", dark, false},
      {"the volume's record, free", volumeRecord, false},
      {"the stack's record, free", stackRecord, false},
      {"the volume's name, holding an earlier volume", volume, true},
      {"the volume's record, holding its earlier record", volumeRecord, true},
  };
  const size_t pixels = size_t(world.width) * world.height;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& folder : {world.reconstructionDirectory, world.temporaryDirectory()})
      fs::remove_all(folder);
    for (const std::string& file : {flat, dark}) {
      fs::remove(file);
      fs::remove(kvr::recordPathOf(file));
    }
    writeImages(4, 2, 1);
    if (c.earlierRun) {
      ASSERT_EQ(ReconstructionSetup(world).run(-1, control), volume);
      // A new series, so that every file is made again.
      for (int i = 0; i < 4; ++i) writeImage("proj_", i, std::vector<float>(pixels, 0.5f));
      for (int i = 0; i < 2; ++i) writeImage("ref_", i, std::vector<float>(pixels, 4.0f));
    }
    const std::string users = std::string("the user's own file at ") + c.name;
    {
      // Written beside, then renamed in: another file than the one there,
      // whatever inode a removed one had.
      const PutAtCommit put(c.file, [&] {
        const std::string beside = project.file("users-file");
        kvr::test::writeFile(beside, users);
        fs::rename(beside, c.file);
      });
      try {
        ReconstructionSetup(world).run(-1, control);
        ADD_FAILURE() << "the run ended without a refusal";
      } catch (const std::runtime_error& e) {
        const std::string said = e.what();
        EXPECT_NE(said.find("cannot write " + c.file), std::string::npos) << said;
        EXPECT_NE(said.find("was left as it is"), std::string::npos) << said;
      }
    }
    EXPECT_EQ(kvr::test::readFile(c.file), users);
  }
}

// A file of the user's at a name the reconstruction writes, there before it
// starts: no record beside it, or a record that lists another file (the
// earlier volume's, which the user's file replaced). A run that asks nobody
// does not start, naming the file by its end and its folder; one that asks
// is given that file, keeps every byte on no and writes over it on yes.
// Files an earlier reconstruction of this project made, copies of them
// included, are written over unasked.
TEST_F(ReconstructionSetupTest, AUsersFileAtANameOfTheRunBeforeItStaysUnlessTheAnswerIsYes) {
  world.setNcpu(1, false);
  writeImages(4, 2, 1);
  const std::string volume = ReconstructionSetup(world).build(-1, control)->volumePath();
  const std::shared_ptr<Reconstruction> slicing = ReconstructionSetup(world).build(0, control);
  const std::string slice = slicing->volumePath();
  const std::string stack = slicing->processedProjectionsPath;
  const std::string flat = world.projectionsDirectory + "/meanFlat_12x10.raw";
  const std::string dark = world.projectionsDirectory + "/meanDark_12x10.raw";
  const auto record = [](const std::string& file) { return kvr::recordPathOf(file).string(); };
  const struct {
    const char* name;
    std::string file;
    int sliceId;
    bool earlierRun;  // the user's file replaced a file of an earlier run, whose record stays
  } cases[] = {
      {"the volume", volume, -1, false},
      {"a slice", slice, 0, false},
      {"the stack in tmp", stack, -1, false},
      {"the mean reference image", flat, -1, false},
      {"the mean dark image", dark, 0, false},
      {"the volume's record", record(volume), -1, false},
      {"a slice's record", record(slice), 0, false},
      {"the stack's record", record(stack), -1, false},
      {"the mean reference image's record", record(flat), -1, false},
      {"the mean dark image's record", record(dark), -1, false},
      {"the volume, beside the earlier volume's record", volume, -1, true},
      {"the stack, beside the earlier stack's record", stack, 0, true},
  };
  const auto clear = [&] {
    for (const std::string& folder : {world.reconstructionDirectory, world.temporaryDirectory()}) fs::remove_all(folder);
    for (const std::string& file : {flat, dark}) {
      fs::remove(file);
      fs::remove(record(file));
    }
  };
  const std::string users = "the user's own file";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    if (c.earlierRun) {
      ASSERT_FALSE(ReconstructionSetup(world).run(c.sliceId, control).empty());
      fs::remove(c.file);
    }
    fs::create_directories(fs::path(c.file).parent_path());
    kvr::test::writeFile(c.file, users);
    try {
      ReconstructionSetup(world).run(c.sliceId, control);
      ADD_FAILURE() << "the run started";
    } catch (const runs::RunRefused& e) {
      const std::string said = e.what();
      EXPECT_EQ(said.rfind("The reconstruction does not start: it would write over 1 file(s) in " +
                               fs::path(c.file).parent_path().string() + " that no record vouches for",
                           0),
                0u)
          << said;
      EXPECT_NE(said.find("(" + fs::path(c.file).filename().string() + ")"), std::string::npos) << said;
    }
    EXPECT_EQ(kvr::test::readFile(c.file), users);
    for (const bool yes : {false, true}) {
      std::vector<std::string> asked;
      const std::string made = ReconstructionSetup(world).run(c.sliceId, control, [&](const std::vector<std::string>& files) {
        asked = files;
        return yes;
      });
      EXPECT_EQ(asked, std::vector<std::string>{c.file});
      EXPECT_EQ(made.empty(), !yes);
      EXPECT_EQ(kvr::test::readFile(c.file) == users, !yes) << (yes ? "kept on yes" : "written over on no");
    }
  }
  // What an earlier run made is replaced unasked, a copy of it too (as
  // `cp -r` makes one: another inode and times, the same bytes).
  clear();
  ASSERT_EQ(ReconstructionSetup(world).run(-1, control), volume);
  const std::string copy = project.file("copy");
  fs::copy_file(volume, copy);
  fs::rename(copy, volume);
  const auto unasked = [](const std::vector<std::string>& files) {
    ADD_FAILURE() << "asked about " << files.front();
    return false;
  };
  const size_t pixels = size_t(world.width) * world.height;
  for (int i = 0; i < 4; ++i) writeImage("proj_", i, std::vector<float>(pixels, 0.5f));
  const std::string before = kvr::test::readFile(volume);
  EXPECT_EQ(ReconstructionSetup(world).run(-1, control, unasked), volume);
  EXPECT_NE(kvr::test::readFile(volume), before);
  // The same through a scratch folder that is a link to another disk: the
  // stack's record names it from where it really is.
  clear();
  fs::create_directories(project.file("elsewhere/tmp"));
  fs::create_directory_symlink(project.file("elsewhere/tmp"), world.temporaryDirectory());
  ASSERT_EQ(ReconstructionSetup(world).run(-1, control), volume);
  for (int i = 0; i < 4; ++i) writeImage("proj_", i, std::vector<float>(pixels, 0.25f));
  const std::string stackBefore = kvr::test::readFile(stack);
  EXPECT_EQ(ReconstructionSetup(world).run(-1, control, unasked), volume);
  EXPECT_NE(kvr::test::readFile(stack), stackBefore);
  fs::remove(world.temporaryDirectory());
  // A record another user wrote beside the volume (a folder shared with
  // them) vouches for nothing of this user's: the volume stays.
  if (::geteuid() != 0) return;  // only root gives a file to another user
  clear();
  ASSERT_EQ(ReconstructionSetup(world).run(-1, control), volume);
  ASSERT_EQ(::chown(record(volume).c_str(), 4242, 4242), 0);
  const std::string theirs = kvr::test::readFile(volume);
  EXPECT_THROW(ReconstructionSetup(world).run(-1, control), runs::RunRefused);
  EXPECT_EQ(kvr::test::readFile(volume), theirs);
}

// The yes covers the files the question named, as they were: one put in
// their place while the question is open stays byte for byte, and the run
// fails naming it.
TEST_F(ReconstructionSetupTest, TheYesCoversOnlyTheFilesTheQuestionNamed) {
  world.setNcpu(1, false);
  writeImages(4, 2, 1);
  const std::string volume = ReconstructionSetup(world).build(-1, control)->volumePath();
  fs::create_directories(world.reconstructionDirectory);
  kvr::test::writeFile(volume, "the user's file the question named");
  const std::string other = "another file put there during the question";
  try {
    ReconstructionSetup(world).run(-1, control, [&](const std::vector<std::string>&) {
      const std::string beside = project.file("beside");
      kvr::test::writeFile(beside, other);
      fs::rename(beside, volume);
      return true;
    });
    ADD_FAILURE() << "the run ended without a refusal";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("cannot write " + volume), std::string::npos) << e.what();
  }
  EXPECT_EQ(kvr::test::readFile(volume), other);
}

// A whole reconstruction, the mean images, the stack, the volume and every
// record made anew, then again beside them, writes no name its plan does not
// list; the second run replaces the unchanged earlier volume as runs did.
TEST_F(ReconstructionSetupTest, AReconstructionWritesOnlyTheNamesOfItsPlan) {
  struct OffThePlanFails {
    OffThePlanFails() { runs::namesOffThePlanFail(true); }
    ~OffThePlanFails() { runs::namesOffThePlanFail(false); }
  } offThePlanFails;
  world.setNcpu(1, false);
  writeImages(4, 2, 1);
  const std::string volume = ReconstructionSetup(world).run(-1, control);
  ASSERT_FALSE(volume.empty());
  const std::string first = kvr::test::readFile(volume);
  const size_t pixels = size_t(world.width) * world.height;
  for (int i = 0; i < 4; ++i) writeImage("proj_", i, std::vector<float>(pixels, 0.5f));
  for (int i = 0; i < 2; ++i) writeImage("ref_", i, std::vector<float>(pixels, 4.0f));
  EXPECT_EQ(ReconstructionSetup(world).run(-1, control), volume);
  EXPECT_NE(kvr::test::readFile(volume), first);
  // The slice's volume is a name of its own.
  EXPECT_FALSE(ReconstructionSetup(world).run(0, control).empty());
}
