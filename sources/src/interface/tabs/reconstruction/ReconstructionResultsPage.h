#pragma once
// The reconstruction tab's results: the status bar's list of the volume and
// slices of the current volume size, the one on show in the slice viewer
// with its histogram, contrast and pixel read-out, and its label, from the
// results' records: the series it was made from, checked against the
// projections folder, and the settings that differ from the pages'.
//
// Results live in the World's reconstruction folder (below the project
// folder when relative): "rec_XxYxZ.raw" for the volume and
// "slice_<id>_XxYx1.raw" for one slice, raw float32. Only those of the
// current volume size are listed.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "common/image/MemoryImage.h"
#include "interface/tabs/reconstruction/ResultLook.h"

namespace runs {
struct SeriesOrigin;
}

class ImageViewer;
class ProjectionFileState;
struct SeriesState;
class QLabel;
class QStackedWidget;
class QWidget;
class ReconstructionInfoWidget;
class ReconstructionStatusBarWidget;
class RunState;
class World;

class ReconstructionResultsPage : public QObject {
  Q_OBJECT

public:
  // Adds the viewer's page (the result's label above its slice) to `stack`
  // and the reason for showing nothing to its blank page; the panel's
  // contrast and histogram and the bar's choice of result and read-out
  // follow the slice on show.
  ReconstructionResultsPage(QWidget* tab, QStackedWidget* stack, ReconstructionInfoWidget* panel,
                            ReconstructionStatusBarWidget* bar);

  void setWorld(const World* world) { world_ = world; }
  // Results under removal are gone already.
  void setRunState(RunState* state) { runState_ = state; }
  // Whether the series in the projections folder is the pages' set-up.
  void setProjectionFiles(ProjectionFileState* files) { projectionFiles_ = files; }
  // True while a run holds the progress page: the stack stays on it, and a
  // listing that ends meanwhile is not shown.
  void setRunGoing(std::function<bool()> going) { runGoing_ = std::move(going); }
  // A result folder of more entries than this (the user's files beside the
  // results) is listed on another thread; the window keeps painting.
  void setEntriesListedAtOnce(std::size_t entries) { entriesListedAtOnce_ = entries; }

  // The display brought in line with the current World: result list and slice selector.
  void refresh();
  // No project on show (none open): no result listed or shown.
  void clear();
  // Rebuilds the status bar's list of the results of the current volume
  // size and selects the result of that file stem, if any.
  void updateResultList(const std::string& selected);
  // Another program may have written or deleted results: the result on show
  // says so when it went, and with none on show the list follows the folder.
  // For an open project while no run holds the progress page.
  void followFolders();
  // A removal ended: the result on show, once its file has been deleted,
  // clears the views and says so; the one on show when a removal of the
  // reconstructions began is said deleted, or shown again when it was kept.
  void dropDeletedResult();
  // A listing of the projections folder arrived: the label follows it.
  void followListed();
  // The label, the colour scale and the blank page in the language now installed.
  void retranslate();
  // The file of the result on show; empty when none is.
  const std::string& shownFile() const { return displayedFile_; }
  // "Volume" (its slice sliceId) or "Slice <id>" into the slice viewer; an
  // empty id shows the blank page.
  void showImage(const QString& fileId, int sliceId);

  // A run starts: the result on show is out of sight while it goes, its
  // histogram, contrast and read-out are no figures of what the tab shows.
  void hideFigures();
  // A run ended: its result (a volume at its middle slice) listed and
  // selected, or the list as the folder holds it after a cancel.
  void showRunResult(bool cancelled, int sliceId, int sizeX, int sizeY, int sizeZ);
  // A run failed: the list as the folder holds it.
  void listAfterFailure();
  // The viewer when a result is on show, else the blank page.
  void showCurrentPage();
  // A run let the progress page go: the result kept on show (after a failure)
  // takes its page, histogram and contrast back.
  void takeBackFromRun();

signals:
  // The file of the result on show changed (another result, or none).
  void shownFileChanged();

private:
  // The display names of the results of the current volume size, and the
  // one of the file stem `selected` (empty when none).
  struct ResultList {
    std::set<QString> names;
    QString current;
    // False when the folder held more than the entries looked at.
    bool complete = true;
  };
  ResultList listResults(const std::string& selected, std::size_t entryLimit) const;
  // Any thread.
  static ResultList listResultFiles(const std::string& folder, int x, int y, int z, const std::string& selected,
                                    std::size_t entryLimit);
  void showResultList(const ResultList& results);
  // The list in the selector, its slice count the World's volume's first.
  void showInBar(const ResultList& results);
  // "Volume" or "Slice <id>" for a result file's stem of that volume size;
  // empty for any other stem.
  static std::string displayName(const std::string& stem, int x, int y, int z);
  void nameOthersResults();
  void sayWhyBlank();
  void connectViews();
  void onImageSelectionChanged(const QString& fileId);
  // Page 2, or page 0 for nothing shown; page 1 stays while a run is under way.
  void showPage(int index);
  void showLoadFailure(const QString& stem, bool missing);
  // No result on show: the viewer with `message` in its place, the series,
  // histogram, contrast window and pixel read-out cleared.
  void clearViews(const QString& message);
  // The views cleared, saying that `file`, the result on show, has been deleted.
  void sayDeleted(const std::string& file);
  // The list without the result gone; its reselection loads nothing.
  void listWithoutShown();
  // A removal of the reconstructions is asked for or running.
  bool resultsGoing() const;
  // The colour scale names the values and their unit (kReconstructedUnit).
  void labelColourScale();
  // How the series on offer differs from the set-up shown: its analytical
  // set-up (a whole series' record), then the Monte Carlo settings of its
  // merged images.
  QString otherSetUp() const;
  QString otherAnalyticalSetUp(const SeriesState& state) const;
  QString otherScatterSettings() const;
  QString seriesOf(const runs::SeriesOrigin& origin) const;
  void labelSeries();
  // The file of the result labelled, in the project's reconstructions folder now.
  std::string labelledFile() const;
  void logOrigin(const std::string& stem, const runs::SeriesOrigin& origin);
  void readSettings(const std::string& file, const std::string& stem);
  // The axes and the label from shownSettings_.
  void applyLook();
  void showLabel();

  QStackedWidget* stack_;
  ReconstructionInfoWidget* panel_;
  ReconstructionStatusBarWidget* bar_;
  ImageViewer* sliceViewer_ = nullptr;
  QLabel* seriesLabel_ = nullptr;
  // Why the blank page shows nothing.
  QLabel* blankLabel_ = nullptr;
  // The last listing found no result of the volume's size: the blank page says so.
  bool noResults_ = false;
  const World* world_ = nullptr;
  ProjectionFileState* projectionFiles_ = nullptr;
  RunState* runState_ = nullptr;
  std::function<bool()> runGoing_ = [] { return false; };

  std::size_t entriesListedAtOnce_ = 20000;
  // Counts the listings asked for: only the newest one's is shown.
  std::uint64_t listings_ = 0;
  MemoryImagePtr displayedImage_;
  // The file of the result on show; empty when none is.
  std::string displayedFile_;
  // The result whose series the label names: the folders are looked at once
  // per result shown, not at every slice.
  std::string labelledStem_;
  // The result that was on show when a removal of the reconstructions began;
  // what became of it is said when the removal ends.
  std::string awaitedRemoval_;
  // The result on show that the log said no longer matches the folder; empty
  // while it matches.
  std::string staleLogged_;
  // What the record of that result says of the settings it was made with.
  RecordedSettings shownSettings_;
  // Reads of the record run side by side and may end in any order: only the
  // last one asked is shown, the one begun after the last change.
  unsigned settingsAsked_ = 0;
  // The label's first line, "Reconstructed from: ...", once the origin is checked.
  QString seriesText_;
  // A check of the result's origin is under way, and another was asked
  // meanwhile: it follows when this one ends.
  bool originChecking_ = false, originAgain_ = false;
};
