// Pelorix_cmd on a shared machine: locales the machine lacks, a project named
// by its bare file name, special files given as input, a standard output that
// goes away, leftovers of killed runs, two runs into one folder, links
// planted at image names, and records planted or forged in its folders.

#include "cmd/CmdTestSupport_test.h"
#include "common/core/FolderLock.h"
#include "common/core/NumericUtils.h"
#include "common/image/AtomicFile.h"
#include "common/image/ImageFileUtils.h"
#include "common/image/MadeFrom.h"
#include "common/image/MemoryImage.h"
#include "common/testsupport/MemoryBound.h"
#include "common/testsupport/MemoryGroup.h"
#include "world/ResultFiles.h"
#include "runs/ReconstructionSetup.h"
#include "runs/SeriesText.h"
#include "runs/SeriesRecord.h"
#include "runs/LeftWritesCases_test.h"
#include "runs/SeriesTestSupport_test.h"
#include "world/World.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

namespace {

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Every image of a finished small run (n projections, 2 references, 1 dark)
// is there and decodes.
void expectWholeRun(const fs::path& folder, int n) {
  std::vector<std::string> names{"ref_0000.tif", "ref_0001.tif", "dark_0000.tif"};
  for (int i = 0; i < n; ++i) names.push_back(seriesFileName("proj_", i, ".tif"));
  for (const std::string& name : names) {
    ASSERT_TRUE(fs::is_regular_file(folder / name)) << name << " not in " << ::testing::PrintToString(namesIn(folder));
    EXPECT_NO_THROW(readFromTiffFile(folder / name, -1, -1)) << name;
  }
}

// A locale variable naming a locale that no machine has: the run works in the
// classic locale and says so once, naming the variable.
struct LocaleCase {
  const char* variable;
  const char* value;
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.variable; }

class MissingLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(MissingLocale, TheRunWorksAndWarnsOnceNamingTheVariable) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 2);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(GetParam().variable, GetParam().value);
  const CmdResult r = runCmd({QString::fromStdString(project)}, QString(), environment);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(occurrences(r.output, "Locale not installed on this machine"), 1u) << r.output;
  EXPECT_NE(r.output.find(std::string(GetParam().variable) + "=" + GetParam().value), std::string::npos) << r.output;
  expectWholeRun(dir.path() / "projections", 2);
}

INSTANTIATE_TEST_SUITE_P(Table, MissingLocale,
                         ::testing::Values(LocaleCase{"LANG", "xx_YY.UTF-8"}, LocaleCase{"LC_NUMERIC", "zz_ZZ.UTF-8"},
                                           LocaleCase{"LC_ALL", "qq_QQ.UTF-8"}),
                         [](const auto& info) { return std::string(info.param.variable); });

// A beam map that lets a tenth of the beam through on the left half: a flat
// image shows it when the map is read.
void writeHalfBeamMap(const fs::path& folder) {
  std::vector<float> map(64 * 48, 1.0f);
  for (int r = 0; r < 48; ++r)
    for (int c = 0; c < 32; ++c) map[std::size_t(r) * 64 + c] = 0.1f;
  writeToTiffFile(folder / "beamIntensityModulation.tif", *wrapMemoryImage(map.data(), 64, 48, 1));
}

TEST(CmdSharedMachine, AProjectNamedByItsBareFileNameReadsItsFolder) {
  kvr::test::TempDir dir;
  smallProject(dir, 2);
  writeHalfBeamMap(dir.path());
  const CmdResult r = runCmd({"small.vexa"}, QString::fromStdString(dir.path().string()));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Project folder: " + dir.path().string() + "\n"), std::string::npos) << r.output;
  const MemoryImagePtr flat = readFromTiffFile(dir.path() / "projections" / "ref_0000.tif", -1, -1);
  const float* row = flat->rowPtr<float>(0, 24);
  EXPECT_LT(row[8], 0.3f * row[56]) << row[8] << " against " << row[56];
}

// Runs the program, which must end normally: blocking on a pipe or reading a
// device would never end, and a minute is far more than a small run or a
// refusal takes.
CmdResult runWithinAMinute(const QStringList& arguments, const std::string& planted) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(PELORIX_CMD, arguments);
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    ADD_FAILURE() << "still running with " << planted;
  }
  const std::string output = p.readAll().toStdString();
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << output;
  return {p.exitCode(), output};
}

// The same, ending in a refusal: a status other than 0. Returns the output.
std::string expectRefusedWithinAMinute(const QStringList& arguments, const std::string& planted) {
  const CmdResult r = runWithinAMinute(arguments, planted);
  EXPECT_NE(r.exitCode, 0) << r.output;
  return r.output;
}

// Inputs that are not regular files: refused at once, naming the file, instead
// of blocking on a pipe or reading a device without end.
struct SpecialInput {
  const char* name;
  // Plants the special file in the project's folder; returns its path.
  std::function<std::string(const kvr::test::TempDir&)> plant;
  // The command line for the project file and the planted path.
  std::function<QStringList(const std::string& project, const std::string& planted)> arguments;
  const char* says;  // after the planted path
};

void PrintTo(const SpecialInput& c, std::ostream* os) { *os << c.name; }

std::string fifoAt(const std::string& path) {
  fs::remove(path);
  EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
  return path;
}

std::string linkToZeros(const std::string& path) {
  fs::remove(path);
  fs::create_symlink("/dev/zero", path);
  return path;
}

// A link at `path` to `target`, in place of what was there.
std::string linkTo(const std::string& target, const std::string& path) {
  fs::remove(path);
  fs::create_symlink(target, path);
  return path;
}

QStringList projectOnly(const std::string& project, const std::string&) { return {QString::fromStdString(project)}; }

const SpecialInput kSpecialInputs[] = {
    {"fifoProject", [](const kvr::test::TempDir& d) { return fifoAt(d.file("pipe.vexa")); },
     [](const std::string&, const std::string& planted) { return QStringList{QString::fromStdString(planted)}; },
     ": it is a named pipe (FIFO), not a regular file"},
    {"zerosProject", [](const kvr::test::TempDir& d) { return linkToZeros(d.file("zeros.vexa")); },
     [](const std::string&, const std::string& planted) { return QStringList{QString::fromStdString(planted)}; },
     ": it is a device, not a regular file"},
    {"fifoMesh", [](const kvr::test::TempDir& d) { return fifoAt(d.file("data/sphere_d1mm.stl")); }, projectOnly,
     ": it is a named pipe (FIFO), not a regular file"},
    {"zerosMesh", [](const kvr::test::TempDir& d) { return linkToZeros(d.file("data/sphere_d1mm.stl")); }, projectOnly,
     ": it is a device, not a regular file"},
    // A project's mesh at a link that leads nowhere: the built-in mesh of the
    // same name took its place.
    {"danglingMesh", [](const kvr::test::TempDir& d) { return linkTo("gone.stl", d.file("data/sphere_d1mm.stl")); },
     projectOnly, ": it is a link to gone.stl, which does not exist"},
    {"loopingMesh",
     [](const kvr::test::TempDir& d) { return linkTo("sphere_d1mm.stl", d.file("data/sphere_d1mm.stl")); },
     projectOnly, ": it is a link that leads round in a loop of links"},
    {"danglingProject", [](const kvr::test::TempDir& d) { return linkTo("gone.vexa", d.file("link.vexa")); },
     [](const std::string&, const std::string& planted) { return QStringList{QString::fromStdString(planted)}; },
     ": it is a link to gone.vexa, which does not exist"},
    {"fifoBeamMap", [](const kvr::test::TempDir& d) { return fifoAt(d.file("beamIntensityModulation.tif")); },
     projectOnly, " is a named pipe (FIFO), not a regular file"},
    {"fifoMatrices", [](const kvr::test::TempDir& d) { return fifoAt(d.file("matrices.txt")); },
     [](const std::string& project, const std::string& planted) {
       return QStringList{QString::fromStdString(project), "--projectionMatrices", QString::fromStdString(planted)};
     },
     ": is a named pipe (FIFO), not a regular file"},
};

class SpecialInputs : public ::testing::TestWithParam<SpecialInput> {};

TEST_P(SpecialInputs, AreRefusedNamingTheFile) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 2);
  const std::string planted = GetParam().plant(dir);
  const std::string output = expectRefusedWithinAMinute(GetParam().arguments(project, planted), planted);
  EXPECT_NE(output.find(planted + GetParam().says), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(dir.path() / "projections" / "proj_0000.tif"));
}

INSTANTIATE_TEST_SUITE_P(Table, SpecialInputs, ::testing::ValuesIn(kSpecialInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// The console output going away never ends the run: its reader quits (a pipe
// into head), or it was closed before the start. Either way every image is
// written whole and nothing of the console lands in one.
TEST(CmdSharedMachine, AStandardOutputThatGoesAwayLeavesTheRunGoing) {
  const struct {
    const char* name;
    const char* script;
  } cases[] = {
      {"reader quits", "\"$0\" \"$@\" | true; exit ${PIPESTATUS[0]}"},
      {"closed", "exec \"$0\" \"$@\" >&-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kvr::test::TempDir dir;
    const std::string project = smallProject(dir, 40);
    QProcess p;
    p.start("/bin/bash", {"-c", c.script, PELORIX_CMD, QString::fromStdString(project)});
    ASSERT_TRUE(p.waitForFinished(300000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    expectWholeRun(dir.path() / "projections", 40);
  }
}

// Temporary files of the series that a killed run left behind go with the
// next run into the folder, by the mark of their names that the killed run's
// record names, and the log says so; the user's files at temporary names
// (one of an earlier version's pattern, one of a mark no record names) stay,
// byte for byte, and the log says that too.
TEST(CmdSharedMachine, TheNextRunRemovesTheUnfinishedImagesOfAKilledOne) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 2);
  const fs::path out = dir.path() / "projections";
  ASSERT_EQ(runCmd({QString::fromStdString(project)}).exitCode, 0);
  // The first run's record names its process's mark, as a run killed outright leaves it.
  const std::optional<kvr::MadeFrom> record = kvr::readRecord(runs::seriesRecordPath(out.string()));
  ASSERT_TRUE(record);
  const std::string mark = record->settingValue(runs::seriesrecord::kTemporaryNames).value_or("");
  ASSERT_EQ(mark.size(), 16u);
  const std::string killed[] = {"proj_0007.tif." + mark + "-3.part", "ref_0001.tif." + mark + "-4.part"};
  const std::string users[] = {"proj_0001.tif.4242-3.part", "proj_0000.tif.0123456789abcdef-1.part",
                               "notes.txt." + mark + "-5.part"};
  for (const std::string& name : killed) kvr::test::writeFile((out / name).string(), "cut");
  for (const std::string& name : users) kvr::test::writeFile((out / name).string(), "the user's");
  const CmdResult r = runCmd({QString::fromStdString(project)});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  for (const std::string& name : killed) EXPECT_FALSE(fs::exists(out / name)) << name;
  for (const std::string& name : users) EXPECT_EQ(kvr::test::readFile((out / name).string()), "the user's") << name;
  EXPECT_NE(r.output.find("Deleting 2 unfinished write(s) in"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("stay (proj_0001.tif.4242-3.part): their names carry no writer's mark"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("stay (proj_0000.tif.0123456789abcdef-1.part): no record there names"), std::string::npos)
      << r.output;
}

// A run killed outright while it held the projections folder's lock, an
// acquisition or a reconstruction: the console run that takes the lock next
// removes its half-written files from every folder it wrote, and says what
// kind of run left them.
TEST(CmdSharedMachine, TheWritesOfARunKilledHoldingTheLockGoWhateverKindItWas) {
  for (const runs::test::KilledHolder& holder : runs::test::kKilledHolders) {
    SCOPED_TRACE(holder.kind);
    kvr::test::TempDir dir;
    const std::string project = smallProject(dir, 2);
    const runs::test::LeftWrites planted =
        runs::test::plantKilledHolder((dir.path() / "projections").string(), (dir.path() / "tmp").string(),
                                      (dir.path() / "elsewhere" / "reconstructions").string(), holder);
    const CmdResult r = runCmd({QString::fromStdString(project)});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    runs::test::expectLeftWritesGone(planted, r.output, holder);
  }
}

// A console run of `project` into `out`, ended by `signal` once `until` holds.
void runUntilThenSignal(const std::string& project, const fs::path& out, const std::function<bool()>& until,
                        int signal) {
  QProcess run;
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start(PELORIX_CMD, {QString::fromStdString(project), "--projectionDirectory",
                          QString::fromStdString(out.string()), "--Nthreads", "2"});
  ASSERT_TRUE(run.waitForStarted());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!until() && run.state() == QProcess::Running && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(run.state(), QProcess::Running) << run.readAll().toStdString();
  ::kill(pid_t(run.processId()), signal);
  ASSERT_TRUE(run.waitForFinished(120000));
}

std::set<std::string> projectionNamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const std::string& name : namesIn(folder))
    if (name.rfind("proj_", 0) == 0) names.insert(name);
  return names;
}

// A run of 60 projections killed outright (SIGKILL) after a few images, then
// files put in its folder as a user would, with their times kept (cp -p): a
// copy of one of its images under names beyond its counts, one under a name
// it writes but had not written yet, a radiograph of the user's linked in
// at such a name. The next run (of 5 projections, another project's, into
// the same folder) takes the killed run's images, all of them, and not one
// of the others: no time tells them apart, their content does.
TEST(CmdSharedMachine, AKilledRunsImagesAreToldByProofAndNoOtherFileIsTaken) {
  kvr::test::TempDir dir;
  const fs::path out = dir.path() / "projections";
  // Images are renamed into place whole: nine there, the run is killed. Its
  // threads finish them in any order: the ninth name alone may come before
  // the eighth image.
  const auto wholeImages = [&] {
    std::size_t whole = 0;
    boost::system::error_code made;
    if (!fs::is_directory(out, made)) return whole;  // not made by the run yet
    for (const std::string& name : projectionNamesIn(out)) whole += !kvr::isTemporaryFileName(name);
    return whole;
  };
  runUntilThenSignal(smallProject(dir, 60), out, [&] { return wholeImages() >= 9; }, SIGKILL);
  const std::set<std::string> itsImages = projectionNamesIn(out);
  ASSERT_GE(itsImages.size(), 9u);
  ASSERT_LT(itsImages.size(), 45u) << "the run ended before it was killed";
  const std::string run = kvr::readRecord(runs::seriesRecordPath(out.string()))->settingValue("run").value_or("");
  ASSERT_EQ(run.size(), 32u);
  std::map<std::string, std::string> planted;
  const std::pair<const char*, const char*> copies[] = {{"proj_0001.tif", "proj_2990.tif"},
                                                        {"proj_0002.tif", "proj_2994.tif"},
                                                        {"proj_0003.tif", "ref_0050.tif"},
                                                        {"proj_0001.tif", "proj_0050.tif"}};
  for (const auto& [from, to] : copies) {
    runs::test::copyKeepingTimes((out / from).string(), (out / to).string());
    planted[to] = kvr::test::readFile((out / to).string());
  }
  std::vector<float> mine(64 * 48, 0.5f);
  writeToTiffFile(dir.path() / "mine.tif", *wrapMemoryImage(mine.data(), 64, 48, 1));
  fs::create_hard_link(dir.path() / "mine.tif", out / "proj_0055.tif");
  planted["proj_0055.tif"] = kvr::test::readFile((out / "proj_0055.tif").string());

  kvr::test::TempDir other;
  const CmdResult next = runCmd(
      {QString::fromStdString(smallProject(other, 5)), "--projectionDirectory", QString::fromStdString(out.string())});
  ASSERT_EQ(next.exitCode, 0) << next.output;
  expectWholeRun(out, 5);
  for (const auto& [name, bytes] : planted) {
    ASSERT_TRUE(fs::exists(out / name)) << name << " was taken for the killed run's";
    EXPECT_TRUE(kvr::test::readFile((out / name).string()) == bytes) << name;
  }
  EXPECT_TRUE(fs::exists(dir.path() / "mine.tif"));
  for (const std::string& name : itsImages)
    if (name >= "proj_0005.tif") EXPECT_FALSE(fs::exists(out / name)) << name << " of the killed run stays";
  std::set<std::string> left = projectionNamesIn(out);
  EXPECT_EQ(left, (std::set<std::string>{"proj_0000.tif", "proj_0001.tif", "proj_0002.tif", "proj_0003.tif",
                                         "proj_0004.tif", "proj_0050.tif", "proj_0055.tif", "proj_2990.tif",
                                         "proj_2994.tif"}));
}

// A run over a whole series interrupted (SIGINT) after a few images leaves
// the series' images it had not written over listed in its record, as those
// it replaces: none is left without a record, and the next run takes them.
TEST(CmdSharedMachine, AnInterruptedRunLeavesTheSeriesItReplacedListed) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 24);
  const fs::path out = dir.path() / "projections";
  ASSERT_EQ(runCmd({QString::fromStdString(project)}).exitCode, 0);
  const kvr::FileIdentity firstFour = kvr::FileIdentity::of(out / "proj_0003.tif");
  // Interrupted once it has written over the first four images.
  runUntilThenSignal(project, out, [&] { return kvr::FileIdentity::of(out / "proj_0003.tif") != firstFour; }, SIGINT);
  const runs::SeriesFolder read = runs::readSeriesFolder(out.string());
  EXPECT_EQ(read.state.ending, runs::SeriesState::Ending::Interrupted) << runs::seriesStateText(read.state);
  EXPECT_TRUE(read.unvouched.empty()) << ::testing::PrintToString(read.unvouched);
  const runs::SeriesState::Tally& projections = read.state.tallies[runs::SeriesState::Radiographs];
  EXPECT_EQ(projections.ofRun + projections.replaced, 24) << runs::seriesStateText(read.state);
  EXPECT_GT(projections.replaced, 0) << runs::seriesStateText(read.state);

  kvr::test::TempDir other;
  const CmdResult next = runCmd(
      {QString::fromStdString(smallProject(other, 3)), "--projectionDirectory", QString::fromStdString(out.string())});
  ASSERT_EQ(next.exitCode, 0) << next.output;
  EXPECT_EQ(projectionNamesIn(out), (std::set<std::string>{"proj_0000.tif", "proj_0001.tif", "proj_0002.tif"}));
}

// A second run into the folder of a running one is refused at once, naming
// the folder and the first run; the first goes on undisturbed.
TEST(CmdSharedMachine, ASecondRunIntoABusyFolderIsRefusedNamingTheHolder) {
  kvr::test::TempDir dir;
  const QString project = QString::fromStdString(smallProject(dir, 5000));
  const fs::path out = dir.path() / "out";
  QProcess first;
  first.setProcessChannelMode(QProcess::MergedChannels);
  first.start(PELORIX_CMD, {project, "--projectionDirectory", QString::fromStdString(out.string()), "--Nthreads", "2"});
  ASSERT_TRUE(first.waitForStarted());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!fs::exists(out / "proj_0000.tif") && first.state() == QProcess::Running &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(first.state(), QProcess::Running) << first.readAll().toStdString();

  const CmdResult second = runCmd({project, "--projectionDirectory", QString::fromStdString(out.string())});
  const qint64 firstId = first.processId();
  ::kill(pid_t(firstId), SIGINT);
  ASSERT_TRUE(first.waitForFinished(120000));
  EXPECT_EQ(first.exitCode(), 128 + SIGINT);
  EXPECT_EQ(second.exitCode, 3) << second.output;
  EXPECT_NE(second.output.find("The output folder " + out.string() + " is in use by another run (Pelorix_cmd, process " +
                               std::to_string(firstId) + " on host "),
            std::string::npos)
      << second.output;
  EXPECT_FALSE(fs::exists(out / kvr::FolderLock::fileName()));
}

// A link planted at an image's name is replaced by the image: the file it
// points to, outside the folder, keeps its bytes, and is said no fault of
// the set-up. (A regular file there that no record vouches for refuses the
// run.)
TEST(CmdSharedMachine, ALinkAtAnImageNameIsReplacedNeverWrittenThrough) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 2);
  const fs::path out = dir.path() / "projections";
  fs::create_directories(out);
  kvr::test::writeFile(dir.file("precious.txt"), "keep");
  fs::create_symlink(dir.path() / "precious.txt", out / "proj_0000.tif");
  fs::create_symlink(dir.path() / "precious.txt", out / "dark_0000.tif");
  const CmdResult r = runCmd({QString::fromStdString(project)});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // Files the run replaces are no fault of the set-up: nothing about them.
  EXPECT_EQ(r.output.find("Failed to get the image size"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Not a TIFF"), std::string::npos) << r.output;
  EXPECT_TRUE(kvr::test::readFile(dir.file("precious.txt")) == "keep");
  for (const char* name : {"proj_0000.tif", "dark_0000.tif"}) EXPECT_FALSE(fs::is_symlink(out / name)) << name;
  expectWholeRun(out, 2);
}

// A child that runs in a memory control group of the test's, made with
// kvr::test::residentLimit of the bound, with the sanitizer's options for a
// bounded child: the sanitized program lives under the same bound.
class ProcessInGroup : public QProcess {
public:
  explicit ProcessInGroup(const kvr::test::MemoryGroup& group) : group_(group) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const auto [name, value] = kvr::test::boundedSanitizerOptions();
    if (!name.empty()) environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    setProcessEnvironment(environment);
  }

protected:
  void setupChildProcess() override { group_.enter(); }

private:
  const kvr::test::MemoryGroup& group_;
};

// A batch job's control group, which another process of the job fills in
// part: the kernel counts that process against the limit too, and would kill
// the run without a word (exit 137) where it was accepted by the room its own
// pages leave. The run is refused before it starts, naming the group's limit.
TEST(CmdSharedMachine, ARunIsRefusedWhereItsControlGroupHasNoRoomLeft) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 1, 1, [](World& w) { w.width = w.height = 1600; });
  const std::uint64_t bound = 512 * 1048576;
  const std::uint64_t limit = kvr::test::residentLimit(bound);
  kvr::test::MemoryGroup group(limit);
  if (!group.made()) GTEST_SKIP() << group.whyNot();
  // Alone in the group the run takes about 360 MB, and passes. The other
  // process also holds the sanitizer's share of the group, so that the room
  // left to the run is the same in both builds.
  ASSERT_TRUE(group.holdMemory(250 * 1048576 + (limit - bound)));
  ProcessInGroup p(group);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(PELORIX_CMD, {QString::fromStdString(project), "--Nthreads", "1"});
  ASSERT_TRUE(p.waitForFinished(300000));
  const std::string output = p.readAll().toStdString();
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << output;
  EXPECT_EQ(p.exitCode(), 2) << output;
  EXPECT_NE(output.find("the memory limit of the process's control group allows the program " +
                        bytesText(double(limit)).toStdString() +
                        ", of which the group's processes (this one among them) hold "),
            std::string::npos)
      << output;
  EXPECT_FALSE(fs::exists(dir.path() / "projections" / "proj_0000.tif"));
}

// A mesh of the project that would cost more than the control group allows:
// the console refuses it naming the file, before its triangles are taken,
// instead of being killed by the kernel without a word (exit 137).
struct HeavyMesh {
  const char* name;
  std::uint32_t announced;  // the facet count of its header
  std::uint64_t size;       // of the sparse file
  const char* says;
};

void PrintTo(const HeavyMesh& c, std::ostream* os) { *os << c.name; }

const HeavyMesh kHeavyMeshes[] = {
    // No line break: its first line is not read whole to tell its form.
    {"SparseGigabyte", 0, std::uint64_t(1) << 30, "its header announces 0 triangle(s), the file holds 21474834"},
    // 30,000,000 triangles take 3.8 GB once read.
    {"MoreTrianglesThanTheGroupHolds", 30000000, 84 + 50 * std::uint64_t(30000000),
     "its 30000000 triangles need 3.8 GB of memory, the memory limit of the process's control group leaves"},
};

class HeavyMeshes : public ::testing::TestWithParam<HeavyMesh> {};

TEST_P(HeavyMeshes, AreRefusedWithinAGibibyteControlGroup) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 1);
  kvr::test::MemoryGroup group(kvr::test::residentLimit(std::uint64_t(1) << 30));
  if (!group.made()) GTEST_SKIP() << group.whyNot();
  const std::string mesh = dir.file("data/sphere_d1mm.stl");
  std::string head(84, ' ');
  std::memcpy(&head[80], &GetParam().announced, 4);
  kvr::test::writeFile(mesh, head);
  fs::resize_file(mesh, GetParam().size);
  ProcessInGroup p(group);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(PELORIX_CMD, {QString::fromStdString(project), "--Nthreads", "1"});
  ASSERT_TRUE(p.waitForFinished(120000));
  const std::string output = p.readAll().toStdString();
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << output;
  EXPECT_NE(p.exitCode(), 0) << output;
  EXPECT_NE(output.find(mesh + " (" + GetParam().says), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(dir.path() / "projections" / "proj_0000.tif"));
}

INSTANTIATE_TEST_SUITE_P(Table, HeavyMeshes, ::testing::ValuesIn(kHeavyMeshes),
                         [](const auto& info) { return std::string(info.param.name); });

// The spectrum files of --spectrumPrefix are outputs as the images are: a
// link at their names is replaced by the file, whatever it names (a file of
// someone's, a pipe, nothing), and nothing is written where it points.
TEST(CmdSharedMachine, ALinkAtASpectrumFileNameIsReplacedNeverWrittenThrough) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 2);
  kvr::test::writeFile(dir.file("precious.txt"), "keep");
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  fs::create_symlink(dir.path() / "precious.txt", dir.path() / "spec_full.dat");
  fs::create_symlink(dir.path() / "pipe", dir.path() / "spec_components.dat");
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "other_full.dat");
  for (const char* prefix : {"spec", "other"}) {
    QProcess p;  // a write into the pipe would block: a minute is far more than the report takes
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(PELORIX_CMD, {QString::fromStdString(project), "--spectrumPrefix", QString::fromStdString(dir.file(prefix))});
    if (!p.waitForFinished(60000)) {
      p.kill();
      p.waitForFinished();
      ADD_FAILURE() << "still running with prefix " << prefix;
    }
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
  }
  EXPECT_EQ(kvr::test::readFile(dir.file("precious.txt")), "keep");
  EXPECT_EQ(fs::status(dir.path() / "pipe").type(), fs::fifo_file);
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
  for (const char* name : {"spec_full.dat", "spec_components.dat", "other_full.dat"}) {
    EXPECT_EQ(fs::symlink_status(dir.path() / name).type(), fs::regular_file) << name;
    EXPECT_EQ(kvr::test::readFile(dir.file(name)).rfind("#", 0), 0u) << name;
  }
}

// Something at an image's name that is neither a file nor a link: the run is
// refused before it starts, naming it and what it is, and it stays as it was
// (a pipe is never written into, a device never replaced). What a record of
// an earlier run names is no output: the run goes past it at once, never
// reading it. A file no run could have written at the record's name is a
// file of the user's there: the run is refused naming it, and it stays.
struct SpecialOutput {
  const char* name;
  // Plants the special file at the path; false when this machine cannot.
  std::function<bool(const std::string&)> plant;
  const char* says;
  fs::file_type type;
  // Where it is planted: at an image, at the first spectrum file of
  // --spectrumPrefix, at the series record the run keeps beside its images,
  // or at an image of an earlier run that the run does not write again,
  // listed in that run's record.
  enum class At { Image, Spectrum, Record, Listed };
  At at = At::Image;
  // No output of the run: it goes past it, ends whole with a record of its
  // own, and leaves what is planted as it was (a record, it replaces).
  bool runsPast = false;
  // The refusal names it by its end, among the files no record vouches for.
  bool namedByItsEnd = false;
};

void PrintTo(const SpecialOutput& c, std::ostream* os) { *os << c.name; }

bool socketAt(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
  std::strcpy(address.sun_path, path.c_str());
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);  // the socket file stays
  return bound;
}

const SpecialOutput kSpecialOutputs[] = {
    {"fifo", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
     " is a named pipe (FIFO), not a regular file", fs::fifo_file},
    {"socket", socketAt, " is a socket, not a regular file", fs::socket_file},
    {"device", [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
     " is a device, not a regular file", fs::character_file},
    {"fifoSpectrum", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
     " is a named pipe (FIFO), not a regular file", fs::fifo_file, SpecialOutput::At::Spectrum},
    {"deviceSpectrum", [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
     " is a device, not a regular file", fs::character_file, SpecialOutput::At::Spectrum},
    {"fifoRecord", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
     " is a named pipe (FIFO), not a regular file", fs::fifo_file, SpecialOutput::At::Record},
    // Listed at its size and time with another inode: only a digest of its
    // content could tell it from the image, and none is taken of a pipe.
    {"fifoInTheRecord",
     [](const std::string& p) {
       runs::test::plantListedImage(p, [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); });
       return true;
     },
     "", fs::fifo_file, SpecialOutput::At::Listed, true},
    {"linkToADeviceInTheRecord",
     [](const std::string& p) {
       runs::test::plantListedImage(p, [](const std::string& at) { fs::create_symlink("/dev/zero", at); });
       return true;
     },
     "", fs::symlink_file, SpecialOutput::At::Listed, true},
    // A sparse gigabyte where the record stands: no record from its size, unread.
    {"hugeRecord",
     [](const std::string& p) {
       kvr::test::writeFile(p, "");
       return ::truncate(p.c_str(), off_t(1) << 30) == 0;
     },
     "", fs::regular_file, SpecialOutput::At::Record, false, true},
};

class SpecialOutputs : public ::testing::TestWithParam<SpecialOutput> {};

TEST_P(SpecialOutputs, AreRefusedNamingThemOrLeftAsTheyWere) {
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 2);
  const fs::path out = dir.path() / "projections";
  fs::create_directories(out);
  using At = SpecialOutput::At;
  const std::string planted = GetParam().at == At::Spectrum ? dir.file("spec_full.dat")
                              : GetParam().at == At::Record ? (out / "series.key").string()
                              : GetParam().at == At::Listed ? (out / "proj_0005.tif").string()
                                                            : (out / "proj_0001.tif").string();
  if (!GetParam().plant(planted)) GTEST_SKIP() << "cannot make a " << GetParam().name << " here";
  QStringList arguments{QString::fromStdString(project)};
  if (GetParam().at == At::Spectrum) arguments << "--spectrumPrefix" << QString::fromStdString(dir.file("spec"));
  if (GetParam().runsPast) {
    const CmdResult r = runWithinAMinute(arguments, planted);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    expectWholeRun(out, 2);
    const std::optional<kvr::MadeFrom> record = kvr::readRecord(out / "series.key");
    ASSERT_TRUE(record) << r.output;
    EXPECT_EQ(record->settingValue("state"), std::string("whole"));
    EXPECT_EQ(record->outputs().size(), 5u);
    if (GetParam().at == At::Listed) EXPECT_EQ(fs::symlink_status(planted).type(), GetParam().type);
    return;
  }
  const std::string output = expectRefusedWithinAMinute(arguments, planted);
  const std::string named = GetParam().namedByItsEnd ? "(" + fs::path(planted).filename().string() + ")"
                                                     : planted + GetParam().says;
  EXPECT_NE(output.find(named), std::string::npos) << output;
  EXPECT_EQ(fs::symlink_status(planted).type(), GetParam().type);
  EXPECT_FALSE(fs::exists(out / "proj_0000.tif"));
}

INSTANTIATE_TEST_SUITE_P(Table, SpecialOutputs, ::testing::ValuesIn(kSpecialOutputs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A console run started while the desktop program reconstructs the series is
// refused, naming the reconstruction, and deletes nothing it reads.
TEST(CmdSharedMachine, ARunIsRefusedWhileAReconstructionReadsTheFolder) {
  kvr::test::TempDir dir;
  const QString project = QString::fromStdString(smallProject(dir, 4));
  ASSERT_EQ(runCmd({project}).exitCode, 0);
  World world;
  world.setPaths(PELORIX_RESOURCES_DIR, dir.path().string());
  world.readProjectFile(dir.file("small.vexa"));
  world.projectionsDirectory = dir.file("projections");
  world.setNcpu(2, false);
  world.setGPUids({}, false);
  world.updateAutoGeomConfig();
  world.volumeSize_x = world.volumeSize_y = world.volumeSize_z = 8;

  std::promise<void> reached, consoleDone;
  const std::shared_future<void> done = consoleDone.get_future().share();
  bool first = true;
  RunControl control;
  control.setProgressCallback([&](const RunProgress&) {
    if (!first) return;
    first = false;
    reached.set_value();
    done.wait();
  });
  std::string volume;
  std::thread reconstruction([&] { volume = runs::ReconstructionSetup(world).run(-1, control); });
  reached.get_future().wait();
  const CmdResult console = runCmd({project});
  consoleDone.set_value();
  reconstruction.join();

  EXPECT_EQ(console.exitCode, 3) << console.output;
  EXPECT_NE(console.output.find("Pelorix reconstruction, process " + std::to_string(::getpid())), std::string::npos)
      << console.output;
  EXPECT_FALSE(volume.empty());
  const runs::SeriesState series = runs::seriesCheck(world.projectionsDirectory, world);
  EXPECT_EQ(int(series.kind), int(runs::SeriesState::Kind::Whole)) << runs::seriesStateText(series);
  EXPECT_TRUE(fs::exists(world.projectionsDirectory + "/meanFlat_64x48.raw"));
}

}  // namespace

namespace {

// Records planted or forged in a run's folders: a record never licenses a
// deletion by itself. Each case plants them after a first run, or into a
// folder others may write, then runs again with fewer projections; the run
// goes, or is refused where it would write over files no record of the
// user's vouches for, the files the records list stay with their bytes, and
// the log says why.
struct Planted {
  fs::path out;                  // the projections folder of the second run
  std::vector<fs::path> kept;    // must stay, as they were
  std::vector<fs::path> gone;    // the clean-up still removes these
};

struct ForgedRecord {
  const char* name;
  // Runs the first run when the case needs one, plants, and leaves the
  // project at 2 projections.
  std::function<Planted(const kvr::test::TempDir&, const std::string& project)> plant;
  const char* says;
  bool anotherUser = false;  // files are given to the user nobody (root only)
  bool refused = false;      // the second run does not start, and writes nothing
};

void PrintTo(const ForgedRecord& c, std::ostream* os) { *os << c.name; }

const passwd* nobody() { return ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr; }

void giveToNobody(const fs::path& file) {
  ASSERT_EQ(::lchown(file.c_str(), nobody()->pw_uid, nobody()->pw_gid), 0) << file;
}

void setProjections(const std::string& project, int n) {
  World w;
  w.setPaths(PELORIX_RESOURCES_DIR, fs::path(project).parent_path().string());
  ASSERT_NE(w.readProjectFile(project), FileNotOpened);
  w.n = n;
  w.saveProjectFile(project);
}

// The first run, of 4 projections, into `out`; the project then asks for 2.
void firstRunOfFour(const std::string& project, const fs::path& out) {
  const CmdResult r = runCmd({QString::fromStdString(project), "--projectionDirectory",
                              QString::fromStdString(out.string())});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  setProjections(project, 2);
}

// A record listing `files` as made, each with its identity and digest now:
// as a forger who can read them writes it.
void forgeRecord(const fs::path& record, const std::vector<fs::path>& files) {
  kvr::MadeFrom made;
  made.setting("state", "whole");
  for (const fs::path& file : files) made.output(kvr::FileIdentity::withDigestOf(file));
  kvr::writeRecord(record, made);
}

// The series record with `files` added to what it lists.
void listAlsoInTheSeriesRecord(const fs::path& out, const std::vector<fs::path>& files) {
  std::optional<kvr::MadeFrom> made = kvr::readRecord(runs::seriesRecordPath(out.string()));
  ASSERT_TRUE(made);
  for (const fs::path& file : files) made->output(kvr::FileIdentity::withDigestOf(file));
  kvr::writeRecord(runs::seriesRecordPath(out.string()), *made);
}

fs::path stickyFolder(const kvr::test::TempDir& dir) {
  const fs::path shared = dir.path() / "shared";
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  return shared;
}

const ForgedRecord kForgedRecords[] = {
    // Another user of a shared sticky folder lists the owner's files, which
    // that user could not delete, in a series record and a mean flat's.
    {"AnotherUsersRecordsInAStickyFolder",
     [](const kvr::test::TempDir& dir, const std::string& project) {
       const fs::path out = stickyFolder(dir), notes = out / "notes.txt", data = out / "important.dat";
       kvr::test::writeFile(notes.string(), "the owner's notes");
       kvr::test::writeFile(data.string(), "the owner's data");
       forgeRecord(out / "series.key", {notes});
       forgeRecord(out / "meanFlat_201x201.raw.key", {data});
       giveToNobody(out / "series.key");
       giveToNobody(out / "meanFlat_201x201.raw.key");
       setProjections(project, 2);
       return Planted{out, {notes, data, out / "series.key"}, {}};
     },
     // The run would write over another user's file at the name of its own record.
     "that no record vouches for as an earlier run's files (series.key)", true, true},
    // The owner's images from before records, listed with their very
    // identity by another user's record: nothing of it is used, and no
    // image it lists is written over either.
    {"AnotherUsersRecordListingTheOwnersImages",
     [](const kvr::test::TempDir& dir, const std::string& project) {
       const fs::path out = stickyFolder(dir);
       firstRunOfFour(project, out);
       const std::string record = runs::seriesRecordPath(out.string()), text = kvr::test::readFile(record);
       fs::remove(record);
       kvr::test::writeFile(record, text);
       giveToNobody(record);
       return Planted{out,
                      {out / "proj_0000.tif", out / "proj_0001.tif", out / "proj_0002.tif", out / "proj_0003.tif",
                       out / "ref_0000.tif", out / "ref_0001.tif", out / "dark_0000.tif", out / "series.key"},
                      {}};
     },
     "The run does not start: it would write over ", true, true},
    // Rendered into the project's own folder: the project file is listed.
    {"TheProjectFileListedWhenRenderingIntoTheProjectFolder",
     [](const kvr::test::TempDir& dir, const std::string& project) {
       firstRunOfFour(project, dir.path());
       listAlsoInTheSeriesRecord(dir.path(), {project});
       return Planted{dir.path(), {project}, {dir.path() / "proj_0002.tif", dir.path() / "proj_0003.tif"}};
     },
     "small.vexa stays: series.key lists it, but it is no file this program writes"},
    // The user's own file copied over an image the record lists.
    {"AUsersFileCopiedOverAnImage",
     [](const kvr::test::TempDir& dir, const std::string& project) {
       const fs::path out = dir.path() / "projections";
       firstRunOfFour(project, out);
       kvr::test::writeFile((out / "proj_0003.tif").string(), "the user's own file");
       return Planted{out, {out / "proj_0003.tif"}, {out / "proj_0002.tif"}};
     },
     "proj_0003.tif stays: it has changed since series.key recorded it"},
    // Files outside the folder, named by ../ or in full, and links at the
    // names of the program's files to files outside: all listed, all kept.
    {"PathsOutsideTheFolderAndLinks",
     [](const kvr::test::TempDir& dir, const std::string& project) {
       const fs::path out = dir.path() / "projections", precious = dir.path() / "precious.txt";
       const fs::path elsewhere = dir.path() / "elsewhere";
       firstRunOfFour(project, out);
       fs::create_directories(elsewhere);
       kvr::test::writeFile(precious.string(), "keep");
       kvr::test::writeFile((elsewhere / "proj_0009.tif").string(), "keep too");
       kvr::test::writeFile((elsewhere / "meanDark_64x48.raw").string(), "and this");
       fs::create_symlink(precious, out / "proj_0005.tif");
       fs::create_symlink(elsewhere / "meanDark_64x48.raw", out / "meanDark_64x48.raw");
       listAlsoInTheSeriesRecord(out, {out / ".." / "precious.txt", elsewhere / "proj_0009.tif", out / "proj_0005.tif",
                                       out / ".." / "elsewhere" / "proj_0009.tif"});
       forgeRecord(out / "meanDark_64x48.raw.key", {out / "meanDark_64x48.raw", precious});
       // The forged record names no image of this folder as what it was
       // made from: it is no record of this project's, and stays too.
       return Planted{out,
                      {precious, elsewhere / "proj_0009.tif", elsewhere / "meanDark_64x48.raw", out / "proj_0005.tif",
                       out / "meanDark_64x48.raw", out / "meanDark_64x48.raw.key"},
                      {out / "proj_0002.tif"}};
     },
     ""},
};

class ForgedRecords : public ::testing::TestWithParam<ForgedRecord> {};

TEST_P(ForgedRecords, LicenseNoDeletion) {
  if (GetParam().anotherUser && !nobody()) GTEST_SKIP() << "giving files to another user needs root and a user nobody";
  kvr::test::TempDir dir;
  const std::string project = smallProject(dir, 4);
  const Planted planted = GetParam().plant(dir, project);
  std::map<fs::path, std::string> before;
  for (const fs::path& file : planted.kept) before[file] = kvr::test::readFile(file.string());
  const CmdResult r = runCmd({QString::fromStdString(project), "--projectionDirectory",
                              QString::fromStdString(planted.out.string())});
  ASSERT_EQ(r.exitCode, GetParam().refused ? 2 : 0) << r.output;
  for (const fs::path& file : planted.kept) {
    ASSERT_TRUE(fs::exists(fs::symlink_status(file))) << file;
    EXPECT_EQ(kvr::test::readFile(file.string()), before[file]) << file;
  }
  for (const fs::path& file : planted.gone) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
    // Each deletion is said at the default level.
    EXPECT_NE(r.output.find("Deleted " + file.string() +
                            ": an image of the previous series that this run does not write again\n"),
              std::string::npos)
        << r.output;
  }
  EXPECT_NE(r.output.find(GetParam().says), std::string::npos) << r.output;
  if (!GetParam().refused) expectWholeRun(planted.out, 2);
}

INSTANTIATE_TEST_SUITE_P(Table, ForgedRecords, ::testing::ValuesIn(kForgedRecords),
                         [](const auto& info) { return std::string(info.param.name); });

// Every file of `folder`, by name, with its content.
std::map<std::string, std::string> contentsOf(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const std::string& name : namesIn(folder)) contents[name] = kvr::test::readFile((folder / name).string());
  return contents;
}

// A folder named relative on the command line is the working folder's, as a
// shell user reads it, for every part of the run: the guard looks where the
// images go, and a folder of the same name beside the project is none of the
// run's concern, however its record matches.
struct RelativeFolderCase {
  const char* name;
  bool usersFile;  // a file of the user's at the name of the run's first image
};

void PrintTo(const RelativeFolderCase& c, std::ostream* os) { *os << c.name; }

class RelativeOutputFolder : public ::testing::TestWithParam<RelativeFolderCase> {};

TEST_P(RelativeOutputFolder, IsTheWorkingFoldersForTheWriterTheGuardAndTheCleanUp) {
  kvr::test::TempDir dir;
  const fs::path projectFolder = dir.path() / "p", work = dir.path() / "work", out = work / "out";
  fs::create_directories(out);
  const std::string project = runs::test::smallProjectIn(projectFolder, 4);
  // A whole series of four beside the project, under the same name: a run
  // of two there would delete proj_0002 and proj_0003.
  firstRunOfFour(project, projectFolder / "out");
  const std::map<std::string, std::string> besideTheProject = contentsOf(projectFolder / "out");
  if (GetParam().usersFile) kvr::test::writeFile((out / "proj_0000.tif").string(), "the user's own file");

  const CmdResult r = runCmd({"../p/small.vexa", "--projectionDirectory", "out"}, QString::fromStdString(work.string()));
  EXPECT_EQ(contentsOf(projectFolder / "out"), besideTheProject) << r.output;
  if (GetParam().usersFile) {
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("The run does not start: it would write over 1 file(s) in " + out.string() +
                            " that no record vouches for as an earlier run's files (proj_0000.tif)"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(kvr::test::readFile((out / "proj_0000.tif").string()), "the user's own file");
    EXPECT_FALSE(fs::exists(out / "series.key"));
  } else {
    ASSERT_EQ(r.exitCode, 0) << r.output;
    expectWholeRun(out, 2);
    EXPECT_NE(r.output.find("The images are written to " + out.string() + "\n"), std::string::npos) << r.output;
  }
}

// The spectrum files of a relative --spectrumPrefix go where a shell user
// expects them, into the working folder, and the log names them there.
TEST(CmdSharedMachine, ARelativeSpectrumPrefixIsTheWorkingFolders) {
  kvr::test::TempDir dir;
  const fs::path work = dir.path() / "work";
  fs::create_directories(work);
  runs::test::smallProjectIn(dir.path() / "p", 2);
  const CmdResult r =
      runCmd({"../p/small.vexa", "--spectrumPrefix", "spec"}, QString::fromStdString(work.string()));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(fs::is_regular_file(work / "spec_full.dat"));
  EXPECT_FALSE(fs::exists(dir.path() / "p" / "spec_full.dat"));
  EXPECT_NE(r.output.find("Wrote the spectrum files " + (work / "spec_full.dat").string()), std::string::npos)
      << r.output;
}

INSTANTIATE_TEST_SUITE_P(Table, RelativeOutputFolder,
                         ::testing::Values(RelativeFolderCase{"AUsersFileAtAnImageName", true},
                                           RelativeFolderCase{"AnEmptyFolder", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
