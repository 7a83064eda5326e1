#pragma once
// What the scenarios of the runs share (the full acquisition, the scatter
// and the reconstruction): the bundled example reduced to the sizes of a
// quick run and opened in the real window, the projection tab, the steps
// that the runs report on the event bus, waiting for a run's end, and a
// renderer held at its first report so that the user can act while it
// renders.

#include "interface/acceptance/AcceptanceSupport_test.h"
#include "interface/testing/Gate.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <string>

class ProjectionWidget;

namespace kvr::test {

class RunScenario : public AcceptanceTest {
protected:
  void SetUp() override;
  // A renderer still held (a scenario that stopped early) goes on first.
  void TearDown() override;

  // A copy of the water sphere example with 64 x 64 pixels of 0.6 mm (the
  // example's field of view, exposed a sixteenth as long), 36 projections over 360 degrees, 2 reference and
  // 2 dark images, 10^5 photons and a 64 x 64 x 64 volume; the sphere sits off
  // the rotation axis so that every projection differs. `projections` is the
  // project's projections folder as stored ("" lets the first run ask for it).
  void openRunProject(const QString& projections);

  ProjectionWidget& projectionTab() const;
  QString projectFolder() const;
  // The projections folder as a run resolves it.
  QString projectionsFolder() const;
  QStringList projectionsFiles(const QString& pattern) const;
  QStringList projectFiles(const QString& pattern) const;
  int logLines(const std::string& message) const;

  // Waits for the projection tab's workers (renderer, Monte Carlo, merge) to end.
  ::testing::AssertionResult waitForRunEnd(int timeoutMs = 120000);
  // The renderer of the next full run is held after its first report until
  // released: the user acts while it renders. That report reaches the page;
  // every later one, from whichever of the renderer's threads, waits before
  // it is posted, so that the page shows the first one alone. Called before
  // the click that starts the run (whose start may first wait for the
  // folder's clean-up).
  // The log's messages from the last one that contains `text` on, one a line,
  // with their levels: what a failed check shows of the program's side.
  std::string logSince(const std::string& text) const;

  void holdRenderer();
  // The first report has been shown on the page with the image it brought
  // and its histogram, and nothing of the renderer reaches it any more.
  bool rendererHeld(int timeoutMs = kPatientMs);
  void releaseRenderer();

  // Every step name reported on the bus, each once, in the order first seen;
  // and every text the running page showed.
  QStringList steps;
  QStringList progressTexts;

private:
  std::atomic<bool> firstReported_{false};
  Gate release_;
};

}  // namespace kvr::test
