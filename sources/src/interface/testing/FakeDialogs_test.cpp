// The fake that answers the dialog seam in tests, and the refusing handlers
// that the test main puts back before every test.

#include "interface/testing/FakeDialogs.h"

#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <chrono>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "interface/testing/QtPrinters.h"

namespace {

using kvr::test::FakeDialogs;

// A small dialog of the program's own kind: a name field that must not be empty.
class NameDialog : public QDialog {
public:
  // The class has no Q_OBJECT, so its meta-object says QDialog. The object name is what lets an
  // answer titled "NameDialog" find it.
  NameDialog() {
    setObjectName("NameDialog");
    setWindowTitle("New project");
    field = new QLineEdit(this);
  }
  // With an empty field the base accept isn't called, so the result stays as it was and no signal
  // is sent.
  void accept() override {
    if (!field->text().isEmpty()) QDialog::accept();
  }
  QLineEdit* field;
};

// The dialogs come in another order than the answers. "Error" passes over the "Save changes"
// answer and takes the untitled Ok; "Save changes" then finds its own, still first in the queue.
// Kinds don't block each other either: the text input is served while the file answer waits ahead
// of it.
TEST(FakeDialogs, AnswersByKindAndTitleInQueueOrderAndRecordsTheRequests) {
  FakeDialogs fake;
  fake.answerMessageBox(QMessageBox::No, "Save changes")
      .answerMessageBox(QMessageBox::Ok)
      .answerOpenFile("/data/sphere.stl", "Select mesh")
      .answerText(QString("Aluminium"));

  EXPECT_EQ(dialogs::warning(nullptr, "Error", "Cannot read."), QMessageBox::Ok) << "the untitled answer";
  EXPECT_EQ(dialogs::question(nullptr, "Save changes", "Save?", QMessageBox::Yes | QMessageBox::No),
            QMessageBox::No);
  // Starts false, so that true can only come from the call.
  bool ok = false;
  EXPECT_EQ(dialogs::getText(nullptr, "Material", "Name", QLineEdit::Normal, {}, &ok), "Aluminium");
  EXPECT_TRUE(ok);
  EXPECT_EQ(dialogs::getOpenFileName(nullptr, "Select mesh", "/data", "STL (*.stl)"), "/data/sphere.stl");

  EXPECT_EQ(fake.askedTitles(), (QStringList{"Error", "Save changes", "Material", "Select mesh"}));
  EXPECT_EQ(fake.unusedAnswers(), 0);
  const auto boxes = fake.asked(dialogs::Kind::MessageBox);
  // An ASSERT, since the lines below index into the vector.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Cannot read.");
  EXPECT_EQ(boxes[0].messageBox.icon, QMessageBox::Warning);
  EXPECT_EQ(boxes[1].messageBox.buttons, QMessageBox::Yes | QMessageBox::No);
  const auto files = fake.asked(dialogs::Kind::OpenFile);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].file.filter, "STL (*.stl)");
  EXPECT_EQ(files[0].file.directory, "/data");
}

// As with a real modal box, what was queued before the box (a worker's end)
// and what comes while it is open are delivered before it answers; by default
// nothing is.
TEST(FakeDialogs, TurningTheEventLoopDeliversQueuedSignalsBeforeTheAnswer) {
  for (const bool turning : {false, true}) {
    SCOPED_TRACE(turning ? "turning" : "answering at once");
    FakeDialogs fake;
    // Well beyond the 10 ms timer below, so the timer fires while the box is open.
    if (turning) fake.turnEventLoopBeforeAnswering(std::chrono::milliseconds(50));
    fake.answerMessageBox(QMessageBox::Ok).answerDialog(QDialog::Accepted);
    int delivered = 0;
    QObject context;
    // Queued although the receiver is on this thread: a direct call would count at once, with no
    // event loop needed.
    QMetaObject::invokeMethod(&context, [&] { ++delivered; }, Qt::QueuedConnection);
    QTimer::singleShot(10, &context, [&] { ++delivered; });
    dialogs::warning(nullptr, "MCS error", "The merge failed.");
    // When turning, the queued call and the timer make 2; otherwise both are still waiting.
    EXPECT_EQ(delivered, turning ? 2 : 0);
    QMetaObject::invokeMethod(&context, [&] { ++delivered; }, Qt::QueuedConnection);
    NameDialog dialog;
    EXPECT_EQ(dialogs::exec(dialog), QDialog::Accepted);
    // The second dialog turns the loop again and brings the third. This shows that the setting
    // lasts beyond one dialog and covers exec as well as boxes.
    EXPECT_EQ(delivered, turning ? 3 : 0);
    // What is still queued for the context goes with it.
  }
}

TEST(FakeDialogs, AnAddedButtonIsAnsweredByItsText) {
  FakeDialogs fake;
  fake.answerMessageBoxButton("Close anyway");
  dialogs::MessageBoxRequest r;
  r.title = "Close";
  r.buttons = QMessageBox::Cancel;
  r.addedButtons = {{"Wait", QMessageBox::RejectRole}, {"Close anyway", QMessageBox::AcceptRole}};
  const dialogs::MessageBoxAnswer answer = dialogs::messageBox(r);
  // "Close anyway" is second in the list, so index 1, and no standard button is reported beside
  // it.
  EXPECT_EQ(answer.addedButton, 1);
  EXPECT_EQ(answer.button, QMessageBox::NoButton);

  fake.answerMessageBoxButton("Discard");
  dialogs::MessageBoxAnswer cancelled;
  // The macro demands exactly one non-fatal failure with this text. The result goes to a variable
  // declared outside, so it can be checked afterwards. The "Discard" answer is used up even so,
  // and the fake's end adds no failure.
  EXPECT_NONFATAL_FAILURE(cancelled = dialogs::messageBox(r), "has no button \"Discard\"");
  EXPECT_EQ(cancelled.button, QMessageBox::Cancel);
}

// The save dialog must not take the open answer, which stays queued and serves the open dialog
// after it.
TEST(FakeDialogs, FileKindsAreNotInterchangeable) {
  FakeDialogs fake;
  fake.answerOpenFile("/data/a.vexa");
  // Not empty at first, so the empty result shows that the cancel reached the caller.
  QString saved = "unchanged";
  EXPECT_NONFATAL_FAILURE(saved = dialogs::getSaveFileName(nullptr, "Save project"),
                          "no answer for the save file \"Save project\"");
  EXPECT_TRUE(saved.isEmpty());
  EXPECT_EQ(dialogs::getOpenFileName(nullptr, "Open project"), "/data/a.vexa");
  fake.answerSaveFile("/data/b.tif", "Save image", "Tiff (*.tif)").answerExistingFolder({}, "Choose folder");
  QString filter;
  // The dialog offers Raw first; the Tiff filter written back comes from the answer, not from the
  // offered list.
  EXPECT_EQ(dialogs::getSaveFileName(nullptr, "Save image", {}, "Raw (*.raw);;Tiff (*.tif)", &filter), "/data/b.tif");
  EXPECT_EQ(filter, "Tiff (*.tif)");
  EXPECT_TRUE(dialogs::getExistingDirectory(nullptr, "Choose folder").isEmpty()) << "answered as cancelled";
}

TEST(FakeDialogs, DialogsAreFilledInAndClosedByTheAnswer) {
  FakeDialogs fake;
  // The cast holds because this answer is used up by the NameDialog below, before any other dialog
  // is run.
  fake.answerDialog([](QDialog& d) {
    auto& named = static_cast<NameDialog&>(d);
    named.field->setText("scan");
    named.accept();
  });
  NameDialog dialog;
  QSignalSpy accepted(&dialog, &QDialog::accepted);
  EXPECT_EQ(dialogs::exec(dialog), QDialog::Accepted);
  EXPECT_EQ(dialog.field->text(), "scan");
  // The act's own accept sends the signal once; the fake doesn't close the dialog a second time.
  EXPECT_EQ(accepted.count(), 1);

  // The dialog's own accept refuses an empty name: it stays open, which counts as rejected.
  fake.answerDialog([](QDialog& d) { d.accept(); }, "NameDialog");
  // Found by object name, since its window title is "New project".
  NameDialog empty;
  EXPECT_EQ(dialogs::exec(empty), QDialog::Rejected);

  fake.answerDialog(QDialog::Accepted, "New project");
  NameDialog byTitle;
  // A bare result code must close the dialog through done(), which sends finished; returning the
  // code alone would leave this count at 0.
  QSignalSpy finished(&byTitle, &QDialog::finished);
  EXPECT_EQ(dialogs::exec(byTitle), QDialog::Accepted);
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(fake.asked(dialogs::Kind::Dialog).size(), 3u);
  // Compared while the dialog is alive; after its end the recorded pointer would be null.
  EXPECT_EQ(fake.asked().back().dialog, &byTitle);
}

TEST(FakeDialogs, ColourAnswersAndCancel) {
  FakeDialogs fake;
  // Both answers carry the same title, so queue order decides: first the valid colour, then the
  // invalid one that means cancelled.
  fake.answerColour(QColor(1, 2, 3), "Background").answerColour(QColor(), "Background");
  EXPECT_EQ(dialogs::getColor(Qt::white, nullptr, "Background"), QColor(1, 2, 3));
  EXPECT_FALSE(dialogs::getColor(Qt::white, nullptr, "Background").isValid());
  EXPECT_EQ(fake.asked()[0].colour.initial, QColor(Qt::white));
}

TEST(FakeDialogs, ColourPreviewsPlayInOrderThenAcceptOrCancel) {
  FakeDialogs fake;
  fake.answerColourPreview({QColor(1, 2, 3), QColor(4, 5, 6)}, QColor(4, 5, 6), "Top")
      .answerColourPreview({QColor(7, 8, 9)}, std::nullopt, "Top");
  std::vector<QColor> previews;
  // Called during getColorWithPreview, so the vector is complete when that returns.
  const auto record = [&previews](const QColor& c) { previews.push_back(c); };
  EXPECT_EQ(dialogs::getColorWithPreview(Qt::white, nullptr, "Top", record), QColor(4, 5, 6));
  EXPECT_EQ(previews, (std::vector<QColor>{QColor(1, 2, 3), QColor(4, 5, 6)}));
  // Cancelling still plays the preview first: 7, 8, 9 arrives although no colour is picked.
  EXPECT_EQ(dialogs::getColorWithPreview(Qt::black, nullptr, "Top", record), std::nullopt);
  EXPECT_EQ(previews.back(), QColor(7, 8, 9));

  ASSERT_EQ(fake.asked(dialogs::Kind::ColourPreview).size(), 2u);
  EXPECT_EQ(fake.asked()[1].colourPreview.initial, QColor(Qt::black));
  // The picker was given a function, but the record holds none, so reading the record later can't
  // call into a test that has moved on.
  EXPECT_FALSE(fake.asked()[1].colourPreview.preview);
  // A plain colour answer does not serve a picker with preview.
  fake.answerColour(QColor(1, 1, 1));
  // The failed attempt leaves the plain answer queued; having no title, it then serves the
  // getColor below.
  EXPECT_NONFATAL_FAILURE(dialogs::getColorWithPreview(Qt::white, nullptr, "Top", record),
                          "no answer for the colour with preview \"Top\"");
  EXPECT_EQ(dialogs::getColor(), QColor(1, 1, 1));
}

TEST(FakeDialogs, AnUnansweredDialogFailsTheTestAndIsCancelled) {
  FakeDialogs fake;
  // Starts as the opposite of the expected answer, so a call that returned nothing new would show.
  QMessageBox::StandardButton answer = QMessageBox::Yes;
  EXPECT_NONFATAL_FAILURE(answer = dialogs::question(nullptr, "Overwrite", "Replace the folder?"),
                          "no answer for the message box \"Overwrite\" (Replace the folder?)");
  EXPECT_EQ(answer, QMessageBox::No);
  bool ok = true;
  EXPECT_NONFATAL_FAILURE(dialogs::getText(nullptr, "Rename", "Name", QLineEdit::Normal, {}, &ok),
                          "no answer for the text input \"Rename\"");
  EXPECT_FALSE(ok);
  // Handlers record before they look for an answer, so both failures are on the list.
  EXPECT_EQ(fake.asked().size(), 2u) << "recorded all the same";
}

TEST(FakeDialogs, AnAnswerNeverUsedFailsTheTest) {
  // The fake lives in a block inside the macro because its destructor reports the failure;
  // outside, that would fail this test.
  EXPECT_NONFATAL_FAILURE(
      {
        FakeDialogs fake;
        fake.answerMessageBox(QMessageBox::Ok, "Simulation already generated");
      },
      "message box \"Simulation already generated\" was never used");
}

// Rests on the refusing handlers that the test main installs before the test; no fake is made
// here.
TEST(FakeDialogs, WithoutAFakeEveryDialogFailsTheTestAndIsCancelled) {
  // The inner check is itself guarded: a wrong button would add a second failure, and the macro
  // accepts exactly one.
  EXPECT_NONFATAL_FAILURE(
      EXPECT_EQ(dialogs::warning(nullptr, "Lost", "x", QMessageBox::Ok | QMessageBox::Cancel), QMessageBox::Cancel),
      "no answer for the message box \"Lost\"");
  QDialog dialog;
  dialog.setWindowTitle("Settings");
  // Neither Rejected (0) nor Accepted (1), so the result must have been set by the call.
  int result = -1;
  EXPECT_NONFATAL_FAILURE(result = dialogs::exec(dialog), "no answer for the dialog \"Settings\" (QDialog)");
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_NONFATAL_FAILURE(dialogs::getOpenFileNames(nullptr, "Meshes"), "open files \"Meshes\"");
  std::optional<QColor> picked = QColor(Qt::red);
  // The preview function is empty; the refusing handler doesn't call it.
  EXPECT_NONFATAL_FAILURE(picked = dialogs::getColorWithPreview(Qt::white, nullptr, "Top", {}),
                          "colour with preview \"Top\"");
  EXPECT_EQ(picked, std::nullopt);
}

// In the third case neither Save nor Discard counts as cancelling, so Close is found. A lone Ok
// matches nothing and leaves NoButton.
TEST(FakeDialogs, CancellingAnswers) {
  dialogs::MessageBoxRequest r;
  const struct {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton expected;
  } cases[] = {{QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel},
               {QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
               {QMessageBox::Save | QMessageBox::Discard | QMessageBox::Close, QMessageBox::Close},
               {QMessageBox::Ok, QMessageBox::NoButton}};
  for (const auto& c : cases) {
    r.buttons = c.buttons;
    EXPECT_EQ(kvr::test::cancellingAnswer(r).button, c.expected);
  }
  // The request still has only Ok from the last case, so the search goes on to the added buttons.
  // "Go" has the accept role and is passed over; "Stay" gives index 1.
  r.addedButtons = {{"Go", QMessageBox::AcceptRole}, {"Stay", QMessageBox::RejectRole}};
  EXPECT_EQ(kvr::test::cancellingAnswer(r).addedButton, 1);
}

}  // namespace
