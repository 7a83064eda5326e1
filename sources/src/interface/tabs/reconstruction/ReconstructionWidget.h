#pragma once
// The reconstruction tab: settings, run and result list of the reconstructions
// of the stored radiographs.
//
// So far the frame only: the World it will work on and the signals the main
// window listens to. The tab's pages and worker come with the tab.

#include <QWidget>

class World;

class ReconstructionWidget : public QWidget {
  Q_OBJECT

public:
  // The tab widget adopts the page.
  explicit ReconstructionWidget(QWidget* parent = nullptr);
  ~ReconstructionWidget() override;

  // The main window's World, which outlives the tab. Throws std::runtime_error on a second call.
  void setWorld(World* world);

  // The run state and the refreshes the main window asks for. Until the
  // tab's pages and worker are here it runs nothing.
  bool isRunning() const { return false; }
  void refresh() {}
  void stopReconstruction() {}

signals:
  void processing();
  void finished();
  // Emitted by the main window after a change of the reconstruction settings.
  void doChange();

private:
  World* world_ = nullptr;
};
