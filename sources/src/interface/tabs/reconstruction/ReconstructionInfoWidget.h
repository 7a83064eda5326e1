#pragma once
// The strip at the top of the reconstruction tab: reconstruct the whole
// volume, stop a running reconstruction, reconstruct one slice chosen with a
// spin box and a slider; on its right the contrast histogram of the slice
// viewer. The panel decides nothing about the run: it switches its own
// buttons and emits what the tab handles.

#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

class ProjectionFileState;
class QLabel;
struct SeriesState;
class World;

namespace Ui {
class ReconstructionInfoForm;
}

class ReconstructionInfoWidget : public QWidget {
  Q_OBJECT

public:
  explicit ReconstructionInfoWidget(QWidget* parent = nullptr);
  ~ReconstructionInfoWidget() override;

  // The tab's World, which outlives the panel. Throws std::runtime_error on a second call.
  void setWorld(const World* world);
  // The document's listing of the projections folder, which tells whether
  // its images are one run's whole series and whether another program writes
  // them, read off the window's thread; a panel given none keeps its own.
  // While the folder is being read the run buttons wait, saying so.
  void setProjectionFiles(ProjectionFileState* files) { files_ = files; }
  // Run buttons enabled when projection files exist, the slice selector over
  // the volume's depth and centred on it. The stacked page is left alone: a
  // run in progress keeps its stop button.
  void updateButtons();
  // The run buttons alone, from the listing of the projections folder; again
  // whenever a new listing is there.
  void updateStartButtons();
  // Back to the volume button, the slice button enabled.
  void showStartPage();
  void setContrastLines(double low, double high);
  // (bin edges, counts)
  void setHistogram(std::pair<std::vector<float>, std::vector<long long>> histogram);
  // The image is gone: its histogram and the contrast window that is not locked.
  void clearContrast();
  // The contrast locks are the open project's: another project starts without them.
  void releaseContrastLocks();

signals:
  // -1 for the whole volume.
  void onRunReconstruction(int sliceId);
  void onStopReconstruction();
  void onContrastChanged(double lowEdge, double highEdge);
  void generateHistogram(int Nbins, double lowEdge, double highEdge);

protected:
  void changeEvent(QEvent* event) override;

private:
  void showStopPage();
  QString noSeries(const SeriesState& judged);
  // The listing the panel reads: the document's, else its own.
  ProjectionFileState& files();

  std::unique_ptr<Ui::ReconstructionInfoForm> ui_;
  const World* world_ = nullptr;
  ProjectionFileState* files_ = nullptr;
  // Why the start buttons wait, when the user has something to do about it.
  QLabel* startAdvice_ = nullptr;
};
