#pragma once
// Answers the dialog seam (interface/widgets/DialogSeam.h) in tests and
// records what was asked. A test queues the answers it expects, runs the code,
// then reads what was asked:
//
//   kvr::test::FakeDialogs fake;
//   fake.answerMessageBox(QMessageBox::Ok, "Simulation already generated");
//   fake.answerOpenFiles({"/tmp/a.stl"});
//   ... code under test ...
//   EXPECT_EQ(fake.asked().at(0).text, "Radiographs already generated. ...");
//
// An answer with a title serves only the next dialog of its kind with exactly
// that title (for a dialog run through dialogs::exec: its window title, class
// name or object name); one without a title serves the next dialog of its
// kind. Answers are used in the order they were queued.
//
// A dialog that no answer serves fails the test with its kind, title and text,
// and gets the cancelling answer (Cancel, No... for a box, nothing chosen,
// a rejected dialog). Answers still unused when the fake ends fail the test:
// the dialog they were meant for never came.
//
// A real modal box runs an event loop until the user answers: signals queued
// meanwhile (a worker's end, a timer) are delivered while it is open. A fake
// told turnEventLoopBeforeAnswering runs the event loop that long before each
// answer, so the code under test meets what it meets with a real box.
//
// Between tests the test main puts back handlers that fail any dialog, so a
// test without a fake never waits on a box either. A test that wants Qt's
// real dialogs installs dialogs::ScopedHandlers(dialogs::qtHandlers()).

#include "interface/widgets/DialogSeam.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace kvr::test {

struct AskedDialog {
  dialogs::Kind kind = dialogs::Kind::MessageBox;
  // Box title, file dialog caption, text input or colour title, window title of a dialog.
  QString title;
  // Box text, text input label, class name of a dialog.
  QString text;
  // The whole request of its kind (parents may be gone by the time a test reads them).
  dialogs::MessageBoxRequest messageBox;
  dialogs::FileRequest file;
  dialogs::TextInputRequest textInput;
  dialogs::ColourRequest colour;
  // Without its preview function, which may not outlive the call.
  dialogs::ColourPreviewRequest colourPreview;
  QPointer<QDialog> dialog;
};

class FakeDialogs {
public:
  FakeDialogs();
  ~FakeDialogs();
  FakeDialogs(const FakeDialogs&) = delete;
  FakeDialogs& operator=(const FakeDialogs&) = delete;

  // A message box closed with a standard button, or with the added button of that text.
  FakeDialogs& answerMessageBox(QMessageBox::StandardButton button, const QString& title = {});
  FakeDialogs& answerMessageBoxButton(const QString& addedButtonText, const QString& title = {});

  // File choosers: an empty path or list means cancelled.
  FakeDialogs& answerOpenFile(const QString& path, const QString& title = {});
  FakeDialogs& answerOpenFiles(const QStringList& paths, const QString& title = {});
  FakeDialogs& answerSaveFile(const QString& path, const QString& title = {}, const QString& selectedFilter = {});
  FakeDialogs& answerExistingFolder(const QString& path, const QString& title = {});

  // std::nullopt means cancelled.
  FakeDialogs& answerText(const std::optional<QString>& text, const QString& title = {});
  // An invalid colour means cancelled.
  FakeDialogs& answerColour(const QColor& colour, const QString& title = {});

  // A colour picker with preview: the user moves through the previews in
  // order, then accepts `accepted`, or cancels when it is std::nullopt.
  FakeDialogs& answerColourPreview(std::vector<QColor> previews, const std::optional<QColor>& accepted,
                                   const QString& title = {});

  // The program's own dialogs. With a result code the dialog is closed by
  // done(code). With an act, the act plays the user: it fills the dialog in
  // and closes it (accept(), reject(), a button click); exec's result is then
  // the dialog's result, Rejected when the act left it open.
  FakeDialogs& answerDialog(int result, const QString& title = {});
  FakeDialogs& answerDialog(std::function<void(QDialog&)> act, const QString& title = {});

  // Every dialog from now on runs the event loop for `time` before it
  // answers, as the user reads it; zero answers at once (the default).
  FakeDialogs& turnEventLoopBeforeAnswering(std::chrono::milliseconds time = std::chrono::milliseconds(100));

  const std::vector<AskedDialog>& asked() const { return asked_; }
  std::vector<AskedDialog> asked(dialogs::Kind kind) const;
  // Titles of every dialog asked, in order.
  QStringList askedTitles() const;
  int unusedAnswers() const { return static_cast<int>(answers_.size()); }

private:
  struct Answer {
    Answer(dialogs::Kind k, const QString& t) : kind(k), title(t) {}
    dialogs::Kind kind;
    QString title;
    dialogs::MessageBoxAnswer messageBox;
    QString addedButtonText;
    dialogs::FileAnswer file;
    std::optional<QString> text;
    QColor colour;
    std::vector<QColor> previews;
    std::optional<QColor> pickedColour;
    std::function<int(QDialog&)> dialog;
  };

  FakeDialogs& queue(Answer answer);
  // Removes and returns the first queued answer of the kind whose title is
  // empty or one of the names; fails the test when there is none.
  std::optional<Answer> take(dialogs::Kind kind, const QStringList& names, const QString& text);
  dialogs::Handlers handlers();

  // The modal loop a real dialog would run, for turnTime_.
  void turnEventLoop() const;

  std::chrono::milliseconds turnTime_{0};
  std::deque<Answer> answers_;
  std::vector<AskedDialog> asked_;
  dialogs::ScopedHandlers installed_;
};

// Handlers that fail the running test at any dialog and cancel it; the test
// main installs them before every test.
dialogs::Handlers refusingDialogHandlers();

// The answer of a user who cancels: Cancel, No, Abort, Close, Ignore or an
// added button with the reject role; NoButton when the box has none.
dialogs::MessageBoxAnswer cancellingAnswer(const dialogs::MessageBoxRequest& request);

}  // namespace kvr::test
