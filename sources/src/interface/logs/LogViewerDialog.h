#pragma once
// Shows the log of the running program while it grows: the newest log of the
// logs folder, one numbered line per log line, errors in red and warnings in
// orange. Twice a second it appends what was written since, and it follows the
// end of the log while the user keeps the view at the bottom. It only reads
// the log.
//
// A log of any size opens at once on its newest lines: a large log is first
// indexed on a thread of its own, and the text area holds a window of at most
// LogViewLimits::maxShown lines. Scrolling to the top of the window loads the
// lines before it, scrolling to its bottom the lines after it; the far end of
// the window is dropped as it grows beyond its bound. The buttons "First
// lines" and "Last lines" (Ctrl+Home and Ctrl+End in the text) jump to either
// end of the log at once.
//
// The main window opens it as a window of its own:
//   auto* viewer = new LogViewerDialog();
//   viewer->setAttribute(Qt::WA_DeleteOnClose);
//   viewer->show();

#include "LogTail.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace Ui {
class LogViewerForm;
}

struct LogViewLimits {
  int shownAtOpen = 2000;  // the newest lines shown when the viewer opens
  int loadStep = 2000;     // lines loaded when the view reaches an end of its window
  int maxShown = 20000;    // lines the text area holds at most
  // A log of this size or more is indexed on a thread, not on the GUI thread.
  qint64 indexInBackgroundFrom = 4 << 20;
};

class LogViewerDialog : public QDialog {
  Q_OBJECT

public:
  explicit LogViewerDialog(QWidget* parent = nullptr, const LogViewLimits& limits = LogViewLimits());
  ~LogViewerDialog() override;

  // The log shown, chosen at construction; empty when the logs folder held none.
  QString viewedLogPath() const { return tail_.path(); }
  // False while a large log is first indexed in the background.
  bool logIndexed() const { return indexed_; }
  // The log lines the text area holds: [firstShownLine, endShownLine).
  int firstShownLine() const { return shownBegin_; }
  int endShownLine() const { return shownEnd_; }

  // The window at the log's first lines, the view at its top.
  void showFirstLines();
  // The window at the log's last lines (those written until now included),
  // the view at its bottom, so that it follows the log again.
  void showLastLines();

public slots:
  // Appends the lines written since the last call. A log that cannot be
  // opened changes nothing; the next call tries again.
  void loadLog();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void showNewest();
  // Replaces the window by the lines [first, last).
  void showWindow(int first, int last);
  void onScrolled(int value);
  void loadEarlier();
  void loadLater();
  // Reads lines [first, last) and puts them before or after the window; false
  // (and nothing changes) when they cannot all be read.
  bool insertLines(int first, int last, bool atStart);
  void removeLines(int count, bool fromStart);
  void trimTo(int maxLines, bool fromStart);
  // Runs `change` with the line at the top of the view kept there.
  void keepingView(const std::function<void()>& change);
  void scrollToBottom();

  std::unique_ptr<Ui::LogViewerForm> ui_;
  LogViewLimits limits_;
  LogTail tail_;
  int shownBegin_ = 0;
  int shownEnd_ = 0;
  bool indexed_ = false;
  bool adjusting_ = false;
  std::atomic<bool> stopIndexing_{false};
  std::thread indexer_;
};

// The log of `folder` modified last (whole seconds; the later name among
// equals), among its ".log" files: crash dumps and their module maps are not
// logs. Empty when there is none.
QString newestLogIn(const QString& folder);
