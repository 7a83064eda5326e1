#pragma once
// The desktop program's event bus. Editors, tabs, workers and the main window
// never call each other to report a change of the World: they call one of the
// static notify functions, which emits the matching signal on the single bus
// object, and whoever cares has connected to WorldAccessor::instance().
//
// The bus lives in the GUI thread. Two notifications (drawPoint, drawSegment)
// come from Monte Carlo threads; receivers in the GUI thread then get them
// queued, with the vectors copied. Everything else is notified on the GUI
// thread and reaches its receivers before the notify function returns.

#include "interface/bus/MetaTypes.h"

#include <QObject>
#include <QString>

#include <glm/vec3.hpp>

#include <functional>
#include <optional>

class World;

class WorldAccessor : public QObject {
  Q_OBJECT

public:
  // Created by the first call, on whichever thread, and moved to the
  // application's thread; destroyed with the other statics at exit.
  static WorldAccessor* instance();

  // Emits onSceneGeometryParamsModified, then onProjectionParamsModified.
  static void notifySceneGeometryParamsModified();
  static void notifyProjectionParamsModified();
  static void notifyReconstructionParamsModified();
  static void notifyReconstructionGeometryModified();
  static void notifyOtherParamsModified();
  static void notifyDeleteProjections();
  static void notifyDeleteReconstruction();
  static void notifyDeleteReconstructionPreprocessing();
  static void notifySaveProject();
  static void notifyMCSParamsModified();
  static void notifyRunMonteCarlo(bool drawPhotons, bool fullTomography);
  static void notifyClearMonteCarloPreview();
  static void notifyDrawPoint(const glm::vec3& pos, const glm::vec3& color);
  static void notifyDrawSegment(const glm::vec3& posStart, const glm::vec3& posEnd, const glm::vec3& color);
  static void notifyRefresh3D();
  static void notifyPreviewAngleChanged(double angle);
  static void notifySaveSpectrum(const QString& prefix);
  static void notifySimulationProgress(const QString& stepName, double progress, double timeRemaining);
  static void notifyStopSimulation();
  static void notifyOpenDocumentation();
  static void notifyOpenQuickStartup();
  static void notifyShowTutorialVideo();
  static void notifyOpenExamplesDir();
  // A catalogue name given to what the World holds: the project changed,
  // nothing computed from it did.
  static void notifyNameChanged();

  // Asked before a change that makes stored results stale, with the World
  // the change is made to: true when the change may go. The open project's
  // document decides through its ChangeGate (refused while work that the
  // change would make stale runs, else a question when the folders hold
  // results the change deletes, once per gesture); without a document a gate
  // of the bus's own decides, with nothing running. They delete nothing: the
  // removal follows the notification of the change. GUI thread only.
  static bool confirmProjectionsDeletion(const World& world);
  static bool confirmReconstructionsDeletion(const World& world);
  // The merged series (radiographs with scatter) and what was reconstructed
  // from it: asked before a change of the scatter simulation's settings.
  static bool confirmScatterDeletion(const World& world);
  enum class Guarded { Radiographs, Reconstructions, Scatter };
  using ChangeGate = std::function<bool(const World&, Guarded)>;
  // The document's gate, until the same owner resets it.
  static void setChangeGate(const void* owner, ChangeGate gate);
  static void resetChangeGate(const void* owner);

  // What a change would delete, as the document found it on disk.
  struct StoredResults {
    bool radiographs = false;
    bool scatter = false;  // the merged series, when the radiographs stay
    bool reconstructions = false;
    bool any() const { return radiographs || scatter || reconstructions; }
  };
  // The one question before stored results go: a warning box, Ok or Cancel
  // (the default); true only for Ok.
  static bool askToDelete(const StoredResults& found);

  // Whether the World's projections folder holds its complete series of
  // images, as the open project's document has listed the folder (off the
  // GUI thread): none while that listing is being read, and
  // onProjectionFilesListed follows. Without a document's listing the folder
  // is read now.
  static std::optional<bool> listedProjectionFiles(const World& world);
  // The same, the folder read now where no listing is there yet.
  static bool hasProjectionFiles(const World& world);
  using ProjectionFilesQuery = std::function<std::optional<bool>(const World&)>;
  // The document's listing, until the same owner resets it.
  static void setProjectionFilesQuery(const void* owner, ProjectionFilesQuery query);
  static void resetProjectionFilesQuery(const void* owner);
  static void notifyProjectionFilesListed();

signals:
  // The order is the signals' index order in the meta-object.
  void onSceneGeometryParamsModified();
  void onProjectionParamsModified();
  void onReconstructionParamsModified();
  void onReconstructionGeometryModified();
  void onOtherParamsModified();
  void onDeleteProjections();
  void onDeleteReconstruction();
  void onDeleteReconstructionPreprocessing();
  void onSaveProject();
  void onMCSParamsModified();
  void onRunMonteCarlo(bool drawPhotons, bool fullTomography);
  void onClearMonteCarloPreview();
  void onDrawPoint(glm::vec3 pos, glm::vec3 color);
  void onDrawSegment(glm::vec3 posStart, glm::vec3 posEnd, glm::vec3 color);
  void onRefresh3D();
  void onPreviewAngleChanged(double angle);
  void onSaveSpectrum(QString prefix);
  void onSimulationProgress(QString stepName, double progress, double timeRemaining);
  void onStopSimulation();
  void onOpenDocumentation();
  void onOpenQuickStartup();
  void onShowTutorialVideo();
  void onOpenExamplesDir();
  void onProjectionFilesListed();
  void onNameChanged();

private:
  WorldAccessor();
};
