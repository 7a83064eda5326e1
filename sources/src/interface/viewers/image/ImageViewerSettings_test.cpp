// Colour-map options kept per viewer name, and the context menu that sets them.

#include <QMenu>
#include <QSettings>

#include <gtest/gtest.h>

#include "interface/testing/QtPrinters.h"
#include "interface/viewers/image/ImageViewerTestSupport_test.h"

namespace {

using imageviewer::test::makeImage;

// Opens the settings store that belongs to a viewer name, so that a test can fill it before a
// viewer reads it or check what a viewer wrote. setViewerName is the step that reads the store,
// and later changes of colour map, interpolation or log display are written to it. The order of
// naming and setting therefore decides what each test exercises. The menu tests go the same way,
// through triggered actions instead of setters.
QSettings storeOf(const QString& name) { return QSettings("Kelvara", ImageViewer::settingsApplicationName(name)); }

class ImageViewerSettings : public ::testing::Test {
protected:
  void SetUp() override {
    // Stores outlive the test and the process, so leftovers would pass for choices made here. The
    // empty name is included because one test fills its store.
    for (const char* name : {"radioViewer", "sliceViewerWidget", ""}) storeOf(name).clear();
  }
};

TEST_F(ImageViewerSettings, TheStoreNameIsAFixedPrefixAndTheViewerName) {
  const QString radio = ImageViewer::settingsApplicationName("radioViewer");
  const QString slice = ImageViewer::settingsApplicationName("sliceViewerWidget");
  EXPECT_TRUE(radio.endsWith("radioViewer"));
  // Cutting off each viewer's name must leave the same text, which checks that the prefix is
  // shared without spelling it out.
  EXPECT_EQ(radio.chopped(QString("radioViewer").size()), slice.chopped(QString("sliceViewerWidget").size()));
  EXPECT_NE(radio, "Pelorix");
}

TEST_F(ImageViewerSettings, ChoicesAreKeptPerViewerName) {
  {
    // The scope destroys this viewer before the next is created, so the choices can reach that one
    // only through the store.
    ImageViewer radio;
    radio.setViewerName("radioViewer");
    EXPECT_EQ(radio.objectName(), "radioViewer");
    radio.setColormap(10);
    radio.setInterpolation(true);
    radio.setLogDisplay(true);
  }
  ImageViewer again;
  again.setViewerName("radioViewer");
  EXPECT_EQ(again.colormap(), 10);
  EXPECT_TRUE(again.colorMap->interpolate());
  EXPECT_TRUE(again.logDisplay());

  ImageViewer slice;
  slice.setViewerName("sliceViewerWidget");
  EXPECT_EQ(slice.colormap(), 0);
  EXPECT_FALSE(slice.colorMap->interpolate());
  EXPECT_FALSE(slice.logDisplay());
}

TEST_F(ImageViewerSettings, TheStoredColormapIsAppliedAtTheNextImage) {
  storeOf("radioViewer").setValue("colormap", 1);  // Hot
  ImageViewer viewer;
  viewer.setViewerName("radioViewer");
  viewer.setImage(makeImage(4, 4, 1e-5), true, true);
  EXPECT_EQ(viewer.colorMap->gradient(), QCPColorGradient(QCPColorGradient::gpHot));
}

TEST_F(ImageViewerSettings, OnlyStoredValuesAreRestored) {
  storeOf("radioViewer").setValue("interpolate", true);
  ImageViewer viewer;
  // Both options are set before the viewer has a name. Naming it then overwrites just the
  // interpolation, the one key in the store; the absent keys must not bring back defaults.
  viewer.setLogDisplay(true);
  viewer.setColormap(3);
  viewer.setViewerName("radioViewer");
  EXPECT_TRUE(viewer.colorMap->interpolate());
  EXPECT_EQ(viewer.colormap(), 3);
  EXPECT_TRUE(viewer.logDisplay());
}

TEST_F(ImageViewerSettings, AStoredColormapOutsideThePresetsIsIgnored) {
  // The presets are numbered 0 to 11, so 42 names none and the default 0 stays.
  storeOf("radioViewer").setValue("colormap", 42);
  ImageViewer viewer;
  viewer.setViewerName("radioViewer");
  EXPECT_EQ(viewer.colormap(), 0);
}

TEST_F(ImageViewerSettings, AnUnnamedViewerReadsAndWritesNothing) {
  storeOf("").setValue("colormap", 5);
  ImageViewer viewer;
  viewer.setViewerName("");
  EXPECT_EQ(viewer.colormap(), 0);
  // Emptied so that a key found at the end can only have been written by the unnamed viewer.
  storeOf("").clear();
  viewer.setColormap(7);
  viewer.setInterpolation(true);
  viewer.setLogDisplay(true);
  EXPECT_TRUE(storeOf("").allKeys().isEmpty());
}

// Returns the menu while it is still open, or null if none was made. The viewer owns it as a
// direct child, so callers close it but do not delete it.
QMenu* openMenu(ImageViewer& viewer) {
  viewer.showContextMenu(QPoint(10, 10));
  // The newest: a closed menu is deleted later.
  const QList<QMenu*> menus = viewer.findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
  return menus.isEmpty() ? nullptr : menus.last();
}

QStringList texts(const QList<QAction*>& actions) {
  QStringList result;
  for (const QAction* action : actions)
    if (!action->isSeparator()) result << action->text();
  return result;
}

TEST_F(ImageViewerSettings, TheContextMenuOffersPresetsInterpolationAndLog) {
  ImageViewer viewer;
  viewer.setViewerName("radioViewer");
  viewer.setColormap(2);
  QMenu* menu = openMenu(viewer);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->title(), "Image settings");
  EXPECT_EQ(texts(menu->actions()), QStringList({"Colormap", "Linear interpolation"}));
  QMenu* maps = menu->actions()[0]->menu();
  ASSERT_NE(maps, nullptr);
  EXPECT_EQ(texts(maps->actions()), QStringList({"Gray", "Hot", "Cold", "Night", "Candy", "Geography", "Ion",
                                                 "Thermal", "Polar", "Spectrum", "Jet", "Hues"}));
  // Checks all twelve entries, so a second checked preset fails as well as a missing one.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(maps->actions()[i]->isChecked(), i == 2) << i;

  maps->actions()[11]->trigger();
  EXPECT_EQ(viewer.colormap(), 11);
  EXPECT_EQ(viewer.colorMap->gradient(), QCPColorGradient(QCPColorGradient::gpHues));
  EXPECT_EQ(storeOf("radioViewer").value("colormap").toInt(), 11);
  menu->actions()[1]->trigger();
  EXPECT_TRUE(viewer.colorMap->interpolate());
  EXPECT_TRUE(storeOf("radioViewer").value("interpolate").toBool());
  menu->close();
  QCoreApplication::processEvents();

  viewer.setLogOptionShown(true);
  menu = openMenu(viewer);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(texts(menu->actions()), QStringList({"Colormap", "Linear interpolation", "Log image"}));
  // The second menu is built from the viewer's present state, so the interpolation switched on
  // through the first one shows as checked.
  EXPECT_TRUE(menu->actions()[1]->isChecked());
  QAction* log = menu->actions()[2];
  EXPECT_EQ(log->toolTip(), "Display the logarithm of the image.");
  EXPECT_FALSE(log->isChecked());
  log->trigger();
  EXPECT_TRUE(viewer.logDisplay());
  EXPECT_TRUE(storeOf("radioViewer").value("logScale").toBool());
  menu->close();
}

TEST_F(ImageViewerSettings, TogglingLogDisplayRereadsTheImageAndItsColourRange) {
  ImageViewer viewer;
  viewer.setImage(makeImage(4, 1, 1e-5, [](std::size_t c, std::size_t) { return static_cast<float>(c * c); }), true,
                  false);
  viewer.setLogDisplay(true);
  // The pixels 0, 1, 4 and 9 become NaN, 0, ln 4 and ln 9. The lower end is therefore ln 1 = 0,
  // from the second pixel, and the pixel without a logarithm takes no part in the range.
  EXPECT_EQ(viewer.valueRange(), QCPRange(0, std::log(9.0f)));
  EXPECT_EQ(viewer.colorScale->dataRange(), viewer.valueRange());
  EXPECT_TRUE(std::isnan(viewer.colorMap->data()->cell(0, 0)));
}

}  // namespace
