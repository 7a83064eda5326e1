#pragma once
// The installer's maintenance tool: an outside program installed with the
// product, which knows whether a newer version exists and performs the
// upgrade. The program never looks it up through PATH and never runs it
// through a shell: it is started by its absolute path with one fixed argument.

#include <QString>

#include <boost/filesystem/path.hpp>

#include <string>

// Setting (organisation Kelvara, application Pelorix) that names the tool by
// its absolute path; absent or empty means "maintenancetool" in the parent of
// the application folder, where the installer puts it.
extern const char* const kMaintenanceToolPathSetting;

constexpr int kMaintenanceToolTimeoutMs = 5000;

boost::filesystem::path getMaintenanceToolPath();

// How one synchronous run of the tool went.
struct MaintenanceToolRun {
  enum class Status {
    Finished,       // the tool ended by itself; exitCode holds its code
    NotFound,       // no file at the tool's path (or the path is not absolute)
    FailedToStart,  // the file is there but could not be executed
    TimedOut,       // still running after the time-out: stopped
    Crashed,        // ended by a signal
  };
  Status status = Status::NotFound;
  int exitCode = 0;
  std::string standardOutput;
  std::string errorOutput;
  // Why the run did not succeed, for the user (translatable, context "UpdateCheck"); empty on success.
  QString failureReason;

  bool succeeded() const { return status == Status::Finished && exitCode == 0; }
};

// Runs the tool with the argument as its only argument and waits at most
// timeoutMs for it, logging the run. A tool that has not ended by then is
// killed: whatever it wrote is kept, but the run counts as failed.
MaintenanceToolRun executeMaintenanceTool(const std::string& argument, int timeoutMs = kMaintenanceToolTimeoutMs);

// True when the tool ran and ended by itself with exit code 0; the two
// outputs hold what it wrote in any case.
bool runMaintenanceTool(const std::string& argument, std::string& standardOutput, std::string& errorOutput,
                        int timeoutMs = kMaintenanceToolTimeoutMs);

// Starts the tool on its own, not waiting for it and not ending with this program.
bool startMaintenanceToolDetached(const std::string& argument);

// Starts the tool in updater mode ("--updater"); the caller then ends the program.
bool launchProductUpgrade();
