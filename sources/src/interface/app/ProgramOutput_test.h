#pragma once
// What a test reads of a program it started.

#include "interface/testing/EventWait.h"

#include <QProcess>
#include <QTest>

#include <string>

// Turns the test's events until the program has written `marker` on its
// standard output, which `output` gathers: true when it did and still runs;
// false when it ended first or never wrote it.
inline bool waitForOutput(QProcess& program, const std::string& marker, std::string& output) {
  const bool said = QTest::qWaitFor(
      [&] {
        output += program.readAllStandardOutput().toStdString();
        return output.find(marker) != std::string::npos || program.state() == QProcess::NotRunning;
      },
      kvr::test::kPatientMs);
  return said && output.find(marker) != std::string::npos && program.state() == QProcess::Running;
}
