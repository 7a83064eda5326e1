// The source page's sliders dragged with the mouse, the project document
// listening on the bus as in the window: however many steps a drag has, the
// set-up's figures are computed a bounded number of times, and those
// published are the figures of the slider's last position.

#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

#include "interface/document/ProjectDocument.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/Gate.h"
#include "interface/testing/ThreadsSeen.h"
#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/SourceKinds.h"
#include "interface/worldWidget/SourceTestSupport.h"

namespace {

using kvr::test::field;

// Figures whose noise model waits until released and records, as its counts,
// the value of the set-up it was made for.
struct HeldFigures {
  std::function<double(const World&)> value;
  kvr::test::Gate released;
  std::mutex mutex;
  std::vector<double> seen;
  kvr::test::ThreadsSeen threads;

  ProjectDocument::FigureComputations computations() {
    ProjectDocument::FigureComputations c;
    c.spectrum = [](const World&, const RunControl&) { return Spectrum(); };
    c.noise = [this](const World& world, const Spectrum&) {
      threads.noteCurrent();
      released.waitFor(std::chrono::milliseconds(kvr::test::kPatientMs));
      auto noise = std::make_shared<Noise>();
      noise->counts = static_cast<float>(value(world));
      const std::lock_guard<std::mutex> lock(mutex);
      seen.push_back(value(world));
      return noise;
    };
    return c;
  }
  // Every model the document has begun has been made and its end taken by the document.
  bool allEnded(const ProjectDocument& document) {
    return threads.allDeleted(static_cast<std::size_t>(document.noiseComputationsStarted()));
  }
};

QPoint handleCentre(const QSlider& slider) {
  QStyleOptionSlider option;
  option.initFrom(&slider);
  option.orientation = slider.orientation();
  option.minimum = slider.minimum();
  option.maximum = slider.maximum();
  option.sliderPosition = slider.sliderPosition();
  option.sliderValue = slider.value();
  return slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider).center();
}

void mouse(QSlider& slider, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, slider.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(&slider, &event);
}

struct DragCase {
  const char* name;
  const char* slider;
  std::function<void(World&)> arrange;
  std::function<double(const World&)> value;
};

class SourceSliders : public kvr::test::SourcePageTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(SourceSliders, ADragOfFiftyStepsComputesTheFiguresOfItsLastPositionAtMostTwice) {
  const DragCase& c = GetParam();
  ProjectDocument document;
  World& w = document.world();
  w.resourcesDirectory = world.resourcesDirectory;
  w.projectLoaded = true;
  if (c.arrange) c.arrange(w);
  HeldFigures held;
  held.value = c.value;
  document.setFigureComputations(held.computations());
  SourceWidget page(&w);
  page.resize(700, 500);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  QSlider& slider = field<QSlider>(page, c.slider);
  ASSERT_TRUE(slider.isVisible()) << "the slider's page is not shown";
  slider.setValue(slider.minimum());
  kvr::test::deliverPostedEvents();
  const int before = document.noiseComputationsStarted();
  QSignalSpy ready(&document, &ProjectDocument::figuresReady);

  // Across the slider's groove, in 50 moves of the pressed button.
  QPoint at = handleCentre(slider);
  const int stepPixels = std::max(1, (slider.width() - 2 * at.x()) / 50);
  mouse(slider, QEvent::MouseButtonPress, at, Qt::LeftButton);
  for (int step = 0; step < 50; ++step) {
    at += QPoint(stepPixels, 0);
    mouse(slider, QEvent::MouseMove, at, Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  mouse(slider, QEvent::MouseButtonRelease, at, Qt::NoButton);
  const double last = c.value(w);
  EXPECT_GT(slider.value(), slider.minimum() + (slider.maximum() - slider.minimum()) / 2) << "the drag did not move";
  EXPECT_LE(document.noiseComputationsStarted() - before, 1) << "a computation per step while the first runs";

  held.released.open();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return document.figures() && document.figures()->noise && document.figures()->noise->counts == last; },
      kvr::test::kPatientMs))
      << "the figures of the last position were never published";
  // Every model begun has ended: no older one can come after.
  ASSERT_TRUE(QTest::qWaitFor([&] { return held.allEnded(document); }, kvr::test::kPatientMs));
  EXPECT_LE(document.noiseComputationsStarted() - before, 2);
  EXPECT_EQ(held.seen.back(), last);
  EXPECT_EQ(document.figures()->noise->counts, static_cast<float>(last)) << "an older position's figures came last";
  EXPECT_LE(ready.count(), 2);
}

// The voltage slider stops at round voltages a few pixels apart, whatever the
// tube's range; a drag moves from stop to stop, and the spin box keeps a
// value between stops as typed.
using VoltageSlider = kvr::test::SourcePageTest;

TEST_F(VoltageSlider, MovesInStepsAUserCanAim) {
  const struct {
    const char* tube;
    double minimum, maximum;
  } ranges[] = {{"reflexion", 20000, 1000000}, {"transmission", 2000, 278000}};
  for (const auto& r : ranges) {
    SCOPED_TRACE(r.tube);
    const std::vector<double> stops = sourcepage::voltageStops(r.minimum, r.maximum);
    EXPECT_EQ(stops.front(), r.minimum);
    EXPECT_EQ(stops.back(), r.maximum);
    EXPECT_LE(stops.size(), 40u);
    for (size_t i = 1; i < stops.size(); ++i) {
      EXPECT_GT(stops[i], stops[i - 1]);
      EXPECT_LE(stops[i] / stops[i - 1], 1.25 + 1e-9) << stops[i];
      if (i + 1 < stops.size()) {
        EXPECT_EQ(std::fmod(stops[i], 100.0), 0.0) << stops[i] << " is not round";
      }
    }
  }

  // The page as the user has it: the default tube, 20 kV to 1 MV.
  World& w = world;
  w.projectLoaded = true;
  w.source.setVoltage(60000);
  SourceWidget page(&w);
  page.resize(420, 500);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  QSlider& slider = field<QSlider>(page, "voltageSlider");
  ASSERT_TRUE(slider.isVisible());
  const std::vector<double> stops = sourcepage::voltageStops(20000, 1000000);
  ASSERT_EQ(slider.maximum() - slider.minimum() + 1, static_cast<int>(stops.size()));
  EXPECT_EQ(stops[slider.value()], 60000);
  QStyleOptionSlider option;
  option.initFrom(&slider);
  const int handle = slider.style()->pixelMetric(QStyle::PM_SliderLength, &option, &slider);
  const double pixelsPerStop = double(slider.width() - handle) / (slider.maximum() - slider.minimum());
  EXPECT_GE(pixelsPerStop, 3.0) << "stops closer than the pointer can aim on a slider of " << slider.width() << " px";

  // A short drag: the handle moves stop by stop and the World takes each stop.
  QPoint at = handleCentre(slider);
  mouse(slider, QEvent::MouseButtonPress, at, Qt::LeftButton);
  at += QPoint(static_cast<int>(std::lround(3 * pixelsPerStop)), 0);
  mouse(slider, QEvent::MouseMove, at, Qt::LeftButton);
  mouse(slider, QEvent::MouseButtonRelease, at, Qt::NoButton);
  const int moved = slider.value() - sourcepage::nearestStop(stops, 60000);
  EXPECT_GE(moved, 2);
  EXPECT_LE(moved, 4);
  EXPECT_EQ(w.source.voltage, stops[slider.value()]);
  EXPECT_LE(w.source.voltage, 100000) << "three stops from 60 kV";

  // A typed value between stops stays as typed; the handle takes the nearest stop.
  SpinBox& box = field<SpinBox>(page, "voltageSpinBox");
  kvr::test::typeInto(box, "63.7 kV");
  EXPECT_EQ(w.source.voltage, 63700);
  EXPECT_EQ(stops[slider.value()], 60000);
  EXPECT_EQ(box.value(), 63700);
}

INSTANTIATE_TEST_SUITE_P(
    Drags, SourceSliders,
    ::testing::Values(DragCase{"Voltage", "voltageSlider", nullptr, [](const World& w) { return w.source.voltage; }},
                      DragCase{"Gap", "gapSlider",
                               [](World& w) {
                                 w.source.type = 0;
                                 w.source.name = "TwoGaps";
                                 w.source.gap = 10;
                               },
                               [](const World& w) { return w.source.gap; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
