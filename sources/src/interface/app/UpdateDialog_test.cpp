// The dialog that offers the upgrade: its texts, its answers, and the
// start-up setting that its check box writes at once.

#include "UpdateDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "ProductSettings.h"
#include "UpdateCheck.h"
#include "interface/testing/QtPrinters.h"

namespace {

// Removes the stored setting before and after each test, so that each starts with it absent, which
// reads as on, and none depends on what an earlier one wrote.
class UpdateDialogTest : public ::testing::Test {
protected:
  void SetUp() override { productSettings().remove(kCheckUpdatesOnStartupSetting); }
  void TearDown() override { productSettings().remove(kCheckUpdatesOnStartupSetting); }

  // Runs the dialog modally and answers it with one of its buttons.
  static int answer(UpdateDialog& dialog, QDialogButtonBox::StandardButton which) {
    QPushButton* button = dialog.findChild<QDialogButtonBox*>("buttonBox")->button(which);
    // exec() blocks in an event loop of its own, so the click has to be queued before it; the zero
    // timer fires once that loop runs.
    QTimer::singleShot(0, button, &QPushButton::click);
    return dialog.exec();
  }

  static QCheckBox* checkBox(UpdateDialog& dialog) { return dialog.findChild<QCheckBox*>("checkOnStartupCheckBox"); }
};

TEST_F(UpdateDialogTest, NamesTheOfferedAndTheCurrentVersion) {
  UpdateDialog dialog(1, 4, 13);
  EXPECT_EQ(dialog.windowTitle(), "A new version of Pelorix is available");
  const QString text = dialog.findChild<QLabel*>("versionLabel")->text();
  EXPECT_TRUE(text.contains("<p>Pelorix version <span style=\" font-weight:600;\">1.4.13</span> is available</p>"))
      << text.toStdString();
  // The current version comes from currentProductVersion(), not from the constructor's arguments,
  // so this expected text has to change along with the product's version.
  EXPECT_TRUE(text.contains("Do you want to upgrade from current version "
                            "<span style=\" font-weight:600;\">1.4.12</span>?"))
      << text.toStdString();
  // A percent sign left over would be a placeholder that got no value.
  EXPECT_FALSE(text.contains('%')) << text.toStdString();
}

TEST_F(UpdateDialogTest, YesAcceptsAndNoRejects) {
  const std::pair<QDialogButtonBox::StandardButton, int> cases[] = {{QDialogButtonBox::Yes, QDialog::Accepted},
                                                                    {QDialogButtonBox::No, QDialog::Rejected}};
  for (const auto& [button, result] : cases) {
    // A fresh dialog for each answer, so that the result of one cannot stand in for the other's.
    UpdateDialog dialog(2, 0, 0);
    EXPECT_EQ(answer(dialog, button), result) << "button " << button;
  }
}

TEST_F(UpdateDialogTest, CheckBoxShowsTheSetting) {
  {
    // SetUp removed the setting, so the box shows the default.
    UpdateDialog dialog(1, 4, 13);
    EXPECT_TRUE(checkBox(dialog)->isChecked()) << "without the setting";
  }
  for (const bool enabled : {false, true}) {
    setUpdateCheckOnStartupEnabled(enabled);
    // The box is filled in the constructor only, so each value needs a dialog made after the
    // setting was written.
    UpdateDialog dialog(1, 4, 13);
    EXPECT_EQ(checkBox(dialog)->isChecked(), enabled);
  }
}

TEST_F(UpdateDialogTest, UntickingThenNoStillTurnsTheStartupCheckOff) {
  UpdateDialog dialog(1, 4, 13);
  // click() emits clicked as a user's click does; setChecked would change the box without writing
  // the setting.
  checkBox(dialog)->click();
  EXPECT_FALSE(isUpdateCheckOnStartupEnabled());  // written at the click, before any answer
  EXPECT_EQ(answer(dialog, QDialogButtonBox::No), QDialog::Rejected);
  // No turns down the upgrade but must not undo the change of the setting.
  EXPECT_FALSE(isUpdateCheckOnStartupEnabled());
}

TEST_F(UpdateDialogTest, TickingAgainThenYesTurnsItBackOn) {
  // Starts from off so that the click ticks the box. With the setting absent the box would begin
  // ticked, and the same click would turn the check off.
  setUpdateCheckOnStartupEnabled(false);
  UpdateDialog dialog(1, 4, 13);
  checkBox(dialog)->click();
  EXPECT_EQ(answer(dialog, QDialogButtonBox::Yes), QDialog::Accepted);
  EXPECT_TRUE(isUpdateCheckOnStartupEnabled());
}

}  // namespace
