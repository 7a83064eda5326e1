#pragma once
// The logs folder of the tests: the per-user folders of a test program are
// temporary, so each test empties it and writes the logs it needs.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace logtest {

// Empties the logs folder while it lives, before and after.
class FreshLogsFolder {
public:
  FreshLogsFolder();
  ~FreshLogsFolder();
  FreshLogsFolder(const FreshLogsFolder&) = delete;
  FreshLogsFolder& operator=(const FreshLogsFolder&) = delete;

  const QString& path() const { return path_; }
  // Writes "<folder>/<fileName>" and returns its path.
  QString write(const QString& fileName, const QByteArray& content) const;

private:
  QString path_;
};

// Writes (or replaces) the file; the test fails when it cannot.
QString writeFile(const QString& path, const QByteArray& content);
void appendToFile(const QString& path, const QByteArray& content);
QByteArray readFile(const QString& path);
void setModificationTime(const QString& path, const QDateTime& time);

// A log line as the program writes it.
QByteArray logLine(const char* severity, const QByteArray& message);

}  // namespace logtest
