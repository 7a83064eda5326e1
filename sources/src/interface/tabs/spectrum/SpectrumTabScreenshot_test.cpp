// The spectrum tab with the five curves of a tube spectrum and the status
// figures filled in, drawn on the X server in the program's style.

#include <gtest/gtest.h>

#include "interface/tabs/spectrum/SpectrumTabTestSupport_test.h"
#include "interface/tabs/spectrum/SpectrumWidget.h"
#include "interface/testing/DisplayTest.h"
#include "interface/testing/Screenshot.h"

namespace {

using SpectrumTabScreenshot = kvr::test::DisplayTest;

TEST_F(SpectrumTabScreenshot, FiveCurvesAndFigures) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  SpectrumWidget tab;
  tab.setWindowTitle("Spectrum");
  tab.resize(900, 560);
  tab.setSpectrum(spectrumtab::test::tubeSpectrum(), true);
  tab.setMeanADU(12345.678, QColor(60, 160, 60), 1.23456, QColor(200, 140, 40));
  tab.setMeanEnergy(spectrumtab::test::tubeSpectrum().getMeanDetectedEnergy());
  tab.setFlux(1234567.0);
  tab.setFilteredFlux(345678.0);
  EXPECT_TRUE(kvr::test::takeScreenshot(
      tab, "spectrum_tab", {"Sampled spectrum", "Detected spectrum", "Beam", "Radio (ADU)", "12346 counts"}));
}

}  // namespace
