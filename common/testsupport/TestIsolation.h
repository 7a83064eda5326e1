#pragma once
// What every test program does before its first test: the user's settings,
// home and per-user (XDG) folders are replaced by fresh temporary folders, so
// a test never reads or changes the files of whoever runs it.

#include <QByteArray>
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

// Organisation, application and version of the programs, as the programs set them.
void setApplicationNames();

}  // namespace kvr::test
