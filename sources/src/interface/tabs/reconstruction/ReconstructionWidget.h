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

signals:
  void processing();
  void finished();

private:
  World* world_ = nullptr;
};
