// The loading dialog: what it shows, and that only the end of the load closes it.

#include "interface/shell/LoadingDialog.h"

#include "interface/testing/QtPrinters.h"

#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Gives each test its own dialog, already on screen. It is opened with show(), which returns at
// once where exec() would block, so the test body can click, press keys and end the load itself.
class LoadingDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  }

  LoadingDialog dialog{"Loading project", nullptr};
};

TEST_F(LoadingDialogTest, ShowsTheTextTheTurningLoaderAndCancel) {
  QStringList texts;
  QMovie* movie = nullptr;
  // The loader's label is recognised by its movie; the texts of the others are collected, the
  // still empty step label included.
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->movie()) movie = label->movie();
    else texts << label->text();
  }
  // Sorting frees the comparison from the order in which the labels were created; the empty text
  // comes first.
  texts.sort();
  EXPECT_EQ(texts, (QStringList{"", "Loading project"})) << "no step said yet";
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->fileName(), ":/commonDark/loader.gif");
  EXPECT_EQ(movie->scaledSize(), QSize(25, 25));
  EXPECT_TRUE(movie->isValid());
  EXPECT_EQ(movie->state(), QMovie::Running);
  ASSERT_EQ(dialog.findChildren<QPushButton*>().size(), 1);
  EXPECT_EQ(dialog.findChild<QPushButton*>()->text(), "Cancel");

  EXPECT_TRUE(dialog.isModal());
  EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::CustomizeWindowHint));
}

TEST_F(LoadingDialogTest, SaysTheStepUnderWay) {
  dialog.setStep("Computing the spectrum of the set-up...");
  const QLabel* step = dialog.findChild<QLabel*>("stepLabel");
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->text(), "Computing the spectrum of the set-up...");
  EXPECT_TRUE(step->isVisible());
}

// Nothing is connected to the signal but the spy, so no one ends the load and the dialog has to
// stay visible after the click.
TEST_F(LoadingDialogTest, CancelAsksButDoesNotClose) {
  QSignalSpy cancel(&dialog, &LoadingDialog::cancel);
  dialog.findChild<QPushButton*>()->click();
  EXPECT_EQ(cancel.count(), 1);
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(LoadingDialogTest, EscapeAndCloseRequestsAreIgnoredUntilTheLoadEnds) {
  QSignalSpy finished(&dialog, &QDialog::finished);
  // QDialog turns Escape into a call of reject(), which the dialog overrides without closing.
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog.isVisible());
  // close() also goes through reject(); as the dialog is still visible afterwards, QDialog ignores
  // the close event and close() returns false.
  EXPECT_FALSE(dialog.close());
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(finished.count(), 0);

  dialog.finishLoading();
  EXPECT_FALSE(dialog.isVisible());
  ASSERT_EQ(finished.count(), 1);
  // The first emission's first argument is the result code.
  EXPECT_EQ(finished[0][0].toInt(), QDialog::Accepted);
}

}  // namespace
