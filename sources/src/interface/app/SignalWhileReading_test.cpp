// SIGINT or SIGTERM while the desktop program reads the project it opens:
// the read stops at its next step or object, and the program ends with the
// status of a program the signal ended, long before the read would have
// ended and before the signal's ten-second fallback. The project file is
// only read: it stays as it was, byte for byte, and nothing is written
// beside it (no autosave of a project half read).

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

namespace {

// Each part is a checkpoint of the read, which the program slows to 25 ms:
// the whole read takes 30 s at least.
constexpr int kParts = 1200;
// Well above the second the program takes, below the signal's fallback.
constexpr int kEndWithinMs = 5000;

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

class SignalWhileReading : public ::testing::TestWithParam<int> {};

TEST_P(SignalWhileReading, StopsTheReadAndEndsTheProgram) {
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
  program.start(PELORIX_SIGNAL_WHILE_READING_PROGRAM, QStringList{path});
  std::string output;
  ASSERT_TRUE(waitForOutput(program, "reading", output)) << output << program.readAllStandardError().toStdString();

  const auto [ended, endedAfterMs, recorded] = end.signalAndWait(program, GetParam(), kEndWithinMs);
  output += program.readAllStandardOutput().toStdString();
  const std::string errors = program.readAllStandardError().toStdString();
  ASSERT_TRUE(ended) << "the read held the program\n" << output << errors;
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors;
  EXPECT_EQ(program.exitCode(), 128 + GetParam()) << errors;
  if (recorded) {
    EXPECT_EQ(recorded->status, 128 + GetParam());
  }
  // The read stopped on its way: it never came to its last part.
  std::smatch passed;
  ASSERT_TRUE(std::regex_search(output, passed, std::regex("checkpoints ([0-9]+)"))) << output;
  EXPECT_LT(std::stoi(passed[1]), kParts) << output;
  EXPECT_EQ(readAll(path), bytes) << "the project file was written";
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileReading, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM"); });

}  // namespace
