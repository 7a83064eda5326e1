// Test entry point: a QCoreApplication (queued signals, threads and settings
// need one) with the programs' names, and Qt's test mode so that settings and
// per-user folders of the tests never touch the user's own.

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ApplicationConstants.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QStandardPaths::setTestModeEnabled(true);
  QCoreApplication app(argc, argv);
  // User settings of this test process live in a folder of its own.
  QTemporaryDir settingsDir;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
  QCoreApplication::setOrganizationName(QString::fromStdString(ORGANIZATION_NAME));
  QCoreApplication::setApplicationName(QString::fromStdString(APPLICATION_NAME));
  QCoreApplication::setApplicationVersion(QString::fromStdString(APPLICATION_VERSION));
  return RUN_ALL_TESTS();
}
