// The window's "About" and "Advanced Settings" entries.

#include "interface/shell/MainWindowTestSupport.h"

#include "interface/shell/AdvancedSettingsDialog.h"
#include "interface/testing/FakeDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using MainWindowDialogs = kvr::test::MainWindowTest;

TEST_F(MainWindowDialogs, AdvancedSettingsEditTheWindowsWorldAndTellTheProjectionTab) {
  const auto window = makeWindow();
  Ui::MainWindow& ui = MainWindowProbe::ui(*window);
  kvr::test::FakeDialogs fake;
  // The answer is registered before the action is triggered, because the checks right after the
  // trigger count on the dialog having been handled by then.
  fake.answerDialog(
      [](QDialog& dialog) {
        EXPECT_EQ(dialog.parent(), nullptr);
        dialog.findChild<QPushButton*>("autoNbCPUPushButton")->click();
        dialog.findChild<QCheckBox*>("highlightCheckBox")->click();
        // Rejecting the dialog discards nothing: both clicks are expected to have taken effect
        // already.
        dialog.reject();
      },
      "Advanced settings");
  // The click toggles the check box, so highlighting must start off for the final check to prove a
  // change.
  ASSERT_FALSE(ui.projectionTab->highlightSaturation());
  ui.actionAdvancedSettings->trigger();
  EXPECT_EQ(MainWindowProbe::world(*window).Ncpu, AdvancedSettingsDialog::physicalCoreCount());
  EXPECT_TRUE(ui.projectionTab->highlightSaturation());
}

TEST_F(MainWindowDialogs, AboutShowsTheProgramsVersion) {
  const auto window = makeWindow();
  kvr::test::FakeDialogs fake;
  // Declared outside the handler so that the label's text outlives the dialog; it stays empty,
  // failing the comparison below, if the handler never runs.
  QString version;
  fake.answerDialog(
      [&version](QDialog& dialog) {
        EXPECT_EQ(dialog.parent(), nullptr);
        version = dialog.findChild<QLabel*>("versionLabel")->text();
        dialog.accept();
      },
      "AboutWidget");
  MainWindowProbe::ui(*window).actionAbout->trigger();
  EXPECT_EQ(version, "1.4.12");
}

}  // namespace
