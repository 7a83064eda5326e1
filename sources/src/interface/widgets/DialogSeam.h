#pragma once
// Every modal box and dialog of the desktop program is asked for through these
// functions, never through QMessageBox, QFileDialog, QInputDialog,
// QColorDialog or QDialog::exec directly. Each kind of dialog has one
// replaceable handler; the default handlers show Qt's dialogs. Tests install
// handlers that answer at once and record what was asked
// (interface/testing/FakeDialogs.h), so no test ever waits on a box.
//
// The functions mirror Qt's static ones, so a call converts by its prefix:
//   QMessageBox::warning(this, tr("Error"), text)  ->  dialogs::warning(this, tr("Error"), text)
//   QFileDialog::getOpenFileName(this, caption, dir, filter)  ->  dialogs::getOpenFileName(...)
//   dialog.exec()  ->  dialogs::exec(dialog)
// GUI thread only.

#include <QColor>
#include <QColorDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/core/ScopedReplacement.h"

class QDialog;
class QWidget;

namespace dialogs {

enum class Kind { MessageBox, OpenFile, OpenFiles, SaveFile, ExistingFolder, TextInput, Colour, Dialog, ColourPreview };

// Readable name of a kind ("message box", "open file" ...), for test messages.
const char* kindName(Kind kind);

struct AddedButton {
  QString text;
  QMessageBox::ButtonRole role = QMessageBox::ActionRole;
};

struct MessageBoxRequest {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title;
  QString text;
  QString informativeText;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  // Shown after the standard buttons, in this order.
  std::vector<AddedButton> addedButtons;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  // Index into addedButtons; when set it wins over defaultButton.
  int defaultAddedButton = -1;
  QWidget* parent = nullptr;
};

// The button that closed the box: a standard button, or an added button by
// its index (button is then NoButton). Escape and closing the window give the
// box's escape button, as in Qt (Cancel when the box has one).
struct MessageBoxAnswer {
  QMessageBox::StandardButton button = QMessageBox::NoButton;
  int addedButton = -1;
};

struct FileRequest {
  Kind kind = Kind::OpenFile;  // OpenFile, OpenFiles, SaveFile or ExistingFolder
  QWidget* parent = nullptr;
  QString caption;
  QString directory;  // start folder, or start file for a save
  QString filter;
  QString selectedFilter;  // filter selected at the start
  QFileDialog::Options options;
  // Names beginning with a dot are listed too (OpenFile only).
  bool showHidden = false;
};

// The chosen paths, one for every kind but OpenFiles; none when cancelled.
struct FileAnswer {
  QStringList paths;
  QString selectedFilter;
};

struct TextInputRequest {
  QWidget* parent = nullptr;
  QString title;
  QString label;
  QString text;  // shown at the start
  QLineEdit::EchoMode echoMode = QLineEdit::Normal;
};

struct ColourRequest {
  QWidget* parent = nullptr;
  QString title;
  QColor initial;
  QColorDialog::ColorDialogOptions options;
};

// A colour picker whose caller follows the colour while the user picks it
// (a view that takes each colour at once). preview gets every colour the user
// moves to before the answer; on a cancel the caller puts its own colour back.
struct ColourPreviewRequest {
  QWidget* parent = nullptr;
  QString title;
  QColor initial;
  std::function<void(const QColor&)> preview;
  QColorDialog::ColorDialogOptions options;
};

// One handler per kind. An empty handler falls back to Qt's dialog.
struct Handlers {
  std::function<MessageBoxAnswer(const MessageBoxRequest&)> messageBox;
  std::function<FileAnswer(const FileRequest&)> file;                        // the four file kinds
  std::function<std::optional<QString>(const TextInputRequest&)> textInput;  // nullopt when cancelled
  std::function<QColor(const ColourRequest&)> colour;                        // invalid when cancelled
  std::function<int(QDialog&)> exec;                                         // the dialog's result code
  std::function<std::optional<QColor>(const ColourPreviewRequest&)> colourPreview;  // nullopt when cancelled
};

// Qt's dialogs, run modally.
Handlers qtHandlers();

// The handlers in use (Qt's until something replaces them).
Handlers& handlers();

// Replaces the handlers for its lifetime, then puts the previous ones back.
using ScopedHandlers = kvr::ScopedReplacement<Handlers, handlers>;

// Message boxes.
MessageBoxAnswer messageBox(const MessageBoxRequest& request);
QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::StandardButtons(
                                         QMessageBox::Yes | QMessageBox::No),
                                     QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                     QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// File and folder choosers; an empty result means cancelled.
QString getOpenFileName(QWidget* parent, const QString& caption = {}, const QString& directory = {},
                        const QString& filter = {}, QString* selectedFilter = nullptr,
                        QFileDialog::Options options = {});
// As getOpenFileName, listing the names that begin with a dot too.
QString getOpenFileNameShowingHidden(QWidget* parent, const QString& caption, const QString& directory,
                                     const QString& filter);
// The chooser Qt's handler runs for an OpenFile request that shows hidden
// names (Qt's static choosers cannot), not yet shown.
std::unique_ptr<QFileDialog> openFileDialogShowingHidden(const FileRequest& request);
QStringList getOpenFileNames(QWidget* parent, const QString& caption = {}, const QString& directory = {},
                             const QString& filter = {}, QString* selectedFilter = nullptr,
                             QFileDialog::Options options = {});
QString getSaveFileName(QWidget* parent, const QString& caption = {}, const QString& directory = {},
                        const QString& filter = {}, QString* selectedFilter = nullptr,
                        QFileDialog::Options options = {});
QString getExistingDirectory(QWidget* parent, const QString& caption = {}, const QString& directory = {},
                             QFileDialog::Options options = QFileDialog::ShowDirsOnly);

// One line of text; *ok (when given) tells whether the user accepted.
QString getText(QWidget* parent, const QString& title, const QString& label,
                QLineEdit::EchoMode echoMode = QLineEdit::Normal, const QString& text = {}, bool* ok = nullptr);

// An invalid colour means cancelled.
QColor getColor(const QColor& initial = Qt::white, QWidget* parent = nullptr, const QString& title = {},
                QColorDialog::ColorDialogOptions options = {});

// The accepted colour, or nullopt when cancelled; preview (may be empty) sees
// each colour the user moves to, before this returns.
std::optional<QColor> getColorWithPreview(const QColor& initial, QWidget* parent, const QString& title,
                                          std::function<void(const QColor&)> preview,
                                          QColorDialog::ColorDialogOptions options = {});

// Runs one of the program's own dialogs modally; returns its result code.
int exec(QDialog& dialog);

// When the program ends by a signal nothing is asked any more: the dialogs
// open close as cancelled, and every later request is answered at once as
// cancelled (no button, no file, Rejected) without a handler, so that no box
// holds the end (one a worker's late error would open while the program
// waits for its work). For the rest of the process.
void endAsking();
bool askingEnded();

}  // namespace dialogs
