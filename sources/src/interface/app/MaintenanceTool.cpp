/*
 * Finds the installer's maintenance tool and runs it in one of two ways. A waited run resolves the
 * path, checks that a file is there, starts it, waits up to a time limit, then reads both outputs
 * and fills a MaintenanceToolRun with a status and a reason for the user. A detached start shares
 * the path lookup and the check but reports no more than whether the launch worked. The settings
 * are read again on each call, so nothing is kept between runs.
 */
#include "MaintenanceTool.h"

#include "common/core/UserMessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <boost/filesystem/operations.hpp>

#include "common/core/Log.h"
#include "ProductSettings.h"

const char* const kMaintenanceToolPathSetting = "maintenanceToolPath";

namespace {

// A killed tool has gone after this; the wait only reaps it.
constexpr int kReapAfterKillMs = 2000;

// The setting may name any path: a message quotes it by its ends.
QString shownPath(const boost::filesystem::path& path) {
  return QString::fromStdString(kvr::excerpt(QDir::toNativeSeparators(QFile::decodeName(path.c_str())).toStdString()));
}

// The tool is run by its absolute path only: a bare name would make QProcess
// search PATH, a relative one would depend on the working folder.
bool toolIsThere(const boost::filesystem::path& tool) {
  // With an error_code, exists() does not throw; a path that cannot be examined counts as not
  // there.
  boost::system::error_code error;
  return tool.is_absolute() && boost::filesystem::exists(tool, error);
}

// Meant for a path that toolIsThere() refused: it separates the two causes that the check reports
// as one false.
QString notFoundReason(const boost::filesystem::path& tool) {
  if (!tool.is_absolute())
    return QCoreApplication::translate("UpdateCheck", "The maintenance tool was not found: %1 is not an absolute path.")
        .arg(shownPath(tool));
  return QCoreApplication::translate("UpdateCheck", "The maintenance tool was not found at %1.").arg(shownPath(tool));
}

// The caller picks the severity: info for a waited run, warning for a detached start.
void logExecution(kvr::log::Severity severity, const boost::filesystem::path& tool, const std::string& argument) {
  BOOST_LOG_SEV(boost::log::trivial::logger::get(), severity) << "Executing maintenance tool : " << '\n'
                                                              << kvr::quotedPath(tool) << ' ' << argument;
}

// Ends a run that has not finished in time: the tool is killed, what it wrote
// so far stays readable.
void stopTool(QProcess& process, int timeoutMs, MaintenanceToolRun& run, const boost::filesystem::path& tool) {
  // kill() does not wait for the end, hence the bounded wait after it. In the worst case the
  // caller is held for the time-out plus this wait, about 5000 + 2000 ms with the default.
  process.kill();
  process.waitForFinished(kReapAfterKillMs);
  // Set here because judgeEnding() is skipped after a time-out; it would see the kill as a crash
  // and report Crashed.
  run.status = MaintenanceToolRun::Status::TimedOut;
  // Milliseconds are divided as a double, so 5000 reads as 5 and 2500 as 2.5.
  run.failureReason =
      QCoreApplication::translate("UpdateCheck", "The maintenance tool %1 did not answer within %2 seconds.")
          .arg(shownPath(tool), QString::number(timeoutMs / 1000.0));
  KVR_LOG(warning) << "Maintenance tool did not finish within " << timeoutMs << " ms and was stopped.";
}

// Expects a process that has started and is no longer running; replaces the default NotFound
// status.
void judgeEnding(const QProcess& process, MaintenanceToolRun& run, const boost::filesystem::path& tool) {
  // Tested before the exit code, which means nothing after a crash.
  if (process.exitStatus() == QProcess::CrashExit) {
    run.status = MaintenanceToolRun::Status::Crashed;
    run.failureReason =
        QCoreApplication::translate("UpdateCheck", "The maintenance tool %1 ended abnormally.").arg(shownPath(tool));
    KVR_LOG(warning) << "Maintenance tool ended abnormally (crashed or killed).";
    return;
  }
  run.status = MaintenanceToolRun::Status::Finished;
  run.exitCode = process.exitCode();
  // A non-zero code keeps the status Finished; succeeded() rejects it by looking at the code as
  // well.
  if (run.exitCode != 0) {
    run.failureReason = QCoreApplication::translate("UpdateCheck", "The maintenance tool %1 ended with exit code %2.")
                            .arg(shownPath(tool))
                            .arg(run.exitCode);
    KVR_LOG(warning) << "Maintenance tool exit with error code " << run.exitCode
                     << " and following error message :" << run.errorOutput;
  }
}

}  // namespace

boost::filesystem::path getMaintenanceToolPath() {
  const QString configured = productSettings().value(kMaintenanceToolPathSetting).toString();
  if (!configured.isEmpty())
    return boost::filesystem::path(QFile::encodeName(configured).toStdString());
  // cleanPath() resolves the ".." in the text: /opt/app/bin gives /opt/app, hence
  // /opt/app/maintenancetool.
  const QString parent = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..");
  return boost::filesystem::path(QFile::encodeName(parent + "/maintenancetool").toStdString());
}

// Blocks the calling thread until the tool ends or is stopped. Each early return leaves both
// outputs empty and a reason set.
MaintenanceToolRun executeMaintenanceTool(const std::string& argument, int timeoutMs) {
  MaintenanceToolRun run;
  const boost::filesystem::path tool = getMaintenanceToolPath();
  // The status needs no assignment here, since a new run starts as NotFound.
  if (!toolIsThere(tool)) {
    KVR_LOG(warning) << "Failed to find maintenance tool " << kvr::quotedPath(tool);
    run.failureReason = notFoundReason(tool);
    return run;
  }
  logExecution(boost::log::trivial::info, tool, argument);

  QProcess process;
  // The argument goes in as a one-element list, so blanks or quotes in it never split it.
  process.start(QFile::decodeName(tool.c_str()), {QString::fromStdString(argument)}, QIODevice::ReadWrite);
  // The tool asks nothing; one that reads its input sees the end of it at once.
  process.closeWriteChannel();
  const bool finished = process.waitForFinished(timeoutMs);
  // A false wait has several causes; a failed start is singled out first, as it leaves no output
  // or exit code to read.
  if (!finished && process.error() == QProcess::FailedToStart) {
    run.status = MaintenanceToolRun::Status::FailedToStart;
    run.failureReason = QCoreApplication::translate("UpdateCheck", "The maintenance tool %1 could not be started: %2")
                            .arg(shownPath(tool), process.errorString());
    KVR_LOG(warning) << "Failed to start maintenance tool " << kvr::quotedPath(tool) << " : "
                     << process.errorString().toStdString();
    return run;
  }
  // waitForFinished() also returns false for a process that has already ended, so the state
  // decides whether this is really a time-out.
  const bool timedOut = !finished && process.state() != QProcess::NotRunning;
  if (timedOut)
    stopTool(process, timeoutMs, run, tool);
  // Read after the tool has ended or been stopped, so that partial output of a killed run is
  // included.
  run.standardOutput = process.readAllStandardOutput().toStdString();
  run.errorOutput = process.readAllStandardError().toStdString();
  KVR_LOG(info) << "Maintenance tool standard output: " << run.standardOutput;
  KVR_LOG(info) << "Maintenance tool error output: " << run.errorOutput;
  if (!timedOut)
    judgeEnding(process, run, tool);
  return run;
}

bool runMaintenanceTool(const std::string& argument, std::string& standardOutput, std::string& errorOutput,
                        int timeoutMs) {
  MaintenanceToolRun run = executeMaintenanceTool(argument, timeoutMs);
  // Moving the strings out is harmless to the result below: succeeded() looks at the status and
  // the exit code alone.
  standardOutput = std::move(run.standardOutput);
  errorOutput = std::move(run.errorOutput);
  return run.succeeded();
}

// True means that the process was launched, not that it did its work; its exit code and output are
// not seen here.
bool startMaintenanceToolDetached(const std::string& argument) {
  const boost::filesystem::path tool = getMaintenanceToolPath();
  if (!toolIsThere(tool))
    return false;
  logExecution(boost::log::trivial::warning, tool, argument);
  return QProcess::startDetached(QFile::decodeName(tool.c_str()), {QString::fromStdString(argument)});
}

bool launchProductUpgrade() {
  KVR_LOG(info) << "Launching product upgrade process...";
  // False covers both a tool that is not there and one that would not launch.
  if (!startMaintenanceToolDetached("--updater")) {
    KVR_LOG(info) << "Failed to run product maintenance tool.";
    return false;
  }
  return true;
}
