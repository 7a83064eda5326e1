#pragma once
// Pelorix_cmd started as a user would, on a small copy of the bundled example.

#include "common/mesh/MeshManager.h"
#include "common/testsupport/MemoryBound.h"
#include "common/testsupport/TempDir.h"
#include "runs/SmallProject_test.h"
#include "world/elements/PeriodicTable.h"
#include "world/World.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <functional>
#include <string>

namespace fs = boost::filesystem;

namespace {

struct CmdResult {
  int exitCode;
  std::string output;  // standard output and the log lines
};

// Programs of an address-sanitized build reserve their shadow memory,
// terabytes of address space, before main: under an address-space limit
// (ulimit -v) they do not start at all.
using kvr::test::kAddressSanitized;

// A child whose address space is limited, as by ulimit -v; 0: no limit.
class LimitedProcess : public QProcess {
public:
  explicit LimitedProcess(std::uint64_t addressSpace) : addressSpace_(addressSpace) {}

protected:
  void setupChildProcess() override {
    if (addressSpace_ == 0) return;
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = rlim_t(addressSpace_);
    ::setrlimit(RLIMIT_AS, &limit);
  }

private:
  std::uint64_t addressSpace_;
};

inline CmdResult runCmd(const QStringList& args, const QString& workDir = QString(),
                        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                        std::uint64_t addressSpace = 0) {
  if (kAddressSanitized && addressSpace > 0) {
    ADD_FAILURE() << "a sanitized Pelorix_cmd does not start under an address-space limit";
    return {-1, ""};
  }
  LimitedProcess p(addressSpace);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.setProcessEnvironment(environment);
  if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
  p.start(PELORIX_CMD, args);
  p.waitForFinished(300000);
  return {static_cast<signed char>(p.exitCode()), p.readAll().toStdString()};
}

const std::string kExamples = std::string(PELORIX_RESOURCES_DIR) + "/examples";

using runs::test::smallProject;

}  // namespace
