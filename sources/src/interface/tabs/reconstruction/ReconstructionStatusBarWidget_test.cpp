// The reconstruction status bar: the image list with its "Volume" rule, the
// slice controls and the pixel read-out without unit.

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "interface/tabs/reconstruction/ReconstructionStatusBarWidget.h"
#include "interface/testing/QtPrinters.h"
#include "interface/widgets/SpinBox.h"

namespace {

// gtest builds a fresh fixture for every test, so no list, slice count or selection carries over
// from one to the next.
class ReconstructionStatusBarTest : public ::testing::Test {
protected:
  template <class T>
  T* child(const char* name) {
    // The lookup needs both the class and the object name to match; otherwise it returns null, so
    // the names used below have to follow the form.
    return bar.findChild<T*>(name);
  }
  QComboBox* images() { return child<QComboBox>("imageComboBox"); }
  SpinBox* sliceBox() { return child<SpinBox>("volumeSliceIdSpinBox"); }
  QSlider* slider() { return child<QSlider>("volumeSliceIdSlider"); }
  // isHidden and not isVisible: the bar itself is not shown here, and a child of an unshown window
  // is not visible even when nothing has hidden it.
  bool sliceGroupShown() { return !child<QGroupBox>("volumeSliceGroupBox")->isHidden(); }

  ReconstructionStatusBarWidget bar;
};

TEST_F(ReconstructionStatusBarTest, VolumeShowsTheSliceGroupAtItsMiddleSlice) {
  bar.setVolumeSliceCount(50);
  // Starting on a slice makes the later choice of "Volume" a real change of the selection, which
  // the combo box signals.
  bar.setImageList({"Volume", "slice_12", "slice_3"}, "slice_3");
  EXPECT_EQ(images()->currentText(), "slice_3");
  EXPECT_FALSE(sliceGroupShown());

  // The spies come after the list is filled, so they don't count the selections made while filling
  // it.
  QSignalSpy slices(&bar, &ReconstructionStatusBarWidget::volumeSliceIdChanged);
  QSignalSpy selections(&bar, &ReconstructionStatusBarWidget::imageSelectionChanged);
  images()->setCurrentText("Volume");
  EXPECT_TRUE(sliceGroupShown());
  EXPECT_EQ(selections.count(), 1);
  EXPECT_EQ(selections[0][0].toString(), "Volume");

  // Moved off the middle first, so that finding 25 (50 slices, 50 / 2) further down shows that
  // selecting "Volume" again recentres the slice.
  slider()->setValue(17);
  EXPECT_EQ(sliceBox()->value(), 17.0);
  // Drops the signal of the move to 17; the counts below then cover only the changes of image.
  slices.clear();
  images()->setCurrentText("slice_12");
  EXPECT_FALSE(sliceGroupShown());
  EXPECT_EQ(slices.count(), 0);
  images()->setCurrentText("Volume");
  EXPECT_TRUE(sliceGroupShown());
  EXPECT_EQ(sliceBox()->value(), 25.0);
  EXPECT_EQ(slider()->value(), 25);
  EXPECT_EQ(bar.volumeSlice(), 25);
  // The selection's signal carries it: one load, not two.
  EXPECT_EQ(slices.count(), 0);
}

// Every change of the current entry is signalled on the way: cleared, the
// first name inserted, then the current one.
TEST_F(ReconstructionStatusBarTest, ImageListSignalsEachSelectionOnTheWay) {
  // One entry to begin with, so that refilling the list has a selection to clear: that gives the
  // empty name at the head of the sequence.
  bar.setImageList({"a"}, "a");
  QSignalSpy selections(&bar, &ReconstructionStatusBarWidget::imageSelectionChanged);
  bar.setImageList({"Volume", "slice_1", "slice_2"}, "slice_2");
  QStringList seen;
  for (const QList<QVariant>& s : selections) seen << s[0].toString();
  EXPECT_EQ(seen, (QStringList{"", "Volume", "slice_2"}));
  EXPECT_FALSE(sliceGroupShown());
}

TEST_F(ReconstructionStatusBarTest, UnknownCurrentNameKeepsTheFirstEntry) {
  bar.setImageList({"slice_1", "slice_2"}, "slice_9");
  EXPECT_EQ(images()->count(), 2);
  EXPECT_EQ(images()->currentIndex(), 0);
  EXPECT_EQ(images()->currentText(), "slice_1");
}

TEST_F(ReconstructionStatusBarTest, SliceControlsFollowEachOther) {
  bar.setVolumeSliceCount(1);
  EXPECT_EQ(sliceBox()->minimum(), 0.0);
  EXPECT_EQ(sliceBox()->maximum(), 0.0);
  EXPECT_EQ(slider()->minimum(), 0);
  EXPECT_EQ(slider()->maximum(), 0);

  bar.setVolumeSliceCount(100);
  EXPECT_EQ(sliceBox()->maximum(), 99.0);
  EXPECT_EQ(slider()->maximum(), 99);
  QSignalSpy slices(&bar, &ReconstructionStatusBarWidget::volumeSliceIdChanged);
  slider()->setValue(40);
  EXPECT_EQ(sliceBox()->value(), 40.0);
  ASSERT_EQ(slices.count(), 1);
  EXPECT_EQ(slices[0][0].toInt(), 40);

  slices.clear();
  sliceBox()->setValue(12, true);
  EXPECT_EQ(slider()->value(), 12);
  // The slider stood at 40, so 12 moves it: one signal comes from the box and one from the slider.
  // The assertion stops the test before slices[1] is read from a shorter list.
  ASSERT_EQ(slices.count(), 2);
  EXPECT_EQ(slices[0][0].toInt(), 12);
  EXPECT_EQ(slices[1][0].toInt(), 12);

  // No slice at all: the controls still offer slice 0 only, never -1.
  bar.setVolumeSliceCount(0);
  EXPECT_EQ(sliceBox()->minimum(), 0.0);
  EXPECT_EQ(sliceBox()->maximum(), 0.0);
  EXPECT_EQ(slider()->maximum(), 0);
}

TEST_F(ReconstructionStatusBarTest, ReadOutShowsTheValueWithItsUnit) {
  // Positions go in as metres and read as millimetres with two decimals: 0.0005 gives 0.50. The
  // value keeps five significant digits, so 0.000123456 reads 0.00012346 and 1234.5678 reads
  // 1234.6.
  bar.setPixelPosition(3, 4, 0.0005f, 0.002f, 0.000123456f);
  auto* table = child<QTableWidget>("coordinatesTable");
  EXPECT_EQ(table->verticalHeaderItem(1)->text(), "Millimeters");
  EXPECT_EQ(table->item(1, 0)->text(), "0.50");
  EXPECT_EQ(table->item(1, 1)->text(), "2.00");
  EXPECT_EQ(child<QLineEdit>("valueLineEdit")->text(), "0.00012346 1/m");
  bar.setPixelValue(3, 4, 1234.5678f);
  EXPECT_EQ(child<QLineEdit>("valueLineEdit")->text(), "1234.6 1/m");
  // setPixelValue brings no position, so the 0.50 of the call before must not stay beside the new
  // value.
  EXPECT_EQ(table->item(1, 0)->text(), "");
}

}  // namespace
