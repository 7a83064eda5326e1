#pragma once
// A stand-in for the installer's maintenance tool in tests: a small shell
// script in a temporary folder, named through the setting
// "maintenanceToolPath" for as long as the object lives. It records the
// arguments it was given, then answers with the outputs and the ending it
// was told.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

namespace kvr::test {

class FakeMaintenanceTool {
public:
  enum class Ending {
    Exit,   // ends with the exit code
    Hang,   // writes its outputs, then sleeps far past any time-out
    Crash,  // writes its outputs, then kills itself
  };

  // The script is created in a sub-folder of that name (a name holding a
  // blank shows that the path is passed whole); it answers nothing and ends
  // with 0 until told otherwise.
  explicit FakeMaintenanceTool(const QString& folderName = "installation");
  ~FakeMaintenanceTool();
  FakeMaintenanceTool(const FakeMaintenanceTool&) = delete;
  FakeMaintenanceTool& operator=(const FakeMaintenanceTool&) = delete;

  void answer(const std::string& standardOutput, const std::string& errorOutput, int exitCode = 0,
              Ending ending = Ending::Exit);
  // The reply of a tool that offers the version: <updates><update version="..."/></updates>.
  void offerVersion(const std::string& version);
  // The tool's file disappears; the setting still names it.
  void remove();

  QString path() const { return path_; }
  // One entry per argument of the tool's latest run; empty before the first run.
  QStringList recordedArguments() const;
  // Waits for a run started detached to record its arguments.
  bool waitForRecordedArguments(int timeoutMs = 5000) const;

private:
  QString folderPath(const QString& name) const;

  QTemporaryDir root_;
  QString folder_;
  QString path_;
};

}  // namespace kvr::test
