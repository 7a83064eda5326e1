// SIGINT or SIGTERM while the desktop program opens a project or saves it:
// during the read, as the read ends, and during Save as's build of the text.
// The step under way stops at its next checkpoint, nothing new starts after
// it (no preview, no save), and the program ends with the status of a program
// the signal ended, long before the step would have ended and before the
// signal's ten-second fallback. The project file stays as it was, byte for
// byte, and nothing is written beside it (no autosave of a project half
// read, no copy of one half built).

#include "common/testsupport/ProgramEndRecord.h"
#include "common/testsupport/TestIsolation.h"
#include "interface/app/ProgramOutput_test.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>
#include <tuple>

namespace {

// Each part is a checkpoint of the read and of the build, which the program
// slows to 25 ms: the whole read or build takes 30 s at least.
constexpr int kParts = 1200;

// A step the program is held at (SignalWhileReadingProgram_test.cpp), what it
// says once it is there, and how soon the program must end after the signal.
struct Step {
  const char* name;
  const char* argument;
  const char* marker;
  int endWithinMs;
  // The held step is cut short (the read, the build); else it had ended.
  bool cutShort;
  // No preview or run was started (the signal came before the open's last step).
  bool nothingStarted;
};
// Within a second, whatever holds the window's thread when the signal comes
// (the build's end, a paint of the 3-D view of the open's parts): nothing is
// being written then, and the program ends without waiting for that thread.
const Step kSteps[] = {
    {"Read", "read", "reading", 1000, true, false},
    {"AtTheReadsEnd", "last", "read ended", 1000, false, true},
    {"SaveAsBuild", "build", "building", 1000, true, false},
};

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The water-sphere example with kParts spheres of its mesh in its folder; returns the project file.
QString writeProject(const QString& folder) {
  const QString example = QStringLiteral(PELORIX_RESOURCES_DIR) + "/examples/water_sphere_cone";
  QJsonObject project = QJsonDocument::fromJson(readAll(example + "/water_sphere_cone.vexa")).object();
  const QJsonObject sphere = project["sampleComponents"].toArray().at(0).toObject();
  QJsonArray parts;
  for (int i = 0; i < kParts; ++i) {
    QJsonObject part = sphere;
    part["name"] = QString("Part %1").arg(i);
    part["sampleSubComponents"] = QJsonArray{};
    parts.append(part);
  }
  project["sampleComponents"] = parts;
  QDir().mkpath(folder + "/data");
  QFile::copy(example + "/data/sphere_d1mm.stl", folder + "/data/sphere_d1mm.stl");
  const QString path = folder + "/parts.vexa";
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(project).toJson()) < 0) return {};
  return path;
}

class SignalWhileReading : public ::testing::TestWithParam<std::tuple<Step, int>> {};

TEST_P(SignalWhileReading, StopsTheStepAndEndsTheProgram) {
  const auto& [step, signal] = GetParam();
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "the main window needs an X server";
  QTemporaryDir home;
  QTemporaryDir folder;
  const QString path = writeProject(folder.path());
  ASSERT_FALSE(path.isEmpty());
  const QByteArray bytes = readAll(path);
  const QStringList entries = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

  QProcess program;
  const kvr::test::ProgramEndRecord end;
  program.setProcessEnvironment(end.environment(kvr::test::childEnvironment(home.path())));
  program.start(PELORIX_SIGNAL_WHILE_READING_PROGRAM, QStringList{path, step.argument});
  std::string output;
  ASSERT_TRUE(waitForOutput(program, step.marker, output)) << output << program.readAllStandardError().toStdString();

  const auto [ended, endedAfterMs, recorded] = end.signalAndWait(program, signal, kvr::test::kPatientMs);
  output += program.readAllStandardOutput().toStdString();
  const std::string errors = program.readAllStandardError().toStdString();
  ASSERT_TRUE(ended) << "the step held the program\n" << output << errors;
  EXPECT_LT(endedAfterMs, step.endWithinMs) << output << errors;
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors;
  EXPECT_EQ(program.exitCode(), 128 + signal) << errors;
  if (recorded) {
    EXPECT_EQ(recorded->status, 128 + signal);
  }
  std::smatch passed;
  ASSERT_TRUE(std::regex_search(output, passed, std::regex("checkpoints ([0-9]+)"))) << output;
  // Stopped on its way: it never came to its last part.
  if (step.cutShort) EXPECT_LT(std::stoi(passed[1]), kParts) << output;
  std::smatch renderers;
  ASSERT_TRUE(std::regex_search(output, renderers, std::regex("renderers ([0-9]+)"))) << output;
  if (step.nothingStarted) EXPECT_EQ(renderers[1], "0") << "a preview started after the signal";
  EXPECT_EQ(readAll(path), bytes) << "the project file was written";
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
}

INSTANTIATE_TEST_SUITE_P(Steps, SignalWhileReading,
                         ::testing::Combine(::testing::ValuesIn(kSteps), ::testing::Values(SIGINT, SIGTERM)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == SIGINT ? "_SIGINT" : "_SIGTERM");
                         });

}  // namespace
