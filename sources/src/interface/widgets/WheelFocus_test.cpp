// The wheel over a pane of value fields scrolls the pane; a field takes the
// wheel only once the user has focused it. Wheel events come through the
// window system, as a mouse sends them (Qt gives a field under the wheel the
// focus before any filter sees the event, unless the field refuses it).

#include "interface/widgets/WheelFocus.h"

#include "interface/widgets/SpinBox.h"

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
  ASSERT_TRUE(QTest::qWaitFor([&] { return field.hasFocus(); }, 2000));
}

// The pause that ends a turn of the wheel.
void pauseTheWheel() { QTest::qWait(WheelNeedsFocus::kGesturePauseMs + 100); }

struct FieldCase {
  const char* name;
  std::function<QWidget*(Pane&)> field;
  std::function<double(Pane&)> value;
};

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
  pauseTheWheel();
  notch(*field);
  EXPECT_NE(GetParam().value(pane), before) << "a focused field takes the wheel";
  EXPECT_EQ(bar->value(), 0);
}

// A turn of the wheel that began over the pane's blank keeps scrolling the
// pane when the pane carries the focused field under the pointer; a new turn
// that begins over the focused field goes to the field.
TEST_P(WheelOverAPane, ATurnThatScrollsThePaneKeepsScrollingItOverTheFocusedField) {
  WheelNeedsFocus guard;
  // A notch scrolls one line (20 pixels), less than a field is tall, so that
  // the field stops under the pointer on its way.
  const int lines = QApplication::wheelScrollLines();
  QApplication::setWheelScrollLines(1);
  const std::shared_ptr<void> restore(nullptr, [lines](void*) { QApplication::setWheelScrollLines(lines); });
  Pane pane(150, 40);
  pane.area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane.area));
  QWidget* field = GetParam().field(pane);
  focusAsAClickDoes(pane.area, *field);
  const double before = GetParam().value(pane);
  QScrollBar* bar = pane.area.verticalScrollBar();
  const QPoint pointer = pane.area.viewport()->mapTo(&pane.area, QPoint(40, 20));
  const auto fieldUnderPointer = [&] {
    QWidget* under = pane.area.childAt(pointer);
    return under && (under == field || field->isAncestorOf(under));
  };
  ASSERT_FALSE(fieldUnderPointer()) << "the turn begins over the blank";

  int notchesOverTheField = 0;
  int scrolled = bar->value();
  for (int i = 0; i < 16; ++i) {
    const bool over = fieldUnderPointer();
    notchAt(pane.area, pointer);
    if (!over) continue;
    ++notchesOverTheField;
    EXPECT_GT(bar->value(), scrolled) << "notch " << i << " over the field scrolls the pane";
    scrolled = bar->value();
  }
  ASSERT_GT(notchesOverTheField, 0) << "the pane never carried the field under the pointer";
  EXPECT_EQ(GetParam().value(pane), before) << "the field under the pointer keeps its value";
  EXPECT_TRUE(field->hasFocus());

  // The field back under the pointer, and a new turn.
  bar->setValue(field->mapTo(pane.content, QPoint(0, field->height() / 2)).y() - 20);
  ASSERT_TRUE(fieldUnderPointer());
  scrolled = bar->value();
  pauseTheWheel();
  notchAt(pane.area, pointer);
  EXPECT_NE(GetParam().value(pane), before) << "a turn that begins over the focused field is the field's";
  EXPECT_EQ(bar->value(), scrolled);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, WheelOverAPane,
    ::testing::Values(FieldCase{"SpinBox", [](Pane& p) -> QWidget* { return p.spin; },
                                [](Pane& p) { return p.spin->value(); }},
                      FieldCase{"Slider", [](Pane& p) -> QWidget* { return p.slider; },
                                [](Pane& p) { return double(p.slider->value()); }},
                      FieldCase{"ComboBox", [](Pane& p) -> QWidget* { return p.combo; },
                                [](Pane& p) { return double(p.combo->currentIndex()); }}),
    [](const auto& info) { return std::string(info.param.name); });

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
