#pragma once
// Shows the log of the running program while it grows: the newest log of the
// logs folder, one numbered line per log line, errors in red and warnings in
// orange. Twice a second it appends what was written since, and it follows the
// end of the log while the user keeps the view at the bottom. It only reads
// the log.
//
// The main window opens it as a window of its own:
//   auto* viewer = new LogViewerDialog();
//   viewer->setAttribute(Qt::WA_DeleteOnClose);
//   viewer->show();

#include "LogTail.h"

#include <QDialog>
#include <QString>

#include <memory>

class QPlainTextEdit;

namespace Ui {
class LogViewerForm;
}

class LogViewerDialog : public QDialog {
  Q_OBJECT

public:
  explicit LogViewerDialog(QWidget* parent = nullptr);
  ~LogViewerDialog() override;

  // The log shown, chosen at construction; empty when the logs folder held none.
  QString viewedLogPath() const { return tail_.path(); }

public slots:
  // Appends the lines written since the last call. A log that cannot be
  // opened changes nothing; the next call tries again.
  void loadLog();

private:
  std::unique_ptr<Ui::LogViewerForm> ui_;
  LogTail tail_;
};

// One pass of the viewer: appends the log's new lines to the view, which keeps
// its place unless it was at the bottom, where it stays. False when the log
// cannot be opened.
bool appendNewLogLines(LogTail& tail, QPlainTextEdit& view);

// The log of `folder` modified last (whole seconds; the later name among
// equals), among its ".log" files: crash dumps and their module maps are not
// logs. Empty when there is none.
QString newestLogIn(const QString& folder);
