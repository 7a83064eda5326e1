// The toolbar above the 3-D view: its form, its buttons' signals, and the
// sample-stage angle between the field, the slider and the event bus.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <cmath>
#include <vector>

#include "interface/bus/WorldAccessor.h"
#include "interface/testing/QtPrinters.h"
#include "interface/viewers/scene3d/Viewer3dHeaderWidget.h"
#include "interface/widgets/SpinBox.h"

namespace {

// QIcon has no equality operator, so both icons are drawn at 32 pixels and their images compared.
// The null check is needed because two icons that draw nothing would give equal, empty images.
bool showsIcon(const QIcon& icon, const QString& resource) {
  return !icon.isNull() && icon.pixmap(32).toImage() == QIcon(resource).pixmap(32).toImage();
}

// Each test gets a fresh widget, but the bus instance is shared, so the spy hears whatever is
// announced there. The spy is declared after the widget and therefore counts only what follows the
// widget's construction.
class Toolbar : public ::testing::Test {
 protected:
  // The controls are private to the widget, so they are found by their object names in the form. A
  // changed name or type gives a null pointer here.
  QSlider* slider() const { return widget.findChild<QSlider*>("previewAngleSlider"); }
  SpinBox* field() const { return widget.findChild<SpinBox*>("previewAngleSpinBox"); }
  QPushButton* button(const char* name) const { return widget.findChild<QPushButton*>(name); }
  // The first argument of each recorded signal, in the order of announcement.
  std::vector<double> announcedAngles() const {
    std::vector<double> angles;
    for (const QList<QVariant>& arguments : announced) angles.push_back(arguments.at(0).toDouble());
    return angles;
  }

  Viewer3dHeaderWidget widget;
  QSignalSpy announced{WorldAccessor::instance(), &WorldAccessor::onPreviewAngleChanged};
};

TEST_F(Toolbar, FormInItsOrderWithIconsTooltipsAndTheAngleControls) {
  EXPECT_EQ(widget.objectName(), "Viewer3dHeaderForm");
  EXPECT_EQ(widget.windowTitle(), "Form");
  EXPECT_EQ(widget.size(), QSize(717, 58));

  auto* layout = widget.findChild<QHBoxLayout*>("horizontalLayout");
  ASSERT_NE(layout, nullptr);
  // An assertion that stops the test, because the loop below indexes the ten names by the layout's
  // count.
  ASSERT_EQ(layout->count(), 10);
  EXPECT_EQ(layout->spacing(), 4);
  int left = 0, top = 0, right = 0, bottom = 0;
  layout->getContentsMargins(&left, &top, &right, &bottom);
  EXPECT_EQ(std::vector<int>({top, right, bottom}), std::vector<int>({4, 4, 4}));
  // The two empty names are the spacers: their items have no widget, and Qt holds a null QString
  // equal to an empty one.
  const QStringList order = {
      "xyzIsoButton",        "xyButton",          "xzButton", "yzButton", "", "settingsButton", "", "previewAngleLabel",
      "previewAngleSpinBox", "previewAngleSlider"};
  for (int i = 0; i < layout->count(); ++i) {
    QWidget* shown = layout->itemAt(i)->widget();
    EXPECT_EQ(shown ? shown->objectName() : QString(), order[i]) << "item " << i;
    // Only the last item, the slider, has a stretch factor.
    EXPECT_EQ(layout->stretch(i), i == 9 ? 1 : 0) << "item " << i;
  }
  EXPECT_EQ(layout->itemAt(4)->spacerItem()->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
  EXPECT_EQ(layout->itemAt(6)->spacerItem()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

  const struct {
    const char* name;
    const char* icon;
    const char* tooltip;
  } buttons[] = {{"xyzIsoButton", ":/commonDark/axis_xyz.svg", "Isometric view"},
                 {"xyButton", ":/commonDark/axis_yx.svg", "XY side view"},
                 {"xzButton", ":/commonDark/axis_zx.svg", "XZ side view"},
                 {"yzButton", ":/commonDark/axis_zy.svg", "YZ side view"},
                 {"settingsButton", ":/commonDark/settings.svg", "Viewer 3d settings"}};
  for (const auto& b : buttons) {
    QPushButton* shown = button(b.name);
    ASSERT_NE(shown, nullptr) << b.name;
    EXPECT_TRUE(showsIcon(shown->icon(), b.icon)) << b.name;
    EXPECT_EQ(shown->iconSize(), QSize(32, 32)) << b.name;
    EXPECT_EQ(shown->toolTip(), b.tooltip);
    EXPECT_EQ(shown->text(), "");
    EXPECT_EQ(shown->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred) << b.name;
  }

  auto* label = widget.findChild<QLabel*>("previewAngleLabel");
  EXPECT_EQ(label->text(), "Sample Stage Angle:");
  EXPECT_EQ(label->font().pointSize(), 7);
  EXPECT_EQ(label->minimumWidth(), 80);
  EXPECT_EQ(label->maximumWidth(), 80);
  EXPECT_TRUE(label->wordWrap());
  // Masked to the two flags under test, so that other alignment bits do not matter.
  EXPECT_EQ(label->alignment() & (Qt::AlignRight | Qt::AlignVCenter), Qt::AlignRight | Qt::AlignVCenter);

  EXPECT_EQ(field()->font().pointSize(), 7);
  EXPECT_GE(field()->minimumWidth(), 50);
  EXPECT_EQ(field()->minimum(), 0.0);
  EXPECT_EQ(field()->maximum(), 360.0);
  EXPECT_EQ(field()->unit(), QString(QChar(0x00B0)));
  EXPECT_EQ(field()->digitBudget(), 5);

  EXPECT_EQ(slider()->orientation(), Qt::Horizontal);
  EXPECT_EQ(slider()->minimum(), 0);
  EXPECT_EQ(slider()->maximum(), 100000);
  // A tenth of the 100000 positions, which is what one arrow key moves the slider by.
  EXPECT_EQ(slider()->singleStep(), 10000);
  // Empty until the host first sets the angle.
  EXPECT_EQ(slider()->toolTip(), "");
  EXPECT_EQ(announced.count(), 0);
}

// The buttons are clicked in another order than they have in the strip, so a button wired to its
// neighbour's view would show up in the list. The settings button is checked both ways: no view
// click emits its signal, and its own click adds no view.
TEST_F(Toolbar, ViewButtonsAndTheSettingsButtonOnlyEmitTheirSignals) {
  std::vector<PredefinedView> views;
  QObject::connect(&widget, &Viewer3dHeaderWidget::onSetPredefinedView,
                   [&views](PredefinedView v) { views.push_back(v); });
  QSignalSpy settings(&widget, &Viewer3dHeaderWidget::onViewer3dSettings);
  for (const char* name : {"yzButton", "xyzIsoButton", "xzButton", "xyButton"}) button(name)->click();
  EXPECT_EQ(views, (std::vector<PredefinedView>{PredefinedView::YZ, PredefinedView::Isometric, PredefinedView::XZ,
                                                PredefinedView::XY}));
  EXPECT_EQ(settings.count(), 0);
  button("settingsButton")->click();
  EXPECT_EQ(settings.count(), 1);
  EXPECT_EQ(views.size(), 4u);
  EXPECT_EQ(announced.count(), 0);
}

// Checks the path from host to controls: both show the angle and the spy stays empty, which holds
// only while the signals of both controls are blocked during the update.
TEST_F(Toolbar, TheHostSetsBothControlsWithoutAnnouncingAnything) {
  widget.setSampleStageAngle(90.0f, 0.0f, 360.0f);
  // 90 / 360 is a quarter of the 100000 positions.
  EXPECT_EQ(slider()->value(), 25000);
  EXPECT_EQ(field()->value(), 90.0);
  EXPECT_TRUE(field()->text().startsWith("90")) << field()->text().toStdString();
  EXPECT_TRUE(field()->text().endsWith(QChar(0x00B0))) << field()->text().toStdString();
  EXPECT_EQ(slider()->toolTip(), "Sample stage angle = 90 degrees");
  EXPECT_EQ(announced.count(), 0);

  // The range travels with the angle.
  widget.setSampleStageAngle(-45.5f, -180.0f, 180.0f);
  EXPECT_EQ(field()->minimum(), -180.0);
  EXPECT_EQ(field()->maximum(), 180.0);
  EXPECT_EQ(field()->value(), -45.5);
  EXPECT_EQ(slider()->toolTip(), "Sample stage angle = -45.5 degrees");
  EXPECT_EQ(announced.count(), 0);
}

// One widget runs through all the rows, so the first zero-width row has to bring the slider back
// from 50000 rather than find it at 0 already. The row before it shows the offset by the minimum:
// (0 + 180) / 360 is one half.
TEST_F(Toolbar, SliderPositionOfAnAngle) {
  const struct {
    float angle, minimum, maximum;
    int position;
  } cases[] = {
      {90.0f, 0.0f, 360.0f, 25000},
      // 120 / 360 in single precision is 0.33333334: truncated, not rounded.
      {120.0f, 0.0f, 360.0f, 33333},
      {360.0f, 0.0f, 360.0f, 100000},
      {0.0f, -180.0f, 180.0f, 50000},
      // An angle range of zero (allowed on the geometry page) has no position.
      {30.0f, 30.0f, 30.0f, 0},
      {10.0f, 30.0f, 30.0f, 0},
      {std::nanf(""), 0.0f, 360.0f, 0},
  };
  for (const auto& c : cases) {
    widget.setSampleStageAngle(c.angle, c.minimum, c.maximum);
    EXPECT_EQ(slider()->value(), c.position) << c.angle << " in " << c.minimum << ".." << c.maximum;
  }
  EXPECT_EQ(announced.count(), 0);
}

// The reverse of the position test, from slider to angle. The doubles are compared exactly, so
// computing the product in another precision would fail the second row. The last row gives -180 +
// 360 x 75000 / 100000 = 90.
TEST_F(Toolbar, TheSliderAnnouncesItsAngleOverTheRange) {
  const struct {
    float minimum, maximum;
    int position;
    double angle;
  } cases[] = {
      {0.0f, 360.0f, 33333, 119.9988},
      // 359 x 99999 = 35899641 is no float: the product is 35899640.
      {0.0f, 359.0f, 99999, 358.9964},
      {-180.0f, 180.0f, 75000, 90.0},
  };
  for (const auto& c : cases) {
    // Starts the slider at position 0, so that setValue below is a real change: a slider emits
    // nothing when it is given the value it has.
    widget.setSampleStageAngle(c.minimum, c.minimum, c.maximum);
    // Drops the previous row's angle, leaving one announcement per row to compare.
    announced.clear();
    slider()->setValue(c.position);
    EXPECT_EQ(announcedAngles(), std::vector<double>{c.angle})
        << c.position << " in " << c.minimum << ".." << c.maximum;
  }
}

// Two key presses reach positions 10000 and 20000, which are 36 and 72 degrees of 360. Nothing
// calls setSampleStageAngle in between, so the second step starts from where the first left the
// slider.
TEST_F(Toolbar, OneSliderStepTurnsByATenthOfTheRange) {
  widget.setSampleStageAngle(0.0f, 0.0f, 360.0f);
  slider()->setFocus();
  QTest::keyClick(slider(), Qt::Key_Right);
  QTest::keyClick(slider(), Qt::Key_Right);
  EXPECT_EQ(announcedAngles(), (std::vector<double>{36.0, 72.0}));
}

TEST_F(Toolbar, TheFieldAnnouncesTypedAnglesInsideTheRangeOnly) {
  widget.setSampleStageAngle(10.0f, 0.0f, 360.0f);
  // Selects the old text in the spin box's inner editor first, so that the typed characters
  // replace it instead of being added to it. Return then commits the entry.
  const auto type = [this](const char* text) {
    field()->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(field(), text);
    QTest::keyClick(field(), Qt::Key_Return);
  };
  type("123.45");
  // A single entry: the partial numbers 1, 12 and 123 passed through while typing must not be
  // announced.
  EXPECT_EQ(announcedAngles(), std::vector<double>{123.45});
  // Beyond the maximum of 360: nothing more is announced, and the field ends up with the last
  // accepted angle.
  type("400");
  EXPECT_EQ(announced.count(), 1);
  EXPECT_EQ(field()->value(), 123.45);
}

// Overwrites two texts and expects the form's own back. No translator is needed, since the source
// texts are restored. No angle has been set here, so the slider's tip is left out of the
// rewording.
TEST_F(Toolbar, ALanguageChangeSetsTheFormsTextsAgain) {
  widget.findChild<QLabel*>("previewAngleLabel")->setText("?");
  button("xzButton")->setToolTip("?");
  QEvent change(QEvent::LanguageChange);
  // sendEvent delivers at once, so the texts can be checked without running an event loop.
  QCoreApplication::sendEvent(&widget, &change);
  EXPECT_EQ(widget.findChild<QLabel*>("previewAngleLabel")->text(), "Sample Stage Angle:");
  EXPECT_EQ(button("xzButton")->toolTip(), "XZ side view");
}

}  // namespace
