/*
 * Checks a World's defaults, the exchange of its thread count and GPU list with the stored
 * settings, and values it derives from its fields, such as pixel sizes, volume geometry and
 * scatter blur. A World reads the settings while it is constructed, so those tests write to the
 * store first and then build a new World to see the effect. The store outlives each World and is
 * shared by the settings tests, so their fixture removes the two keys around each one. The other
 * tests set fields directly and compare results.
 */
#include "World.h"

#include "common/core/ApplicationConstants.h"
#include "common/core/Log.h"
#include "common/core/ThreadCount.h"

#include <QSettings>

#include <gtest/gtest.h>
#include <omp.h>

namespace {

// QSettings cannot be copied; returning the temporary works through guaranteed copy elision, and
// returning a named local would not compile. Objects opened on the same names within one process
// see each other's changes at once.
QSettings settings() {
  return QSettings(QString::fromStdString(ORGANIZATION_NAME), QString::fromStdString(APPLICATION_NAME));
}

// Clearing beforehand drops values left by an interrupted run, and clearing afterwards keeps a
// stored count or GPU list from reaching later tests.
class WorldSettings : public ::testing::Test {
protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    QSettings s(QString::fromStdString(ORGANIZATION_NAME), QString::fromStdString(APPLICATION_NAME));
    s.remove("Ncpu");
    s.remove("GPUids");
    s.sync();
  }
};

TEST_F(WorldSettings, DefaultsWithoutStoredSettings) {
  const World w;
  EXPECT_FALSE(w.projectLoaded);
  EXPECT_DOUBLE_EQ(w.d0, 0.3);
  EXPECT_DOUBLE_EQ(w.d1, 0.3);
  EXPECT_EQ(w.width, 1023);
  EXPECT_EQ(w.height, 511);
  EXPECT_EQ(w.n, 300);
  EXPECT_EQ(w.Nrefs, 30);
  EXPECT_EQ(w.components, 4);
  EXPECT_EQ(w.componentsStrategy, "Linear");
  EXPECT_EQ(w.Nparticles, 1000000);
  EXPECT_EQ(w.seed, 34537u);
  EXPECT_EQ(w.maxScatter, -1);
  EXPECT_EQ(w.angularSubsampling, 10);
  EXPECT_FLOAT_EQ(w.minTransmission, 0.001f);
  EXPECT_FLOAT_EQ(w.rotationAxis, 0.5f);
  EXPECT_EQ(w.source.type, 1);
  EXPECT_EQ(w.source.anodeCompound, "Tungsten");
  EXPECT_EQ(w.detector.scintillator.formula, "CsI");
  EXPECT_DOUBLE_EQ(w.detector.thickness, 0.0002);
  EXPECT_EQ(w.detector.mtf.model, 2);
  EXPECT_FALSE(w.detector.mtf.data.empty());
  // Without a stored count the default depends on the machine, so it is compared with the OpenMP
  // runtime and not with a fixed number.
  EXPECT_EQ(w.Ncpu, omp_get_max_threads());
  EXPECT_TRUE(w.GPUids.empty());
}

TEST_F(WorldSettings, NcpuOfMinusOneMeansAllThreadsAndZeroNeverReachesOpenMP) {
  World w;
  // Assigning the field bypasses the bounding in setNcpu, so getNcpu has to turn whatever it finds
  // into a usable count.
  w.Ncpu = -1;
  EXPECT_EQ(w.getNcpu(), omp_get_max_threads());
  w.Ncpu = 0;  // what a non-numeric stored setting gives
  EXPECT_EQ(w.getNcpu(), 1);
  w.Ncpu = 100000;
  EXPECT_EQ(w.getNcpu(), maxThreadCount());
}

// 100000 threads overflow the OpenMP runtime's stack as a region starts: the
// count is bounded wherever it enters, the stored setting included.
TEST_F(WorldSettings, ThreadCountsBeyondTheMachineAreBounded) {
  ASSERT_GE(maxThreadCount(), 64);
  World w;
  kvr::log::CaptureSink log;
  w.setNcpu(100000, true);
  EXPECT_EQ(w.Ncpu, maxThreadCount());
  EXPECT_TRUE(log.contains("Thread count: 100000 threads are more than this machine runs"));
  // The bounded count is what gets stored, not the 100000 asked for.
  EXPECT_EQ(settings().value("Ncpu").toInt(), maxThreadCount());
  // Written straight to the store, past setNcpu, so that the bound must be applied when the next
  // World reads it.
  settings().setValue("Ncpu", 100000);
  EXPECT_EQ(World().Ncpu, maxThreadCount());
  EXPECT_TRUE(log.contains("Setting Ncpu: 100000 threads are more than this machine runs"));
  w.setNcpu(maxThreadCount(), false);
  EXPECT_EQ(w.Ncpu, maxThreadCount());
  // The field keeps -1 as given; only getNcpu turns it into a number of threads.
  w.setNcpu(-1, false);
  EXPECT_EQ(w.Ncpu, -1);
}

struct GpuListCase {
  const char* stored;
  std::vector<std::int32_t> expected;
};

class GpuListSetting : public WorldSettings, public ::testing::WithParamInterface<GpuListCase> {};

TEST_P(GpuListSetting, IsParsedAtConstruction) {
  settings().setValue("GPUids", GetParam().stored);
  EXPECT_EQ(World().GPUids, GetParam().expected);
}

// Blanks separate entries, and doubled or trailing ones add none. A word that is no number becomes
// 0 and keeps its place, so "2 gpu 5" gives 2, 0, 5.
INSTANTIATE_TEST_SUITE_P(Texts, GpuListSetting,
                         ::testing::Values(GpuListCase{"1  3 ", {1, 3}}, GpuListCase{"2 gpu 5", {2, 0, 5}},
                                           GpuListCase{"", {}}));

TEST_F(WorldSettings, SavedChoicesReachTheNextWorld) {
  World w;
  w.setGPUids({2, 0}, true);
  w.setNcpu(3, true);
  // A blank follows each id, the last included, and the reader has to accept that form.
  EXPECT_EQ(settings().value("GPUids").toString(), QString("2 0 "));
  const World next;
  EXPECT_EQ(next.GPUids, (std::vector<std::int32_t>{2, 0}));
  EXPECT_EQ(next.Ncpu, 3);
  w.setGPUids({}, true);
  EXPECT_EQ(settings().value("GPUids").toString(), QString(""));
  // With false the choice stays in this World alone: the next one still reads the 3 stored
  // earlier.
  w.setNcpu(5, false);
  EXPECT_EQ(World().Ncpu, 3);
}

TEST(WorldCopies, ShareMeshesAndMaterials) {
  World a;
  SampleComponent component;
  component.objectSample.meshes[boost::filesystem::path("a.stl")] = std::make_shared<Mesh>();
  a.sampleComponents.push_back(component);
  const World b = a;
  // Comparing shared pointers compares addresses, so this holds only if the copy refers to the
  // same mesh object and not to an equal one.
  EXPECT_EQ(b.getObjectSample(0).meshes.begin()->second, a.getObjectSample(0).meshes.begin()->second);
}

TEST(WorldGeometry, PixelSizesFollowTheLens) {
  World w;
  w.detector.screen.pixelSize_X = 0.0001;
  w.detector.lens.magnification = 2.0;
  w.detector.lens.directCoupling = false;
  // The lens magnification divides the screen's pixel: 0.0001 / 2 = 0.00005. Direct coupling
  // ignores the magnification.
  EXPECT_DOUBLE_EQ(w.getPixelSizeX(), 0.00005);
  w.detector.lens.directCoupling = true;
  EXPECT_DOUBLE_EQ(w.getPixelSizeX(), 0.0001);
  EXPECT_DOUBLE_EQ(w.getPixelSizeAtRotationAxis(), 0.00005);  // d0 = d1
}

TEST(WorldGeometry, AutomaticReconstructionGeometry) {
  World w;
  w.detector.screen.pixelSize_X = 0.0001;
  w.detector.screen.pixelSize_Y = 0.0002;
  // While the automatic mode is off the update must leave the geometry alone, so the volume size
  // is still 1.
  w.autoGeomConfig = false;
  w.updateAutoGeomConfig();
  EXPECT_EQ(w.volumeSize_x, 1);
  w.autoGeomConfig = true;
  // A position other than zero, to show that the update resets it.
  w.volumePos_x = 4;
  w.updateAutoGeomConfig();
  // Half the detector pixel, as d0 and d1 are equal. Both x and y follow pixelSize_X, and z
  // follows pixelSize_Y: 0.0002 / 2 = 0.0001. The voxel counts likewise take the width twice and
  // the height once.
  EXPECT_FLOAT_EQ(w.voxelSize_x, 0.00005f);
  EXPECT_FLOAT_EQ(w.voxelSize_y, 0.00005f);
  EXPECT_FLOAT_EQ(w.voxelSize_z, 0.0001f);
  EXPECT_EQ(w.volumeSize_x, 1023);
  EXPECT_EQ(w.volumeSize_y, 1023);
  EXPECT_EQ(w.volumeSize_z, 511);
  EXPECT_EQ(w.volumePos_x, 0.f);
  EXPECT_EQ(w.rotationAxis, 0.f);
}

TEST(WorldGeometry, ScatterBlur) {
  World w;
  EXPECT_NEAR(w.getScatterBlur(), 0.3 * 1.533 / 2.355 * 0.5, 1e-15);
  // The same result as a rounded literal, which guards against a slip in the expression above.
  EXPECT_NEAR(w.getScatterBlur(), 0.097643, 1e-6);
  w.autoScatterBlur = false;
  w.scatterBlur = 0.002;
  EXPECT_EQ(w.getScatterBlur(), 0.002);
}

TEST(WorldSample, CountsBodiesAndFindsComponentsByName) {
  World w;
  EXPECT_EQ(w.getNbObjects(), 0u);
  SampleComponent c;
  c.name = "body";
  SampleSubComponent s;
  s.name = "body#1";
  // The component counts as a body itself, so with two subcomponents the total is 3.
  c.sampleSubComponents = {s, s};
  w.sampleComponents.push_back(c);
  EXPECT_EQ(w.getNbObjects(), 3u);
  EXPECT_TRUE(w.hasComponent("body"));
  EXPECT_FALSE(w.hasComponent("body#1"));
  // Both subcomponents are equal copies, so only the address shows that the right one is returned,
  // and by reference.
  EXPECT_EQ(&w.getSubObjectSample(0, 1), &w.sampleComponents[0].sampleSubComponents[1].objectSample);
}

}  // namespace
