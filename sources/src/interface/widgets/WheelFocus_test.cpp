// The wheel over a pane of value fields scrolls the pane; a field takes the
// wheel only once the user has focused it. Wheel events come through the
// window system, as a mouse sends them (Qt gives a field under the wheel the
// focus before any filter sees the event, unless the field refuses it).

#include "interface/widgets/WheelFocus.h"

#include "interface/widgets/SpinBox.h"
#include "interface/testing/EventWait.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

namespace {

// A pane much taller than its view, with a spin box, a slider and a combo
// box near its top, or below a blank of `above` pixels; each field at least
// `height` pixels tall.
struct Pane {
  QScrollArea area;
  QWidget* content = new QWidget;
  SpinBox* spin = new SpinBox(content);
  QSlider* slider = new QSlider(Qt::Horizontal, content);
  QComboBox* combo = new QComboBox(content);

  explicit Pane(int above = 0, int height = 0) {
    auto* layout = new QVBoxLayout(content);
    layout->addSpacing(above);
    for (QWidget* w : std::initializer_list<QWidget*>{spin, slider, combo}) w->setMinimumHeight(height);
    spin->setRange(-100, 100);
    spin->setValue(10);
    slider->setRange(0, 100);
    slider->setValue(50);
    combo->addItems({"a", "b", "c"});
    combo->setCurrentIndex(1);
    for (QWidget* w : std::initializer_list<QWidget*>{spin, slider, combo}) layout->addWidget(w);
    layout->addSpacing(3000);
    area.setWidget(content);
    area.resize(300, 200);
  }
};

// One notch through the window system at a point of the window.
void notchAt(QWidget& window, QPoint local, int delta = -120) {
  QWindowSystemInterface::handleWheelEvent(window.windowHandle(), local, window.mapToGlobal(local), QPoint(),
                                           QPoint(0, delta));
  QCoreApplication::processEvents();
}

// One notch at the centre of a widget.
void notch(QWidget& over, int delta = -120) {
  notchAt(*over.window(), over.mapTo(over.window(), over.rect().center()), delta);
}

// The user clicked the field: it has the keyboard focus.
void focusAsAClickDoes(QWidget& window, QWidget& field) {
  QApplication::setActiveWindow(&window);
  field.setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return field.hasFocus(); }, kvr::test::kPatientMs));
}

// The pointer goes through these points of the window (the window system
// drops a move that goes nowhere).
void movePointerThrough(QWidget& window, std::initializer_list<QPoint> path) {
  for (const QPoint at : path)
    QWindowSystemInterface::handleMouseEvent(window.windowHandle(), at, window.mapToGlobal(at), Qt::NoButton,
                                             Qt::NoButton, QEvent::MouseMove);
  QCoreApplication::processEvents();
}

// The user moves the pointer to a point of the window, from as far as a
// deliberate move goes: the platform's start-drag distance.
void movePointerTo(QWidget& window, QPoint local) {
  movePointerThrough(window, {local + QPoint(0, QApplication::startDragDistance()), local});
}

// Longer than any pause a rule of the wheel or the change gate could wait for.
constexpr int kSlowNotchMs = 700;

struct FieldCase {
  const char* name;
  std::function<QWidget*(Pane&)> field;
  std::function<double(Pane&)> value;
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

const FieldCase kFields[] = {
    {"SpinBox", [](Pane& p) -> QWidget* { return p.spin; }, [](Pane& p) { return p.spin->value(); }},
    {"Slider", [](Pane& p) -> QWidget* { return p.slider; }, [](Pane& p) { return double(p.slider->value()); }},
    {"ComboBox", [](Pane& p) -> QWidget* { return p.combo; },
     [](Pane& p) { return double(p.combo->currentIndex()); }}};

class WheelOverAPane : public ::testing::TestWithParam<FieldCase> {};

TEST_P(WheelOverAPane, ScrollsThePaneUntilTheFieldIsFocused) {
  WheelNeedsFocus guard;
  Pane pane;
  pane.area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane.area));
  // The window gives its first field the focus when it shows: the pane takes it back.
  pane.area.setFocus();
  QWidget* field = GetParam().field(pane);
  ASSERT_FALSE(field->hasFocus());
  const double before = GetParam().value(pane);
  QScrollBar* bar = pane.area.verticalScrollBar();
  ASSERT_EQ(bar->value(), 0);

  notch(*field);
  EXPECT_EQ(GetParam().value(pane), before) << "the field under the pointer keeps its value";
  EXPECT_GT(bar->value(), 0) << "the pane scrolls";
  EXPECT_FALSE(field->hasFocus()) << "the wheel gives no focus";

  bar->setValue(0);
  focusAsAClickDoes(pane.area, *field);
  notch(*field);
  EXPECT_EQ(GetParam().value(pane), before) << "focused, but the pointer stayed where the pane put it";
  bar->setValue(0);
  movePointerTo(pane.area, field->mapTo(&pane.area, field->rect().center()));
  notch(*field);
  EXPECT_NE(GetParam().value(pane), before) << "a focused field takes the wheel";
  EXPECT_EQ(bar->value(), 0);
}

// The pointer rested on the field before the keyboard focused it: the user
// did not put it there while the field had focus.
TEST_P(WheelOverAPane, AFieldFocusedFromTheKeyboardUnderTheRestingPointerTakesNoNotch) {
  WheelNeedsFocus guard;
  Pane pane;
  pane.area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane.area));
  QApplication::setActiveWindow(&pane.area);
  pane.area.setFocus();
  QWidget* field = GetParam().field(pane);
  const double before = GetParam().value(pane);
  QScrollBar* bar = pane.area.verticalScrollBar();
  const QPoint centre = field->mapTo(&pane.area, field->rect().center());
  movePointerTo(pane.area, centre);
  field->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, kvr::test::kPatientMs));

  notchAt(pane.area, centre);
  EXPECT_EQ(GetParam().value(pane), before);
  EXPECT_GT(bar->value(), 0) << "the pane scrolls";

  bar->setValue(0);
  movePointerTo(pane.area, centre);
  notchAt(pane.area, centre);
  EXPECT_NE(GetParam().value(pane), before) << "pointed at while focused";
}

INSTANTIATE_TEST_SUITE_P(Fields, WheelOverAPane, ::testing::ValuesIn(kFields),
                         [](const auto& info) { return std::string(info.param.name); });

// The pane's own scrolling carries the focused field under a still pointer:
// the field never takes the wheel, however long the user waits between the
// notches (longer than the change gate's gesture too), nor when the hand on
// the mouse lets the pointer drift by a pixel between them. Once the user
// moves the pointer onto it, it does.
class WheelOverAPaneWithPauses : public ::testing::TestWithParam<std::tuple<FieldCase, int, int>> {};

TEST_P(WheelOverAPaneWithPauses, AFieldCarriedUnderAStillPointerNeverTakesTheWheel) {
  const FieldCase& c = std::get<0>(GetParam());
  const int pauseMs = std::get<1>(GetParam());  // between two notches
  const int drift = std::get<2>(GetParam());    // pixels the pointer wanders between two notches
  WheelNeedsFocus guard;
  // A notch scrolls one line (20 pixels), less than a field is tall, so that
  // the field stops under the pointer on its way.
  const int lines = QApplication::wheelScrollLines();
  QApplication::setWheelScrollLines(1);
  const std::shared_ptr<void> restore(nullptr, [lines](void*) { QApplication::setWheelScrollLines(lines); });
  Pane pane(150, 40);
  pane.area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane.area));
  QWidget* field = c.field(pane);
  focusAsAClickDoes(pane.area, *field);
  const double before = c.value(pane);
  QScrollBar* bar = pane.area.verticalScrollBar();
  const QPoint pointer = pane.area.viewport()->mapTo(&pane.area, QPoint(40, 20));
  const auto fieldUnderPointer = [&] {
    QWidget* under = pane.area.childAt(pointer);
    return under && (under == field || field->isAncestorOf(under));
  };
  // Where the hand lets the pointer rest for the next notch: a pixel of drift
  // either way of the point, in turn.
  QPoint at = pointer;
  const auto wander = [&] {
    if (drift == 0) return;
    at = at == pointer ? pointer + QPoint(drift, 0) : pointer;
    movePointerThrough(pane.area, {at});
  };
  ASSERT_FALSE(fieldUnderPointer()) << "the scrolling begins over the blank";

  int notchesOverTheField = 0;
  int scrolled = bar->value();
  for (int i = 0; i < 16 && notchesOverTheField < 3; ++i) {
    const bool over = fieldUnderPointer();
    if (over) {
      QTest::qWait(pauseMs);
      wander();
    }
    notchAt(pane.area, at);
    if (!over) continue;
    ++notchesOverTheField;
    EXPECT_GT(bar->value(), scrolled) << "notch " << i << " over the field scrolls the pane";
    scrolled = bar->value();
  }
  ASSERT_GT(notchesOverTheField, 0) << "the pane never carried the field under the pointer";
  EXPECT_EQ(c.value(pane), before) << "the field under the pointer keeps its value";
  EXPECT_TRUE(field->hasFocus());

  // Carried back under the still pointer by the pane: still the pane's.
  bar->setValue(field->mapTo(pane.content, QPoint(0, field->height() / 2)).y() - 20);
  ASSERT_TRUE(fieldUnderPointer());
  QTest::qWait(pauseMs);
  wander();
  scrolled = bar->value();
  notchAt(pane.area, at);
  EXPECT_EQ(c.value(pane), before) << "a field the pane carried under the pointer takes no notch";
  EXPECT_GT(bar->value(), scrolled);

  // The user puts the pointer on it.
  bar->setValue(field->mapTo(pane.content, QPoint(0, field->height() / 2)).y() - 20);
  ASSERT_TRUE(fieldUnderPointer());
  scrolled = bar->value();
  movePointerTo(pane.area, pointer);
  notchAt(pane.area, pointer);
  EXPECT_NE(c.value(pane), before) << "the field the user pointed at takes the wheel";
  EXPECT_EQ(bar->value(), scrolled);
}

INSTANTIATE_TEST_SUITE_P(Fields, WheelOverAPaneWithPauses,
                         ::testing::Combine(::testing::ValuesIn(kFields), ::testing::Values(0, kSlowNotchMs),
                                            ::testing::Values(0, 1)),
                         [](const auto& info) {
                           const int drift = std::get<2>(info.param);
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::to_string(std::get<1>(info.param)) + "ms" +
                                  (drift == 0 ? "_Still" : "_Drifting" + std::to_string(drift) + "px");
                         });

// Fields made before the guard and after it alike.
TEST(WheelNeedsFocus, FieldsRefuseTheWheelFocusWhenShown) {
  auto early = std::make_unique<SpinBox>();
  WheelNeedsFocus guard;
  Pane pane;
  pane.area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane.area));
  for (QWidget* field : std::initializer_list<QWidget*>{early.get(), pane.spin, pane.slider, pane.combo})
    EXPECT_NE(field->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus) << field->metaObject()->className();
  EXPECT_FALSE(WheelNeedsFocus::isValueField(pane.area.verticalScrollBar()));
}

}  // namespace
