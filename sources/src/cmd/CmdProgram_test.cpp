// Runs Pelorix_cmd as a user would and checks exit codes and outputs.

#include "common/image/ImageFileUtils.h"
#include "common/image/MemoryImage.h"
#include "common/mesh/MeshManager.h"
#include "renderer/noise/Noise.h"
#include "world/elements/BadMaterialDocuments_test.h"
#include "world/elements/PeriodicTable.h"
#include "renderer/spectrum/Spectrum.h"
#include "common/testsupport/TempDir.h"
#include "world/World.h"
#include "common/image/AtomicFile.h"
#include "common/testsupport/FileSizeLimit.h"
#include "cmd/CmdTestSupport_test.h"
#include "world/ProjectJsonEdits_test.h"
#include "common/mesh/StlTestFiles_test.h"
#include "common/image/MadeFrom.h"
#include "common/image/TiffClaims_test.h"
#include "common/core/MemoryRoom.h"
#include "common/core/UserMessage.h"
#include "runs/RunChecks.h"
#include "runs/SeriesRecord.h"
#include "runs/SeriesText.h"
#include "world/records/CatalogueFolders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = boost::filesystem;

namespace {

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
                      OptionCase{{"--Nthreads", "100000", "a.vexa"}, -1,
                                 "for option '--Nthreads' is invalid: this machine runs 1 to "},
                      OptionCase{{"/nonexistent/p.vexa"}, -1,
                                 "Cannot open the project file /nonexistent/p.vexa: No such file or directory."},
                      OptionCase{{"--loggerSeverityLevel", "loud", "a.vexa"}, -1,
                                 "for option '--loggerSeverityLevel' is invalid: give trace, debug, info"},
                      OptionCase{{"--projectionDirectory", "", "a.vexa"}, -1,
                                 "the argument ('') for option '--projectionDirectory' is invalid: it names no "
                                 "folder"}));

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

// The spectrum files are written whenever a prefix is given, with or without
// --info, and no image is rendered either way.
TEST(CmdProgram, ReportWritesSpectrumFilesWithOrWithoutInfo) {
  kvr::test::TempDir dir;
  const QString project = QString::fromStdString(kExamples + "/water_sphere_cone/water_sphere_cone.vexa");
  const std::vector<std::pair<QStringList, std::string>> calls{{{"--info"}, "info"}, {{}, "alone"}};
  for (const auto& [extra, name] : calls) {
    const QString prefix = QString::fromStdString(dir.file(name));
    const CmdResult r = runCmd(QStringList{project, "--spectrumPrefix", prefix} + extra);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("DetectedCount (ADU)= "), std::string::npos) << name;
    EXPECT_NE(r.output.find("\tComponent index = 5"), std::string::npos) << name;
    EXPECT_TRUE(fs::exists(dir.file(name + "_full.dat"))) << name;
    EXPECT_TRUE(fs::exists(dir.file(name + "_components.dat"))) << name;
  }
  EXPECT_FALSE(fs::exists(fs::path(kExamples) / "water_sphere_cone" / "projections" / "proj_0000.tif"));
}

// The report names a flat field beyond the camera's saturation as the run
// does, with the counts it reports.
TEST(CmdProgram, ReportWarnsOfAFlatFieldBeyondTheSaturation) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 1, 1, [](World& w) { w.detector.screen.maxCount = 10; });
  const CmdResult r = runCmd({QString::fromStdString(project), "--info"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::size_t figure = r.output.find("DetectedCount (ADU)= ");
  ASSERT_NE(figure, std::string::npos) << r.output;
  const double counts = std::stod(r.output.substr(figure + 21));
  EXPECT_NE(r.output.find("[warning] The flat field saturates the camera: an unattenuated pixel receives " +
                          QString::number(counts, 'f', 0).toStdString() + " counts"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("and the camera saturates at 10 (screen.maxCount)."), std::string::npos) << r.output;
}

// A child whose files cannot grow beyond `limit` bytes: a full disk for it alone.
class FullDiskProcess : public QProcess {
public:
  explicit FullDiskProcess(std::uint64_t limit) : limit_(limit) {}

protected:
  void setupChildProcess() override { kvr::test::FileSizeLimit::applyForGood(limit_); }

private:
  std::uint64_t limit_;
};

TEST(CmdProgram, SpectrumFilesOnAFullDiskLeaveNoPartialFile) {
  kvr::test::TempDir dir;
  const QString project = QString::fromStdString(kExamples + "/water_sphere_cone/water_sphere_cone.vexa");
  ASSERT_EQ(runCmd({project, "--spectrumPrefix", QString::fromStdString(dir.file("old"))}).exitCode, 0);
  const std::string full = kvr::test::readFile(dir.file("old_full.dat"));
  for (const char* prefix : {"old", "new"}) {
    FullDiskProcess p(64);  // less than either file's header line
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(PELORIX_CMD, {project, "--spectrumPrefix", QString::fromStdString(dir.file(prefix))});
    ASSERT_TRUE(p.waitForFinished(300000));
    const std::string output = p.readAll().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_NE(p.exitCode(), 0) << output;
    // The error itself, then what failed.
    EXPECT_NE(output.find("[error]   cannot write " + dir.file(prefix) + "_full.dat"), std::string::npos) << output;
    EXPECT_NE(output.find("[fatal]   Pelorix_cmd failed: the spectrum files " + dir.file(prefix) +
                          "_full.dat and _components.dat were not written\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("Spectrum::saveSpectrums"), std::string::npos) << output;
    EXPECT_EQ(output.find("Wrote the spectrum files"), std::string::npos) << output;
  }
  EXPECT_EQ(kvr::test::readFile(dir.file("old_full.dat")), full);
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"old_full.dat", "old_components.dat"}));
}

// A run on a full disk stops at the first image that finds no room, naming
// the cause, instead of computing every later image to fail it the same way;
// the images of an earlier run keep their bytes, and no partial file is left.
TEST(CmdProgram, ARunOnAFullDiskStopsAtTheFirstImageAndKeepsTheEarlierOnes) {
  kvr::test::TempDir dir;
  const QString project = QString::fromStdString(smallProject(dir, 6));
  const fs::path out = dir.path() / "projections";
  ASSERT_EQ(runCmd({project}).exitCode, 0);
  std::map<std::string, std::string> earlier;
  for (const fs::directory_entry& entry : fs::directory_iterator(out))
    earlier[entry.path().filename().string()] = kvr::test::readFile(entry.path().string());
  ASSERT_EQ(earlier.size(), 10u);  // 6 projections, 2 references, 1 dark and the series record

  FullDiskProcess p(1000);  // less than any image
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(PELORIX_CMD, {project, "--Nthreads", "1"});
  ASSERT_TRUE(p.waitForFinished(300000));
  const std::string output = p.readAll().toStdString();
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << output;
  EXPECT_EQ(p.exitCode(), 2) << output;
  // The error itself, once, then what failed: the run, and how far it came.
  const std::string error = "[error]   cannot write " + (out / "proj_0000.tif").string() + ": File too large\n";
  ASSERT_NE(output.find(error), std::string::npos) << output;
  EXPECT_EQ(output.find(error, output.find(error) + 1), std::string::npos) << output;
  EXPECT_NE(output.find("[fatal]   Pelorix_cmd failed: the acquisition into " + out.string() +
                        " stopped after 0 projections, 0 references and 0 darks (0 images, 0 B)\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("could not be saved"), std::string::npos) << output;
  EXPECT_EQ(output.find("proj_0001.tif"), std::string::npos) << output;
  // A full disk is no fault of the program: no stack of its functions.
  EXPECT_EQ(output.find("Associated stack"), std::string::npos) << output;
  EXPECT_EQ(output.find("writeToTiffFile"), std::string::npos) << output;
  // Nor the image library's own complaints, one per strip: they are for debugging.
  EXPECT_EQ(output.find("[TIFF]"), std::string::npos) << output;
  std::map<std::string, std::string> after;
  for (const fs::directory_entry& entry : fs::directory_iterator(out))
    after[entry.path().filename().string()] = kvr::test::readFile(entry.path().string());
  EXPECT_TRUE(after == earlier);
}

// A small disk of its own (tmpfs) at a folder, for as long as the object
// lives; mounting needs root.
class SmallDisk {
public:
  SmallDisk(const fs::path& at, const char* size) : at_(at) {
    fs::create_directories(at);
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

  // Takes the room left, as another program's file would.
  void fill() const {
    const int fd = ::open((at_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::vector<char> block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }

private:
  fs::path at_;
  bool mounted_ = false;
};

// A disk that fills up during a run (another program takes the last room):
// the run ends with exit 2 and its record says it failed, not that it is
// running, so that the folder does not read as a run whose program was ended.
TEST(CmdProgram, ARunWhoseDiskFillsUpLeavesItsRecordSayingItFailed) {
  kvr::test::TempDir dir;
  const QString project = QString::fromStdString(smallProject(dir, 400));
  const fs::path out = dir.path() / "disk";
  const SmallDisk disk(out, "16m");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small disk needs root";
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(PELORIX_CMD, {project, "--projectionDirectory", QString::fromStdString(out.string()), "--Nthreads", "1"});
  ASSERT_TRUE(p.waitForStarted());
  const std::string record = runs::seriesRecordPath(out.string());
  // The record is written before the first image: the run is held once that image is there.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!fs::exists(out / "proj_0000.tif") && p.state() == QProcess::Running &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Held still while the disk fills: the run meets a full disk at its next image.
  ::kill(pid_t(p.processId()), SIGSTOP);
  disk.fill();
  ::kill(pid_t(p.processId()), SIGCONT);
  ASSERT_TRUE(p.waitForFinished(120000));
  const std::string output = p.readAll().toStdString();
  EXPECT_EQ(p.exitCode(), 2) << output;
  EXPECT_NE(output.find("No space left on device"), std::string::npos) << output;
  const std::optional<kvr::MadeFrom> made = kvr::readRecord(record);
  ASSERT_TRUE(made) << kvr::test::readFile(record);
  EXPECT_EQ(made->settingValue("state"), std::string("failed"));
  EXPECT_FALSE(made->outputs().empty());
  World world;
  world.setPaths(PELORIX_RESOURCES_DIR, dir.path().string());
  world.readProjectFile(project.toStdString());
  const runs::SeriesState state = runs::seriesCheck(out.string(), world);
  EXPECT_EQ(int(state.kind), int(runs::SeriesState::Kind::NotOneRun)) << runs::seriesStateText(state);
  EXPECT_NE(runs::seriesStateText(state).find("; the run failed"), std::string::npos) << runs::seriesStateText(state);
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

// A run over the folder of an earlier series, as after a session of the
// desktop program: nothing made from the old series stays to pass for the new
// one's (merged series, scatter images, mean images, preprocessed stacks, as
// their records list them), nor any image of the old series beyond the new
// count; the user's own files, files no record lists and the reconstructions
// stay, and the new series is whole.
TEST(CmdProgram, ARunReplacingASeriesRemovesWhatWasMadeFromIt) {
  kvr::test::TempDir dir;
  const fs::path out = dir.path() / "projections", tmp = dir.path() / "tmp", rec = dir.path() / "reconstruction";
  ASSERT_EQ(runCmd({QString::fromStdString(smallProject(dir, 4))}).exitCode, 0);
  for (const fs::path& folder : {tmp, rec}) fs::create_directories(folder);
  // Each made from images of the projections folder, as its record says.
  const auto made = [](const fs::path& file, const char* kind, const fs::path& input) {
    kvr::test::writeFile(file.string(), "old");
    kvr::MadeFrom record;
    record.input(kind, input);
    kvr::writeRecord(kvr::recordPathOf(file), record.output(file));
  };
  kvr::test::writeFile((out / "MCS_scatter_filtered_0000.tif").string(), "old");
  made(out / "proj_000064x48x1.raw", "scatter images", out / "MCS_scatter_filtered_0000.tif");
  fs::rename(kvr::recordPathOf(out / "proj_000064x48x1.raw"), out / "scatterMerge_64x48.key");
  made(out / "meanFlat_64x48.raw", "reference images", out / "ref_0000.tif");
  made(out / "meanDark_64x48.raw", "dark images", out / "dark_0000.tif");
  made(tmp / "processedProjs_64x48x4.raw", "radiographs", out / "proj_0000.tif");
  const std::vector<fs::path> stale = {out / "proj_000064x48x1.raw", out / "scatterMerge_64x48.key",
                                       out / "MCS_scatter_filtered_0000.tif", out / "meanFlat_64x48.raw",
                                       out / "meanFlat_64x48.raw.key", out / "meanDark_64x48.raw",
                                       tmp / "processedProjs_64x48x4.raw", tmp / "processedProjs_64x48x4.raw.key",
                                       out / "proj_0002.tif", out / "proj_0003.tif"};
  const std::vector<fs::path> kept = {out / "notes.txt", out / "scan_0001.tif", out / "meanFlat_32x32.raw",
                                      rec / "rec_8x8x8.raw", rec / "rec_8x8x8.raw.key"};
  for (const fs::path& file : kept) kvr::test::writeFile(file.string(), "mine");
  World next;
  next.setPaths(PELORIX_RESOURCES_DIR, dir.path().string());
  next.readProjectFile(dir.file("small.vexa"));
  next.n = 2;
  next.saveProjectFile(dir.file("small.vexa"));
  const CmdResult r = runCmd({QString::fromStdString(dir.file("small.vexa"))});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  for (const fs::path& file : stale) EXPECT_FALSE(fs::exists(file)) << file;
  for (const fs::path& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
  const runs::SeriesState state = runs::seriesCheck(out.string(), next);
  EXPECT_EQ(int(state.kind), int(runs::SeriesState::Kind::Whole)) << runs::seriesStateText(state);
  EXPECT_FALSE(state.otherSetUp) << state.setUpChange;
}

// The user's own file put at an image's name after a run: the same run again
// asks nobody, so it does not start. It names the file and the way on,
// writes and deletes nothing (the user's file byte for byte, the earlier
// images and their record as they were) and fails; no line says the file
// stays while the run writes over it.
TEST(CmdProgram, ARunThatWouldWriteOverAUsersFileIsRefusedBeforeItWrites) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 2);
  const fs::path out = dir.path() / "projections";
  ASSERT_EQ(runCmd({QString::fromStdString(project)}).exitCode, 0);
  fs::remove(out / "proj_0001.tif");
  kvr::test::writeFile((out / "proj_0001.tif").string(), "the user's own image");
  // Every file of the folder as it is (the lock's own name file aside).
  const auto files = [&out] {
    std::map<std::string, kvr::FileIdentity> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(out))
      if (entry.path().filename().string().front() != '.')
        found[entry.path().filename().string()] = kvr::FileIdentity::of(entry.path());
    return found;
  };
  const std::map<std::string, kvr::FileIdentity> before = files();
  const CmdResult r = runCmd({QString::fromStdString(project)});
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_NE(r.output.find("The run does not start: it would write over 1 file(s) in"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("(proj_0001.tif)"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Move these files elsewhere or delete them, or choose another projections folder, then "
                          "run again."),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find(" stays"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Wrote"), std::string::npos) << r.output;
  EXPECT_EQ(kvr::test::readFile((out / "proj_0001.tif").string()), "the user's own image");
  EXPECT_EQ(files(), before);
}

// The project's "tmp" is trusted only as a folder of its own: a file in its
// way blocks no run, and a link to another folder is never followed into it.
TEST(CmdProgram, TheTemporaryFolderIsClearedOnlyWhenItIsAFolderOfTheProject) {
  kvr::test::TempDir dir, elsewhere;
  const std::string project = smallProject(dir, 2);
  const fs::path stack = elsewhere.path() / "processedProjs_64x48x2.raw";
  kvr::test::writeFile(stack.string(), "another project's stack");
  kvr::writeRecord(kvr::recordPathOf(stack), kvr::MadeFrom().output(stack));
  fs::create_directory_symlink(elsewhere.path(), dir.path() / "tmp");
  CmdResult r = runCmd({QString::fromStdString(project)});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(fs::exists(stack));
  EXPECT_TRUE(fs::exists(kvr::recordPathOf(stack)));
  fs::remove(dir.path() / "tmp");
  kvr::test::writeFile(dir.file("tmp"), "a file named tmp");
  r = runCmd({QString::fromStdString(project)});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(kvr::test::readFile(dir.file("tmp")), "a file named tmp");
}

TEST(CmdProgram, RunWritesEverySeriesIntoACreatedFolder) {
  kvr::test::TempDir dir;
  const QString project = QString::fromStdString(smallProject(dir, 3));
  const QString out = QString::fromStdString(dir.file("out/nested"));
  const CmdResult r =
      runCmd({project, "--projectionDirectory", out, "--Nthreads", "2", "--loggerSeverityLevel", "trace"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // Even at the lowest severity, the image library adds no line per image.
  EXPECT_EQ(r.output.find("[TIFF]"), std::string::npos) << r.output;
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

// Projects no run can compute: each is refused before anything is rendered,
// with exit code 2 and a message naming the faulty value.
struct HostileCase {
  const char* name;
  std::function<void(World&)> edit;
  const char* says;
  // Values a World cannot hold are written into the saved file.
  std::function<void(QJsonObject&)> stored = nullptr;
  // A fault only a run meets (the room on the disk): --info reports the set-up.
  bool runOnly = false;
  // Files put into the project folder.
  std::function<void(const fs::path&)> plant = nullptr;
  // The address space the program may take (ulimit -v); 0: unlimited.
  std::uint64_t addressSpace = 0;
};

// A 4 x 4 beam map of `others` but for one pixel.
std::function<void(const fs::path&)> beamMapWith(float value, float others = 1.0f) {
  return [value, others](const fs::path& folder) {
    const MemoryImagePtr map = allocateMemoryImage(ImageDataType::Float32, 4, 4, 1);
    float* values = map->rowPtr<float>(0);
    std::fill(values, values + 16, others);
    values[1] = value;
    writeToTiffFile(folder / "beamIntensityModulation.tif", *map);
  };
}

// A link at `name` of the project folder to `target`.
std::function<void(const fs::path&)> linkAt(const char* name, const char* target) {
  return [name, target](const fs::path& folder) { fs::create_symlink(target, folder / name); };
}

// A detector coupled through a lens, with the lens and scintillator values edited.
std::function<void(World&)> lensCoupled(double aperture, double refractiveIndex = 1.79) {
  return [aperture, refractiveIndex](World& w) {
    w.detector.lens.directCoupling = false;
    w.detector.lens.numericalAperture = aperture;
    w.detector.scintillator.refractiveIndex = refractiveIndex;
  };
}

// Rewrites the saved project file through `edit`.
void editStored(const std::string& project, const std::function<void(QJsonObject&)>& edit) {
  QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(kvr::test::readFile(project))).object();
  o.remove("hash");
  edit(o);
  kvr::test::writeFile(project, QJsonDocument(o).toJson().toStdString());
}

// The first sub-component's body of the first component, edited in place.
void editSubComponentBody(QJsonObject& o, const std::function<void(QJsonObject&)>& edit) {
  editElement(o, "sampleComponents", 0, [&edit](QJsonObject& component) {
    editElement(component, "sampleSubComponents", 0,
                [&edit](QJsonObject& sub) { editMember(sub, "objectSample", edit); });
  });
}

const HostileCase kHostile[] = {
    {"negativeThickness", [](World& w) { w.detector.thickness = -1e-4; }, "thickness = -0.0001 m"},
    {"hugeDistance", [](World& w) { w.d1 = 1e308; }, "d1 = 1e+308 m"},
    {"negativeExposure", [](World& w) { w.exposureTime = -1; }, "exposureTime = -1 s"},
    {"noBand", [](World& w) { w.components = 0; }, "components = 0"},
    {"tinyPixel", [](World& w) { w.detector.screen.pixelSize_X = 1e-300; }, "screen.pixelSize_X = 1e-300 m"},
    {"negativeFilterDensity", [](World& w) { w.filters = {Filter{"Al", 0.001, -2700}}; },
     "filters[0].density = -2700 kg/m3"},
    {"negativeFilterLength", [](World& w) { w.filters = {Filter{"Al", -0.001, 2700}}; },
     "filters[0].length = -0.001 m"},
    {"wideDetector", [](World& w) { w.width = 1000000000; }, "width x height = 1000000000 x 48 pixels"},
    {"endlessScan", [](World& w) { w.n = 2147483647; }, "n = 2147483647 projections"},
    {"bodyWithoutMesh", [](World& w) { w.sampleComponents[0].objectSample.meshes.clear(); }, " has no mesh."},
    {"noExposure", [](World& w) { w.exposureTime = 0; }, "exposureTime = 0 s"},
    {"countsBeyondAFloat", [](World& w) { w.exposureTime = 1e300; },
     "The camera counts of the spectrum are not finite numbers"},
    {"lineBeyondTheTables",
     [](World& w) {
       w.source.type = 4;
       w.source.energy = 1e30;
     },
     "source.energy = 1e+30 eV: the element tables hold photon energies from "},
    {"tubeBeyondTheTables", [](World& w) { w.source.voltage = 1e9; }, "source.voltage = 1e+09 V"},
    {"negativeBodyDensity", [](World& w) { w.sampleComponents[0].objectSample.density = -1000; },
     "density = -1000 kg/m3 in the project file: a density must be a finite number, 0 or more."},
    {"negativeSubComponentDensity", nullptr, "density = -2699 kg/m3 in the project file",
     [](QJsonObject& o) { editSubComponentBody(o, [](QJsonObject& body) { body["density"] = -2699; }); }},
    {"noProjection", [](World& w) { w.n = 0; }, "n = 0: a number of images must be a whole number from 1"},
    {"halfAProjection", nullptr, "n = 2.5: ", [](QJsonObject& o) { o["n"] = 2.5; }},
    {"aTrillionProjections", nullptr, "n = 1e+12: ", [](QJsonObject& o) { o["n"] = 1e12; }},
    {"negativeReferences", nullptr, "Nrefs = -1: ", [](QJsonObject& o) { o["Nrefs"] = -1; }},
    {"referencesBeyondTheDisk", [](World& w) { w.Nrefs = 2147483647; },
     "2147483647 reference and 1 dark image(s) of 64 x 48 pixels), the disk of ", nullptr, true},
    {"darksBeyondTheDisk", [](World& w) { w.Ndarks = 2147483647; }, " free.", nullptr, true},
    {"unknownPsfModel", [](World& w) { w.detector.mtf.model = 99; }, "mtf.model = 99: "},
    {"tooManyBands", [](World& w) { w.components = 100000; }, "components = 100000: "},
    {"scatterWithoutPhotons",
     [](World& w) {
       w.scatterSimulationEnabled = true;
       w.Nparticles = -1;
     },
     "monteCarlo.Nparticles = -1: "},
    {"exposureBelowAFloat", [](World& w) { w.exposureTime = 1e-38; }, "exposureTime = 1e-38 s: "},
    {"lineWiderThanTheTables",
     [](World& w) {
       w.source.type = 4;
       w.source.sigmaEnergy = 1e30;
     },
     "source.sigmaEnergy = 1e+30 eV: the line is sampled up to energy + 10 x sigmaEnergy = 1e+31 eV; the element "
     "tables hold photon energies from "},
    {"negativeGain", [](World& w) { w.detector.screen.countsPerElectron = -1; }, "screen.countsPerElectron = -1: "},
    {"negativeCurrent", [](World& w) { w.source.multiplier = -10; }, "source.multiplier = -10: "},
    {"widthBeyondInt32", nullptr, "width = 1e+20: a detector side must be a whole number of pixels from 1 to ",
     [](QJsonObject& o) { o["width"] = 1e20; }},
    {"textHeight", nullptr, "height = \"abc\": a detector side must be a whole number of pixels from 1 to ",
     [](QJsonObject& o) { o["height"] = "abc"; }},
    {"negativeQuantumEfficiency", [](World& w) { w.detector.screen.quantumEfficiency = -0.5; },
     "screen.quantumEfficiency = -0.5: a fraction must be a number from 0 to 1."},
    {"negativeLensTransmission", [](World& w) { w.detector.lens.transmission = -0.4; }, "lens.transmission = -0.4: "},
    {"negativeScintillatorGain", [](World& w) { w.detector.scintillator.gain = -54; },
     "scintillator.gain = -54: it must be a finite number, 0 or more."},
    {"negativeDarkOffset", [](World& w) { w.detector.screen.darkCountOffset = -100; },
     "screen.darkCountOffset = -100: "},
    {"noScintillator", [](World& w) { w.detector.thickness = 0; },
     "thickness = 0 m: a scintillator without thickness absorbs no photon"},
    {"negativeSaturation", [](World& w) { w.detector.screen.maxCount = -5; },
     "screen.maxCount = -5: a saturation level must be greater than 0."},
    {"sampleBeyondSinglePrecision", [](World& w) { w.sampleComponents[0].objectSample.scale = glm::dvec3(1e30); },
     "scale = [1e+30, 1e+30, 1e+30]: the body reaches "},
    {"textDistance", nullptr, "d0 = \"1\" (read as 0 m): it must be greater than 0.",
     [](QJsonObject& o) { o["d0"] = "1"; }},
    {"listDistance", nullptr, "d0 = [] (read as 0 m): it must be greater than 0.",
     [](QJsonObject& o) { o["d0"] = QJsonArray(); }},
    {"nanInTheBeamMap", nullptr, "beamIntensityModulation.tif: the value at pixel (1, 0) is nan; a beam map must "
     "hold finite numbers, 0 or more.", nullptr, false, beamMapWith(std::nanf(""))},
    {"infinityInTheBeamMap", nullptr, "beamIntensityModulation.tif: the value at pixel (1, 0) is inf;", nullptr,
     false, beamMapWith(INFINITY)},
    {"negativeBeamMap", nullptr, "beamIntensityModulation.tif: the value at pixel (1, 0) is -1;", nullptr, false,
     beamMapWith(-1.0f)},
    // What reaches the detector: a map that lets nothing through, or one
    // whose values the flux carries beyond single precision.
    {"beamMapOfZeros", nullptr,
     "beamIntensityModulation.tif: every value is 0: no X-ray reaches the detector, every image would be dark.",
     nullptr, false, beamMapWith(0.0f, 0.0f)},
    {"beamMapBeyondSinglePrecision", nullptr,
     "beamIntensityModulation.tif: its largest value, 3e+38 at pixel (1, 0), times the ", nullptr, false,
     beamMapWith(3e38f)},
    // A link at the beam map's name that leads nowhere is no missing map
    // (which means none): a map meant to be there.
    {"danglingBeamMap", nullptr, "beamIntensityModulation.tif is a link to gone.tif, which does not exist", nullptr,
     false, linkAt("beamIntensityModulation.tif", "gone.tif")},
    {"loopingBeamMap", nullptr, "beamIntensityModulation.tif is a link that leads round in a loop of links", nullptr,
     false, linkAt("beamIntensityModulation.tif", "beamIntensityModulation.tif")},
    // A detector chain that lets no light through, or computes with a value
    // taken as its opposite.
    {"scintillatorWithoutMatter", [](World& w) { w.detector.scintillator.density = 0; },
     "scintillator.density = 0 kg/m3: a scintillator without matter absorbs no photon"},
    {"lensWithoutAperture", lensCoupled(0),
     "lens.numericalAperture = 0: a lens-coupled detector needs a numerical aperture greater than 0"},
    {"negativeLensAperture", lensCoupled(-1), "lens.numericalAperture = -1: "},
    {"negativeRefractiveIndex", lensCoupled(0.4, -1),
     "scintillator.refractiveIndex = -1: a refractive index must be a finite number greater than 0."},
    {"unknownSourceModel", [](World& w) { w.source.type = 9; }, "source.type = 9: the source model must be 0"},
    {"textForTheSourceModel", nullptr,
     "source.type = \"4\" (read as 0): a source of type 0 reads tabulated spectra from ",
     [](QJsonObject& o) { editMember(o, "source", [](QJsonObject& source) { source["type"] = "4"; }); }},
    // A run beyond the address space the process may take (ulimit -v of 3 GB),
    // with the memory the program holds already.
    {"detectorBeyondTheAddressSpace",
     [](World& w) {
       w.width = 8000;
       w.height = 8000;
     },
     "the address-space limit of the process (ulimit -v) allows the program 3.2 GB, of which it holds ", nullptr,
     false, nullptr, 3200000000u},
    // The beam map's header comes before its pixels: a run its memory refuses
    // never reads them (here noise no decoder takes, which a read would name).
    {"beamMapOfARunBeyondTheAddressSpace",
     [](World& w) {
       w.width = 8000;
       w.height = 8000;
     },
     "read whole at its start); the address-space limit of the process (ulimit -v) allows the program 3.2 GB",
     nullptr, false,
     [](const fs::path& folder) {
       kvr::test::writeClaim((folder / "beamIntensityModulation.tif").string(), 2048, 2048, COMPRESSION_ADOBE_DEFLATE,
                             kvr::test::noise(32000));
     },
     3200000000u},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileProjects : public ::testing::TestWithParam<HostileCase> {};

// The faults Pelorix_cmd finds in the project before a run, its memory check
// counted against an address-space limit handed to it: this process's
// bounds and holdings, and that limit.
std::map<std::string, std::string> setupErrorsUnder(const std::string& project, std::uint64_t addressSpace) {
  const fs::path folder = fs::absolute(project).parent_path();
  catalogue::loadCatalogues(fs::path(PELORIX_RESOURCES_DIR));
  MeshManager::getInstance().reset(folder / "data", fs::path(PELORIX_RESOURCES_DIR) / "meshes");
  World world;
  world.setPaths(PELORIX_RESOURCES_DIR, folder.string());
  if (world.readProjectFile(project) == FileNotOpened) return {{"project", "cannot open " + project}};
  kvr::MemoryFacts facts = kvr::memoryFactsNow();
  facts.addressSpace = double(addressSpace);
  return runs::setupErrors(world, kvr::memoryRoomOf(facts));
}

TEST_P(HostileProjects, AreRefusedBeforeTheRun) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 3, 1, GetParam().edit);
  if (GetParam().stored) editStored(project, GetParam().stored);
  if (GetParam().plant) GetParam().plant(dir.path());
  if (GetParam().addressSpace > 0) {
    // The check itself, against the limit handed to it: the one way an
    // address-sanitized build has, which cannot start a program under the limit.
    const std::map<std::string, std::string> errors = setupErrorsUnder(project, GetParam().addressSpace);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.begin()->second.find(GetParam().says), std::string::npos) << errors.begin()->second;
    if (kAddressSanitized) return;
  }
  const auto environment = QProcessEnvironment::systemEnvironment();
  const CmdResult r = runCmd({QString::fromStdString(project)}, QString(), environment, GetParam().addressSpace);
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_NE(r.output.find("The set-up cannot be computed (1 error(s)):"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(GetParam().says), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(dir.path() / "projections"));
  if (GetParam().runOnly) return;
  // The report refuses what the run refuses, and prints no figure of it.
  const CmdResult info =
      runCmd({QString::fromStdString(project), "--info"}, QString(), environment, GetParam().addressSpace);
  EXPECT_EQ(info.exitCode, 2) << info.output;
  EXPECT_NE(info.output.find(GetParam().says), std::string::npos) << info.output;
  EXPECT_EQ(info.output.find("DetectedCount (ADU)="), std::string::npos) << info.output;
}

INSTANTIATE_TEST_SUITE_P(Table, HostileProjects, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

class MaterialDocuments : public ::testing::TestWithParam<elements::test::BadMaterialDocument> {};

// A project in `dir` whose body (its name in `body`) is of the material
// "steel", a document of `dir` holding `document`.
std::string projectOfSteel(const kvr::test::TempDir& dir, const std::string& document, std::string& body) {
  const std::string project = smallProject(dir, 1, 1, [&body](World& w) {
    body = w.sampleComponents[0].name;
    w.sampleComponents[0].objectSample.setMaterialFormula("steel");
  });
  kvr::test::writeFile((dir.path() / "steel").string(), document);
  return project;
}

// A body whose material names a document of no matter in the working folder
// is refused before the run, naming the material and its file: rendered, it
// would leave images equal to the flat field.
TEST_P(MaterialDocuments, WithoutMatterAreRefusedBeforeTheRun) {
  kvr::test::TempDir dir;
  std::string body;
  const std::string project = projectOfSteel(dir, GetParam().document, body);
  const std::string fault = elements::test::badMaterialDocumentFault(fs::canonical(dir.path()).string(), GetParam());
  const CmdResult r = runCmd({QString::fromStdString(project)}, QString::fromStdString(dir.path().string()));
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_NE(r.output.find("Object " + body + ": steel is not a valid composition: " + fault), std::string::npos)
      << r.output;
  EXPECT_FALSE(fs::exists(dir.path() / "projections"));
}

INSTANTIATE_TEST_SUITE_P(Table, MaterialDocuments, ::testing::ValuesIn(elements::test::kBadMaterialDocuments),
                         [](const auto& info) { return std::string(info.param.name); });

// A document of matter whose fractions, times the body's density, give
// attenuations beyond single precision is refused before the run, naming the
// material and its file: rendered, its images would be NaN beside the body.
TEST(CmdProgram, MatterBeyondSinglePrecisionIsRefusedBeforeTheRun) {
  kvr::test::TempDir dir;
  std::string body;
  const std::string project = projectOfSteel(
      dir, R"({"type": "composed", "name": "steel", "composition": [{"name": "Fe", "massFraction": 1e300}]})", body);
  const CmdResult r = runCmd({QString::fromStdString(project)}, QString::fromStdString(dir.path().string()));
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_NE(r.output.find("Object " + body + ": steel (the material file " + fs::canonical(dir.path()).string() +
                          "/steel): its mass fractions, summing to 1e+300,"),
            std::string::npos)
      << r.output;
  EXPECT_FALSE(fs::exists(dir.path() / "projections"));
}

// Under a data limit (ulimit -d) too small for the threads of the run and
// of the element tables' reading, what refuses the run names the limit and
// memory: a thread that cannot start leaves its work to the others, and the
// system's "Resource temporarily unavailable" is never all that is said.
TEST(CmdProgram, ADataLimitIsNamedWhereItRefusesTheRun) {
  if (kAddressSanitized) GTEST_SKIP() << "a sanitized Pelorix_cmd does not start under a data limit";
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 1);
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("/bin/sh", {"-c", "ulimit -d 300000 && exec \"$0\" \"$1\"", PELORIX_CMD, QString::fromStdString(project)});
  ASSERT_TRUE(p.waitForFinished(300000));
  const std::string output = p.readAll().toStdString();
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("[error]") == std::string::npos && line.find("[fatal]") == std::string::npos) continue;
    const std::size_t bare = line.find("Resource temporarily unavailable");
    EXPECT_TRUE(bare == std::string::npos || line.find("(ulimit -d)") != std::string::npos) << line;
  }
  // Refused here for its memory (the reading threads alone reserve more);
  // wherever it is refused, the limit is named.
  if (p.exitCode() == 0) return;
  EXPECT_EQ(p.exitCode(), 2) << output;
  EXPECT_NE(output.find("the data limit of the process (ulimit -d)"), std::string::npos) << output;
  EXPECT_NE(output.find(" memory"), std::string::npos) << output;
}

// A filter is refused for the same, naming the document.
TEST(CmdProgram, AFilterOfAMaterialWithoutMatterIsRefusedNamingItsFile) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 1, 1, [](World& w) { w.filters = {Filter{"steel", 0.001, 7850}}; });
  const elements::test::BadMaterialDocument& empty = elements::test::kBadMaterialDocuments[0];
  kvr::test::writeFile((dir.path() / "steel").string(), empty.document);
  const CmdResult r = runCmd({QString::fromStdString(project)}, QString::fromStdString(dir.path().string()));
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_NE(r.output.find(elements::test::badMaterialDocumentFault(fs::canonical(dir.path()).string(), empty)),
            std::string::npos)
      << r.output;
  EXPECT_FALSE(fs::exists(dir.path() / "projections"));
}

// Values a run can compute with, which are used with a warning naming the key.
struct WarnedCase {
  const char* name;
  std::function<void(QJsonObject&)> stored;
  const char* says;
};

void PrintTo(const WarnedCase& c, std::ostream* os) { *os << c.name; }

class WarnedProjects : public ::testing::TestWithParam<WarnedCase> {};

TEST_P(WarnedProjects, RenderWithAWarning) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 1);
  editStored(project, GetParam().stored);
  const CmdResult r = runCmd({QString::fromStdString(project)});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find(std::string("[warning] ") + GetParam().says), std::string::npos) << r.output;
  EXPECT_TRUE(fs::exists(dir.path() / "projections" / "proj_0000.tif"));
}

// An open surface: the sphere's mesh without its last facet, as binary STL.
void openTheSphere(const fs::path& data) {
  std::string bytes = kvr::test::readFile((data / "sphere_d1mm.stl").string());
  uint32_t count;
  std::memcpy(&count, bytes.data() + 80, 4);
  --count;
  std::memcpy(&bytes[80], &count, 4);
  bytes.resize(84 + 50 * std::size_t(count));
  kvr::test::writeFile((data / "open.stl").string(), bytes);
}

// Stores the camera's bit depth.
std::function<void(QJsonObject&)> cameraBits(int bits) {
  return [bits](QJsonObject& o) {
    QJsonObject screen = o["screen"].toObject();
    screen["encodingBits"] = bits;
    o["screen"] = screen;
  };
}

INSTANTIATE_TEST_SUITE_P(
    Table, WarnedProjects,
    ::testing::Values(
        WarnedCase{"unknownBandStrategy", [](QJsonObject& o) { o["componentsStrategy"] = "bogus"; },
                   "componentsStrategy = \"bogus\": "},
        WarnedCase{"noBits", cameraBits(0), "screen.encodingBits = 0: "},
        WarnedCase{"sixtyFourBits", cameraBits(64), "screen.encodingBits = 64: "},
        WarnedCase{"unknownDetector", [](QJsonObject& o) { o["detectorName"] = "Nowhere 1x"; },
                   "detectorName = \"Nowhere 1x\": no detector of the catalogue has this name"},
        WarnedCase{"noCamera",
                   [](QJsonObject& o) {
                     o.remove("screen");
                     o.remove("screenName");
                   },
                   "In the project file, neither \"screen\" nor \"screenName\" gives a record; the default screen "
                   "record is used"},
        WarnedCase{"unknownRenderAlgorithm", [](QJsonObject& o) { o["renderAlgorithm"] = 99; },
                   "renderAlgorithm = 99: only 0 is known; no computation uses the value."},
        WarnedCase{"yearsOfFrames", [](QJsonObject& o) { o["accumulation"] = 2147483647; },
                   "accumulation = 2147483647: each image sums 2147483647 frames of 0.03 s, "},
        // Values of the wrong JSON type, read as before and named.
        WarnedCase{"textForABool", [](QJsonObject& o) { o["disableNoise"] = "yes"; },
                   "In the project file, disableNoise = \"yes\": true or false is expected; read as false."},
        WarnedCase{"numberForTheCamera", [](QJsonObject& o) { o["screen"] = 5; },
                   "In the project file, screen = 5: an object in braces is expected; read as {}."},
        WarnedCase{"listForADistance", [](QJsonObject& o) { o["d1"] = QJsonArray(); },
                   "In the project file, d1 = []: a number is expected; read as 0."},
        WarnedCase{"textInAFilter",
                   [](QJsonObject& o) { o["filters"] = QJsonArray{QJsonObject{{"name", "Al"}, {"length", "x"},
                                                                              {"density", 2700}}}; },
                   "In the project file, filters[0].length = \"x\": a number is expected; read as 0."},
        // Every image at the dark level, and why.
        WarnedCase{"detectorFarAway", [](QJsonObject& o) { o["d0"] = 1e12; },
                   "Every image would be at the dark level, as with source.multiplier = 100, exposureTime = 0.03 s "
                   "and d0 + d1 = 1e+12 m, a pixel facing the source receives "},
        WarnedCase{"sourceFarOffAxis",
                   [](QJsonObject& o) { editMember(o, "source", [](QJsonObject& source) { source["pos_x"] = 1e25; }); },
                   "Every image would be at the dark level, as the source stands off the detector's pixels "
                   "(source.pos = 1e+25, 0 m, detector.pos = 0, 0 m)"},
        WarnedCase{"almostNoCurrent",
                   [](QJsonObject& o) {
                     editMember(o, "source", [](QJsonObject& source) { source["multiplier"] = 1e-30; });
                   },
                   "Every image would be at the dark level, as with source.multiplier = 1e-30, exposureTime = 0.03 s "
                   "and d0 + d1 = 0.3 m, a pixel facing the source receives "},
        // A flat field beyond the camera's saturation, which the desktop
        // program shows in red: named with its figures.
        WarnedCase{"saturatingFlatField",
                   [](QJsonObject& o) { editMember(o, "screen", [](QJsonObject& screen) { screen["maxCount"] = 10; }); },
                   "The flat field saturates the camera: an unattenuated pixel receives "},
        WarnedCase{"numberForTheScaleOfABody",
                   [](QJsonObject& o) { editFirstBody(o, [](QJsonObject& body) { body["scale"] = 0.01; }); },
                   "In the project file, sampleComponents[0].objectSample.scale = 0.01: a list of three numbers is "
                   "expected; read as the value it had."}),
    [](const auto& info) { return std::string(info.param.name); });

// Meshes whose surface the run cannot trust, in the first component's place:
// warned about or refused, naming the file.
struct MeshFaultCase {
  const char* name;
  std::function<std::string(const fs::path& data)> write;  // the file name
  int exitCode;
  const char* says;  // follows the mesh file's path
};

void PrintTo(const MeshFaultCase& c, std::ostream* os) { *os << c.name; }

class MeshFaults : public ::testing::TestWithParam<MeshFaultCase> {};

TEST_P(MeshFaults, AreNamedWithTheirFile) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 1);
  const std::string name = GetParam().write(dir.path() / "data");
  editStored(project, [&name](QJsonObject& o) {
    editFirstBody(o, [&name](QJsonObject& body) { body["filenames"] = QJsonArray{QString::fromStdString(name)}; });
  });
  const CmdResult r = runCmd({QString::fromStdString(project)});
  EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.output;
  EXPECT_NE(r.output.find((dir.path() / "data" / name).string() + GetParam().says), std::string::npos) << r.output;
  EXPECT_EQ(fs::exists(dir.path() / "projections" / "proj_0000.tif"), GetParam().exitCode == 0);
}

// One facet over and over: every edge is used an even number of times.
std::string repeatedFacet(const fs::path& data) {
  const kvr::test::Facet facet{glm::vec3(0, 0, 0), glm::vec3(0.4f, 0, 0), glm::vec3(0, 0.4f, 0)};
  kvr::test::writeFile((data / "repeated.stl").string(), kvr::test::binaryStl(std::vector<kvr::test::Facet>(20, facet)));
  return "repeated.stl";
}

INSTANTIATE_TEST_SUITE_P(
    Table, MeshFaults,
    ::testing::Values(
        MeshFaultCase{"openSurface",
                      [](const fs::path& data) {
                        openTheSphere(data);
                        return std::string("open.stl");
                      },
                      0, " is not a closed surface: its inside is undefined"},
        MeshFaultCase{"repeatedFacet", repeatedFacet, 0,
                      " is not a closed surface: 19 of its 20 triangles coincide with another one;"},
        MeshFaultCase{"noFacet",
                      [](const fs::path& data) {
                        kvr::test::writeFile((data / "empty.stl").string(), kvr::test::binaryStl({}));
                        return std::string("empty.stl");
                      },
                      2, " holds no triangle."}),
    [](const auto& info) { return std::string(info.param.name); });

// Meshes whose facets the run cannot trust: refused naming the file.
TEST(CmdProgram, MeshesWithALyingCountOrANanVertexAreRefused) {
  for (const bool nan : {false, true}) {
    kvr::test::TempDir dir;
    const std::string project = smallProject(dir, 1);
    const std::string sphere = (dir.path() / "data" / "sphere_d1mm.stl").string();
    std::string bytes = kvr::test::readFile(sphere);
    if (nan) {
      const float value = std::nanf("");
      std::memcpy(&bytes[84 + 50 + 12 + 4], &value, 4);  // y of the first vertex of facet 2
    } else {
      std::memset(&bytes[80], 0, 4);  // announces no facet
    }
    kvr::test::writeFile(sphere, bytes);
    const CmdResult r = runCmd({QString::fromStdString(project)});
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("Failed to read data from mesh file : " + sphere + " ("), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(nan ? "vertex 1 of triangle 2 is not a finite number" : "its header announces 0 triangle(s)"),
              std::string::npos)
        << r.output;
    EXPECT_FALSE(fs::exists(dir.path() / "projections"));
  }
}

// An output folder that cannot be made is named, with the system's reason,
// before anything is computed.
TEST(CmdProgram, AnOutputFolderThatCannotBeMadeIsNamed) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 1);
  kvr::test::writeFile(dir.file("file"), "not a folder");
  const std::string out = dir.file("file") + "/images";
  const CmdResult r = runCmd({QString::fromStdString(project), "--projectionDirectory", QString::fromStdString(out)});
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_NE(r.output.find("Cannot create the output folder " + out +
                          ": Not a directory (a file stands where one of its folders should be); move the file, or "
                          "choose another folder"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("boost::filesystem"), std::string::npos) << r.output;
}

TEST(CmdProgram, TheLogNamesTheFolderTheImagesGoTo) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 1, 1, [&dir](World& w) { w.projectionsDirectory = dir.file("elsewhere"); });
  const CmdResult r = runCmd({QString::fromStdString(project)});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("The images are written to " + (dir.path() / "projections").string() + "\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("The project's projectionsDirectory " + dir.file("elsewhere") + " is not used"),
            std::string::npos)
      << r.output;
  EXPECT_TRUE(fs::exists(dir.path() / "projections" / "proj_0000.tif"));
}

// Matrix files that cannot drive the run: refused naming the file and the
// line, before any image.
struct MatrixFileCase {
  const char* name;
  const char* content;  // null: no file
  const char* says;     // after "Matrix file <path>: "
  const char* only = nullptr;  // the one option the fault belongs to; null: both
};

void PrintTo(const MatrixFileCase& c, std::ostream* os) { *os << c.name; }

#define IDENTITY "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n"
// The small project's own projection matrix (d0 0.1 m, d1 0.2 m, 64 x 48
// pixels of 600 um), and the same matrix negated: it projects the same
// points, but puts the sample behind the source for the renderer.
#define WORLD_PROJECTION "1666.6667 0 105 10.5 0 1666.6667 78.333333 7.8333333 0 0 1 -0.9 0 0 3.3333333 0.33333333\n"
#define WORLD_PROJECTION_NEGATED \
  "-1666.6667 0 -105 -10.5 0 -1666.6667 -78.333333 -7.8333333 0 0 -1 0.9 0 0 -3.3333333 -0.33333333\n"

class MatrixFiles : public ::testing::TestWithParam<MatrixFileCase> {};

TEST_P(MatrixFiles, AreRefusedWithTheFileAndLine) {
  kvr::test::TempDir dir;
  const QString project = QString::fromStdString(smallProject(dir, 2));
  const std::string file = dir.file("matrices.txt");
  if (GetParam().content) kvr::test::writeFile(file, GetParam().content);
  for (const char* option : {"--transformationMatrices", "--projectionMatrices"}) {
    if (GetParam().only && std::string(option) != GetParam().only) continue;
    const CmdResult r = runCmd({project, option, QString::fromStdString(file)});
    EXPECT_EQ(r.exitCode, 2) << option << r.output;
    EXPECT_NE(r.output.find("Matrix file " + file + ": " + GetParam().says), std::string::npos) << option << r.output;
    EXPECT_FALSE(fs::exists(dir.path() / "projections")) << option;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MatrixFiles,
    ::testing::Values(MatrixFileCase{"missing", nullptr, "cannot be opened"},
                      MatrixFileCase{"empty", "", "holds no matrix"},
                      MatrixFileCase{"blank", "\n  \n", "holds no matrix"},
                      MatrixFileCase{"shortLine", IDENTITY "1 0 0 0 0 1\n", "line 2 holds 6 numbers, not 16"},
                      MatrixFileCase{"longLine", IDENTITY "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 0\n",
                                     "line 2 holds 17 numbers, not 16"},
                      MatrixFileCase{"word", IDENTITY "1 0 0 0 0 1 0 0 0 0 one 0 0 0 0 1\n",
                                     "line 2: number 11 (one) is not a number"},
                      MatrixFileCase{"nan", IDENTITY "1 0 0 nan 0 1 0 0 0 0 1 0 0 0 0 1\n",
                                     "line 2: number 4 (nan) is not a finite number"},
                      MatrixFileCase{"infinity", "-inf 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n" IDENTITY,
                                     "line 1: number 1 (-inf) is not a finite number"},
                      MatrixFileCase{"beyondAFloat", IDENTITY "1e39 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n",
                                     "line 2: number 1 (1e39) is beyond a float's range"},
                      MatrixFileCase{"gap", IDENTITY "\n" IDENTITY, "line 2 is empty, before more matrices"},
                      MatrixFileCase{"tooFew", IDENTITY, "1 matrix for n = 2 projections"},
                      MatrixFileCase{"tooMany", IDENTITY IDENTITY IDENTITY, "3 matrices for n = 2 projections"},
                      // Matrices the renderer cannot compute with: the sample would vanish or turn into NaN.
                      MatrixFileCase{"allZero", IDENTITY "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n",
                                     "line 2: the matrix is singular"},
                      MatrixFileCase{"sceneBeyondSinglePrecision", IDENTITY "1e30 0 0 0 0 1e30 0 0 0 0 1e30 0 0 0 0 1\n",
                                     "line 2: it places body \"Water sphere\" 5e+27 m from the origin; the renderer "
                                     "computes in single precision",
                                     "--transformationMatrices"},
                      MatrixFileCase{"everyBodyBehindTheSource", WORLD_PROJECTION WORLD_PROJECTION_NEGATED,
                                     "line 2: every body lies behind the source", "--projectionMatrices"}),
    [](const auto& info) { return std::string(info.param.name); });

// A projection matrix is the same at any positive scale, and renders the same
// images: the renderer computes in single precision, where this matrix (its
// source 1 m before the sample, 10010 pixels a metre at the sample) times 1e5
// lost the sample and times 1e10 made every pixel NaN.
TEST(CmdProgram, AProjectionMatrixRendersTheSameImageAtAnyScale) {
  kvr::test::TempDir dir;
  const QString project = QString::fromStdString(smallProject(dir, 1, 1, [](World& w) {
    w.width = w.height = 201;
    w.disableNoise = true;
  }));
  const double rows[16] = {10010, 0, 100, 100, 0, 10010, 100, 100, 0, 0, 1, -0.7, 0, 0, 1, 1};
  const auto render = [&](double scale) {
    std::ostringstream line;
    line.precision(9);
    for (double v : rows) line << v * scale << ' ';
    kvr::test::writeFile(dir.file("matrices.txt"), line.str() + "\n");
    const CmdResult r = runCmd({project, "--projectionMatrices", QString::fromStdString(dir.file("matrices.txt"))});
    EXPECT_EQ(r.exitCode, 0) << scale << r.output;
    return readFromTiffFile(dir.path() / "projections" / "proj_0000.tif", -1, -1);
  };
  const MemoryImagePtr one = render(1);
  const auto* expected = static_cast<const float*>(one->data);
  const std::size_t pixels = one->sizeX * one->sizeY;
  // The 1 mm sphere's shadow, about 10 pixels across, darkens the middle.
  const float middle = expected[100 * 201 + 100], corner = expected[0];
  ASSERT_LT(middle, 0.8f * corner);
  for (double scale : {1e5, 1e10, 1e-5}) {
    const MemoryImagePtr image = render(scale);
    ASSERT_EQ(image->sizeX * image->sizeY, pixels);
    const auto* got = static_cast<const float*>(image->data);
    std::size_t off = 0;
    for (std::size_t i = 0; i < pixels; ++i) off += !(std::fabs(got[i] - expected[i]) <= 1e-5f * expected[i]);
    EXPECT_EQ(off, 0u) << "pixels off at scale " << scale;
  }
}

TEST(CmdProgram, AFolderGivenAsAMatrixFileIsRefused) {
  kvr::test::TempDir dir;
  const QString project = QString::fromStdString(smallProject(dir, 2));
  const CmdResult r = runCmd({project, "--projectionMatrices", QString::fromStdString(dir.path().string())});
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_NE(r.output.find("Matrix file " + dir.path().string() + ": is a folder, not a file"), std::string::npos)
      << r.output;
}

TEST(CmdProgram, MatrixFilesWithTrailingBlankLinesDriveTheRun) {
  kvr::test::TempDir dir;
  const QString project = QString::fromStdString(smallProject(dir, 2));
  kvr::test::writeFile(dir.file("scene.txt"), IDENTITY "1 0 0 0.002 0 1 0 0 0 0 1 0 0 0 0 1\n\n \n");
  const CmdResult r = runCmd({project, "--transformationMatrices", QString::fromStdString(dir.file("scene.txt"))});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(fs::exists(dir.path() / "projections" / "proj_0001.tif"));
}

TEST(CmdProgram, AFloatBeyondItsRangeIsRefusedNamingTheKey) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 3);
  std::string text = kvr::test::readFile(project);
  const std::string angle = "\"previewAngle\": 0,";
  ASSERT_NE(text.find(angle), std::string::npos);
  text.replace(text.find(angle), angle.size(), "\"previewAngle\": 1e300,");
  kvr::test::writeFile(project, text);
  const CmdResult r = runCmd({QString::fromStdString(project)});
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_NE(r.output.find("[error]   In the project file: previewAngle = 1e+300 is beyond the range of a float"),
            std::string::npos)
      << r.output;
}

// Faults of the files around a run: each is said naming the file, what is
// wrong with it and what to do, and the console at its default level shows no
// function, source file, line or stack, of the program or of a library.
struct InternalsCase {
  const char* name;
  // Plants the fault beside the small project; returns what the message names:
  // a path, or a value of the project file.
  std::function<std::string(const kvr::test::TempDir&)> plant;
  int exitCode;
  const char* says;  // after the path
  // The command line; null: the project alone.
  std::function<QStringList(const std::string& project, const std::string& planted)> arguments = nullptr;
  // The folder the program is started from, inside the project's; null: the test's own.
  const char* startedFrom = nullptr;
};

void PrintTo(const InternalsCase& c, std::ostream* os) { *os << c.name; }

// Where the program's own names would show: its namespaces and classes, its
// methods ("World.read:") and functions ("writeToTiffFile:"), its source files
// and lines, the frames of a stack, a library's function.
std::vector<std::string> internalsIn(const std::string& output) {
  std::vector<std::string> found;
  for (const char* mark : {"Associated stack", "::", ".cpp", ".h:", "boost", "throwWithTrace", "writeToTiffFile"})
    if (output.find(mark) != std::string::npos) found.push_back(mark);
  static const std::regex frame(R"((^|\n) ?\d+# )");
  if (std::regex_search(output, frame)) found.push_back("a stack frame");
  // Not after a slash or a dot: a file's name, "small.vexa: ", is the user's.
  static const std::regex method(R"((^|[^/.\w])([A-Z]\w*\.[a-z]\w*|[a-z][a-z0-9]*[A-Z]\w*)(\(\))? ?:)");
  std::smatch named;
  for (auto from = output.cbegin(); std::regex_search(from, output.cend(), named, method); from = named.suffix().first)
    if (!std::regex_match(named.str(2), std::regex(R"(\w+\.(vexa|json|tiff?|stl|dat|txt|key|edf|raw))")))
      found.push_back(named.str(2));
  return found;
}

// The records a console run shows at info and above, each with the lines
// that continue it: its debug records are the developer's.
std::string recordsAtInfoAndAbove(const std::string& output) {
  static const std::regex tag(R"(^(\[[^\]]*\] )*\[(trace|debug|info|warning|error|fatal)\])");
  std::istringstream lines(output);
  std::string line, shown;
  bool kept = true;
  while (std::getline(lines, line)) {
    std::smatch severity;
    if (std::regex_search(line, severity, tag)) kept = severity.str(2) != "trace" && severity.str(2) != "debug";
    if (kept) shown += line + "\n";
  }
  return shown;
}

std::string mkfifoAt(const std::string& path) {
  fs::remove(path);
  EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
  return path;
}

std::string linkAt(const std::string& path, const std::string& target) {
  fs::remove(path);
  fs::create_symlink(target, path);
  return path;
}

std::string folderAt(const std::string& path) {
  fs::create_directories(path);
  return path;
}

QStringList plantedAsTheProject(const std::string&, const std::string& planted) {
  return {QString::fromStdString(planted)};
}

// The small project as written by hand, with `edit` made to it; its path.
std::function<std::string(const kvr::test::TempDir&)> handWritten(
    const std::function<void(QJsonObject&)>& edit = [](QJsonObject&) {}) {
  return [edit](const kvr::test::TempDir& d) {
    editStored(d.file("small.vexa"), edit);
    return d.file("small.vexa");
  };
}

// The same, naming the value the message names.
std::function<std::string(const kvr::test::TempDir&)> storedValue(const char* key, double value, const char* named) {
  return [=](const kvr::test::TempDir& d) {
    handWritten([=](QJsonObject& o) { o[key] = value; })(d);
    return std::string(named);
  };
}

// A PSF parameter no float holds, named as the message names it.
std::string psfBeyondAFloat(const kvr::test::TempDir& d) {
  handWritten([](QJsonObject& o) {
    editMember(o, "mtf", [](QJsonObject& mtf) { mtf["param"] = QJsonArray{0.5, 1e300}; });
  })(d);
  return "In \"mtf\": param[1] = 1e+300";
}

const InternalsCase kInternals[] = {
    {"folderAtAnImageName", [](const kvr::test::TempDir& d) { return folderAt(d.file("projections/proj_0001.tif")); },
     2, " is a folder, not a file. Nothing is written into them; remove them or choose other names"},
    {"folderAtTheSeriesRecord", [](const kvr::test::TempDir& d) { return folderAt(d.file("projections/series.key")); },
     2, " is a folder, not a file. Nothing is written into them; remove them or choose other names"},
    {"fifoAsAMesh", [](const kvr::test::TempDir& d) { return mkfifoAt(d.file("data/sphere_d1mm.stl")); }, 2,
     ": it is a named pipe (FIFO), not a regular file. Put an STL file of the mesh there, then open the project "
     "again."},
    {"deviceAsAMesh", [](const kvr::test::TempDir& d) { return linkAt(d.file("data/sphere_d1mm.stl"), "/dev/zero"); },
     2, ": it is a device, not a regular file. Put an STL file of the mesh there"},
    // A mesh missing from the project's data folder is missing, though the
    // folder the program was started from holds a file of its name.
    {"meshOnlyInTheFolderStartedFrom",
     [](const kvr::test::TempDir& d) {
       std::string project = kvr::test::readFile(d.file("small.vexa"));
       const std::string key = "\"cylinder_1mm.stl\"";
       project.replace(project.find(key), key.size(), "\"extra_cube.stl\"");
       kvr::test::writeFile(d.file("small.vexa"), project);
       fs::create_directories(d.path() / "started");
       fs::copy_file(d.file("data/sphere_d1mm.stl"), d.file("started/extra_cube.stl"));
       return d.file("data/extra_cube.stl");
     },
     2, ": there is no such file. Put an STL file of the mesh there, then open the project again.", nullptr,
     "started"},
    {"danglingProjectionsLink",
     [](const kvr::test::TempDir& d) { return linkAt(d.file("projections"), d.file("gone")); }, 2,
     ": it is a link to {dir}/gone, which does not exist; create that folder, or remove the link and the run creates "
     "the folder"},
    {"loopingProjectionsLink", [](const kvr::test::TempDir& d) { return linkAt(d.file("projections"), "projections"); },
     2, ": it is a link that leads back to itself (too many levels of symbolic links); remove the link, or point it "
     "at a folder"},
    {"loopOnTheOutputPath", [](const kvr::test::TempDir& d) { return linkAt(d.file("self"), "self") + "/images"; },
     2, ": a link on its path leads back to itself (too many levels of symbolic links); remove the link",
     [](const std::string& project, const std::string& planted) {
       return QStringList{QString::fromStdString(project), "--projectionDirectory", QString::fromStdString(planted)};
     }},
    {"loopingBeamMapLink",
     [](const kvr::test::TempDir& d) {
       return linkAt(d.file("beamIntensityModulation.tif"), "beamIntensityModulation.tif");
     },
     2, " is a link that leads round in a loop of links; replace the link with the image it should name, or remove it"},
    {"missingProjectFile", [](const kvr::test::TempDir& d) { return d.file("absent.vexa"); }, -1,
     ": No such file or directory. Give the path of a project file (.vexa) that exists and that you may read.",
     plantedAsTheProject},
    {"loopingProjectFile", [](const kvr::test::TempDir& d) { return linkAt(d.file("loop.vexa"), "loop.vexa"); }, -1,
     ": it is a link that leads round in a loop of links. Give the path of a project file (.vexa)", plantedAsTheProject},
    // The project file's own faults, named by their keys; a file without a
    // hash is read as it stands, and the run goes on.
    {"handWrittenProject", handWritten(), 0,
     " has no hash: it was written by hand or by another program; it is read as it stands."},
    {"detectorWidthOfZero", storedValue("width", 0, "In the project file, width = 0"), 2,
     ": a detector side must be a whole number of pixels from 1 to 2147483647."},
    {"psfValueBeyondAFloat", psfBeyondAFloat, 2, " is beyond the range of a float (at most 3.40282e+38)"},
    {"spectrumIntoAMissingFolder", [](const kvr::test::TempDir& d) { return d.file("absent/spec_full.dat"); }, 2,
     ": its folder {dir}/absent does not exist; create it, or choose another path",
     [](const std::string& project, const std::string& planted) {
       return QStringList{QString::fromStdString(project), "--spectrumPrefix",
                          QString::fromStdString(planted.substr(0, planted.size() - 9))};
     }},
};

class MessagesWithoutInternals : public ::testing::TestWithParam<InternalsCase> {};

TEST_P(MessagesWithoutInternals, NameTheFileAndNoFunction) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 2);
  const std::string planted = GetParam().plant(dir);
  const QStringList arguments = GetParam().arguments ? GetParam().arguments(project, planted)
                                                     : QStringList{QString::fromStdString(project)};
  const QString startedFrom =
      GetParam().startedFrom ? QString::fromStdString(dir.file(GetParam().startedFrom)) : QString();
  const CmdResult r = runCmd(arguments, startedFrom);
  EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.output;
  std::string says = GetParam().says;
  if (says.find("{dir}") != std::string::npos) says.replace(says.find("{dir}"), 5, dir.path().string());
  EXPECT_NE(r.output.find(planted + says), std::string::npos) << r.output;
  EXPECT_EQ(internalsIn(r.output), std::vector<std::string>()) << r.output;
  boost::system::error_code unreachable;  // through a loop of links
  EXPECT_EQ(fs::exists(dir.path() / "projections" / "proj_0000.tif", unreachable), GetParam().exitCode == 0);
}

// A run of a hand-written project with values read as older versions read
// them: what it shows at info and above names no function, class or file of
// the code; a developer finds them one level down.
TEST(CmdProgram, RecordsAtInfoAndAboveNameNothingOfTheCode) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 2);
  editStored(project, [](QJsonObject& o) {
    o["disableNoise"] = "yes";
    o.remove("screen");
    o.remove("screenName");
    o["mtf"] = 5;
  });
  const CmdResult r = runCmd({QString::fromStdString(project), "--loggerSeverityLevel", "debug"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string shown = recordsAtInfoAndAbove(r.output);
  EXPECT_NE(shown.find(project + " has no hash"), std::string::npos) << shown;
  EXPECT_NE(shown.find("In the project file, disableNoise = \"yes\""), std::string::npos) << shown;
  EXPECT_EQ(internalsIn(shown), std::vector<std::string>()) << shown;
  EXPECT_NE(r.output.find("World.read: no hash found"), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Table, MessagesWithoutInternals, ::testing::ValuesIn(kInternals),
                         [](const auto& info) { return std::string(info.param.name); });

// A project folder 4,000 characters deep (folders of 200 characters each),
// made below the test's own.
fs::path deepFolder(const kvr::test::TempDir& dir) {
  fs::path folder = dir.path();
  for (char c = 'a'; folder.string().size() < 3790; ++c) folder /= std::string(200, c);
  folder /= std::string(4000 - folder.string().size() - 1, 'z');
  fs::create_directories(folder);
  return folder;
}

// The console's lines as a user reads them: the progress line's rewrites
// apart, the log's time stamp, thread and severity taken off.
std::vector<std::string> consoleLines(const std::string& output) {
  static const std::regex head(R"(^(\[[^\]]*\] )*\[(trace|debug|info|warning|error|fatal)\]\s*)");
  std::vector<std::string> lines;
  std::string line;
  for (std::istringstream text(output); std::getline(text, line);) {
    std::istringstream rewrites(line);
    for (std::string part; std::getline(rewrites, part, '\r');)
      if (!part.empty()) lines.push_back(std::regex_replace(part, head, ""));
  }
  return lines;
}

// A regular expression matching the text as it stands.
std::string literally(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// `path` below the project folder, by its ends, as a pattern.
std::string quotedBelow(const fs::path& folder, const char* path) {
  return literally(kvr::excerpt((folder / path).string()));
}

struct ConsoleRunCase {
  const char* name;
  std::function<void(const fs::path& folder)> spoil;  // null: the project as written
  int exitCode;
  // What the last line and, for a failure, the error before it say, given the project folder.
  std::function<std::string(const fs::path& folder)> last;
  std::function<std::string(const fs::path& folder)> error = nullptr;
  // The longest line: about 250 characters, a path quoted by its ends taking
  // 103 of them; a refusal adds what is wrong with the file and what to do.
  std::size_t longest = 250;
};

void PrintTo(const ConsoleRunCase& c, std::ostream* os) { *os << c.name; }

class ConsoleRun : public ::testing::TestWithParam<ConsoleRunCase> {};

// A run of the bundled example at the default level says what happened,
// once: the last line says what the run wrote, where and how long it took, or
// what failed after the error itself; no engine internals, no digests, and
// no line beyond about 250 characters, though the project lies 4,000
// characters deep.
TEST_P(ConsoleRun, EndsSayingWhatHappenedInShortLinesWithoutInternals) {
  kvr::test::TempDir dir;
  const fs::path folder = deepFolder(dir);
  const std::string project = runs::test::smallProjectIn(folder, 3);
  if (GetParam().spoil) GetParam().spoil(folder);
  const CmdResult r = runCmd({QString::fromStdString(project)});
  ASSERT_EQ(r.exitCode, GetParam().exitCode) << r.output.substr(0, 20000);
  const std::vector<std::string> lines = consoleLines(r.output);
  ASSERT_GE(lines.size(), 2u) << r.output;
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex(GetParam().last(folder)))) << lines.back();
  if (GetParam().error) {
    EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], std::regex(GetParam().error(folder))))
        << lines[lines.size() - 2];
  }
  const std::string shown = recordsAtInfoAndAbove(r.output);
  EXPECT_EQ(internalsIn(shown), std::vector<std::string>()) << shown;
  static const std::regex digest("[0-9a-f]{32}"), memberValue(R"(^\s*[A-Za-z_]\w*\s*=)");
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), GetParam().longest) << line;
    EXPECT_FALSE(std::regex_search(line, digest)) << line;
    EXPECT_FALSE(std::regex_search(line, memberValue)) << "a member's name: " << line;
    for (const char* internal : {"sampleCameraDist", "Nthreads:", "RUN TIME", "Fringe", "threads.", "\t"})
      EXPECT_EQ(line.find(internal), std::string::npos) << "\"" << internal << "\" in: " << line;
    if (line.find("Progress:") == std::string::npos) {
      EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << "said more than once: " << line;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleRun,
    ::testing::Values(
        ConsoleRunCase{"wholeRun", nullptr, 0,
                       [](const fs::path& folder) {
                         return R"(Wrote 3 projections, 2 references and 1 dark \(6 images, [0-9.]+ kB\) to )" +
                                quotedBelow(folder, "projections") + R"( in [0-9]+\.[0-9] s)";
                       }},
        // A mesh cut short: the error names the file by its ends and what is
        // wrong with it, the last line what failed.
        ConsoleRunCase{"meshCutShort",
                       [](const fs::path& folder) {
                         const std::string sphere = (folder / "data" / "sphere_d1mm.stl").string();
                         kvr::test::writeFile(sphere, kvr::test::readFile(sphere).substr(0, 84 + 50 * 3));
                       },
                       2,
                       [](const fs::path& folder) {
                         return "Pelorix_cmd failed: the project " + quotedBelow(folder, "small.vexa") +
                                " could not be loaded";
                       },
                       [](const fs::path& folder) {
                         return "Failed to read data from mesh file : " + quotedBelow(folder, "data/sphere_d1mm.stl") +
                                literally(" (its header announces 20480 triangle(s), the file holds 3 in its 234 "
                                          "bytes). Put an STL file of the mesh there, then open the project again.");
                       },
                       290}),
    [](const auto& info) { return std::string(info.param.name); });

// A spectrum report ends naming the two files it wrote, each by its ends in a
// short line, and how long it took, with --info or without; a report without
// a prefix writes no file and says none.
TEST(CmdProgram, ASpectrumReportEndsNamingTheFilesItWrote) {
  kvr::test::TempDir dir;
  const fs::path folder = deepFolder(dir);
  const QString project = QString::fromStdString(kExamples + "/water_sphere_cone/water_sphere_cone.vexa");
  const QString prefix = QString::fromStdString((folder / "spec").string());
  const std::regex said("Wrote the spectrum files " + quotedBelow(folder, "spec_full.dat") + " and " +
                        quotedBelow(folder, "spec_components.dat") + R"( in [0-9]+\.[0-9] s)");
  for (const QStringList& extra : {QStringList{}, QStringList{"--info"}}) {
    const CmdResult r = runCmd(QStringList{project, "--spectrumPrefix", prefix} + extra);
    ASSERT_EQ(r.exitCode, 0) << r.output.substr(0, 20000);
    const std::vector<std::string> lines = consoleLines(r.output);
    ASSERT_FALSE(lines.empty()) << r.output;
    EXPECT_TRUE(std::regex_match(lines.back(), said)) << lines.back();
    EXPECT_LE(lines.back().size(), 250u) << lines.back();
    EXPECT_TRUE(fs::exists(folder / "spec_full.dat") && fs::exists(folder / "spec_components.dat"));
  }
  const CmdResult report = runCmd({project, "--info"});
  EXPECT_EQ(report.exitCode, 0) << report.output;
  EXPECT_EQ(report.output.find("Wrote "), std::string::npos) << report.output;
}

// The stack a developer needs is one option away.
TEST(CmdProgram, TheStackOfAFailureIsShownAtTheDebugLevel) {
  kvr::test::TempDir dir;
  const QString project = QString::fromStdString(smallProject(dir, 2));
  linkAt(dir.file("projections"), "projections");
  const CmdResult quiet = runCmd({project});
  const CmdResult debug = runCmd({project, "--loggerSeverityLevel", "debug"});
  EXPECT_EQ(quiet.exitCode, 2) << quiet.output;
  EXPECT_EQ(debug.exitCode, 2) << debug.output;
  EXPECT_EQ(quiet.output.find("Associated stack"), std::string::npos) << quiet.output;
  EXPECT_NE(debug.output.find("[debug]   Associated stack : Cannot create the output folder"), std::string::npos)
      << debug.output;
  EXPECT_NE(debug.output.find("runs::createFolder"), std::string::npos) << debug.output;
}

// An interrupted run: the images in flight finish or vanish, every file left
// decodes, the log says how many were written, and the status says the run
// was interrupted. A closed terminal or ssh session (SIGHUP), Ctrl+\ (SIGQUIT),
// a SIGPIPE someone sends, and every other signal that would end the program
// by its default action (a batch system's SIGUSR1, a CPU limit's SIGXCPU, a
// real-time signal) end it the same way.
std::string signalName(int signal) {
  if (signal == SIGRTMIN + 2) return "SIGRTMIN+2";
  const std::map<int, std::string> names{
      {SIGINT, "SIGINT"},   {SIGTERM, "SIGTERM"},     {SIGHUP, "SIGHUP"},   {SIGQUIT, "SIGQUIT"},
      {SIGPIPE, "SIGPIPE"}, {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"},
      {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"},     {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},
      {SIGPOLL, "SIGPOLL"},     {SIGPWR, "SIGPWR"},     {SIGTRAP, "SIGTRAP"}, {SIGSYS, "SIGSYS"}};
  return names.at(signal);
}

class InterruptedRun : public ::testing::TestWithParam<int> {};

TEST_P(InterruptedRun, LeavesOnlyWholeImagesAndSaysSo) {
  kvr::test::TempDir dir;
  const QString project = QString::fromStdString(smallProject(dir, 5000));
  const fs::path out = dir.path() / "out";
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(PELORIX_CMD, {project, "--projectionDirectory", QString::fromStdString(out.string()), "--Nthreads", "2"});
  ASSERT_TRUE(p.waitForStarted());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  const auto anyImage = [&out] {
    return fs::exists(out / "proj_0000.tif") || fs::exists(out / "proj_0001.tif");
  };
  while (!anyImage() && p.state() == QProcess::Running && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(p.state(), QProcess::Running) << p.readAll().toStdString();
  ::kill(pid_t(p.processId()), GetParam());
  ASSERT_TRUE(p.waitForFinished(120000));
  const std::string output = p.readAll().toStdString();
  ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << output;
  EXPECT_EQ(p.exitCode(), 128 + GetParam()) << output;

  int projections = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(kvr::isTemporaryFileName(name)) << name;
    // The record says the series is cut short: no reconstruction takes it.
    if (name == "series.key") {
      const std::optional<kvr::MadeFrom> record = kvr::readRecord(entry.path());
      ASSERT_TRUE(record) << kvr::test::readFile(entry.path().string());
      EXPECT_EQ(record->settingValue("state"), std::string("interrupted"));
      continue;
    }
    EXPECT_EQ(name.rfind("proj_", 0), 0u) << name;
    EXPECT_NO_THROW(readFromTiffFile(entry.path(), -1, -1)) << name;
    ++projections;
  }
  EXPECT_GT(projections, 0);
  EXPECT_LT(projections, 5000);
  const std::string said = "Interrupted by " + signalName(GetParam()) + ": " +
                           std::to_string(projections) +
                           " projection(s), 0 reference image(s) and 0 dark image(s) were written to ";
  EXPECT_NE(output.find(said), std::string::npos) << output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
                                           SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGRTMIN + 2, SIGTRAP,
                                           SIGSYS),
                         [](const auto& info) {
                           std::string name = signalName(info.param);
                           std::replace(name.begin(), name.end(), '+', '_');
                           return name;
                         });

}  // namespace
