/*
 * Rules for project file names, saving, autosave copies and the recent list, as free functions
 * that keep no state but the replaceable clock. Most checks answer with a text that is empty when
 * nothing stands in the way, so callers test for emptiness, and a failure without a reason must
 * still yield some text. The checks by file kind share one mapping from the mode bits to a
 * message. The recent list is read from the settings afresh at each call, and a write compares
 * against that reading first.
 */
#include "interface/shell/ProjectFiles.h"

#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "common/core/RegularFile.h"
#include "interface/shell/AutosaveNames.h"
#include "interface/shell/ShellSettings.h"
#include "world/PreviewFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace projectfiles {

// Returned by reference, so that a clock assigned through it answers the later calls.
Clock& clock() {
  static Clock current = [] { return QDateTime::currentDateTime(); };
  return current;
}

QString autosaveFileName(const QDateTime& localTime) {
  const QDate date = localTime.date();
  const QTime time = localTime.time();
  return QString(".autosave_%1_%2_%3_%4_%5_%6.vexa")
      .arg(date.year())
      .arg(date.month())
      .arg(date.day())
      .arg(time.hour())
      .arg(time.minute())
      .arg(time.second());
}

QString projectFileNameError(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  // The last dot decides, so "scan.backup.vexa" passes, and so does a bare ".vexa"; "scan." has an
  // empty extension and is refused as invalid.
  const int dot = name.lastIndexOf('.');
  if (dot < 0) return name + QCoreApplication::translate("MainWindow", ": no extension found.");
  const QString extension = name.mid(dot + 1);
  if (extension != "vexa") return name + QCoreApplication::translate("MainWindow", ": invalid extension ") + extension;
  return {};
}

namespace {

QString kindText(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return {};
    case S_IFDIR: return QCoreApplication::translate("MainWindow", "It is a folder, not a file.");
    case S_IFIFO: return QCoreApplication::translate("MainWindow", "It is a named pipe (FIFO), not a regular file.");
    case S_IFCHR:
    case S_IFBLK: return QCoreApplication::translate("MainWindow", "It is a device, not a regular file.");
    case S_IFSOCK: return QCoreApplication::translate("MainWindow", "It is a socket, not a regular file.");
    default: return QCoreApplication::translate("MainWindow", "It is not a regular file.");
  }
}

}  // namespace

QString notAProjectFile(const QString& path) {
  struct stat status {};
  // stat follows links, so a link is judged by what it leads to. A failing stat also gives an
  // empty text: empty does not prove that the file exists.
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return {};
  return kindText(status.st_mode);
}

QString openWithoutWaiting(const QString& path, bool forWriting) {
  const int access = forWriting ? O_RDWR | O_CREAT : O_RDONLY;
  // O_NONBLOCK keeps the open of a pipe from waiting for its other end, and O_NOCTTY keeps a
  // terminal from becoming the process's controlling one. The umask narrows 0666 when the file is
  // created.
  const int fd = ::open(QFile::encodeName(path).constData(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
  struct stat status {};
  // Asked of the descriptor, not the name, so the answer is about the file that was opened even if
  // the name changes meanwhile.
  const QString kind = ::fstat(fd, &status) == 0 ? kindText(status.st_mode) : QString();
  ::close(fd);
  return kind;
}

QString saveRefusal(const QString& path) {
  const std::string kind = kvr::notARegularFile(QFile::encodeName(path).toStdString());
  if (kind.empty()) return {};
  // A link that leads nowhere says so itself.
  const QFileInfo file(path);
  // Both places are filled by one arg call with two arguments: chained calls would take a "%2"
  // inside the first path for a place to fill.
  const QString link = QCoreApplication::translate("MainWindow", "%1 (a link to %2)");
  const QString shown = QString::fromStdString(kvr::excerpt(path.toStdString()));
  const QString named = file.isSymLink() && file.exists()
                            ? link.arg(shown, QString::fromStdString(kvr::excerpt(file.symLinkTarget().toStdString())))
                            : shown;
  return QCoreApplication::translate("MainWindow", "%1 %2: the project was not saved")
      .arg(named, QString::fromStdString(kind));
}

void pruneAutosaveFiles(const QString& folder, int keep, const QString& spare) {
  // Hidden: on this platform a name beginning with a dot is a hidden file.
  QStringList names = QDir(folder).entryList({".autosave_*.vexa"}, QDir::Files | QDir::Hidden | QDir::CaseSensitive);
  // Compared as QFileInfo rather than as text, so another spelling of the same path still matches.
  const QFileInfo spared(spare);
  const int before = names.size();
  if (!spare.isEmpty())
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const QString& name) { return QFileInfo(folder + "/" + name) == spared; }),
                names.end());
  // The spared copy has left the list but takes one of the places. With copies of days 1 to 5,
  // keep 3 and day 1 spared, four names remain and keep is 2, so days 2 and 3 go.
  if (names.size() < before) --keep;
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return compareAutosaveFileNames(a.toUtf8().toStdString(), b.toUtf8().toStdString());
  });
  // Oldest first; with no more names than places the bound is zero or negative and nothing is
  // removed.
  for (int i = 0; i < names.size() - keep; ++i) {
    const QString path = folder + "/" + names[i];
    KVR_LOG(info) << kvr::excerpt(path.toStdString())
                  << (QFile::remove(path) ? " successfully removed" : " not removed");
  }
}

bool canReplaceFile(const QString& path) { return replaceFailure(path).isEmpty(); }

QString replaceFailure(const QString& path) {
  // Opening makes the temporary file beside the target and checks the target;
  // nothing is committed, so the target stays as it is.
  QSaveFile probe(path);
  if (!probe.open(QIODevice::WriteOnly)) {
    const QString reason = probe.errorString();
    return reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
  }
  probe.cancelWriting();
  return QString();
}

ReadOnly readOnlyProject(const QString& projectFile) {
  const QFileInfo file(projectFile);
  // The folder is asked first: when both it and the file refuse writes, the answer is Folder. A
  // missing file in a writable folder gives No.
  if (isReadOnlyFolder(file.absolutePath().toStdString())) return ReadOnly::Folder;
  return file.isFile() && file.isReadable() && !file.isWritable() ? ReadOnly::File : ReadOnly::No;
}

QStringList recentProjects() {
  QSettings settings = shellSettings();
  QStringList files;
  // A missing array counts as 0, which gives an empty list.
  const int count = settings.beginReadArray("RecentlyOpened");
  for (int i = 0; i < count; ++i) {
    settings.setArrayIndex(i);
    files << settings.value("FileName").toString();
  }
  settings.endArray();
  return files;
}

void setRecentProjects(const QStringList& files) {
  // Each save names its project first: the settings file is written (and
  // synced to disk) only when the list has changed.
  if (files == recentProjects()) return;
  QSettings settings = shellSettings();
  // A shorter list must not keep the old tail.
  settings.remove("RecentlyOpened");
  // With the size given, an empty list is stored too, as size 0.
  settings.beginWriteArray("RecentlyOpened", files.size());
  for (int i = 0; i < files.size(); ++i) {
    settings.setArrayIndex(i);
    settings.setValue("FileName", files[i]);
  }
  settings.endArray();
}

}  // namespace projectfiles
