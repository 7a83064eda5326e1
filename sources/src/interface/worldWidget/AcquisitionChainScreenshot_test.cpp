// The geometry and acquisition page of a lens-coupled cone-beam set-up, drawn
// on the X server in the program's style and kept as a screenshot.

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTranslator>

#include <gtest/gtest.h>

#include "interface/testing/DisplayTest.h"
#include "interface/testing/QtPrinters.h"
#include "interface/testing/Screenshot.h"
#include "interface/worldWidget/AcquisitionChainWidget.h"
#include "world/World.h"

namespace {

using AcquisitionChainScreenshot = kvr::test::DisplayTest;

TEST_F(AcquisitionChainScreenshot, ConeBeamWithALens) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  World world;
  world.source.type = 1;
  world.width = 2048;
  world.height = 1024;
  world.d0 = 0.1;
  world.d1 = 0.5;
  world.detector.screen.pixelSize_X = 6.5e-6;
  world.detector.lens.directCoupling = false;
  world.detector.lens.magnification = 4;
  world.exposureTime = 0.5;
  world.accumulation = 4;
  world.averageAccumulation = true;
  world.startingAngle = 0;
  world.angleRange = 360;
  world.n = 1800;
  world.Nrefs = 50;
  world.Ndarks = 20;

  AcquisitionChainWidget page(&world);
  page.resize(560, 626);
  EXPECT_TRUE(kvr::test::takeScreenshot(
      page, "acquisition_chain_page",
      {"Region of interest size (pixels)", "Distances", "Acquisition", "Source", "Sample", "Detector", "10 cm",
       "50 cm", "60 cm", "1.625 µm", "270.8 nm", "500 ms", "2 Hz", "Average", "360 °", "1800", "50", "20"}));
}

// A start angle the project stores beyond the field's 360 degrees: shown as
// it is, the field marked in the program's style.
TEST_F(AcquisitionChainScreenshot, AStartAngleOutsideItsRange) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  World world;
  world.startingAngle = 400;
  AcquisitionChainWidget page(&world);
  page.resize(560, 626);
  EXPECT_TRUE(kvr::test::takeScreenshot(page, "acquisition_chain_page_outside", {"400 \u00B0"}));
}

// The labels of the page narrower than their text.
QStringList cutLabels(const QWidget& page) {
  QStringList cut;
  for (const QLabel* label : page.findChildren<QLabel*>())
    if (label->isVisibleTo(&page) && !label->text().isEmpty() && label->width() < label->sizeHint().width())
      cut << label->text();
  return cut;
}

// In the properties pane at the main window's first width (400 pixels for
// the scene editor), in either language, the page fits: no text cut, no
// scrolling sideways.
TEST_F(AcquisitionChainScreenshot, FitsThePaneAtItsFirstWidth) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  for (const QString language : {"", "fr"}) {
    SCOPED_TRACE(language.toStdString());
    QTranslator catalogue;
    if (!language.isEmpty()) {
      ASSERT_TRUE(catalogue.load(QStringLiteral(PELORIX_RESOURCES_DIR "/i18n/") + language + ".qm"));
      QCoreApplication::installTranslator(&catalogue);
    }
    World world;
    QScrollArea pane;
    pane.setFrameShape(QFrame::Panel);
    pane.setWidgetResizable(true);
    auto* page = new AcquisitionChainWidget(&world);
    pane.setWidget(page);
    pane.resize(400, 700);
    EXPECT_TRUE(kvr::test::takeScreenshot(pane, "acquisition_chain_pane" + language, {}));
    EXPECT_EQ(cutLabels(*page), QStringList());
    EXPECT_FALSE(pane.horizontalScrollBar()->isVisible()) << page->width() << " for " << pane.viewport()->width();
    QCoreApplication::removeTranslator(&catalogue);
  }
}

}  // namespace
