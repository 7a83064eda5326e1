#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <boost/filesystem.hpp>

#include "common/core/Device.h"
#include "common/core/Log.h"
#include "MCS/geometry/Meshed.h"
#include "MCS/EngineScene_test.h"
#include "MCS/global/GpuServices.h"
#include "MCS/VRML.h"
#include "common/testsupport/AtAName.h"
#include "common/testsupport/TempDir.h"
#include "common/testsupport/Watchdog.h"

using namespace mcs;
using namespace mcs::test;

namespace {

std::vector<std::vector<float>> readCsv(const std::string& path) {
  std::vector<std::vector<float>> rows;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    std::vector<float> row;
    std::stringstream fields(line);
    std::string field;
    while (std::getline(fields, field, ',')) row.push_back(std::stof(field));
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

TEST(SimulationBuilder, WorldBoxFirstAndParentsMustExist) {
  SimulationBuilder engine;
  EXPECT_THROW(engine.addObject(std::make_shared<Meshed>(false), -1, -1, glm::vec3(1), 0), std::runtime_error);
  EXPECT_TRUE(engine.objects.empty());
  auto world = std::make_shared<Aabb>(glm::vec3(0), glm::vec3(1), false);
  EXPECT_EQ(engine.addObject(world, 7, -1, glm::vec3(1), 0.9f), 0);
  EXPECT_EQ(world->parent, -1);
  engine.addObject(std::make_shared<Aabb>(false), 0, -1, glm::vec3(1), 0);
  engine.addObject(std::make_shared<Aabb>(false), 1, 0, glm::vec3(1), 0);
  EXPECT_THROW(engine.addObject(std::make_shared<Aabb>(false), 5, -1, glm::vec3(1), 0), std::runtime_error);
  EXPECT_EQ(engine.objects.size(), 3u);
  EXPECT_EQ(engine.materialOfObject, (std::vector<int32_t>{-1, -1, 0}));
  ASSERT_EQ(engine.objects[1]->getNbChildren(), 1u);
  EXPECT_EQ(engine.objects[1]->getChildren()[0], 2);
}

TEST(SimulationBuilder, UnknownProcessOnlyWarns) {
  SimulationBuilder engine;
  kvr::log::CaptureSink log;
  engine.enableProcess(3);
  EXPECT_TRUE(log.contains("Unknown process!!"));
  engine.enableProcess(2);
  EXPECT_EQ(engine.parameters.processFlags[0] + engine.parameters.processFlags[1], 0);
  EXPECT_EQ(engine.parameters.processFlags[2], 1);
}

TEST(SimulationBuilder, ObjectsMustBeBuiltForTheEnginesPath) {
  SimulationBuilder engine;
  engine.setUseGPU(false);
  engine.addObject(std::make_shared<Aabb>(glm::vec3(0), glm::vec3(1), true), -1, -1, glm::vec3(1), 0);
  EXPECT_THROW(engine.uploadObjects(), std::invalid_argument);
  EXPECT_EQ(engine.hostObjects, nullptr);
}

TEST(SimulationBuilder, RunBeforeTheSetUpIsRefused) {
  SimulationBuilder engine;
  EXPECT_THROW(engine.run(), std::runtime_error);
}

TEST(SimulationBuilder, WithoutDeviceTheGpuCannotBeSelected) {
  if (kvr::cudaDeviceCount() > 0) GTEST_SKIP() << "a device is present";
  EXPECT_THROW(set_gpu_device(0, 3.0f), std::runtime_error);
}

class EngineRun : public ::testing::Test {
protected:
  kvr::test::TempDir folder;
};

// The worker's geometry on a water sphere: both images, rewritten after each
// batch, and the detected photons in the phase-space file.
TEST_F(EngineRun, WaterSphereGivesDirectAndScatterImagesAndPhaseSpace) {
  EngineGeometry g;
  g.aperture = 0.075;  // covers the 16 cm panel at 1.2 m
  EngineScene scene(g, folder.path().string());
  scene.addWater(sphereTriangles(0.05f, 16, 24), glm::vec3(0), glm::vec3(1));
  scene.engine.phaseSpaceEnabled = true;
  scene.engine.phaseSpacePath = folder.file("phasespace.csv");
  scene.prepare();
  scene.engine.run();
  const std::vector<std::vector<float>> first = readCsv(scene.engine.phaseSpacePath);
  scene.engine.run();
  const auto [direct, scatter] = scene.centralSums(4);
  const auto [wholeDirect, wholeScatter] = scene.centralSums(g.pixels);
  EXPECT_GT(scatter, 0.0);
  EXPECT_GT(wholeDirect, direct);
  // Behind 10 cm of water a pixel gets far fewer direct photons than beside it.
  EXPECT_TRUE(direct / 16 < 0.3 * (wholeDirect - direct) / (g.pixels * g.pixels - 16));
  scene.engine.waitForSavedImages();
  for (const char* name : {"MCS_direct.tif", "MCS_scatter.tif", "MCS_total.tif"})
    EXPECT_TRUE(boost::filesystem::exists(folder.file(name))) << name;

  // Two batches append in order; the last lines are the detected photons of the last batch.
  const std::vector<std::vector<float>> rows = readCsv(scene.engine.phaseSpacePath);
  std::vector<const Particle*> detected;
  const ParticleBuilder& store = *scene.engine.particleBuilder;
  for (uint32_t i = 0; i < store.nbParticles; ++i)
    if (store.particles[i].status == PHOTON_DETECTED) detected.push_back(&store.particles[i]);
  ASSERT_EQ(rows.size(), first.size() + detected.size());
  for (std::size_t k = 0; k < detected.size(); ++k) {
    const std::vector<float>& row = rows[first.size() + k];
    ASSERT_EQ(row.size(), 7u);
    EXPECT_TRUE(std::abs(row[2] - detected[k]->position.z) < 1e-5f);
    EXPECT_TRUE(std::abs(row[0] - detected[k]->position.x) < 1e-5f);
    EXPECT_TRUE(std::abs(row[6] - detected[k]->energy) < 1e-6f);
  }
}

TEST_F(EngineRun, PhaseSpaceFileOnlyWhenEnabledAndOpenFailuresAreErrors) {
  EngineGeometry g;
  g.batch = 200;
  g.aperture = 0.0;
  EngineScene scene(g, folder.path().string());
  scene.engine.phaseSpacePath = folder.file("phasespace.csv");
  scene.prepare();
  scene.engine.run();
  EXPECT_FALSE(boost::filesystem::exists(scene.engine.phaseSpacePath));
  scene.engine.phaseSpaceEnabled = true;
  scene.engine.phaseSpacePath = folder.file("missing/folder/phasespace.csv");
  EXPECT_THROW(scene.engine.run(), std::runtime_error);
}

// The CPU batch runs in blocks that any thread may take: the photons (each
// with its own random state) and the panel images (each pixel summed in
// photon order) are the same bits for a seed on one thread and on several.
TEST_F(EngineRun, CpuBatchesGiveTheSameBitsOnAnyThreadCount) {
  std::vector<float> images[2];
  std::vector<Particle> photons[2];
  const int counts[2] = {1, 6};
  for (int k = 0; k < 2; ++k) {
    EngineGeometry g;
    g.batch = 30000;
    EngineScene scene(g, folder.path().string());
    scene.addWater(sphereTriangles(0.05f, 8, 12), glm::vec3(0), glm::vec3(1));
    scene.engine.nbThreads = counts[k];
    scene.prepare();
    scene.engine.run();
    scene.engine.run();
    images[k] = scene.panel->get_directImage();
    const std::vector<float> scatter = scene.panel->get_scatterImage();
    images[k].insert(images[k].end(), scatter.begin(), scatter.end());
    const ParticleBuilder& store = *scene.engine.particleBuilder;
    photons[k].assign(store.particles, store.particles + store.nbParticles);
  }
  EXPECT_EQ(images[0], images[1]);
  ASSERT_EQ(photons[0].size(), photons[1].size());
  const auto same = [](const Particle& a, const Particle& b) {
    return a.energy == b.energy && a.direction == b.direction && a.position == b.position &&
           a.scatterCount == b.scatterCount && a.currentObject == b.currentObject && a.status == b.status &&
           a.lastObject == b.lastObject && a.lastSurface == b.lastSurface;
  };
  size_t differing = 0;
  for (size_t i = 0; i < photons[0].size(); ++i) differing += same(photons[0][i], photons[1][i]) ? 0 : 1;
  EXPECT_EQ(differing, 0u);
}

TEST_F(EngineRun, BatchThatMissesTheDetectorAddsNothing) {
  EngineGeometry g;
  g.batch = 500;
  g.aperture = 0.0;
  EngineScene scene(g, folder.path().string());
  scene.engine.source->set_orientation(0, 0, 0);  // along +x, away from the panel
  scene.engine.phaseSpaceEnabled = true;
  scene.engine.phaseSpacePath = folder.file("phasespace.csv");
  scene.prepare();
  scene.engine.run();
  EXPECT_EQ(scene.centralSums(g.pixels), std::make_pair(0.0, 0.0));
  EXPECT_TRUE(readCsv(scene.engine.phaseSpacePath).empty());
}

// The batches append to the phase-space file, and the VRML export empties its
// file, only when it is a regular file: a link at the name (out of the
// folder, to a device, to nothing) is never followed, what is no regular
// file is never opened, and the batch or the export is refused naming it.
class EngineFileAtAName : public EngineRun, public ::testing::WithParamInterface<kvr::test::AtAName> {};

TEST_P(EngineFileAtAName, IsRefusedAndLeftAsItWas) {
  kvr::test::TempDir outside;
  EngineGeometry g;
  g.batch = 200;
  EngineScene scene(g, folder.path().string());
  scene.engine.phaseSpaceEnabled = true;
  scene.engine.phaseSpacePath = folder.file("phasespace.csv");
  GetParam().plant(scene.engine.phaseSpacePath, outside.path());
  const kvr::test::WhatStands phaseSpace(scene.engine.phaseSpacePath);
  const boost::filesystem::path wrl = folder.path() / "tracks.wrl";
  boost::filesystem::create_directory(outside.path() / "vrml");
  GetParam().plant(wrl, outside.path() / "vrml");
  const kvr::test::WhatStands vrmlFile(wrl);
  scene.prepare();
  const kvr::test::Watchdog watchdog(std::string("a batch whose files are a ") + GetParam().name);
  try {
    scene.engine.run();
    ADD_FAILURE() << "the batch appended to a " << GetParam().name;
  } catch (const std::runtime_error& refused) {
    EXPECT_NE(std::string(refused.what()).find(scene.engine.phaseSpacePath + "\": it " + GetParam().said),
              std::string::npos)
        << refused.what();
  }
  EXPECT_TRUE(phaseSpace.unchanged());
  VRML vrml;
  EXPECT_FALSE(vrml.open(wrl.string()));
  EXPECT_TRUE(vrmlFile.unchanged());
}

INSTANTIATE_TEST_SUITE_P(SimulationBuilder, EngineFileAtAName, ::testing::ValuesIn(kvr::test::thingsAtAName()),
                         [](const auto& info) { return std::string(info.param.name); });

// The VRML export of a CPU run holds exactly the points and segments that the
// caller's drawing hooks see, whether or not the caller draws too.
TEST_F(EngineRun, VrmlFileHoldsEveryDrawnStep) {
  auto count = [](const std::string& text, const std::string& word) {
    std::size_t n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
  };
  for (const bool callerDraws : {false, true}) {
    SCOPED_TRACE(callerDraws ? "with the caller's hooks" : "VRML only");
    EngineGeometry g;
    g.batch = 50;
    EngineScene scene(g, folder.path().string());
    scene.addWater(sphereTriangles(0.05f, 8, 12), glm::vec3(0), glm::vec3(1));
    std::atomic<std::size_t> points{0}, segments{0};
    scene.engine.drawPointEnabled = callerDraws;
    scene.engine.drawPoint = [&](glm::vec3, glm::vec3) { ++points; };
    scene.engine.drawSegmentEnabled = callerDraws;
    scene.engine.drawSegment = [&](glm::vec3, glm::vec3, glm::vec3) { ++segments; };
    scene.prepare();
    const std::string path = folder.file(callerDraws ? "both.wrl" : "tracks.wrl");
    {
      VRML vrml;
      ASSERT_TRUE(vrml.open(path));
      scene.engine.run(&vrml);
    }
    std::ifstream file(path);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_GE(count(text, "# Segment"), g.batch);  // every photon moves at least once
    EXPECT_GT(count(text, "# Point"), count(text, "# Segment"));
    if (callerDraws) {
      EXPECT_EQ(count(text, "# Point"), points.load());
      EXPECT_EQ(count(text, "# Segment"), segments.load());
    } else {
      EXPECT_EQ(points.load(), 0u);
      EXPECT_EQ(segments.load(), 0u);
    }
  }
}

// Scatter-to-primary ratio on the axis behind a water slab: a narrow beam
// (5 mm across, 12 cm air gap, as in attenuation measurements) keeps it near 0;
// broad beams in contact reach the published values of several times 1 for
// 15 cm and more of water at diagnostic energies; it grows with thickness and field.
TEST_F(EngineRun, ScatterToPrimaryGrowsWithThicknessAndField) {
  auto spr = [this](float thickness, double aperture, float gap) {
    EngineGeometry g;
    g.pixels = 40;
    g.batch = 100000;
    g.aperture = aperture;
    EngineScene scene(g, folder.path().string());
    scene.addWater(cubeTriangles(0.5f), glm::vec3(0, 0, g.detectorDistance - gap - thickness / 2),
                   glm::vec3(0.3f, 0.3f, thickness));
    scene.prepare();
    scene.engine.run();
    const auto [direct, scatter] = scene.centralSums(2);
    return scatter / direct;
  };
  const double narrow = spr(0.15f, 0.002, 0.12f);
  const double broadThin = spr(0.05f, 0.083, 0.01f), broadThick = spr(0.15f, 0.083, 0.01f);
  const double midThick = spr(0.15f, 0.03, 0.01f);
  EXPECT_TRUE(narrow < 0.1) << narrow;
  EXPECT_TRUE(broadThin > 0.3) << broadThin;
  EXPECT_TRUE(broadThick > 1.3 * broadThin) << broadThick << " vs " << broadThin;
  EXPECT_TRUE(broadThick > 1.3 * midThick) << broadThick << " vs " << midThick;
  EXPECT_TRUE(broadThick > 1.0 && broadThick < 10.0) << broadThick;
}
