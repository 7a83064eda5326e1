/*
 * Builds a shell script that plays the maintenance tool and points the product setting at it. Each
 * answer rewrites two output files and then the script, which prints them when run and ends as
 * chosen. Results come back through the same folder: the script saves its arguments in a file
 * there, which the reading methods poll for and parse. Nothing is shared with the running script
 * but these files.
 */
#include "FakeMaintenanceTool.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <stdexcept>

#include "MaintenanceTool.h"
#include "ProductSettings.h"
#include "common/core/UserMessage.h"

namespace kvr::test {

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    throw std::runtime_error("FakeMaintenanceTool: cannot write " + kvr::excerpt(path.toStdString()));
}

// Gives the script's last line: exit code 3 with Exit gives "exit 3". Hang and Crash ignore the
// code.
QByteArray endingLine(FakeMaintenanceTool::Ending ending, int exitCode) {
  switch (ending) {
    case FakeMaintenanceTool::Ending::Hang:
      // exec: the sleep is the tool itself, so killing the tool leaves nothing behind.
      return "exec sleep 60\n";
    case FakeMaintenanceTool::Ending::Crash:
      return "kill -KILL $$\n";
    case FakeMaintenanceTool::Ending::Exit:
      break;
  }
  return "exit " + QByteArray::number(exitCode) + "\n";
}

}  // namespace

FakeMaintenanceTool::FakeMaintenanceTool(const QString& folderName) {
  if (!root_.isValid() || !QDir(root_.path()).mkpath(folderName))
    throw std::runtime_error("FakeMaintenanceTool: cannot create its temporary folder");
  folder_ = root_.filePath(folderName);
  path_ = folder_ + "/maintenancetool";
  // Needs folder_ and path_ already set. The setting follows, so it never names a script that is
  // not yet written.
  answer("", "");
  productSettings().setValue(kMaintenanceToolPathSetting, path_);
}

// The setting goes first; root_ deletes the folder afterwards, as members are destroyed after this
// body.
FakeMaintenanceTool::~FakeMaintenanceTool() { productSettings().remove(kMaintenanceToolPathSetting); }

QString FakeMaintenanceTool::folderPath(const QString& name) const { return folder_ + "/" + name; }

void FakeMaintenanceTool::answer(const std::string& standardOutput, const std::string& errorOutput, int exitCode,
                                 Ending ending) {
  // The outputs sit in files beside the script, so no quoting of theirs can go wrong.
  writeFile(folderPath("stdout.txt"), QByteArray::fromStdString(standardOutput));
  writeFile(folderPath("stderr.txt"), QByteArray::fromStdString(errorOutput));
  // The arguments are written under another name and then moved, so arguments.txt is complete as
  // soon as it exists, which waitForRecordedArguments relies on.
  QByteArray script =
      "#!/bin/sh\n"
      "dir=$(dirname \"$0\")\n"
      "printf '%s\\n' \"$@\" > \"$dir/arguments.part\" && mv \"$dir/arguments.part\" \"$dir/arguments.txt\"\n"
      "cat \"$dir/stdout.txt\"\n"
      "cat \"$dir/stderr.txt\" >&2\n";
  script += endingLine(ending, exitCode);
  // A new file each time: a script being rewritten while a run reads it would
  // be read half old, half new.
  QFile::remove(path_);
  writeFile(path_, script);
  // The newly created file needs its execute permission set each time.
  QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void FakeMaintenanceTool::offerVersion(const std::string& version) {
  answer("<updates>\n  <update name=\"Pelorix\" version=\"" + version + "\" size=\"1234\"/>\n</updates>\n", "");
}

void FakeMaintenanceTool::remove() { QFile::remove(path_); }

QStringList FakeMaintenanceTool::recordedArguments() const {
  QFile file(folderPath("arguments.txt"));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QString text = QString::fromLocal8Bit(file.readAll());
  // "a\nb\n" becomes "a\nb" and splits into two entries; the last newline would add an empty
  // third.
  text.chop(1);  // each argument ends its line
  return text.split('\n');
}

bool FakeMaintenanceTool::waitForRecordedArguments(int timeoutMs) const {
  const QDeadlineTimer deadline(timeoutMs);
  while (!QFile::exists(folderPath("arguments.txt"))) {
    // Checked after the file, so even a time-out of 0 looks once.
    if (deadline.hasExpired())
      return false;
    QThread::msleep(20);
  }
  return true;
}

}  // namespace kvr::test
