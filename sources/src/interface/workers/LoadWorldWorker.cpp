#include "interface/workers/LoadWorldWorker.h"

#include "common/core/Errors.h"
#include "common/core/UserMessage.h"
#include "common/core/Log.h"
#include "common/core/ReadStop.h"
#include "common/core/RegularFile.h"
#include "renderer/spectrum/Spectrum.h"

#include <QFile>
#include <QMetaType>
#include <QStringList>

#include <exception>
#include <stdexcept>
#include <utility>

namespace loadworld {

CheckpointHook& checkpointHook() {
  static CheckpointHook hook;
  return hook;
}

}  // namespace loadworld

LoadWorldWorker::LoadWorldWorker(QFileInfo file, QString resources, QString project)
    : projectFile(std::move(file)), resourcesDirectory(std::move(resources)), projectDirectory(std::move(project)) {
  // finished(World) crosses threads queued: the type must be known by this name first.
  qRegisterMetaType<World>("World");
}

LoadWorldWorker::~LoadWorldWorker() = default;

void LoadWorldWorker::cancel() {
  cancelRequested = true;
  control_.cancel();
}

void LoadWorldWorker::start() {
  try {
    emit progress(-1.0f, -1.0f, tr("Reading the project file and its meshes..."));
    std::optional<World> world = readWorld();
    if (!world || cancelHonoured(loadworld::FileRead)) return;
    // Computed once so that a set-up whose spectrum cannot be had fails here, not in the tabs.
    emit progress(-1.0f, -1.0f, tr("Computing the spectrum of the set-up..."));
    std::optional<Spectrum> spectrum = computeSpectrum(*world);
    if (cancelHonoured(loadworld::SpectrumComputed)) return;
    world->projectLoaded = true;
    spectrum_ = std::move(spectrum);
    emit finished(*world);
  } catch (const kvr::ReadStopped&) {
    // Asked while the file was read: nothing of it is kept.
    emit canceled();
  } catch (const std::exception& e) {
    emit error(QString::fromStdString(kvr::messageForUser(e.what())));
  } catch (...) {
    emit error(tr("Unknown error encountered"));
  }
}

std::optional<World> LoadWorldWorker::readWorld() {
  World world;
  const std::string project = projectDirectory.toUtf8().toStdString();
  world.setPaths(resourcesDirectory.toUtf8().toStdString(), project);
  // The project file may name other output folders.
  world.projectionsDirectory = project + "/projections/";
  world.reconstructionDirectory = project + "/reconstructions/";

  const QString path = projectFile.absoluteFilePath();
  const std::string pathText = path.toUtf8().toStdString();
  KVR_LOG(debug) << "Reading the project file " << kvr::excerpt(pathText);
  const std::string special = kvr::notARegularFile(pathText);
  if (!special.empty()) KVR_THROW(std::runtime_error, "Can't open file " + kvr::excerpt(pathText) + ": it " + special);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    KVR_THROW(std::runtime_error,
              "Can't open file " + kvr::excerpt(pathText) + ": " + file.errorString().toStdString());
  if (file.size() == 0) {
    emit error(tr("The file is empty."));
    return std::nullopt;
  }
  file.close();

  // Text that is not a JSON object is refused with the file's name: it must
  // never open as a default set-up. The hash does not change the outcome.
  // The reader looks at a cancel request between its steps and objects (a
  // project of many parts or large meshes reads for seconds).
  const kvr::ScopedReadStop stop(cancelRequested);
  if (world.readProjectFile(pathText) == FileNotOpened)
    KVR_THROW(std::runtime_error, "Can't open file " + kvr::excerpt(pathText));
  // The folders as the project names them: the user sees them on the pages.
  KVR_LOG(debug) << "projectDirectory=" << kvr::excerpt(world.projectDirectory);
  KVR_LOG(debug) << "projectionsDirectory=" << kvr::excerpt(world.projectionsDirectory);
  KVR_LOG(debug) << "reconstructionDirectory=" << kvr::excerpt(world.reconstructionDirectory);
  return world;
}

std::optional<Spectrum> LoadWorldWorker::computeSpectrum(const World& world) const {
  try {
    Spectrum spectrum;
    if (!spectrum.init(world, control_)) return std::nullopt;
    return spectrum;
  } catch (const std::exception& e) {
    // The spectrum's own message names neither a key nor the file; the
    // values of the file that stop it do, each by its key: those the reader
    // had to convert or replace, then the faults of the set-up as read.
    QStringList faults;
    for (const auto& [key, conversion] : world.conversions) faults << QString::fromStdString(conversion.message(key));
    for (const auto& [key, fault] : world.readFaults) faults << QString::fromStdString(fault);
    World opened = world;
    opened.projectLoaded = true;  // the faults of a set-up are asked of an open project
    for (const auto& [key, fault] : opened.getErrors()) faults << QString::fromStdString(fault);
    if (faults.isEmpty()) faults << QString::fromStdString(kvr::messageForUser(e.what()));
    throw std::runtime_error(
        (tr("The spectrum of %1 cannot be computed:")
             .arg(QString::fromStdString(kvr::excerpt(projectFile.absoluteFilePath().toStdString()))) +
         "\n" + faults.join("\n"))
            .toStdString());
  }
}

bool LoadWorldWorker::cancelHonoured(loadworld::Checkpoint checkpoint) {
  if (const loadworld::CheckpointHook& hook = loadworld::checkpointHook())
    hook(checkpoint);
  if (!cancelRequested) return false;
  emit canceled();
  return true;
}
