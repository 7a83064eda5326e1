// Runs Pelorix_cmd as a user would and checks exit codes and outputs.

#include "common/image/ImageFileUtils.h"
#include "common/image/MemoryImage.h"
#include "common/mesh/MeshManager.h"
#include "renderer/noise/Noise.h"
#include "world/elements/PeriodicTable.h"
#include "renderer/spectrum/Spectrum.h"
#include "common/testsupport/TempDir.h"
#include "world/World.h"

#include <QProcess>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace fs = boost::filesystem;

namespace {

struct CmdResult {
  int exitCode;
  std::string output;  // standard output and the log lines
};

CmdResult runCmd(const QStringList& args, const QString& workDir = QString()) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
  p.start(PELORIX_CMD, args);
  p.waitForFinished(300000);
  return {static_cast<signed char>(p.exitCode()), p.readAll().toStdString()};
}

const std::string kExamples = std::string(PELORIX_RESOURCES_DIR) + "/examples";

// A copy of an example made smaller, so that a run takes a moment. With
// averagedFrames > 1 each image is the mean of that many frames.
std::string smallProject(const kvr::test::TempDir& dir, int n, int averagedFrames = 1) {
  const fs::path from = fs::path(kExamples) / "water_sphere_cone";
  fs::create_directories(dir.path() / "data");
  for (const char* mesh : {"sphere_d1mm.stl", "cylinder_1mm.stl"})
    fs::copy_file(from / "data" / mesh, dir.path() / "data" / mesh);
  if (!PeriodicTable::getInstance(false).isLoaded()) PeriodicTable::getInstance(false).load(PELORIX_RESOURCES_DIR);
  MeshManager::getInstance().reset(dir.path() / "data", fs::path(PELORIX_RESOURCES_DIR) / "meshes");
  World w;
  w.setPaths(PELORIX_RESOURCES_DIR, dir.path().string());
  w.readProjectFile((from / "water_sphere_cone.vexa").string());
  w.width = 64;
  w.height = 48;
  w.detector.screen.pixelSize_X = w.detector.screen.pixelSize_Y = 600e-6;
  w.exposureTime = 0.03;  // larger pixels, the same counts
  w.n = n;
  w.Nrefs = 2;
  w.Ndarks = 1;
  w.components = 2;
  if (averagedFrames > 1) {
    w.accumulation = averagedFrames;
    w.averageAccumulation = true;
  }
  const std::string path = dir.file("small.vexa");
  w.saveProjectFile(path);
  return path;
}

struct OptionCase {
  QStringList args;
  int exitCode;
  const char* says;
};

class CmdOptionCases : public ::testing::TestWithParam<OptionCase> {};

TEST_P(CmdOptionCases, ExitCodeAndMessage) {
  const CmdResult r = runCmd(GetParam().args);
  EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.output;
  EXPECT_NE(r.output.find(GetParam().says), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CmdOptionCases,
    ::testing::Values(OptionCase{{}, -1, "Please setup vexaPath argument"},
                      OptionCase{{"--help", "--info"}, 1, "Allowed command line options"},
                      OptionCase{{"--help", "--bogus"}, -1, "unrecognised option '--bogus'"},
                      OptionCase{{"--bogus"}, -1, "unrecognised option"},
                      OptionCase{{"a.vexa", "b.vexa"}, -1, "too many positional options"},
                      OptionCase{{"--Nthreads", "x", "a.vexa"}, -1, "invalid"},
                      OptionCase{{"/nonexistent/p.vexa"}, -1, "Cannot open project file :  /nonexistent/p.vexa"}));

TEST(CmdProgram, BannerAndArgumentEcho) {
  const CmdResult r = runCmd({"--help"});
  EXPECT_NE(r.output.find("Pelorix Command line version 1.4.12"), std::string::npos);
  EXPECT_NE(r.output.find("Built with KelvaraCommon version 1.1.0"), std::string::npos);
  EXPECT_NE(r.output.find("============================"), std::string::npos);
  EXPECT_NE(r.output.find("\n--help\n"), std::string::npos);
}

TEST(CmdProgram, CorruptProjectIsAFailedRun) {
  kvr::test::TempDir dir;
  kvr::test::writeFile(dir.file("bad.vexa"), "{ truncated");
  const CmdResult r = runCmd({QString::fromStdString(dir.file("bad.vexa"))});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.output.find("is not a valid project file"), std::string::npos) << r.output;
}

TEST(CmdProgram, ReportWritesSpectrumFilesOnlyWithoutInfo) {
  kvr::test::TempDir dir;
  const QString project = QString::fromStdString(kExamples + "/water_sphere_cone/water_sphere_cone.vexa");
  const QString prefix = QString::fromStdString(dir.file("spectrum"));
  CmdResult r = runCmd({project, "--spectrumPrefix", prefix, "--info"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("DetectedCount (ADU)= "), std::string::npos);
  EXPECT_NE(r.output.find("\tComponent index = 5"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.file("spectrum_full.dat")));
  r = runCmd({project, "--spectrumPrefix", prefix});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(fs::exists(dir.file("spectrum_full.dat")));
  EXPECT_TRUE(fs::exists(dir.file("spectrum_components.dat")));
  EXPECT_FALSE(fs::exists(fs::path(kExamples) / "water_sphere_cone" / "projections" / "proj_0000.tif"));
}

// The number printed after a label of the report; NaN when the label is missing.
double reported(const std::string& output, const std::string& label) {
  const size_t at = output.find(label);
  if (at == std::string::npos) return std::nan("");
  return std::strtod(output.c_str() + at + label.size(), nullptr);
}

double relativeError(double actual, double expected) { return std::fabs(actual - expected) / std::fabs(expected); }

// The figures of the report against the library's spectrum and noise model of
// the same project; averaged frames make the noise differ from the counts' own.
TEST(CmdProgram, ReportFiguresMatchTheLibraryAndTouchNoFolder) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 1, 4);
  World w;
  w.setPaths(PELORIX_RESOURCES_DIR, dir.path().string());
  ASSERT_NE(w.readProjectFile(project), FileNotOpened);
  Spectrum spectrum;
  spectrum.init(w);
  Noise noise;
  noise.init(w, false, spectrum.components);
  const double counts = sumComponentCounts(spectrum.components);
  ASSERT_TRUE(counts > 0 && noise.countsNoise > 0);

  const CmdResult r = runCmd({QString::fromStdString(project), "--info"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(relativeError(reported(r.output, "DetectedCount (ADU)= "), counts) < 1e-5) << r.output;
  EXPECT_TRUE(relativeError(reported(r.output, "Noise (ADU) = "), noise.countsNoise) < 1e-5) << r.output;
  // Four averaged frames: the image holds counts / 4 with the noise of the average.
  EXPECT_TRUE(relativeError(reported(r.output, "Noise (%) = "), noise.countsNoise * 100.0 / (counts / 4)) < 1e-5)
      << r.output;
  EXPECT_FALSE(fs::exists(dir.path() / "projections"));
}

TEST(CmdProgram, RunWithoutAnOutputFolderCreatesTheProjectsOne) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 2);
  const CmdResult r = runCmd({QString::fromStdString(project)});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  for (const char* name : {"proj_0001.tif", "ref_0001.tif", "dark_0000.tif"})
    EXPECT_TRUE(fs::exists(dir.path() / "projections" / name)) << name;
}

TEST(CmdProgram, RunWritesEverySeriesIntoACreatedFolder) {
  kvr::test::TempDir dir;
  const QString project = QString::fromStdString(smallProject(dir, 3));
  const QString out = QString::fromStdString(dir.file("out/nested"));
  const CmdResult r = runCmd({project, "--projectionDirectory", out, "--Nthreads", "2"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  for (const char* name : {"proj_0000.tif", "proj_0002.tif", "ref_0000.tif", "ref_0001.tif", "dark_0000.tif"}) {
    const fs::path file = fs::path(out.toStdString()) / name;
    ASSERT_TRUE(fs::exists(file)) << name;
    int w = 0, h = 0;
    getImageSize(file, w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
  }
  EXPECT_FALSE(fs::exists(fs::path(out.toStdString()) / "proj_0003.tif"));
  // The sphere darkens the middle of a radiograph against the flat.
  const MemoryImagePtr proj = readFromTiffFile(fs::path(out.toStdString()) / "proj_0000.tif", -1, -1);
  const MemoryImagePtr ref = readFromTiffFile(fs::path(out.toStdString()) / "ref_0000.tif", -1, -1);
  const float* p = proj->rowPtr<float>(0, 24);
  const float* f = ref->rowPtr<float>(0, 24);
  EXPECT_LT(p[32], 0.9f * f[32]);
  EXPECT_GT(p[2], 0.8f * f[2]);
}

TEST(CmdProgram, MatrixFilesOverrideTheScan) {
  kvr::test::TempDir dir;
  const QString project = QString::fromStdString(smallProject(dir, 5));
  // Two scene matrices: identity and a shift; projection matrices from the World.
  kvr::test::writeFile(dir.file("scene.txt"),
                       "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n1 0 0 0.002 0 1 0 0 0 0 1 0 0 0 0 1\n");
  const QString out = QString::fromStdString(dir.file("out"));
  const CmdResult r = runCmd({project, "--projectionDirectory", out, "--transformationMatrices",
                        QString::fromStdString(dir.file("scene.txt"))});
  // Five projection matrices against two scene matrices: the run is refused.
  EXPECT_NE(r.exitCode, 0) << r.output;
}

}  // namespace
