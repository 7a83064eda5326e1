/*
 * Decides from the platform Qt runs on whether a test can draw: SetUp skips on all but xcb, so the
 * offscreen fallback must be chosen before the QApplication picks its platform.
 */
#include "DisplayTest.h"

#include <QApplication>

namespace kvr::test {

bool hasDisplay() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

void fallBackToOffscreenWithoutDisplay() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  // An empty DISPLAY counts as unset; another platform asked for stays.
  if ((platform.isEmpty() || platform.startsWith("xcb")) && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

void DisplayTest::SetUp() {
  if (!hasDisplay())
    GTEST_SKIP() << "No X display: this test draws on an X server and DISPLAY is unset "
                    "(platform \""
                 << QGuiApplication::platformName().toStdString()
                 << "\"); run it under xvfb-run as scripts/test.sh does.";
}

void DisplayTest::TearDown() { qApp->setStyleSheet(QString()); }

}  // namespace kvr::test
