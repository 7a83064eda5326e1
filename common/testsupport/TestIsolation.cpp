/*
 * Points the environment variables and Qt's settings paths of this process at folders under one
 * temporary root, and puts the variables back on destruction. The constructor records each
 * variable's earlier value in saved_ before it overwrites it, and the destructor replays that map.
 * A separate function builds a similar environment for child programs without touching this
 * process.
 */
#include "TestIsolation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <stdexcept>

#include "common/core/ApplicationConstants.h"

namespace kvr::test {

namespace {

// Variable and folder below the temporary root.
const std::pair<const char*, const char*> kUserFolders[] = {
    {"HOME", "home"},
    {"XDG_CONFIG_HOME", "home/.config"},
    {"XDG_DATA_HOME", "home/.local/share"},
    {"XDG_STATE_HOME", "home/.local/state"},
    {"XDG_CACHE_HOME", "home/.cache"},
    {"XDG_RUNTIME_DIR", "runtime"},
};

}  // namespace

UserFolderIsolation::UserFolderIsolation() {
  if (!root_.isValid())
    throw std::runtime_error("Cannot create the temporary user folders of the tests: " +
                             root_.errorString().toStdString());
  // The X client library finds its cookie through HOME when XAUTHORITY is
  // unset; keep pointing it at the real one so a display still accepts us.
  const QByteArray realHome = qgetenv("HOME");
  const QString cookie = QString::fromLocal8Bit(realHome) + "/.Xauthority";
  // This has to run before the loop below replaces HOME, which would hide the real cookie. The
  // null value saved makes the destructor unset XAUTHORITY again.
  if (!qEnvironmentVariableIsSet("XAUTHORITY") && !realHome.isEmpty() && QFile::exists(cookie)) {
    saved_["XAUTHORITY"] = QByteArray();
    qputenv("XAUTHORITY", cookie.toLocal8Bit());
  }
  for (const auto& [variable, folder] : kUserFolders) {
    const QString path = root_.filePath(folder);
    if (!QDir().mkpath(path))
      throw std::runtime_error("Cannot create the temporary user folder " + path.toStdString());
    saved_[variable] = qEnvironmentVariableIsSet(variable) ? qgetenv(variable) : QByteArray();
    qputenv(variable, path.toLocal8Bit());
  }
  // Qt refuses a runtime folder that others may enter.
  QFile::setPermissions(root_.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  QStandardPaths::setTestModeEnabled(true);
  const QString settings = root_.filePath("settings");
  // QSettings applies a new path only to objects created afterwards, so this must come before the
  // first one is made.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
}

UserFolderIsolation::~UserFolderIsolation() {
  // A null value marks a variable that was not set before, so it is removed rather than left
  // behind empty.
  for (const auto& [variable, value] : saved_) {
    if (value.isNull())
      qunsetenv(variable.constData());
    else
      qputenv(variable.constData(), value);
  }
}

QString UserFolderIsolation::home() const { return root_.filePath("home"); }

// Only names the folders below the given home and creates none of them. Variables not replaced
// here are passed on as this process has them.
QProcessEnvironment childEnvironment(const QString& home) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("HOME", home);
  environment.insert("XDG_CONFIG_HOME", home + "/.config");
  environment.insert("XDG_DATA_HOME", home + "/.local/share");
  environment.insert("XDG_CACHE_HOME", home + "/.cache");
  return environment;
}

void setApplicationNames() {
  QCoreApplication::setOrganizationName(QString::fromStdString(ORGANIZATION_NAME));
  QCoreApplication::setApplicationName(QString::fromStdString(APPLICATION_NAME));
  QCoreApplication::setApplicationVersion(QString::fromStdString(APPLICATION_VERSION));
}

}  // namespace kvr::test
