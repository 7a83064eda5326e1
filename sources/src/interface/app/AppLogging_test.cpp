// The per-user application-data folder.

#include "AppDataDirectory.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <unistd.h>

// Compares the result with Qt's own AppDataLocation for the same two names, then checks that
// asking for it left no folder on disk.
TEST(AppDataDirectory, IsTheAppDataLocationOfTheApplicationNamesAndCreatesNothing) {
  // A name of this process only, so that nothing else has made the folder.
  const std::string organisation = "KelvaraProbe" + std::to_string(::getpid());
  const QString savedOrganisation = QCoreApplication::organizationName();
  // Qt builds AppDataLocation from the application's current names, so the probe name is set for
  // this query alone and the saved one restored for later tests.
  QCoreApplication::setOrganizationName(QString::fromStdString(organisation));
  const std::string expected = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
  QCoreApplication::setOrganizationName(savedOrganisation);

  const boost::filesystem::path folder =
      getAppDataDirectory(organisation, QCoreApplication::applicationName().toStdString());
  EXPECT_EQ(folder, boost::filesystem::path(expected));
  EXPECT_FALSE(boost::filesystem::exists(folder));
}
