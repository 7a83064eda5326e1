#pragma once
// The desktop program's event bus. Editors, tabs, workers and the main window
// never call each other: an editor hands its edit of the World to change(),
// the open project's document decides and answers for it and tells the
// window what changed (ProjectDocument::changed), and every other
// notification comes as a signal of the single bus object, to whoever has
// connected to WorldAccessor::instance().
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
#include <type_traits>
#include <utility>

class World;

// A value a page reads, in the World it may only read, through the accessor
// its edits write with (one that returns a reference and changes nothing).
template <class Access, class Object, class... Args>
const auto& readThrough(const Access& access, const Object& object, Args&&... args) {
  static_assert(std::is_lvalue_reference_v<std::invoke_result_t<const Access&, Object&, Args&&...>>,
                "readThrough needs an accessor that returns a reference into the object");
  return access(const_cast<Object&>(object), std::forward<Args>(args)...);
}

class WorldAccessor : public QObject {
  Q_OBJECT

public:
  // Created by the first call, on whichever thread, and moved to the
  // application's thread; destroyed with the other statics at exit.
  static WorldAccessor* instance();

  // An edit of a World: it writes the user's new value and nothing else. It
  // may run twice, first on a copy to compare with, so it reaches everything
  // through the World it is given and touches nothing outside it.
  using Edit = std::function<void(World&)>;
  enum class Applied {
    Done,       // the World changed
    Unchanged,  // the edit changes nothing the project holds: nothing asked, nothing written
    Refused,    // running work would be made stale (the status bar says why)
    Declined,   // the user kept the stored results the change would delete
  };
  // Every change of the open project's World goes to its document, which
  // decides and answers for it (ProjectDocument::change): the edit is
  // compared with the World as it is, by what each stored result is computed
  // from; a change of none of it asks nothing and deletes nothing (names,
  // colours, the same entry chosen again); a change of some of it goes only
  // when the change gate lets it, and then makes those results stale. A
  // World no document owns is not changed (Unchanged; the log says so).
  // GUI thread only.
  static Applied change(const World& world, const Edit& edit);
  using Changer = std::function<Applied(const World&, const Edit&)>;
  // The document's road, until the same owner resets it.
  static void setChanger(const void* owner, Changer changer);
  static void resetChanger(const void* owner);

  static void notifySaveProject();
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

  // What a change makes stale, as the change gate asks about it: the
  // radiographs (and what was computed from them), the merged series of
  // radiographs with scatter (and what was reconstructed from it), the
  // reconstructions.
  enum class Guarded { Radiographs, Reconstructions, Scatter };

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
  void onSaveProject();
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

private:
  WorldAccessor();
};
