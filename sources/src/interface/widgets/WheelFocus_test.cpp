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
// box near its top.
struct Pane {
  QScrollArea area;
  QWidget* content = new QWidget;
  SpinBox* spin = new SpinBox(content);
  QSlider* slider = new QSlider(Qt::Horizontal, content);
  QComboBox* combo = new QComboBox(content);

  Pane() {
    auto* layout = new QVBoxLayout(content);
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

// One notch through the window system at the centre of a widget.
void notch(QWidget& over, int delta = -120) {
  QWidget* window = over.window();
  const QPoint local = over.mapTo(window, over.rect().center());
  QWindowSystemInterface::handleWheelEvent(window->windowHandle(), local, window->mapToGlobal(local), QPoint(),
                                           QPoint(0, delta));
  QCoreApplication::processEvents();
}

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
  QApplication::setActiveWindow(&pane.area);
  field->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
  notch(*field);
  EXPECT_NE(GetParam().value(pane), before) << "a focused field takes the wheel";
  EXPECT_EQ(bar->value(), 0);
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
