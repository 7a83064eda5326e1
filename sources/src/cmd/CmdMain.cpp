// Pelorix_cmd: runs one saved project without a window, either reporting its
// spectrum and noise figures or computing the whole acquisition.

#include "CmdOptions.h"
#include "CmdRun.h"
#include "Interrupts.h"

#include "common/core/ApplicationConstants.h"
#include "common/core/Device.h"
#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "common/core/UserLocale.h"
#include "common/core/UserMessage.h"
#include "common/core/SignalEnd.h"
#include "common/core/OutOfMemory.h"
#include "common/image/MadeFrom.h"
#include "common/mesh/MeshManager.h"
#include "world/DataFolder.h"
#include "world/elements/PeriodicTable.h"
#include "runs/RunFiles.h"
#include "world/records/CatalogueFolders.h"
#include "world/World.h"

#include <QCoreApplication>
#include <QDir>

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <new>
#include <sstream>
#include <string>

namespace fs = boost::filesystem;
namespace po = boost::program_options;

namespace {

std::string describeOptions() {
  std::ostringstream text;
  text << cmdOptionsDescription();
  return text.str();
}

// "<application folder>/../resources", else "/../../resources"; empty when
// neither exists.
std::string findResources() {
  const QString appDir = QCoreApplication::applicationDirPath();
  for (const char* relative : {"/../resources", "/../../resources"}) {
    const QString candidate = appDir + relative;
    if (QDir(candidate).exists()) return candidate.toStdString();
  }
  return std::string();
}

// A standard stream closed by the caller (Pelorix_cmd p.vexa >&-) is opened
// on /dev/null: otherwise the first file the run opens takes its number, and
// the console output would be written into an image.
void keepStandardStreamsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd && opened >= 0) ::close(opened);
  }
}

// The GPUs named by --GPUids that this machine does not have, as a message
// telling what to do; "" when it has them all.
std::string missingGpus(const std::vector<int>& ids) {
  const int count = kvr::cudaDeviceCount();
  std::string missing;
  for (const int id : ids)
    if (id < 0 || id >= count) missing += (missing.empty() ? "" : " ") + std::to_string(id);
  if (missing.empty()) return missing;
  const std::string machine =
      count == 0 ? "this machine has no GPU that CUDA can use (" + kvr::cudaUnavailableReason() + ")"
                 : "this machine's GPUs are numbered 0 to " + std::to_string(count - 1);
  return "--GPUids " + missing + ": " + machine +
         ". Leave out --GPUids to compute on the processors, or name a GPU of this machine.";
}

int runProject(const CmdOptions& options, const std::string& resources, Interrupts& interrupts,
               std::string& failed) {
  // The project folder is the file's own, however it is spelled: a bare file
  // name must not give an empty folder and paths below "/".
  const fs::path P = fs::absolute(*options.vexaPath);
  const fs::path D = P.parent_path();
  fs::path O = D / "projections";
  failed = "the project " + kvr::excerpt(P.string()) + " could not be loaded";

  PeriodicTable::getInstance(false).load(resources);
  // The detector catalogues, as the desktop program has them: a chain record
  // the project names resolves the same way in both programs.
  catalogue::loadCatalogues(fs::path(resources));
  MeshManager::getInstance().reset(projectDataFolder(D.string()), fs::path(resources + "/meshes"));

  World world;
  world.setPaths(resources, D.string());
  // The reader names the file and why it cannot be opened.
  if (world.readProjectFile(P.string()) == FileNotOpened) return -1;
  if (options.projectionDirectory) {
    // A folder named on the command line is relative to the working folder,
    // as a shell user expects: resolved here once, and the run, its lock,
    // its guard, its clean-up, its record and its log all take this path.
    O = kvr::normalPath(fs::absolute(*options.projectionDirectory));
    try {
      runs::createFolder(O.string(), "Cannot create the output folder");
    } catch (const std::runtime_error&) {
      return kInvalidSetUp;  // logged by its thrower, naming the folder and why
    }
    world.projectionsDirectory = O.string();
  }
  // The default folder is created by the run only: a report touches nothing
  // in the project's folder, which may be read-only.

  // Where the meshes and the beam map are read from, whatever the working folder.
  KVR_LOG(info) << "Project folder: " << kvr::excerpt(world.projectDirectory);
  KVR_LOG(debug) << "ObjectSource = " << world.d0;
  KVR_LOG(debug) << "ObjectDetectorDistance = " << world.d1;

  bool useGpu = false;
  if (options.GPUids) {
    const std::string missing = missingGpus(*options.GPUids);
    if (!missing.empty()) {
      KVR_LOG(error) << missing;
      return kInvalidSetUp;
    }
    world.setGPUids(*options.GPUids, false);
    useGpu = true;
  }
  // The report's memory foresight counts the threads the run would take.
  if (options.Nthreads) world.setNcpu(*options.Nthreads, false);
  if (options.info || options.spectrumPrefix) {
    failed = options.info ? "the spectrum and noise report was not completed"
                          : "the spectrum files " + kvr::excerpt(*options.spectrumPrefix) + "_full.dat and " +
                                "_components.dat were not written";
    return reportSpectrum(world, options, useGpu);
  }
  // The folder the images go to, which is not the project's own setting
  // unless the option names it.
  KVR_LOG(info) << "The images are written to " << kvr::excerpt(O.string());
  if (!options.projectionDirectory && !world.projectionsDirectory.empty() &&
      fs::path(world.projectionsDirectory).lexically_normal() != O.lexically_normal())
    KVR_LOG(info) << "The project's projectionsDirectory " << kvr::excerpt(world.projectionsDirectory)
                  << " is not used: without --projectionDirectory the images go to " << kvr::excerpt(O.string());
  return runAcquisition(world, options, O.string(), interrupts, failed);
}

}  // namespace

int main(int argc, char** argv) {
  keepStandardStreamsOpen();
  // Before any thread: it may change the environment.
  const std::string localeFallback = kvr::fallBackFromMissingLocales();
  // First, while this is the only thread: every later thread inherits the
  // blocked signals.
  Interrupts interrupts;
  // No sink: records reach the console through the logging library's default
  // output, from info up until the command line says otherwise (the stacks of
  // errors are at debug: a user's console shows what failed, not where).
  kvr::log::setLevel(kvr::log::Severity::info);
  KVR_LOG(info) << "Pelorix Command line version " << APPLICATION_VERSION;
  KVR_LOG(info) << "Built with KelvaraCommon version " << COMMON_LIBRARY_VERSION;
  KVR_LOG(info) << "============================";
  if (!localeFallback.empty()) KVR_LOG(warning) << localeFallback;
  // Each by its ends: a project 4,000 characters deep is one short line.
  for (int i = 0; i < argc; ++i) std::cout << kvr::excerpt(argv[i]) << "\n";

  // A console application object: no display is needed.
  QCoreApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QString::fromStdString(ORGANIZATION_NAME));
  QCoreApplication::setApplicationName(QString::fromStdString(APPLICATION_NAME));
  QCoreApplication::setApplicationVersion(QString::fromStdString(APPLICATION_VERSION));

  const std::string resources = findResources();
  if (resources.empty()) {
    KVR_LOG(error) << "Simulation resources not found.\nPlease contact Kelvara!";
    return 1;
  }

  CmdOptions options;
  try {
    options = parseCmdOptions(argc, argv);
  } catch (const po::error& e) {
    KVR_LOG(error) << e.what();
    return -1;
  }
  kvr::log::setLevel(options.logLevel);
  if (options.help) {
    KVR_LOG(info) << describeOptions();
    return 1;
  }
  if (!options.vexaPath) {
    KVR_LOG(error) << "Please setup vexaPath argument";
    KVR_LOG(info) << describeOptions();
    return -1;
  }

  // What failed, said last, after the error itself.
  std::string failed;
  try {
    const int code = runProject(options, resources, interrupts, failed);
    // An interrupt outside the run (while the project loads, during a report)
    // still ends the program as interrupted.
    return code == 0 && interrupts.received() ? kvr::signalExitCode(interrupts.received()) : code;
  } catch (const std::exception& e) {
    // Memory refused beyond what the checks foresaw is said naming the
    // limit, never in the library's words. Anything else is logged by its
    // thrower (where it arose and its stack at debug) unless it was thrown
    // without a word (a full disk) or by a library.
    if (const std::string memory = kvr::outOfMemoryMessage(e, ", fewer sample objects or a smaller detector");
        !memory.empty())
      KVR_LOG(error) << memory;
    else if (!kvr::wasLogged(e))
      KVR_LOG(error) << kvr::messageForUser(e.what());
    KVR_LOG(fatal) << "Pelorix_cmd failed: " << failed;
    return 2;
  }
}
