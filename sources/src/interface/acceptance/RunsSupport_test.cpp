/*
 * Prepares, watches and pauses acquisition runs for the scenarios. SetUp listens on the event bus,
 * so steps and progressTexts fill up while a run reports; openRunProject rewrites a copied example
 * on disk before the window opens it, and the folder and log helpers read what a run left. To act
 * during a render, a scenario calls holdRenderer before starting the run, waits on rendererHeld,
 * then calls releaseRenderer before waitForRunEnd.
 */
#include "interface/acceptance/RunsSupport_test.h"

#include "interface/bus/WorldAccessor.h"
#include "interface/tabs/projection/ProjectionWidget.h"
#include "interface/viewers/image/ImageViewer.h"
#include "interface/workers/RendererWorker.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMetaObject>

#include <chrono>
#include <memory>

namespace kvr::test {

namespace {

// Bounds each wait at the gate, so a hold that nobody releases delays the renderer's thread
// instead of blocking it for good.
constexpr int kHoldTimeoutMs = kPatientMs;

}  // namespace

void RunScenario::SetUp() {
  AcceptanceTest::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  // The window is the context object: the connection ends with it, and nothing more is recorded
  // after that window is destroyed.
  QObject::connect(WorldAccessor::instance(), &WorldAccessor::onSimulationProgress, &window(),
                   [this](QString step, double, double) {
                     if (!step.isEmpty() && !steps.contains(step)) steps << step;
                     // The panel has shown it by now: it listens first.
                     if (auto* label = window().findChild<QLabel*>("simulationProgressionLabel"))
                       if (!progressTexts.contains(label->text())) progressTexts << label->text();
                   });
}

void RunScenario::TearDown() {
  releaseRenderer();
  AcceptanceTest::TearDown();
}

void RunScenario::openRunProject(const QString& projections) {
  const QString path = copyExample("water_sphere_cone");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
  file.close();
  o["width"] = 64;
  o["height"] = 64;
  // toObject returns a copy, so the edited screen has to be put back into the project.
  QJsonObject screen = o["screen"].toObject();
  for (const char* key : {"pixelSize", "pixelSize_X", "pixelSize_Y"}) screen[key] = 0.0006;
  o["screen"] = screen;
  // Sixteen times the pixel area: a sixteenth of the exposure keeps the counts below saturation.
  o["exposureTime"] = o["exposureTime"].toDouble() / 16;
  o["n"] = 36;
  o["angleRange"] = 360;
  o["startingAngle"] = 0;
  o["Nrefs"] = 2;
  o["Ndarks"] = 2;
  o["monteCarlo.Nparticles"] = 100000;
  o["projectionsDirectory"] = projections;
  o["volumeSize_x"] = o["volumeSize_y"] = o["volumeSize_z"] = 64;
  // The automatic geometry of the edited detector, as the program stores it
  // after a change of the set-up (showing the settings page writes nothing).
  const double magnification = o["d0"].toDouble() / (o["d0"].toDouble() + o["d1"].toDouble());
  // The detector's pixel scaled back to the rotation axis: with d0 = 100 and d1 = 300 the factor
  // is 0.25 and the voxel 0.00015.
  o["voxelSize_x"] = o["voxelSize_y"] = o["voxelSize_z"] = 0.0006 * magnification;
  o["volumePos_x"] = o["volumePos_y"] = o["volumePos_z"] = 0.0;
  o["rotationAxis"] = 0.0;
  // The sphere has to be the first component; the nested values are copies, written back from the
  // inside out.
  QJsonArray components = o["sampleComponents"].toArray();
  QJsonObject sphere = components[0].toObject();
  QJsonObject body = sphere["objectSample"].toObject();
  body["translation"] = QJsonArray{0.002, 0, 0};
  sphere["objectSample"] = body;
  components[0] = sphere;
  o["sampleComponents"] = components;
  // An edited file: its hash no longer matches, which only the log notes.
  o.remove("hash");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QJsonDocument(o).toJson());
  // Closing flushes the buffered text, so that openProject reads the whole file.
  file.close();
  openProject(path);
}

ProjectionWidget& RunScenario::projectionTab() const {
  return *MainWindowProbe::ui(const_cast<RunScenario*>(this)->window()).projectionTab;
}

QString RunScenario::projectFolder() const { return QFileInfo(projectFile()).absolutePath(); }

QString RunScenario::projectionsFolder() const {
  const QString stored = QString::fromStdString(const_cast<RunScenario*>(this)->world().projectionsDirectory);
  // With the project in /work, "projections" gives /work/projections, while an absolute stored
  // path comes back unchanged.
  return QDir(projectFolder()).absoluteFilePath(stored);
}

QStringList RunScenario::projectionsFiles(const QString& pattern) const {
  // A folder that does not exist gives an empty list, just like one without a match.
  return QDir(projectionsFolder()).entryList({pattern}, QDir::Files, QDir::Name);
}

QStringList RunScenario::projectFiles(const QString& pattern) const {
  return QDir(projectFolder()).entryList({pattern}, QDir::Files, QDir::Name);
}

int RunScenario::logLines(const std::string& message) const {
  int count = 0;
  // The whole message has to match, whereas logSince accepts a part of it.
  for (const auto& record : log.records()) count += record.message == message ? 1 : 0;
  return count;
}

::testing::AssertionResult RunScenario::waitForRunEnd(int timeoutMs) {
  ProjectionWidget& tab = projectionTab();
  // Only inactivity is tested, so the run must have been started before: an idle tab passes at
  // once.
  if (!waitFor([&] { return !tab._isActive(); }, timeoutMs))
    return ::testing::AssertionFailure() << "the run did not end within " << timeoutMs << " ms";
  // The images its end asked for, read and shown.
  if (!waitFor([&] { return !tab.imageReadRunning(); }))
    return ::testing::AssertionFailure() << "the image asked for at the run's end was never read";
  deliverPostedEvents();
  return ::testing::AssertionSuccess();
}

std::string RunScenario::logSince(const std::string& text) const {
  const std::vector<kvr::log::CaptureSink::Record> records = log.records();
  std::size_t from = 0;
  // The search runs to the end so that the last match wins; without a match `from` stays 0 and the
  // whole log is returned.
  for (std::size_t i = 0; i < records.size(); ++i)
    if (records[i].message.find(text) != std::string::npos) from = i;
  std::string lines;
  for (std::size_t i = from; i < records.size(); ++i)
    lines += kvr::log::severityName(records[i].severity) + ": " + records[i].message + "\n";
  return lines;
}

void RunScenario::holdRenderer() {
  // The tab says "Initializing" once the run's renderer exists and before its
  // thread starts: fastened then, the hold runs before the tab's own handler
  // at every report, and sees the first one.
  auto armed = std::make_shared<QMetaObject::Connection>();
  *armed = QObject::connect(
      WorldAccessor::instance(), &WorldAccessor::onSimulationProgress, &projectionTab(),
      [this, armed](const QString& step) {
        RendererWorker* worker = projectionTab().rendererWorker();
        if (step != "Initializing" || !worker) return;
        // One shot: a later run's "Initializing" must not fasten a second hold.
        QObject::disconnect(*armed);
        // The direct connection runs the lambda on the thread that emits the report, so the wait
        // stops the renderer and leaves the window responsive.
        QObject::connect(
            worker, &RendererWorker::progress, worker,
            [this](int, int, int, double, int) {
              // exchange returns the earlier value: false for the first report, which passes, and
              // true for later ones, which wait. Being atomic, it lets just one of several threads
              // through as first.
              if (!firstReported_.exchange(true)) return;
              release_.waitFor(std::chrono::milliseconds(kHoldTimeoutMs));
            },
            Qt::DirectConnection);
      },
      Qt::DirectConnection);
}

bool RunScenario::rendererHeld(int timeoutMs) {
  const auto* label = window().findChild<QLabel*>("simulationProgressionLabel");
  return label && waitFor(
                      [&] {
                        // The flag is set on the renderer's side before the page has handled the
                        // report, so the label, the image read and the histogram are checked too.
                        return firstReported_ && !label->text().startsWith("Initializing") &&
                               !label->text().isEmpty() && !projectionTab().imageReadRunning() &&
                               !projectionTab().viewer()->runningHistogramThread();
                      },
                      timeoutMs);
}

// TearDown calls this as well, so the gate is opened again after a scenario that released it
// itself.
void RunScenario::releaseRenderer() { release_.open(); }

}  // namespace kvr::test
