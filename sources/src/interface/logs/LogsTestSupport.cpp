/*
 * Prepares and reads log files for the tests, reporting failures through gtest. FreshLogsFolder
 * fixes its path once and uses it for emptying, writing and the final removal. Each helper opens
 * its own QFile, which is closed on return, so the content is on disk before the code under test
 * looks at it.
 */
#include "LogsTestSupport.h"

#include "LogsFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace logtest {

namespace {

void removeFolder(const QString& path) { QDir(path).removeRecursively(); }

}  // namespace

FreshLogsFolder::FreshLogsFolder() : path_(logfiles::logsFolderPath()) {
  removeFolder(path_);
  EXPECT_TRUE(QDir().mkpath(path_)) << path_.toStdString();
}

FreshLogsFolder::~FreshLogsFolder() { removeFolder(path_); }

QString FreshLogsFolder::write(const QString& fileName, const QByteArray& content) const {
  return writeFile(path_ + "/" + fileName, content);
}

QString writeFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  // EXPECT, since gtest's ASSERT macros return without a value and so fit only void functions.
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  EXPECT_EQ(file.write(content), content.size()) << path.toStdString();
  return path;
}

void appendToFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append)) << path.toStdString();
  ASSERT_EQ(file.write(content), content.size()) << path.toStdString();
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

void setModificationTime(const QString& path, const QDateTime& time) {
  QFile file(path);
  // ReadWrite opens the file for the time change without truncating its content.
  ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
  ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime)) << path.toStdString();
}

QByteArray logLine(const char* severity, const QByteArray& message) {
  // The time is fixed, so logLine("error", "x") always gives "2024-05-06 10:11:12: <error> x" and
  // a newline.
  return QByteArray("2024-05-06 10:11:12: <") + severity + "> " + message + "\n";
}

}  // namespace logtest
