/*
 * Plays the user at the dialog seam, so that code under test gets its answers without a box on
 * screen. Queued answers wait in a deque; each handler first turns the event loop if told to, then
 * records the request, takes the first answer that serves it and turns that into the seam's
 * result. Recording comes before taking, so a dialog without an answer is recorded too, then
 * reported and cancelled. Answers must be queued before the code under test asks, and those left
 * over are reported when the fake is destroyed.
 */
#include "interface/testing/FakeDialogs.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace kvr::test {

namespace {

std::string describe(dialogs::Kind kind, const QString& title, const QString& text) {
  return std::string(dialogs::kindName(kind)) + " \"" + title.toStdString() + "\"" +
         (text.isEmpty() ? std::string() : " (" + text.toStdString() + ")");
}

// A non-fatal failure: the handler that calls this goes on and must still return a cancelling
// result to the code under test.
void failUnanswered(dialogs::Kind kind, const QString& title, const QString& text) {
  ADD_FAILURE() << "no answer for the " << describe(kind, title, text) << "; it was cancelled";
}

AskedDialog record(dialogs::Kind kind, const QString& title, const QString& text) {
  AskedDialog asked;
  asked.kind = kind;
  asked.title = title;
  asked.text = text;
  return asked;
}

// Goes through done(), so the dialog's own overrides run and its finished, accepted or rejected
// signals are sent as after a real exec, though the dialog is not shown here.
int closeAs(QDialog& dialog, int result) {
  dialog.done(result);
  return result;
}

}  // namespace

// The order of this list decides, not the order in the request: a box with Yes, No and Cancel
// gives Cancel. Standard buttons go before added ones, which are looked at only when none of the
// five is offered.
dialogs::MessageBoxAnswer cancellingAnswer(const dialogs::MessageBoxRequest& request) {
  dialogs::MessageBoxAnswer answer;
  for (QMessageBox::StandardButton b :
       {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort, QMessageBox::Close, QMessageBox::Ignore})
    if (request.buttons.testFlag(b)) {
      answer.button = b;
      return answer;
    }
  for (std::size_t i = 0; i < request.addedButtons.size(); ++i)
    if (request.addedButtons[i].role == QMessageBox::RejectRole) {
      // The index into the request's added buttons; the standard button keeps its default.
      answer.addedButton = static_cast<int>(i);
      return answer;
    }
  return answer;
}

// Captures nothing, so these handlers can stay installed for any length of time. They neither
// record nor turn the event loop.
dialogs::Handlers refusingDialogHandlers() {
  dialogs::Handlers h;
  h.messageBox = [](const dialogs::MessageBoxRequest& r) {
    failUnanswered(dialogs::Kind::MessageBox, r.title, r.text);
    return cancellingAnswer(r);
  };
  h.file = [](const dialogs::FileRequest& r) {
    failUnanswered(r.kind, r.caption, {});
    return dialogs::FileAnswer{};
  };
  h.textInput = [](const dialogs::TextInputRequest& r) -> std::optional<QString> {
    failUnanswered(dialogs::Kind::TextInput, r.title, r.label);
    return std::nullopt;
  };
  h.colour = [](const dialogs::ColourRequest& r) {
    failUnanswered(dialogs::Kind::Colour, r.title, {});
    return QColor();
  };
  h.colourPreview = [](const dialogs::ColourPreviewRequest& r) -> std::optional<QColor> {
    failUnanswered(dialogs::Kind::ColourPreview, r.title, {});
    return std::nullopt;
  };
  h.exec = [](QDialog& d) {
    // A dialog has no text of its own, so its class name takes that place in the message.
    failUnanswered(dialogs::Kind::Dialog, d.windowTitle(), d.metaObject()->className());
    return closeAs(d, QDialog::Rejected);
  };
  return h;
}

// The handlers capture this, which is why the fake can't be copied. installed_ is the last member:
// the queue and the record exist before the handlers go in, and are still there when installed_ is
// destroyed.
FakeDialogs::FakeDialogs() : installed_(handlers()) {}

FakeDialogs::~FakeDialogs() {
  for (const Answer& a : answers_)
    ADD_FAILURE() << "an answer for the " << describe(a.kind, a.title.isEmpty() ? "(any title)" : a.title, {})
                  << " was never used: that dialog never came";
}

FakeDialogs& FakeDialogs::queue(Answer answer) {
  answers_.push_back(std::move(answer));
  return *this;
}

FakeDialogs& FakeDialogs::answerMessageBox(QMessageBox::StandardButton button, const QString& title) {
  Answer a{dialogs::Kind::MessageBox, title};
  a.messageBox.button = button;
  return queue(std::move(a));
}

// Only the text is kept, because the button's index isn't known until the box comes. The text must
// not be empty: the handler reads an empty one as an answer with a standard button.
FakeDialogs& FakeDialogs::answerMessageBoxButton(const QString& addedButtonText, const QString& title) {
  Answer a{dialogs::Kind::MessageBox, title};
  a.addedButtonText = addedButtonText;
  return queue(std::move(a));
}

FakeDialogs& FakeDialogs::answerOpenFile(const QString& path, const QString& title) {
  Answer a{dialogs::Kind::OpenFile, title};
  // An empty path must leave the list empty to mean cancelled; a list holding one empty string
  // would be a choice.
  if (!path.isEmpty()) a.file.paths << path;
  return queue(std::move(a));
}

FakeDialogs& FakeDialogs::answerOpenFiles(const QStringList& paths, const QString& title) {
  Answer a{dialogs::Kind::OpenFiles, title};
  a.file.paths = paths;
  return queue(std::move(a));
}

FakeDialogs& FakeDialogs::answerSaveFile(const QString& path, const QString& title, const QString& selectedFilter) {
  Answer a{dialogs::Kind::SaveFile, title};
  if (!path.isEmpty()) a.file.paths << path;
  a.file.selectedFilter = selectedFilter;
  return queue(std::move(a));
}

FakeDialogs& FakeDialogs::answerExistingFolder(const QString& path, const QString& title) {
  Answer a{dialogs::Kind::ExistingFolder, title};
  if (!path.isEmpty()) a.file.paths << path;
  return queue(std::move(a));
}

// An empty string is still an accepted text; only std::nullopt cancels.
FakeDialogs& FakeDialogs::answerText(const std::optional<QString>& text, const QString& title) {
  Answer a{dialogs::Kind::TextInput, title};
  a.text = text;
  return queue(std::move(a));
}

FakeDialogs& FakeDialogs::answerColour(const QColor& colour, const QString& title) {
  Answer a{dialogs::Kind::Colour, title};
  a.colour = colour;
  return queue(std::move(a));
}

FakeDialogs& FakeDialogs::answerColourPreview(std::vector<QColor> previews, const std::optional<QColor>& accepted,
                                              const QString& title) {
  Answer a{dialogs::Kind::ColourPreview, title};
  a.previews = std::move(previews);
  a.pickedColour = accepted;
  return queue(std::move(a));
}

FakeDialogs& FakeDialogs::answerDialog(int result, const QString& title) {
  Answer a{dialogs::Kind::Dialog, title};
  a.dialog = [result](QDialog& d) { return closeAs(d, result); };
  return queue(std::move(a));
}

// The act is kept until its dialog comes, so whatever it captures by reference must live until
// then.
FakeDialogs& FakeDialogs::answerDialog(std::function<void(QDialog&)> act, const QString& title) {
  Answer a{dialogs::Kind::Dialog, title};
  a.dialog = [act = std::move(act)](QDialog& d) {
    // Without this, a dialog accepted in an earlier run would still report Accepted when the act
    // leaves it open.
    d.setResult(QDialog::Rejected);  // as exec starts
    act(d);
    return d.result();
  };
  return queue(std::move(a));
}

FakeDialogs& FakeDialogs::turnEventLoopBeforeAnswering(std::chrono::milliseconds time) {
  turnTime_ = time;
  return *this;
}

// Runs for the whole time, even when nothing is queued. An event delivered here may open another
// dialog; that one is recorded and answered first, because the outer handler records only after
// this returns.
void FakeDialogs::turnEventLoop() const {
  // Zero must not enter the loop at all, as even a short one would deliver queued events.
  if (turnTime_.count() <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(turnTime_.count()), &loop, &QEventLoop::quit);
  loop.exec();
}

std::vector<AskedDialog> FakeDialogs::asked(dialogs::Kind kind) const {
  std::vector<AskedDialog> ofKind;
  std::copy_if(asked_.begin(), asked_.end(), std::back_inserter(ofKind),
               [kind](const AskedDialog& a) { return a.kind == kind; });
  return ofKind;
}

QStringList FakeDialogs::askedTitles() const {
  QStringList titles;
  for (const AskedDialog& a : asked_) titles << a.title;
  return titles;
}

// The first answer that serves wins, not the closest: with an untitled answer queued before one
// for "Save changes", a "Save changes" box gets the untitled one. Answers passed over keep their
// place for later dialogs.
std::optional<FakeDialogs::Answer> FakeDialogs::take(dialogs::Kind kind, const QStringList& names,
                                                     const QString& text) {
  const auto serves = [&](const Answer& a) { return a.kind == kind && (a.title.isEmpty() || names.contains(a.title)); };
  const auto it = std::find_if(answers_.begin(), answers_.end(), serves);
  if (it == answers_.end()) {
    failUnanswered(kind, names.value(0), text);
    return std::nullopt;
  }
  // Moved out before the erase, which destroys the element.
  Answer a = std::move(*it);
  answers_.erase(it);
  return a;
}

dialogs::Handlers FakeDialogs::handlers() {
  dialogs::Handlers h;
  h.messageBox = [this](const dialogs::MessageBoxRequest& r) {
    turnEventLoop();
    AskedDialog asked = record(dialogs::Kind::MessageBox, r.title, r.text);
    asked.messageBox = r;
    asked_.push_back(asked);
    const std::optional<Answer> a = take(dialogs::Kind::MessageBox, {r.title}, r.text);
    // take has already reported the failure, so this only cancels.
    if (!a) return cancellingAnswer(r);
    if (a->addedButtonText.isEmpty()) return a->messageBox;
    // The text must match exactly. With two buttons of the same text the first is pressed.
    for (std::size_t i = 0; i < r.addedButtons.size(); ++i)
      if (r.addedButtons[i].text == a->addedButtonText) return dialogs::MessageBoxAnswer{QMessageBox::NoButton, int(i)};
    // The answer is already off the queue, so a wrong button text is reported here and not again
    // as unused by the destructor.
    ADD_FAILURE() << "the " << describe(dialogs::Kind::MessageBox, r.title, r.text) << " has no button \""
                  << a->addedButtonText.toStdString() << "\"";
    return cancellingAnswer(r);
  };
  // Serves the open, save and folder choosers alike; the request's kind keeps an answer for one
  // from serving another.
  h.file = [this](const dialogs::FileRequest& r) {
    turnEventLoop();
    AskedDialog asked = record(r.kind, r.caption, {});
    asked.file = r;
    asked_.push_back(asked);
    const std::optional<Answer> a = take(r.kind, {r.caption}, {});
    return a ? a->file : dialogs::FileAnswer{};
  };
  h.textInput = [this](const dialogs::TextInputRequest& r) {
    turnEventLoop();
    AskedDialog asked = record(dialogs::Kind::TextInput, r.title, r.label);
    asked.textInput = r;
    asked_.push_back(asked);
    const std::optional<Answer> a = take(dialogs::Kind::TextInput, {r.title}, r.label);
    // Cancelled in two ways: no answer was queued, or the queued one holds std::nullopt.
    return a ? a->text : std::nullopt;
  };
  h.colour = [this](const dialogs::ColourRequest& r) {
    turnEventLoop();
    AskedDialog asked = record(dialogs::Kind::Colour, r.title, {});
    asked.colour = r;
    asked_.push_back(asked);
    const std::optional<Answer> a = take(dialogs::Kind::Colour, {r.title}, {});
    return a ? a->colour : QColor();
  };
  // The return type is spelled out because the returns below differ: std::nullopt in one, an
  // optional colour in the other.
  h.colourPreview = [this](const dialogs::ColourPreviewRequest& r) -> std::optional<QColor> {
    turnEventLoop();
    AskedDialog asked = record(dialogs::Kind::ColourPreview, r.title, {});
    asked.colourPreview = r;
    asked.colourPreview.preview = nullptr;
    asked_.push_back(asked);
    const std::optional<Answer> a = take(dialogs::Kind::ColourPreview, {r.title}, {});
    if (!a) return std::nullopt;
    // Previews are played before the result is returned, and also when the answer then cancels. A
    // caller may pass no preview function.
    if (r.preview)
      for (const QColor& colour : a->previews) r.preview(colour);
    return a->pickedColour;
  };
  h.exec = [this](QDialog& d) {
    turnEventLoop();
    // The meta-object's name: a subclass without Q_OBJECT reports its nearest base that has it, so
    // such a dialog is told apart by title or object name.
    const QString className = d.metaObject()->className();
    AskedDialog asked = record(dialogs::Kind::Dialog, d.windowTitle(), className);
    // Held by a QPointer, so it reads as null once the dialog is destroyed, often before the test
    // looks.
    asked.dialog = &d;
    asked_.push_back(asked);
    const std::optional<Answer> a = take(dialogs::Kind::Dialog, {d.windowTitle(), className, d.objectName()}, className);
    // Both answerDialog overloads set the function, and nothing else queues this kind, so it isn't
    // empty here.
    return a ? a->dialog(d) : closeAs(d, QDialog::Rejected);
  };
  return h;
}

}  // namespace kvr::test
