// SIGINT or SIGTERM while a box stands over the desktop program's window: the
// program ends within a second with the status of a program the signal
// ended. The box closes as cancelled, and a box its work asks for afterwards,
// within the event loop or after it, answers at once: no box waits for a user
// who is gone until the signal's ten-second fallback.

#include "common/testsupport/ProgramEndRecord.h"
#include "common/testsupport/TestIsolation.h"
#include "interface/app/ProgramOutput_test.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>

namespace {

// How soon the program ends after the signal.
constexpr std::int64_t kAnsweredMs = 1000;

class SignalWithBox : public ::testing::TestWithParam<int> {};

TEST_P(SignalWithBox, EndsTheProgramWithinASecond) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "the main window needs an X server";
  QTemporaryDir home;
  QProcess program;
  const kvr::test::ProgramEndRecord end;
  program.setProcessEnvironment(end.environment(kvr::test::childEnvironment(home.path())));
  program.start(PELORIX_SIGNAL_WITH_BOX_PROGRAM, QStringList());
  std::string output;
  ASSERT_TRUE(waitForOutput(program, "asking", output)) << output << program.readAllStandardError().toStdString();

  const auto [ended, endedAfterMs, recorded] = end.signalAndWait(program, GetParam(), kvr::test::kPatientMs);
  const std::string errors = program.readAllStandardError().toStdString();
  ASSERT_TRUE(ended) << "a box held the program\n" << errors;
  EXPECT_LT(endedAfterMs, kAnsweredMs) << errors;
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors;
  EXPECT_EQ(program.exitCode(), 128 + GetParam()) << errors;
  if (recorded) {
    EXPECT_EQ(recorded->status, 128 + GetParam());
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWithBox, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM"); });

}  // namespace
