/*
 * Turns a call such as warning() or getOpenFileName() into a request struct, picks a handler
 * through handlerOf(), and unpacks the answer into the plain value the caller expects. The choice
 * between a cancel, the installed handler and Qt's own is made anew at each call. Two
 * function-local statics carry the shared state: the installed handlers, which can be swapped
 * through the reference handlers() returns, and the ended flag, which endAsking() sets and nothing
 * here clears. The show... functions and runDialog() are the Qt handlers, which block until the
 * user has answered.
 */
#include "interface/widgets/DialogSeam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>

#include <utility>

namespace dialogs {

namespace {

// A message quotes at most about 100 characters of a file, but a box must
// stay quick to lay out whatever text reaches it: Qt takes seconds to wrap a
// line of a megabyte, on the window's thread.
constexpr int kBoxCharacters = 3000;

QString boxText(const QString& text) {
  if (text.size() <= kBoxCharacters) return text;
  // A character outside the basic plane takes two QChars. If the one at index 2999 is the first
  // half of such a pair, the cut falls at 2999 instead of 3000, so that no lone half is left
  // before the dots.
  const int kept = text.at(kBoxCharacters - 1).isHighSurrogate() ? kBoxCharacters - 1 : kBoxCharacters;
  return text.left(kept) + " ...";
}

// Room the window frame takes beside the title: its icon and buttons.
constexpr int kTitleFrameWidth = 160;

// A message box is as wide as its text: under a longer title (a short
// message, "Loading error" over a few words) the title would be cut.
void widenForTitle(QMessageBox& box, const QString& title) {
  // Relies on QMessageBox laying itself out in a grid. With another layout the cast gives null and
  // the box keeps its own width.
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid || title.isEmpty()) return;
  const int width = box.fontMetrics().horizontalAdvance(title) + kTitleFrameWidth;
  // The spacer has no height and goes in a new row across all columns, so it sets a least width
  // without moving the contents. A title 200 pixels wide asks for 200 + 160 = 360.
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                grid->columnCount());
}

MessageBoxAnswer showMessageBox(const MessageBoxRequest& request) {
  QMessageBox box(request.icon, request.title, request.text, request.buttons, request.parent);
  // Texts name files and quote records: what they hold is shown as it is,
  // never taken for markup (a name holding "<h1>").
  box.setTextFormat(Qt::PlainText);
  // The informative label exists only once a text has been set, so the search for it by its
  // internal Qt name has to come after this call. With an empty text there is no label to find and
  // the format step is skipped.
  box.setInformativeText(request.informativeText);
  if (auto* informative = box.findChild<QLabel*>("qt_msgbox_informativelabel"))
    informative->setTextFormat(Qt::PlainText);
  widenForTitle(box, request.title);
  // Kept in the order of request.addedButtons, so an index means the same button in the request,
  // in this list and in the answer.
  std::vector<QPushButton*> added;
  for (const AddedButton& b : request.addedButtons) added.push_back(box.addButton(b.text, b.role));
  // An index of -1 or one past the last added button falls through to the standard default button.
  if (request.defaultAddedButton >= 0 && request.defaultAddedButton < static_cast<int>(added.size()))
    box.setDefaultButton(added[request.defaultAddedButton]);
  else if (request.defaultButton != QMessageBox::NoButton)
    box.setDefaultButton(request.defaultButton);
  // The result code is not used, because it does not identify an added button; clickedButton()
  // below serves both sorts.
  box.exec();

  MessageBoxAnswer answer;
  QAbstractButton* clicked = box.clickedButton();
  for (std::size_t i = 0; i < added.size(); ++i)
    if (clicked == added[i]) answer.addedButton = static_cast<int>(i);
  // Reached with a standard button only. With no button clicked at all, the answer keeps its
  // initial NoButton and -1.
  if (answer.addedButton < 0 && clicked) answer.button = box.standardButton(clicked);
  return answer;
}

QString runOpenFileDialogShowingHidden(const FileRequest& request, QString* filter) {
  const std::unique_ptr<QFileDialog> dialog = openFileDialogShowingHidden(request);
  // On a cancel *filter is left as it was; it is written only once a file has been accepted, and
  // must not be null.
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return QString();
  *filter = dialog->selectedNameFilter();
  return dialog->selectedFiles().front();
}

FileAnswer showFileDialog(const FileRequest& request) {
  FileAnswer answer;
  // Starts as the requested filter, which the Qt choosers read through the pointer as their
  // initial choice and overwrite with the user's.
  answer.selectedFilter = request.selectedFilter;
  QString* filter = &answer.selectedFilter;
  // A cancelled chooser returns an empty path. Leaving it out keeps paths empty, which is how
  // callers recognise a cancel.
  const auto one = [&](const QString& path) {
    if (!path.isEmpty()) answer.paths << path;
  };
  switch (request.kind) {
  case Kind::OpenFiles:
    answer.paths = QFileDialog::getOpenFileNames(request.parent, request.caption, request.directory,
                                                 request.filter, filter, request.options);
    break;
  case Kind::SaveFile:
    one(QFileDialog::getSaveFileName(request.parent, request.caption, request.directory, request.filter, filter,
                                     request.options));
    break;
  case Kind::ExistingFolder:
    one(QFileDialog::getExistingDirectory(request.parent, request.caption, request.directory, request.options));
    break;
  default:
    if (request.showHidden)
      one(runOpenFileDialogShowingHidden(request, filter));
    else
      one(QFileDialog::getOpenFileName(request.parent, request.caption, request.directory, request.filter, filter,
                                       request.options));
    break;
  }
  return answer;
}

std::optional<QString> showTextInput(const TextInputRequest& request) {
  bool ok = false;
  QString text =
      QInputDialog::getText(request.parent, request.title, request.label, request.echoMode, request.text, &ok);
  // An accepted but empty line is a value and not a cancel, so ok decides here and not the text.
  if (!ok) return std::nullopt;
  return text;
}

QColor showColourDialog(const ColourRequest& request) {
  return QColorDialog::getColor(request.initial, request.parent, request.title, request.options);
}

std::optional<QColor> showColourPreviewDialog(const ColourPreviewRequest& request) {
  QColorDialog picker(request.initial, request.parent);
  picker.setWindowTitle(request.title);
  picker.setOptions(request.options);
  // Connected after the initial colour is set, so only the user's moves preview.
  if (request.preview) QObject::connect(&picker, &QColorDialog::currentColorChanged, &picker, request.preview);
  // Colours already previewed are not undone here on a cancel; the nullopt tells the caller to
  // restore its own.
  if (picker.exec() != QDialog::Accepted) return std::nullopt;
  return picker.selectedColor();
}

int runDialog(QDialog& dialog) { return dialog.exec(); }

const Handlers& qtDefaults() {
  // Kept apart from handlers(), so Qt's dialogs stay available as the fallback after the installed
  // set has been replaced.
  static const Handlers defaults = qtHandlers();
  return defaults;
}

bool& endedFlag() {
  static bool ended = false;
  return ended;
}

// The answer of a request once asking has ended: a cancel.
template <typename Answer, typename... Request>
std::function<Answer(Request...)> cancelled(const std::function<Answer(Request...)>&) {
  // A value-initialised answer is a cancel for every handler type: NoButton with index -1, no
  // paths, nullopt, an invalid QColor, and 0, which is QDialog::Rejected. A new answer type must
  // keep to this. The unnamed parameter above only lets the compiler deduce the types.
  return [](Request...) { return Answer{}; };
}

// A copy of the installed handler, or Qt's for a handler that a test left
// empty. The copy stays valid if the handler replaces the handlers while it
// runs. Once asking has ended, a cancel.
template <typename Handler>
Handler handlerOf(Handler Handlers::*kind) {
  // Tested before the installed handler is looked at, so replaced handlers are bypassed too once
  // asking has ended.
  if (endedFlag()) return cancelled(handlers().*kind);
  const Handler& installed = handlers().*kind;
  return installed ? installed : qtDefaults().*kind;
}

QMessageBox::StandardButton standardBox(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) {
  MessageBoxRequest request;
  request.icon = icon;
  request.parent = parent;
  request.title = title;
  request.text = text;
  request.buttons = buttons;
  request.defaultButton = defaultButton;
  // Goes through messageBox(), so these boxes get the same text limit. No buttons are added, so
  // the standard button is the whole answer.
  return messageBox(request).button;
}

FileAnswer askFiles(Kind kind, QWidget* parent, const QString& caption, const QString& directory,
                    const QString& filter, QString* selectedFilter, QFileDialog::Options options,
                    bool showHidden = false) {
  FileRequest request;
  request.showHidden = showHidden;
  request.kind = kind;
  request.parent = parent;
  request.caption = caption;
  request.directory = directory;
  request.filter = filter;
  request.options = options;
  if (selectedFilter) request.selectedFilter = *selectedFilter;
  FileAnswer answer = handlerOf(&Handlers::file)(request);
  // The caller's filter changes only when something was chosen; after a cancel it still holds what
  // was passed in.
  if (selectedFilter && !answer.paths.isEmpty()) *selectedFilter = answer.selectedFilter;
  return answer;
}

QString firstPath(const FileAnswer& answer) { return answer.paths.isEmpty() ? QString() : answer.paths.front(); }

}  // namespace

const char* kindName(Kind kind) {
  switch (kind) {
  case Kind::MessageBox: return "message box";
  case Kind::OpenFile: return "open file";
  case Kind::OpenFiles: return "open files";
  case Kind::SaveFile: return "save file";
  case Kind::ExistingFolder: return "existing folder";
  case Kind::TextInput: return "text input";
  case Kind::Colour: return "colour";
  case Kind::Dialog: return "dialog";
  case Kind::ColourPreview: return "colour with preview";
  }
  // Reached only by a value that is not one of the enumerators. With no default label in the
  // switch, compilers can warn when a new kind lacks a name.
  return "dialog";
}

Handlers qtHandlers() {
  // Filled by position, so the order must follow the fields of Handlers. showFileDialog serves
  // four kinds.
  return Handlers{showMessageBox, showFileDialog, showTextInput, showColourDialog, runDialog, showColourPreviewDialog};
}

Handlers& handlers() {
  static Handlers installed = qtHandlers();
  return installed;
}

MessageBoxAnswer messageBox(const MessageBoxRequest& request) {
  // Cut on a copy before the handler is chosen, so a replaced handler receives the same shortened
  // texts as Qt's box.
  MessageBoxRequest bounded = request;
  bounded.text = boxText(request.text);
  bounded.informativeText = boxText(request.informativeText);
  return handlerOf(&Handlers::messageBox)(bounded);
}

QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) {
  return standardBox(QMessageBox::Information, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton) {
  return standardBox(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
  return standardBox(QMessageBox::Warning, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton) {
  return standardBox(QMessageBox::Critical, parent, title, text, buttons, defaultButton);
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& directory, const QString& filter,
                        QString* selectedFilter, QFileDialog::Options options) {
  return firstPath(askFiles(Kind::OpenFile, parent, caption, directory, filter, selectedFilter, options));
}

QString getOpenFileNameShowingHidden(QWidget* parent, const QString& caption, const QString& directory,
                                     const QString& filter) {
  return firstPath(askFiles(Kind::OpenFile, parent, caption, directory, filter, nullptr, {}, true));
}

std::unique_ptr<QFileDialog> openFileDialogShowingHidden(const FileRequest& request) {
  auto dialog = std::make_unique<QFileDialog>(request.parent, request.caption, request.directory, request.filter);
  dialog->setOptions(request.options);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  // Adds hidden names to whatever the dialog lists already, instead of replacing its filter.
  dialog->setFilter(dialog->filter() | QDir::Hidden);
  if (!request.selectedFilter.isEmpty()) dialog->selectNameFilter(request.selectedFilter);
  return dialog;
}

QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& directory,
                             const QString& filter, QString* selectedFilter, QFileDialog::Options options) {
  return askFiles(Kind::OpenFiles, parent, caption, directory, filter, selectedFilter, options).paths;
}

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& directory, const QString& filter,
                        QString* selectedFilter, QFileDialog::Options options) {
  return firstPath(askFiles(Kind::SaveFile, parent, caption, directory, filter, selectedFilter, options));
}

QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& directory,
                             QFileDialog::Options options) {
  return firstPath(askFiles(Kind::ExistingFolder, parent, caption, directory, {}, nullptr, options));
}

QString getText(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode echoMode,
                const QString& text, bool* ok) {
  // Filled by position in the order of the struct, where text comes before echoMode, the reverse
  // of this function's parameters.
  TextInputRequest request{parent, title, label, text, echoMode};
  const std::optional<QString> answer = handlerOf(&Handlers::textInput)(request);
  if (ok) *ok = answer.has_value();
  // A cancel and an accepted empty line both return an empty string; only *ok tells them apart.
  return answer.value_or(QString());
}

QColor getColor(const QColor& initial, QWidget* parent, const QString& title,
                QColorDialog::ColorDialogOptions options) {
  return handlerOf(&Handlers::colour)(ColourRequest{parent, title, initial, options});
}

std::optional<QColor> getColorWithPreview(const QColor& initial, QWidget* parent, const QString& title,
                                          std::function<void(const QColor&)> preview,
                                          QColorDialog::ColorDialogOptions options) {
  return handlerOf(&Handlers::colourPreview)(ColourPreviewRequest{parent, title, initial, std::move(preview), options});
}

int exec(QDialog& dialog) {
  // Once asking has ended the dialog is never shown and the result is 0, the same as a rejected
  // dialog.
  return handlerOf(&Handlers::exec)(dialog);
}

void endAsking() {
  // Set before any dialog is closed, so that code which runs on a rejection and asks something
  // further is answered with a cancel instead of opening a new box.
  endedFlag() = true;
  // Rejecting a dialog makes its exec() return, so the callers waiting on it continue along their
  // cancel path. Hidden dialogs are passed over.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible()) dialog->reject();
}

bool askingEnded() { return endedFlag(); }

}  // namespace dialogs
