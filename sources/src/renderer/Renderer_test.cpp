// Whole renders on the CPU of small detectors, checked against Beer-Lambert
// and the optical constants of water from xraylib, with chords computed here.

#include "Renderer.h"

#include "common/core/Device.h"
#include "common/core/Log.h"
#include "RendererTestSupport_test.h"
#include "common/testsupport/TempDir.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <omp.h>
#include <xraylib.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>

namespace {

using namespace render::test;
namespace fs = boost::filesystem;

constexpr double pi = 3.14159265358979323846;
constexpr int size = 24;
constexpr double half = 0.5e-3;  // m: half side of the cube, radius of the sphere

// Water at the line energy, from xraylib (cm2/g * 0.1 = m2/kg, times kg/m3).
const double muWater = CS_Total_CP("H2O", lineEnergy / 1000.0, nullptr) * 0.1 * 1000.0;
const double deltaWater = 1.0 - Refractive_Index_Re("H2O", lineEnergy / 1000.0, 1.0, nullptr);
const double lambda = 1.9864456832693028e-25 / (lineEnergy * 1.60217657e-19);

struct Geometry {
  const char* name;
  bool cone;
  bool sphere;
};

std::ostream& operator<<(std::ostream& os, const Geometry& g) { return os << g.name; }

class RenderedWater : public ::testing::TestWithParam<Geometry> {
 protected:
  static void SetUpTestSuite() { loadElements(); }
  void SetUp() override {
    world = lineSourceWorld(size, GetParam().cone, project.path().string());
    world.sampleComponents.push_back(waterObject(GetParam().sphere ? raster::test::makeSphere({}, 0.5f, 64, 128)
                                                                   : raster::test::makeCube(0.5f)));
  }
  double chord(int c, int r) const {
    const Ray ray = pixelRay(world, c, r, GetParam().cone);
    return GetParam().sphere ? sphereChord(ray, half) : cubeChord(ray, half);
  }
  // The preview of a mode, its central 4 x 4 pixels compared by `check`.
  template <class Check>
  void renderPreview(World::RenderMode mode, Check check) {
    world.renderMode = mode;
    Renderer renderer(world);
    renderer.render(out.path().string() + "/");
    const std::vector<float> image = readImage(out.file(World::getStrFromRender(mode) + "_0000.tif"));
    for (int r = size / 2 - 2; r < size / 2 + 2; ++r)
      for (int c = size / 2 - 2; c < size / 2 + 2; ++c) check(image[r * size + c], chord(c, r));
  }
  // A tessellated sphere lies within 0.2 % of its radius; the cube is exact.
  double chordTolerance() const { return GetParam().sphere ? 5e-3 : 1e-4; }

  kvr::test::TempDir project, out;
  World world;
};

TEST_P(RenderedWater, IntersectionLengthIsTheChord) {
  renderPreview(World::intersectionLength, [&](float v, double t) {
    EXPECT_TRUE(std::abs(v - t) < chordTolerance() * t) << v << " vs " << t;
  });
}

TEST_P(RenderedWater, ConvexObjectIsCrossedTwice) {
  renderPreview(World::nbrFaceCrossed, [](float v, double) { EXPECT_EQ(v, 2.0f); });
}

// Our element tables and xraylib's differ by a few per cent (FFAST/XCOM
// against xraylib's own compilations); the exponent is compared with that margin.
TEST_P(RenderedWater, AttenuationPercentFollowsBeerLambert) {
  renderPreview(World::attenuation, [&](float v, double t) {
    const double mut = -std::log(1.0 - v / 100.0);
    EXPECT_TRUE(std::abs(mut / (muWater * t) - 1.0) < 0.05) << mut << " vs " << muWater * t;
  });
}

TEST_P(RenderedWater, PhaseShiftIsTwoPiDeltaTOverLambda) {
  renderPreview(World::phaseShift, [&](float v, double t) {
    const double expected = 2 * pi * deltaWater * t / lambda;
    EXPECT_TRUE(std::abs(v / expected - 1.0) < 0.05) << v << " vs " << expected;
  });
}

TEST_P(RenderedWater, AttenuationImageInMemoryIsMuTimesT) {
  Renderer renderer(world);
  const MemoryImagePtr image = renderer.drawAttenuation(0);
  ASSERT_TRUE(image);
  const float* v = image->rowPtr<float>(0, 0);
  for (int r = size / 2 - 2; r < size / 2 + 2; ++r)
    for (int c = size / 2 - 2; c < size / 2 + 2; ++c)
      EXPECT_TRUE(std::abs(v[r * size + c] / (muWater * chord(c, r)) - 1.0) < 0.05) << v[r * size + c];
  renderer.cancel();
  EXPECT_FALSE(renderer.drawAttenuation(0));
}

// A full run without noise: (proj - dark) / (flat - dark) is the transmission.
TEST_P(RenderedWater, FlatAndDarkCorrectedProjectionIsTheTransmission) {
  world.n = 2;
  world.Nrefs = 2;
  world.Ndarks = 1;
  world.detector.screen.darkCountOffset = 10.0;
  Renderer renderer(world);
  renderer.render(out.path().string() + "/");
  const std::vector<float> flat = readImage(out.file("ref_0001.tif")), dark = readImage(out.file("dark_0000.tif"));
  const ObjectSample& water = world.sampleComponents[0].objectSample;
  const double mu = water.getAttenuation(renderer.spectrum.components.at(0).wavelength);
  EXPECT_TRUE(std::abs(mu / muWater - 1.0) < 0.05) << mu << " vs " << muWater;
  for (const char* name : {"proj_0000.tif", "proj_0001.tif"}) {
    const std::vector<float> proj = readImage(out.file(name));
    for (int r = size / 2 - 2; r < size / 2 + 2; ++r)
      for (int c = size / 2 - 2; c < size / 2 + 2; ++c) {
        const int p = r * size + c;
        ASSERT_GT(flat[p] - dark[p], 100.0f);
        const double transmission = (proj[p] - dark[p]) / (flat[p] - dark[p]);
        const double expected = std::exp(-mu * chord(c, r));
        EXPECT_TRUE(std::abs(transmission - expected) < 1e-3) << name << " " << transmission << " vs " << expected;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Geometries, RenderedWater,
                         ::testing::Values(Geometry{"parallelCube", false, false}, Geometry{"coneCube", true, false},
                                           Geometry{"parallelSphere", false, true},
                                           Geometry{"coneSphere", true, true}),
                         [](const ::testing::TestParamInfo<Geometry>& info) { return std::string(info.param.name); });

// A source inside a water sphere: every ray runs from the centre to the
// surface, so each pixel's attenuation is 1 - exp(-mu r) (Beer-Lambert with
// xraylib's mu), whatever the pixel.
TEST(SourceInsideWater, AttenuatesEachRayOverTheRadius) {
  loadElements();
  kvr::test::TempDir project, out;
  World world = lineSourceWorld(size, true, project.path().string());
  const double radius = 0.01;  // m, below d0: the sphere lies between source and detector's side
  ASSERT_LT(radius, world.d0);
  world.sampleComponents.push_back(waterObject(
      raster::test::makeSphere(glm::vec3(0.0f, 0.0f, float(-world.d0 * 1e3)), float(radius * 1e3), 64, 128)));
  world.renderMode = World::attenuation;
  Renderer renderer(world);
  renderer.render(out.path().string() + "/");
  const std::vector<float> image = readImage(out.file("attenuation_0000.tif"));
  // The facets lie between the vertex sphere and an inner one.
  const double inner = raster::test::sphereInnerRadiusFactor(64, 128);
  for (int p = 0; p < size * size; ++p) {
    const double minusLogT = -std::log(1.0 - image[size_t(p)] / 100.0);
    EXPECT_TRUE(minusLogT > muWater * radius * inner * 0.98 && minusLogT < muWater * radius * 1.02)
        << "pixel " << p << ": " << minusLogT << " vs " << muWater * radius;
  }
}

// Three parts one behind the other along the beam: two of water and a thin
// aluminium plate. The parts of one matter share a screen; each pixel's
// exponent is still the sum of every part's mu t, with xraylib's mu.
TEST(RenderedParts, AttenuateAsTheSumOfEachPartsMuT) {
  loadElements();
  kvr::test::TempDir project, out;
  World world = lineSourceWorld(size, false, project.path().string());
  using raster::test::makeBox;
  world.sampleComponents.push_back(waterObject(makeBox(glm::vec3(-0.4f, -0.4f, -1.3f), glm::vec3(0.4f, 0.4f, -0.5f))));
  SampleComponent plate = raster::test::makeComponent(makeBox(glm::vec3(-0.4f, -0.4f, 0.5f), glm::vec3(0.4f, 0.4f, 0.6f)), 2699.0);
  ASSERT_TRUE(plate.objectSample.setMaterialFormula("Al"));
  world.sampleComponents.push_back(plate);
  world.sampleComponents.push_back(waterObject(makeBox(glm::vec3(-0.4f, -0.4f, -0.4f), glm::vec3(0.4f, 0.4f, 0.4f))));
  const double muAl = CS_Total_CP("Al", lineEnergy / 1000.0, nullptr) * 0.1 * 2699.0;
  const double exponent = muWater * 2 * 0.8e-3 + muAl * 0.1e-3;
  world.renderMode = World::attenuation;
  Renderer renderer(world);
  renderer.render(out.path().string() + "/");
  const std::vector<float> image = readImage(out.file("attenuation_0000.tif"));
  const MemoryImagePtr inMemory = renderer.drawAttenuation(0);
  ASSERT_TRUE(inMemory);
  for (int r = size / 2 - 2; r < size / 2 + 2; ++r)
    for (int c = size / 2 - 2; c < size / 2 + 2; ++c) {
      const double minusLogT = -std::log(1.0 - image[size_t(r * size + c)] / 100.0);
      EXPECT_TRUE(std::abs(minusLogT / exponent - 1.0) < 0.05) << minusLogT << " vs " << exponent;
      const float muT = inMemory->rowPtr<float>(0, 0)[r * size + c];
      EXPECT_TRUE(std::abs(muT / exponent - 1.0) < 0.05) << muT << " vs " << exponent;
    }
}

class RenderRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { loadElements(); }
  void SetUp() override {
    world = lineSourceWorld(8, false, project.path().string());
    world.sampleComponents.push_back(waterObject(raster::test::makeCube(0.2f)));
    world.n = 3;
    world.Nrefs = 2;
    world.Ndarks = 2;
  }
  std::string prefix() const { return out.path().string() + "/"; }
  bool written(const std::string& name) const { return fs::exists(out.file(name)); }
  size_t fileCount() const {
    size_t n = 0;
    for (fs::directory_iterator it(out.path()), end; it != end; ++it) ++n;
    return n;
  }

  kvr::test::TempDir project, out;
  World world;
};

TEST_F(RenderRun, FullRunWritesTheThreeSeriesAndReportsEachImage) {
  std::atomic<int> calls{0}, lastSum[3] = {0, 0, 0};
  Renderer renderer(world);
  renderer.setProgressCallback([&](int current, int sum, int total, double runTime, int step) {
    ++calls;
    EXPECT_TRUE(current >= 0 && current < total);
    EXPECT_TRUE(runTime >= 0.0);
    EXPECT_EQ(total, step == 0 ? 3 : 2);
    if (sum > lastSum[step]) lastSum[step] = sum;
  });
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink sink;
  renderer.render(prefix());
  for (const char* name : {"proj_0000.tif", "proj_0001.tif", "proj_0002.tif", "ref_0000.tif", "ref_0001.tif",
                           "dark_0000.tif", "dark_0001.tif"})
    EXPECT_TRUE(written(name)) << name;
  EXPECT_EQ(fileCount(), 7u);
  EXPECT_EQ(calls, 7);
  EXPECT_EQ(lastSum[0], 3);
  EXPECT_EQ(lastSum[1], 2);
  EXPECT_EQ(lastSum[2], 2);
  EXPECT_TRUE(sink.contains("============ RUN TIME SUMMARY CPU ============"));
  EXPECT_TRUE(sink.contains("\t3. Mesh projection\t"));
  EXPECT_TRUE(sink.contains("\t16. Total runtime\t"));
  EXPECT_FALSE(renderer.isCancelled());
}

// Without noise, PSF and source blur a reference image is the open beam:
// the inverse-square and obliquity fall-off of the point source, times the
// counts of the beam on the axis.
TEST_F(RenderRun, ReferenceImageFollowsTheFalloffOfThePointSource) {
  world = lineSourceWorld(24, true, project.path().string());
  world.detector.screen.pixelSize_X = world.detector.screen.pixelSize_Y = 1e-3;  // corners 10 degrees off axis
  world.n = 1;
  world.renderMode = World::flat;
  Renderer renderer(world);
  renderer.render(prefix());
  const std::vector<float> flat = readImage(out.file("flat_0000.tif"));
  const double d2 = std::pow(world.d0 + world.d1, 2), p = world.detector.screen.pixelSize_X;
  const auto falloff = [&](int c, int r) {
    const double x = (c - 11.5) * p, y = (r - 11.5) * p;
    return d2 / std::sqrt((d2 + x * x) * (d2 + y * y)) * d2 / (d2 + x * x + y * y);
  };
  const double axis = flat[11 * 24 + 11] / falloff(11, 11);
  double err = 0.0;
  for (int r = 0; r < 24; ++r)
    for (int c = 0; c < 24; ++c) err = std::max(err, std::abs(flat[r * 24 + c] / axis / falloff(c, r) - 1.0));
  EXPECT_TRUE(err < 1e-5) << err;
  EXPECT_LT(flat[0], 0.97f * flat[11 * 24 + 11]);
}

TEST_F(RenderRun, SeriesLeaveTheCallersThreadCountAlone) {
  const int before = omp_get_max_threads();
  world.setNcpu(1, false);
  Renderer renderer(world);
  renderer.render(prefix());
  EXPECT_EQ(omp_get_max_threads(), before);
}

// Each file written whole is told, the band images too: a run's record lists them all.
TEST_F(RenderRun, BandImagesAreWrittenBesideTheirImage) {
  world.n = 1;
  world.saveImageComponentsSeparately = true;
  Renderer renderer(world);
  std::mutex mutex;
  std::set<std::string> told;
  renderer.setSavedCallback([&](const std::string& file) {
    std::lock_guard<std::mutex> lock(mutex);
    told.insert(file);
  });
  renderer.render(prefix() + "preview_");
  EXPECT_TRUE(written("preview_proj_0000.tif"));
  EXPECT_TRUE(written("preview_proj_0000_component_000.tif"));
  EXPECT_EQ(fileCount(), 2u);
  EXPECT_EQ(told, (std::set<std::string>{prefix() + "preview_proj_0000.tif",
                                         prefix() + "preview_proj_0000_component_000.tif"}));
}

TEST_F(RenderRun, CancelBeforeTheRunWritesNothing) {
  Renderer renderer(world);
  bool called = false;
  renderer.setProgressCallback([&](int, int, int, double, int) { called = true; });
  renderer.cancel();
  EXPECT_NO_THROW(renderer.render(prefix()));
  EXPECT_EQ(fileCount(), 0u);
  EXPECT_FALSE(called);
}

// One thread: the cancel from the first progress call stops the series after
// that image, and the reference and dark series return at once.
TEST_F(RenderRun, CancelDuringTheRunKeepsTheImagesWrittenAndStops) {
  world.setNcpu(1, false);
  Renderer renderer(world);
  renderer.setProgressCallback([&](int, int, int, double, int) { renderer.cancel(); });
  EXPECT_NO_THROW(renderer.render(prefix()));
  EXPECT_TRUE(renderer.isCancelled());
  EXPECT_TRUE(written("proj_0000.tif"));
  EXPECT_EQ(fileCount(), 1u);
}

TEST_F(RenderRun, UnsavableImagesFailTheRunNamingThem) {
  Renderer renderer(world);
  int finished = 0;
  renderer.setProgressCallback([&](int, int, int, double, int) { ++finished; });
  try {
    renderer.render(prefix() + "missing/");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("3 image(s) could not be saved"), std::string::npos) << message;
    EXPECT_NE(message.find("missing/proj_0002.tif"), std::string::npos) << message;
    EXPECT_NE(message.find("/missing does not exist; create it"), std::string::npos) << "and why: " << message;
    // The list says what failed, not which function of the writer.
    EXPECT_EQ(message.find("writeToTiffFile"), std::string::npos) << message;
  }
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(fileCount(), 0u);
}

TEST_F(RenderRun, MismatchedMatrixListsAreRefusedBeforeAnyImage) {
  const auto matrices = world.getMatrices();
  world.projectionMatrices = std::get<0>(matrices);
  world.transformationMatrices = {std::get<1>(matrices).at(0)};
  Renderer renderer(world);
  EXPECT_THROW(renderer.render(prefix()), std::invalid_argument);
  EXPECT_EQ(fileCount(), 0u);
}

TEST_F(RenderRun, AttenuationImageOfAMissingProjectionIsRefused) {
  Renderer renderer(world);
  for (int projection : {-1, 3, std::numeric_limits<int>::max()})
    EXPECT_THROW(renderer.drawAttenuation(projection), std::invalid_argument) << projection;
}

TEST_F(RenderRun, MonteCarloPreviewIsRefused) {
  world.n = 1;
  world.renderMode = World::MCS_total;
  Renderer renderer(world);
  EXPECT_THROW(renderer.render(prefix()), std::invalid_argument);
  EXPECT_EQ(fileCount(), 0u);
}

// An object without material fails its band: the series stops (cancel flag
// set for the other threads) and the error leaves render.
TEST_F(RenderRun, FailingBandEndsTheRunWithItsError) {
  world.sampleComponents[0].objectSample.resetMaterial();
  Renderer renderer(world);
  EXPECT_THROW(renderer.render(prefix()), std::runtime_error);
  EXPECT_TRUE(renderer.isCancelled());
  EXPECT_EQ(fileCount(), 0u);
}

// What the set-up's checks would refuse, given to the renderer past them:
// whatever makes a pixel NaN or infinite, no image of it is written and
// the run fails naming the image and the first cause it finds.
struct NonFiniteCase {
  const char* name;
  World::RenderMode mode;
  std::function<void(World&, Spectrum&)> spoil;
  const char* cause;
};

std::ostream& operator<<(std::ostream& os, const NonFiniteCase& c) { return os << c.name; }

// Water of a density beyond single precision in the middle of the field:
// its attenuation is infinite, and NaN where a ray meets 0 m of it.
void infinitelyDenseWater(World& w, Spectrum&) {
  w.sampleComponents[0] = waterObject(raster::test::makeCube(0.05f));
  w.sampleComponents[0].objectSample.density = 1e300;
}

const NonFiniteCase kNonFinite[] = {
    {"DensityBeyondSinglePrecision", World::proj, infinitelyDenseWater,
     "the material H2O at a density of 1e+300 kg/m3 gives an attenuation or phase per metre that is not a finite "
     "number in band 1 of 1"},
    {"AttenuationImageOfSuchADensity", World::attenuation, infinitelyDenseWater,
     "the material H2O at a density of 1e+300 kg/m3 gives"},
    {"BandOfInfiniteFlux", World::proj,
     [](World&, Spectrum& s) { s.components[0].detectedFlux = std::numeric_limits<float>::infinity(); },
     "the spectrum's band 1 of 1"},
};

class NonFiniteImages : public RenderRun, public ::testing::WithParamInterface<NonFiniteCase> {};

TEST_P(NonFiniteImages, AreNeverWrittenAndFailTheRunNamingTheImageAndTheCause) {
  world.n = 1;
  world.renderMode = GetParam().mode;
  Spectrum spectrum;
  RunControl control;
  ASSERT_TRUE(spectrum.init(world, control));
  GetParam().spoil(world, spectrum);
  Renderer renderer(world);
  renderer.useSpectrum(spectrum);
  const std::string image = prefix() + World::getStrFromRender(GetParam().mode) + "_0000.tif";
  try {
    renderer.render(prefix());
    FAIL() << "the run ended without an error";
  } catch (const std::runtime_error& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("Image " + image + " was not written: "), std::string::npos) << message;
    EXPECT_NE(message.find("are not finite numbers (NaN or infinite)"), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().cause), std::string::npos) << message;
  }
  EXPECT_TRUE(renderer.isCancelled());
  EXPECT_EQ(fileCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(RenderRun, NonFiniteImages, ::testing::ValuesIn(kNonFinite),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a usable device each rendering thread logs its failed selection and
// the run fails on its first device allocation; nothing is written.
TEST_F(RenderRun, ListedGpuWithoutDeviceFailsTheRun) {
  if (kvr::cudaDeviceCount() > 0) GTEST_SKIP() << "a CUDA device is present";
  world.setGPUids({0}, false);
  Renderer renderer(world);
  kvr::log::CaptureSink sink;
  EXPECT_THROW(renderer.render(prefix()), std::runtime_error);
  EXPECT_TRUE(renderer.useGpu);
  EXPECT_TRUE(sink.contains("Setting GPU id to 0 failed with the error: "));
  EXPECT_EQ(fileCount(), 0u);
}

// useGpu stays set once a series had GPUs; a World listing none then has no
// device to deal out to the threads, and the run stays on the current device.
TEST_F(RenderRun, GpuFlagWithoutListedGpusKeepsTheCurrentDevice) {
  Renderer renderer(world);
  renderer.useGpu = true;
  if (kvr::cudaDeviceCount() == 0)
    EXPECT_THROW(renderer.render(prefix()), std::runtime_error);
  else
    EXPECT_NO_THROW(renderer.render(prefix()));
}

// The device twin of the whole pipeline, noise off, with phase contrast.
TEST_F(RenderRun, GpuRenderMatchesTheCpuRender) {
  if (kvr::cudaDeviceCount() == 0) GTEST_SKIP() << "no CUDA device";
  world.n = 1;
  world.disablePhaseSim = false;
  world.detector.screen.pixelSize_X = world.detector.screen.pixelSize_Y = 1e-5;
  std::vector<float> images[2];
  for (bool gpu : {false, true}) {
    world.setGPUids(gpu ? std::vector<std::int32_t>{0} : std::vector<std::int32_t>{}, false);
    Renderer renderer(world);
    renderer.render(prefix() + (gpu ? "gpu_" : "cpu_"));
    images[gpu] = readImage(out.file(gpu ? "gpu_proj_0000.tif" : "cpu_proj_0000.tif"));
  }
  double err = 0.0;
  for (size_t p = 0; p < images[0].size(); ++p)
    err = std::max(err, double(std::abs(images[1][p] - images[0][p]) / std::max(1.0f, std::abs(images[0][p]))));
  EXPECT_TRUE(err < 1e-4) << err;
}

// Propagation only moves intensity about: the fringes at the cube's edges
// change single pixels strongly, the image total hardly at all (the beam map
// is flat to 1e-9 over this small parallel-beam detector).
TEST_F(RenderRun, PhaseContrastShowsEdgeFringesAndKeepsTheTotal) {
  world = lineSourceWorld(32, false, project.path().string());
  world.detector.screen.pixelSize_X = world.detector.screen.pixelSize_Y = 1e-5;
  world.sampleComponents.push_back(waterObject(raster::test::makeCube(0.05f)));
  std::vector<float> images[2];
  for (bool phase : {false, true}) {
    world.disablePhaseSim = !phase;
    const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
    kvr::log::CaptureSink sink;
    Renderer renderer(world);
    renderer.render(prefix() + (phase ? "phase_" : "plain_"));
    EXPECT_EQ(sink.contains("phase simulation enabled"), phase);
    images[phase] = readImage(out.file(phase ? "phase_proj_0000.tif" : "plain_proj_0000.tif"));
  }
  double total[2] = {0, 0}, largest = 0;
  for (size_t p = 0; p < images[0].size(); ++p) {
    total[0] += images[0][p];
    total[1] += images[1][p];
    largest = std::max(largest, double(std::abs(images[1][p] - images[0][p]) / images[0][p]));
  }
  EXPECT_TRUE(std::abs(total[1] / total[0] - 1.0) < 1e-4) << total[0] << " vs " << total[1];
  EXPECT_GT(largest, 0.05);
}

}  // namespace
