/*
 * Keeps the log lines [shownBegin_, shownEnd_) in the text area, one text block per line, and
 * moves that window over the index in tail_. Timer passes, scrolling and the two jumps all end in
 * insertLines, which grows the window at one end, and often in trimTo, which cuts the other. Once
 * the log is indexed, code that changes the text or the scroll bar sets adjusting_, so that
 * onScrolled does not take the movement for the user's and load more lines. Until indexed_ is set,
 * passes, jumps and scrolling do nothing.
 */
#include "LogViewerDialog.h"

#include "LogsFolder.h"
#include "ui_LogViewerForm.h"

#include "common/core/Log.h"
#include "common/core/UserMessage.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

constexpr int kPassIntervalMs = 500;

}  // namespace

QString newestLogIn(const QString& folder) {
  const QFileInfoList logs = QDir(folder).entryInfoList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
  QFileInfo newest;
  qint64 newestTime = 0;
  for (const QFileInfo& log : logs) {
    if (!log.isFile()) continue;
    // In name order, so that of two logs of the same second the later name wins.
    const qint64 time = log.lastModified().toSecsSinceEpoch();
    // The empty path marks that no candidate was taken yet, so the first log is accepted whatever
    // its time, even one before 1970.
    if (newest.filePath().isEmpty() || time >= newestTime) {
      newest = log;
      newestTime = time;
    }
  }
  return newest.filePath().isEmpty() ? QString() : newest.absoluteFilePath();
}

LogViewerDialog::LogViewerDialog(QWidget* parent, const LogViewLimits& limits)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::LogViewerForm>()),
      limits_(limits) {
  ui_->setupUi(this);
  // Written first, so that the newest log is this run's.
  KVR_LOG(info) << "Opening log viewer dialog";
  const QString folder = logfiles::logsFolderPath();
  tail_ = LogTail(newestLogIn(folder));
  KVR_LOG(info) << "Log file viewed is: " << kvr::excerpt(tail_.path().toStdString());

  QPlainTextEdit& text = *ui_->plainTextEdit;
  text.setReadOnly(true);
  // The window of lines is rewritten at both ends: an undo history would keep
  // every line ever shown.
  text.document()->setUndoRedoEnabled(false);
  connect(text.verticalScrollBar(), &QScrollBar::valueChanged, this, &LogViewerDialog::onScrolled);
  // The text area would only move its cursor within the window of lines.
  text.installEventFilter(this);
  connect(ui_->firstLinesButton, &QPushButton::clicked, this, &LogViewerDialog::showFirstLines);
  connect(ui_->lastLinesButton, &QPushButton::clicked, this, &LogViewerDialog::showLastLines);

  if (tail_.path().isEmpty()) {
    text.setPlainText(tr("No log file was found in the folder %1")
                          .arg(QString::fromStdString(kvr::excerpt(QDir::toNativeSeparators(folder).toStdString()))));
  } else if (QFileInfo(tail_.path()).size() < limits_.indexInBackgroundFrom) {
    tail_.update();
    showNewest();
  } else {
    text.setPlaceholderText(tr("Reading the log..."));
    // The thread fills an index of its own and leaves tail_ to the GUI thread, which may read its
    // path meanwhile. The shared pointer keeps the index alive until the queued call has copied
    // it.
    indexer_ = std::thread([this, path = tail_.path()] {
      auto index = std::make_shared<LogTail>(path);
      index->update(&stopIndexing_);
      // A stopped index covers only part of the log and must not be shown.
      if (stopIndexing_) return;
      // Runs on the GUI thread, unless the viewer has gone meanwhile (its
      // destructor waits for this thread, so `this` is still whole here).
      QMetaObject::invokeMethod(
          this,
          [this, index] {
            tail_ = *index;
            showNewest();
          },
          Qt::QueuedConnection);
    });
  }

  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, &LogViewerDialog::loadLog);
  timer->start(kPassIntervalMs);
}

LogViewerDialog::~LogViewerDialog() {
  // Set before the join, which would otherwise last until the whole log is indexed.
  stopIndexing_ = true;
  if (indexer_.joinable()) indexer_.join();
}

void LogViewerDialog::showNewest() {
  ui_->plainTextEdit->setPlaceholderText(QString());
  indexed_ = true;
  showWindow(std::max(0, tail_.linesRead() - limits_.shownAtOpen), tail_.linesRead());
  scrollToBottom();
}

void LogViewerDialog::showWindow(int first, int last) {
  adjusting_ = true;
  ui_->plainTextEdit->clear();
  // An empty window at `first` makes insertLines fill it afresh; if the read fails, it stays empty
  // there.
  shownBegin_ = shownEnd_ = first;
  insertLines(first, last, false);
  adjusting_ = false;
}

void LogViewerDialog::showFirstLines() {
  if (tail_.path().isEmpty() || !indexed_) return;
  showWindow(0, std::min(tail_.linesRead(), limits_.shownAtOpen));
  QScrollBar* scrollBar = ui_->plainTextEdit->verticalScrollBar();
  adjusting_ = true;
  scrollBar->setValue(scrollBar->minimum());
  adjusting_ = false;
}

void LogViewerDialog::showLastLines() {
  if (tail_.path().isEmpty() || !indexed_) return;
  // The result is not needed: if the log cannot be opened, the jump goes to the last lines already
  // indexed.
  tail_.update();
  showNewest();
}

bool LogViewerDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->plainTextEdit && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // The modifiers must be exactly Ctrl, so Ctrl+Shift+Home still reaches the text area and
    // selects.
    if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)) {
      if (key->key() == Qt::Key_Home)
        showFirstLines();
      else
        showLastLines();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void LogViewerDialog::loadLog() {
  if (tail_.path().isEmpty() || !indexed_) return;
  const int before = tail_.linesRead();
  if (!tail_.update()) return;
  const int last = tail_.linesRead();
  if (last == before) return;
  QScrollBar* scrollBar = ui_->plainTextEdit->verticalScrollBar();
  // Taken before anything is inserted, because new lines raise the maximum and the view would no
  // longer count as at the bottom.
  const bool atBottom = scrollBar->value() == scrollBar->maximum();
  if (shownEnd_ != before) {
    // The window ends before the log: the user has read earlier lines. Back
    // at the bottom, the window moves on, and follows once it has caught up.
    if (atBottom) {
      loadLater();
      if (shownEnd_ == last) scrollToBottom();
    }
    return;
  }
  if (!atBottom) {
    // The user has scrolled up to read: new lines arrive without moving the
    // view, as long as the window has room for them.
    const int room = limits_.maxShown - (shownEnd_ - shownBegin_);
    // With 90 lines shown and maxShown = 120, only 30 of 100 new lines go in. The window then ends
    // before the log, and later passes take the branch above.
    if (room > 0) keepingView([&] { insertLines(shownEnd_, std::min(last, shownEnd_ + room), false); });
    return;
  }
  adjusting_ = true;
  if (last - shownEnd_ > limits_.loadStep) {
    // More than a step at once: show the newest part, the rest on demand.
    ui_->plainTextEdit->clear();
    shownBegin_ = shownEnd_ = std::max(shownEnd_, last - limits_.shownAtOpen);
  }
  // If this read fails, shownEnd_ stays behind the index, and a later pass that finds new lines
  // catches up through loadLater.
  insertLines(shownEnd_, last, false);
  trimTo(limits_.maxShown, true);
  adjusting_ = false;
  scrollToBottom();
}

void LogViewerDialog::onScrolled(int value) {
  if (adjusting_ || !indexed_) return;
  const QScrollBar* scrollBar = ui_->plainTextEdit->verticalScrollBar();
  // When all the text fits the view, minimum and maximum are equal, and earlier lines are loaded
  // first.
  if (value == scrollBar->minimum() && shownBegin_ > 0)
    loadEarlier();
  else if (value == scrollBar->maximum() && shownEnd_ < tail_.linesRead())
    loadLater();
}

void LogViewerDialog::loadEarlier() {
  keepingView([this] {
    // With loadStep = 40 and maxShown = 120, [910, 1000) grows to [870, 1000), then loses its last
    // 10 lines.
    if (insertLines(std::max(0, shownBegin_ - limits_.loadStep), shownBegin_, true)) trimTo(limits_.maxShown, false);
  });
}

void LogViewerDialog::loadLater() {
  keepingView([this] {
    if (insertLines(shownEnd_, std::min(tail_.linesRead(), shownEnd_ + limits_.loadStep), false))
      trimTo(limits_.maxShown, true);
  });
}

bool LogViewerDialog::insertLines(int first, int last, bool atStart) {
  if (first >= last) return true;
  std::vector<LogLineLook> lines;
  lines.reserve(static_cast<size_t>(last - first));
  // All lines are read before the document is touched, so a failure leaves it as it was. The count
  // is checked too, because readLines cuts the range to what is indexed and still returns true.
  if (!tail_.readLines(first, last, [&](int number, const QByteArray& line) { lines.push_back(logLineLook(number, line)); }) ||
      static_cast<int>(lines.size()) != last - first)
    return false;
  QTextCursor cursor(ui_->plainTextEdit->document());
  cursor.beginEditBlock();
  // An empty document still has one blank block, which takes the first appended line. Taken before
  // the loop, as the bounds change only after it.
  const bool empty = shownBegin_ == shownEnd_;
  cursor.movePosition(atStart && !empty ? QTextCursor::Start : QTextCursor::End);
  bool firstLine = true;
  for (const LogLineLook& line : lines) {
    // Appended lines each open a block of their own; prepended ones close
    // theirs, which leaves the cursor before the window's old first line.
    if (!atStart && !(empty && firstLine)) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertText(line.prefix, QTextCharFormat());
    cursor.insertText(line.text, line.format);
    if (atStart && !empty) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    firstLine = false;
  }
  cursor.endEditBlock();
  if (empty) {
    shownBegin_ = first;
    shownEnd_ = last;
  } else if (atStart) {
    shownBegin_ = first;
  } else {
    shownEnd_ = last;
  }
  return true;
}

// Needs count to be less than the number of lines held, so that a block remains to cut at; trimTo
// sees to that.
void LogViewerDialog::removeLines(int count, bool fromStart) {
  QTextDocument* document = ui_->plainTextEdit->document();
  QTextCursor cursor(document);
  if (fromStart) {
    cursor.setPosition(document->findBlockByNumber(count).position(), QTextCursor::KeepAnchor);
    shownBegin_ += count;
  } else {
    const QTextBlock lastKept = document->findBlockByNumber(document->blockCount() - count - 1);
    // A block's length includes its separator, so this is the end of the last kept line's text.
    // The separator goes with the removed lines, leaving no blank block at the end.
    cursor.setPosition(lastKept.position() + lastKept.length() - 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    shownEnd_ -= count;
  }
  cursor.removeSelectedText();
}

void LogViewerDialog::trimTo(int maxLines, bool fromStart) {
  // At least one line is kept, even for a bound of 0.
  const int excess = shownEnd_ - shownBegin_ - std::max(1, maxLines);
  if (excess > 0) removeLines(excess, fromStart);
}

void LogViewerDialog::keepingView(const std::function<void()>& change) {
  QTextDocument* document = ui_->plainTextEdit->document();
  QScrollBar* scrollBar = ui_->plainTextEdit->verticalScrollBar();
  const int value = scrollBar->value();
  // The scroll bar counts lines as laid out, and a wrapped log line takes several. The place is
  // therefore remembered as a log line number and an offset within its block, which hold when
  // blocks are added or removed above.
  const QTextBlock top = document->findBlockByLineNumber(value);
  const int topLine = shownBegin_ + top.blockNumber();
  const int within = value - top.firstLineNumber();
  adjusting_ = true;
  change();
  const QTextBlock again = document->findBlockByNumber(std::max(0, topLine - shownBegin_));
  scrollBar->setValue(again.firstLineNumber() + within);
  adjusting_ = false;
}

void LogViewerDialog::scrollToBottom() {
  QScrollBar* scrollBar = ui_->plainTextEdit->verticalScrollBar();
  adjusting_ = true;
  scrollBar->setValue(scrollBar->maximum());
  adjusting_ = false;
}
