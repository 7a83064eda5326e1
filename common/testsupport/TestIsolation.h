#pragma once
// What every test program does before its first test: the user's settings,
// home and per-user (XDG) folders are replaced by fresh temporary folders, so
// a test never reads or changes the files of whoever runs it.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <map>

namespace kvr::test {

class UserFolderIsolation {
public:
  // Call before the application object exists: fontconfig, Qt and the X
  // client libraries read HOME and the XDG variables when they start.
  UserFolderIsolation();
  ~UserFolderIsolation();
  UserFolderIsolation(const UserFolderIsolation&) = delete;
  UserFolderIsolation& operator=(const UserFolderIsolation&) = delete;

  QString home() const;

private:
  QTemporaryDir root_;
  std::map<QByteArray, QByteArray> saved_;  // variable -> value before; absent ones map to a null array
};

// The environment for a program a test starts: this one's, with HOME and the
// per-user configuration, data and cache folders below `home`, so the child
// writes its settings and logs there and nowhere else.
QProcessEnvironment childEnvironment(const QString& home);

// Organisation, application and version of the programs, as the programs set them.
void setApplicationNames();

}  // namespace kvr::test
