#include "runs/RunChecks.h"

#include "common/core/NumericUtils.h"
#include "common/image/ImageFileUtils.h"
#include "common/image/MemoryImage.h"
#include "renderer/casting/MeshProjection.h"
#include "runs/RunsTestSupport_test.h"
#include "runs/SeriesRecord.h"
#include "runs/SetupFigures.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <glm/mat4x4.hpp>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

namespace {

class RunChecksTest : public ::testing::Test {
protected:
  void SetUp() override {
    world = runs::test::projectWorld(8, false, project);
    world.projectLoaded = true;
    world.sampleComponents.push_back(runs::test::sphereOf("H2O", 1000, 1.0f));
    world.n = 3;
    world.Nrefs = 2;
    world.Ndarks = 1;
  }
  // One float32 image of the detector and its header allowance.
  double imageBytes() const { return double(world.width) * world.height * 4 + 16384; }

  kvr::test::TempDir project;
  World world;
};

// The delivered value of a pixel is (electrons x gain + dark offset of every
// frame) / (frames when averaged), cut at maxCount for each summed frame: a
// flat field saturates once its dark level, counts and two deviations reach
// that. Here the camera adds 100 counts and 10 electrons a second to each of
// 4 frames of 1 s, at 2 counts an electron: 480 counts summed, 120 averaged.
TEST(FlatFieldLevels, CountTheDarkLevelAgainstTheSaturationOfTheDeliveredImage) {
  NoiseSettings camera;
  camera.countsPerElectron = 2;
  camera.darkCountOffset = 100;
  camera.darkElectronPerSeconds = 10;
  camera.exposureTime = 1;
  camera.readoutDeviation = 0;
  camera.maxCount = 1000;
  camera.accumulation = 4;
  SpectrumComponent band;
  band.detectedFlux = 100;
  band.efficiency = 1;
  band.electronFlux = 100;
  struct Case {
    bool averaged;
    float counts;
    double expectedCounts, dark, saturation;
    bool saturates;
  };
  // A sum of 3600 counts stays below 4000 without the dark level, as an
  // average of 900 stays below 1000: the dark level makes both saturate.
  const Case cases[] = {{false, 3000, 3000, 480, 4000, false}, {false, 3600, 3600, 480, 4000, true},
                        {true, 3000, 750, 120, 1000, false},   {true, 3600, 900, 120, 1000, true}};
  for (const Case& c : cases) {
    camera.averageAccumulation = c.averaged;
    band.counts = c.counts;
    Noise noise;
    noise.init(camera, false, {band});
    const runs::FlatFieldLevel level = runs::flatFieldLevel(noise);
    EXPECT_DOUBLE_EQ(level.counts, c.expectedCounts) << c.counts;
    EXPECT_DOUBLE_EQ(level.darkLevel, c.dark) << c.counts;
    EXPECT_DOUBLE_EQ(level.saturation, c.saturation) << c.counts;
    EXPECT_LT(level.deviation, 0.02 * level.counts) << c.counts;  // small beside the margins above
    EXPECT_EQ(level.saturates(), c.saturates) << c.averaged << " " << c.counts;
  }
}

TEST_F(RunChecksTest, TheSeriesSizeCountsEveryImageOfEverySeries) {
  EXPECT_EQ(runs::acquisitionBytes(world), 6 * imageBytes());
  world.saveImageComponentsSeparately = true;
  world.components = 2;  // each projection and reference image also writes its two band images
  EXPECT_EQ(runs::acquisitionBytes(world), (3 * 3 + 2 * 3 + 1) * imageBytes());
  world.projectionMatrices.assign(5, glm::dmat4(1.0));  // the matrices set the projections
  EXPECT_EQ(runs::acquisitionBytes(world), (5 * 3 + 2 * 3 + 1) * imageBytes());
}

TEST_F(RunChecksTest, ASeriesFitsTheFreeSpaceToTheByte) {
  const double needed = runs::acquisitionBytes(world);
  EXPECT_TRUE(runs::renderErrors(world, world.projectionsDirectory, needed).empty());
  const auto errors = runs::renderErrors(world, world.projectionsDirectory, needed - 1);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors.at("disk").find("(3 projection(s), 2 reference and 1 dark image(s) of 8 x 8 pixels), the disk of " +
                                   world.projectionsDirectory + " has "),
            std::string::npos)
      << errors.at("disk");
}

TEST_F(RunChecksTest, CountsThatAreNotFiniteAreNamed) {
  EXPECT_TRUE(runs::renderErrors(world, world.projectionsDirectory).empty());
  world.exposureTime = 1e300;
  const auto errors = runs::renderErrors(world, world.projectionsDirectory);
  ASSERT_EQ(errors.count("counts"), 1u);
  EXPECT_EQ(errors.at("counts").rfind("The camera counts of the spectrum are not finite numbers", 0), 0u);
}

// A re-run over an earlier acquisition: the images it replaces count as free,
// and each image is estimated by what an earlier one of its kind takes on
// disk (a uniform image compresses to a small fraction of its floats), with
// room for one image written beside its predecessor. Files that are not the
// run's own (another index, another name) are left out.
TEST_F(RunChecksTest, ARunOverItsEarlierImagesNeedsRoomForOneMore) {
  namespace fs = boost::filesystem;
  fs::create_directories(world.projectionsDirectory);
  std::vector<float> uniform(64, 1000.0f);
  const MemoryImagePtr image = wrapMemoryImage(uniform.data(), 8, 8, 1);
  for (const char* name : {"proj_0000.tif", "proj_0001.tif", "proj_0002.tif", "ref_0000.tif", "ref_0001.tif",
                           "dark_0000.tif", "proj_0003.tif", "proj_2.tif", "notes.tif"})
    writeToTiffFile(fs::path(world.projectionsDirectory) / name, *image);
  const double one = double(fs::file_size(fs::path(world.projectionsDirectory) / "proj_0000.tif"));
  ASSERT_LT(one, imageBytes() / 2);
  // Six images replaced and one beside its predecessor: the disk needs room for one.
  EXPECT_TRUE(runs::renderErrors(world, world.projectionsDirectory, one).empty());
  const auto errors = runs::renderErrors(world, world.projectionsDirectory, one - 1);
  ASSERT_EQ(errors.count("disk"), 1u);
  EXPECT_NE(errors.at("disk").find(" in earlier images that the run replaces."), std::string::npos)
      << errors.at("disk");
}

// Earlier images of another detector size tell nothing of the new ones: they
// count as free, and the new images are estimated uncompressed.
TEST_F(RunChecksTest, EarlierImagesOfAnotherSizeAreOnlyFreed) {
  namespace fs = boost::filesystem;
  fs::create_directories(world.projectionsDirectory);
  std::vector<float> uniform(16, 1000.0f);
  const MemoryImagePtr image = wrapMemoryImage(uniform.data(), 4, 4, 1);
  writeToTiffFile(fs::path(world.projectionsDirectory) / "dark_0000.tif", *image);
  const double old = double(fs::file_size(fs::path(world.projectionsDirectory) / "dark_0000.tif"));
  const double needed = runs::acquisitionBytes(world) + imageBytes();
  EXPECT_TRUE(runs::renderErrors(world, world.projectionsDirectory, needed - old).empty());
  EXPECT_EQ(runs::renderErrors(world, world.projectionsDirectory, needed - old - 1).count("disk"), 1u);
}

// The set-up's own faults and those of the file come first: nothing is computed for them.
TEST_F(RunChecksTest, AnAcquisitionReportsTheSetUpAndFileFaultsAlone) {
  world.readFaults["n"] = "n = 2.5: stored";
  world.exposureTime = 0;
  const auto errors = runs::acquisitionErrors(world, world.projectionsDirectory, 0);
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors.at("n"), "n = 2.5: stored");
  EXPECT_EQ(errors.count("exposureTime"), 1u);
}

// A user's run into a shared sticky folder (as /tmp) whose series record
// another user wrote could not replace it: the run is refused before it
// starts, naming the record and its owner. Root, the folder's owner and the
// record's may replace it, and so may anyone in a folder without the
// sticky bit. The check runs as the user nobody, which only root can do.
TEST_F(RunChecksTest, AnotherUsersSeriesRecordInAStickyFolderIsNamed) {
  const passwd* nobody = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
  if (!nobody) GTEST_SKIP() << "switching users needs root and a user nobody";
  boost::filesystem::permissions(project.path(), boost::filesystem::perms(0755));
  const std::string shared = project.file("shared"), record = runs::seriesRecordPath(shared);
  boost::filesystem::create_directory(shared);
  kvr::test::writeFile(record, "root's record");
  const auto asNobody = [&](mode_t folderMode) {
    ::chmod(shared.c_str(), folderMode);
    if (::seteuid(nobody->pw_uid) != 0) return std::string("seteuid failed");
    const std::string said = runs::foreignSeriesRecordFault(shared);
    return ::seteuid(0) == 0 ? said : std::string("seteuid back failed");
  };
  EXPECT_EQ(asNobody(01777), "The series record " + record +
                                 " was written by another user (user id 0), and in this folder only a file's owner "
                                 "may replace it: the run could not keep its record beside its images. Ask its "
                                 "owner to remove it, or choose another projections folder.");
  EXPECT_EQ(asNobody(0777), "");
  ::chmod(shared.c_str(), 01777);
  EXPECT_EQ(runs::foreignSeriesRecordFault(shared), "");
  ASSERT_EQ(::lchown(record.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  EXPECT_EQ(asNobody(01777), "");
}

// Samples whose memory lies in the crossings of their surfaces or in their
// number of objects, as a small detector shows them: one triangle written
// 20,000 times over (each ray through it crosses it 20,000 times), and a
// thousand copies of one sphere at one place (one matter: a screen for all
// of them, beside the screen of the one being cast).
struct MemoryCase {
  const char* name;
  std::function<SampleComponent(int copies)> shape;  // the shape's surface written `copies` times
  int copies;
  bool asObjects;         // the copies as objects of their own, else as one mesh
  int crossingsPerShape;  // of a ray through the shape once
};

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

SampleComponent triangles(int copies) {
  auto mesh = std::make_shared<Mesh>();
  for (int k = 0; k < copies; ++k)
    raster::test::addTriangle(*mesh, glm::vec3(-1.5f, -1.5f, 0), glm::vec3(1.5f, -1.5f, 0), glm::vec3(0, 1.5f, 0));
  mesh->loaded = true;
  SampleComponent component = raster::test::makeComponent(mesh, 1000);
  component.objectSample.setMaterialFormula("H2O");
  return component;
}

const MemoryCase kMemoryCases[] = {
    {"repeatedTriangle", triangles, 20000, false, 1},
    {"thousandSpheres", [](int) { return runs::test::sphereOf("H2O", 1000, 1.5f, 8, 16); }, 1000, true, 2},
};

class RunMemory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(RunMemory, IsForeseenAndARunBeyondTheMachineIsRefusedNamingIt) {
  const MemoryCase& k = GetParam();
  kvr::test::TempDir project;
  World world = runs::test::projectWorld(48, false, project);
  world.projectLoaded = true;
  world.n = 2;
  // The pixels one shape covers, from a cast of it alone.
  world.sampleComponents.assign(1, k.shape(1));
  const auto [projections, scenes, inverses] = world.getMatrices();
  std::vector<ProjectionScreen> screens(1, ProjectionScreen(world.width, world.height));
  projectMeshesCpu(world, glm::mat4(scenes[0]), glm::mat4(projections[0]), glm::mat4(inverses[0]), screens, 1);
  double covered = 0;
  for (const std::vector<float>& hits : screens[0].distances) covered += hits.empty() ? 0 : 1;
  ASSERT_GT(covered, 100);
  const double triangles = double(world.sampleComponents[0].objectSample.meshes.begin()->second->triangles.size());
  world.sampleComponents.assign(k.asObjects ? size_t(k.copies) : 1, k.shape(k.asObjects ? 1 : k.copies));

  const runs::RunMemory need = runs::runMemory(world);
  const double pixels = 48.0 * 48.0;
  EXPECT_EQ(need.objects, k.asObjects ? std::uint64_t(k.copies) : 1u);
  EXPECT_GE(need.crossings, covered * k.copies * k.crossingsPerShape);
  EXPECT_LE(need.crossings, pixels * k.copies * triangles);
  // Each thread: the distance lists of the part being cast, its crossings,
  // and the path lengths and counts of its matter; never a screen per part.
  EXPECT_GE(need.bytes, need.threads * (pixels * (24 + 8) + std::min(need.crossings, 1e6) * 4));
  EXPECT_LT(need.bytes, need.threads * (pixels * 200 + need.crossings * 12));

  EXPECT_EQ(runs::acquisitionErrors(world, world.projectionsDirectory, -1, need.bytes).count("memory"), 0u);
  const auto errors = runs::acquisitionErrors(world, world.projectionsDirectory, -1, need.bytes / 2);
  ASSERT_EQ(errors.count("memory"), 1u) << ::testing::PrintToString(errors);
  const std::string said = errors.at("memory");
  EXPECT_NE(said.find("the machine allows the program " + bytesText(need.bytes / 2).toStdString()), std::string::npos)
      << said;
}

INSTANTIATE_TEST_SUITE_P(Table, RunMemory, ::testing::ValuesIn(kMemoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
