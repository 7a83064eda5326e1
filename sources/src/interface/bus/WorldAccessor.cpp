/*
 * Sends the program's notifications as signals of one shared object, and passes changes of the
 * World and questions about its projection files to functions lent by an owner. Each lent function
 * sits in a static slot with its owner's address, and only that owner can empty it. With an empty
 * slot, a change is logged and not made, while the projection files are looked up through the
 * World itself. The question before stored results are deleted is put together here as well, from
 * the flags the caller passes.
 */
#include "interface/bus/WorldAccessor.h"

#include "common/core/Log.h"

#include "interface/widgets/DialogSeam.h"
#include "world/World.h"

#include <QCoreApplication>

WorldAccessor::WorldAccessor() {
  // A drawing notification may come from a worker thread before the 3-D
  // viewer exists; without the registration Qt would drop it.
  registerMetaTypes();
  // Queued delivery depends on the receivers' threads, not on the bus's, but
  // the bus must not stay bound to a worker thread that happened to ask first.
  if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
}

WorldAccessor* WorldAccessor::instance() {
  // C++ initialises this once even when two threads make the first call together; the constructor
  // then runs on whichever thread got there first.
  static WorldAccessor bus;
  return &bus;
}

// The notifiers are static and emit through instance(), so the first notification creates the bus
// if nothing has done so yet.
void WorldAccessor::notifySaveProject() { emit instance()->onSaveProject(); }
void WorldAccessor::notifyRunMonteCarlo(bool drawPhotons, bool fullTomography) {
  emit instance()->onRunMonteCarlo(drawPhotons, fullTomography);
}
void WorldAccessor::notifyClearMonteCarloPreview() { emit instance()->onClearMonteCarloPreview(); }
void WorldAccessor::notifyDrawPoint(const glm::vec3& pos, const glm::vec3& color) {
  emit instance()->onDrawPoint(pos, color);
}
void WorldAccessor::notifyDrawSegment(const glm::vec3& posStart, const glm::vec3& posEnd, const glm::vec3& color) {
  emit instance()->onDrawSegment(posStart, posEnd, color);
}
void WorldAccessor::notifyRefresh3D() { emit instance()->onRefresh3D(); }
void WorldAccessor::notifyPreviewAngleChanged(double angle) { emit instance()->onPreviewAngleChanged(angle); }
void WorldAccessor::notifySaveSpectrum(const QString& prefix) { emit instance()->onSaveSpectrum(prefix); }
void WorldAccessor::notifySimulationProgress(const QString& stepName, double progress, double timeRemaining) {
  emit instance()->onSimulationProgress(stepName, progress, timeRemaining);
}
void WorldAccessor::notifyStopSimulation() { emit instance()->onStopSimulation(); }
void WorldAccessor::notifyOpenDocumentation() { emit instance()->onOpenDocumentation(); }
void WorldAccessor::notifyOpenQuickStartup() { emit instance()->onOpenQuickStartup(); }
void WorldAccessor::notifyShowTutorialVideo() { emit instance()->onShowTutorialVideo(); }
void WorldAccessor::notifyOpenExamplesDir() { emit instance()->onOpenExamplesDir(); }

namespace {

// A function the open project's document lends the bus, until the same owner
// takes it back.
template <class Function>
struct Lent {
  // Used only for comparison and never dereferenced.
  const void* owner = nullptr;
  Function function;
  // Replaces whatever was lent before, whoever lent it. If A lends, then B lends, A's later
  // takeBack finds B's address and leaves B's function in place.
  void lend(const void* by, Function f) { *this = {by, std::move(f)}; }
  void takeBack(const void* by) {
    // Clears owner and function together; the empty function is what the callers test for.
    if (owner == by) *this = {};
  }
};

// A static inside a function is built on first use, so the slot is ready whatever order other
// statics are initialised in.
Lent<WorldAccessor::ProjectionFilesQuery>& projectionFilesSource() {
  static Lent<WorldAccessor::ProjectionFilesQuery> source;
  return source;
}

Lent<WorldAccessor::Changer>& changerSource() {
  static Lent<WorldAccessor::Changer> source;
  return source;
}

}  // namespace

std::optional<bool> WorldAccessor::listedProjectionFiles(const World& world) {
  const auto& source = projectionFilesSource();
  // An empty optional is passed on as it is: it means the answer is not known yet, and the folder
  // is not read here instead.
  if (source.function) return source.function(world);
  return world.hasProjectionFiles();
}

bool WorldAccessor::hasProjectionFiles(const World& world) {
  const std::optional<bool> listed = listedProjectionFiles(world);
  // Tests whether there is an answer, not what it says: a listed false is returned as false, and
  // only an empty optional leads to reading the folder.
  return listed ? *listed : world.hasProjectionFiles();
}

void WorldAccessor::setProjectionFilesQuery(const void* owner, ProjectionFilesQuery query) {
  projectionFilesSource().lend(owner, std::move(query));
}

void WorldAccessor::resetProjectionFilesQuery(const void* owner) { projectionFilesSource().takeBack(owner); }

void WorldAccessor::notifyProjectionFilesListed() { emit instance()->onProjectionFilesListed(); }

void WorldAccessor::setChanger(const void* owner, Changer changer) { changerSource().lend(owner, std::move(changer)); }

void WorldAccessor::resetChanger(const void* owner) { changerSource().takeBack(owner); }

WorldAccessor::Applied WorldAccessor::change(const World& world, const Edit& edit) {
  const auto& source = changerSource();
  // The edit is handed over without being run here; the lent function decides whether and on which
  // World it runs.
  if (source.function) return source.function(world, edit);
  KVR_LOG(error) << "A change of the set-up was not made: no project document holds it";
  return Applied::Unchanged;
}

bool WorldAccessor::askToDelete(const StoredResults& found) {
  QString title;
  QString text;
  // Radiographs take precedence: with both radiographs and scatter set, only the radiograph text
  // is shown.
  if (found.radiographs) {
    title = tr("Simulation already generated");
    text = tr("Radiographs already generated. If you continue, they will be deleted.");
    // The line break stays outside tr(), so both branches share one translated sentence.
    if (found.reconstructions) text += "\n" + tr("The reconstructions made from them will be deleted too.");
  } else if (found.scatter) {
    title = tr("Scatter already simulated");
    text = tr("Radiographs with scatter already generated. If you continue, they will be deleted with their scatter "
              "images; the radiographs without scatter stay.");
    if (found.reconstructions) text += "\n" + tr("The reconstructions made from them will be deleted too.");
  } else {
    // Taken whenever neither flag above is set, without testing reconstructions, so the caller
    // must know that something was found.
    title = tr("Reconstruction(s) already generated");
    text = tr("Reconstruction image(s) already generated. If you modify this setting, they will be deleted.");
  }
  // Comparing with Ok turns every other way out of the box into a refusal.
  return dialogs::warning(nullptr, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) ==
         QMessageBox::Ok;
}
