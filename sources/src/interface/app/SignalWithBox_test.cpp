// SIGINT or SIGTERM while a box stands over the desktop program's window: the
// program ends within a second with the status of a program the signal
// ended. The box closes as cancelled, and a box its work asks for afterwards,
// within the event loop or after it, answers at once: no box waits for a user
// who is gone until the signal's ten-second fallback, nor does work that
// starts after the signal (a preview started again once the one it waited
// for gave way).

#include "common/testsupport/ProgramEndRecord.h"
#include "common/testsupport/TestIsolation.h"
#include "interface/app/ProgramOutput_test.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

namespace {

// How soon the program ends after the signal.
constexpr std::int64_t kAnsweredMs = 1000;

// A box the program stands under (SignalWithBoxProgram_test.cpp), and how
// many programs end under it: an end that waits for work the box left
// behind (a preview that gave way, started again) comes one time in several.
struct Box {
  const char* name;
  const char* argument;
  int ends;
  bool overAProject;
};
const Box kBoxes[] = {
    {"PreviewError", "preview", 1, false},
    {"LargeImage", "image", 10, true},
};

// The example the build installs, in a folder of the test's own; returns the project file.
QString copyOfTheExample(const QString& folder) {
  const QString example = QStringLiteral(PELORIX_RESOURCES_DIR) + "/examples/water_sphere_cone";
  QDir().mkpath(folder + "/data");
  QFile::copy(example + "/data/sphere_d1mm.stl", folder + "/data/sphere_d1mm.stl");
  const QString path = folder + "/water_sphere_cone.vexa";
  return QFile::copy(example + "/water_sphere_cone.vexa", path) ? path : QString();
}

class SignalWithBox : public ::testing::TestWithParam<std::tuple<Box, int>> {};

TEST_P(SignalWithBox, EndsTheProgramWithinASecond) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "the main window needs an X server";
  const auto& [box, signal] = GetParam();
  for (int run = 0; run < box.ends; ++run) {
    SCOPED_TRACE("end " + std::to_string(run + 1) + " of " + std::to_string(box.ends));
    QTemporaryDir home;
    QTemporaryDir folder;
    QStringList arguments{box.argument};
    if (box.overAProject) {
      arguments << copyOfTheExample(folder.path());
      ASSERT_FALSE(arguments.back().isEmpty());
    }
    QProcess program;
    const kvr::test::ProgramEndRecord end;
    program.setProcessEnvironment(end.environment(kvr::test::childEnvironment(home.path())));
    program.start(PELORIX_SIGNAL_WITH_BOX_PROGRAM, arguments);
    std::string output;
    ASSERT_TRUE(waitForOutput(program, "asking", output)) << output << program.readAllStandardError().toStdString();

    const auto [ended, endedAfterMs, recorded] = end.signalAndWait(program, signal, kvr::test::kPatientMs);
    const std::string errors = program.readAllStandardError().toStdString();
    ASSERT_TRUE(ended) << "a box held the program\n" << errors;
    EXPECT_LT(endedAfterMs, kAnsweredMs) << errors;
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors;
    EXPECT_EQ(program.exitCode(), 128 + signal) << errors;
    if (recorded) {
      EXPECT_EQ(recorded->status, 128 + signal);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Boxes, SignalWithBox,
                         ::testing::Combine(::testing::ValuesIn(kBoxes), ::testing::Values(SIGINT, SIGTERM)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == SIGINT ? "_SIGINT" : "_SIGTERM");
                         });

}  // namespace
