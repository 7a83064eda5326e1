#pragma once
// A one-line label whose text, when wider than the label, scrolls to the left
// as a ticker with fading edges. With scrolling turned off a text that is too
// wide stands still and fades out at the right edge, or, with an elide mode,
// is cut with an ellipsis.
//
// It draws with a default font of its own point size and weight (setFontSize,
// setBold), not with the widget's font.

#include <QString>
#include <QTimer>
#include <QWidget>

class ScrollLabel : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString text READ text WRITE setText)
  Q_PROPERTY(QString separator READ separator WRITE setSeparator)

public:
  explicit ScrollLabel(QWidget* parent = nullptr);

  // The label is narrower than its text (after the left margin).
  bool isTextTooWide() const;
  QSize minimumSizeHint() const override;
  // Room for the whole text: a layout that has the room shows it uncut.
  QSize sizeHint() const override;

signals:
  void labelTextChanged(QString text);

public slots:
  QString text() const;
  void setText(QString text);
  QString separator() const;
  void setSeparator(QString separator);
  void setFontSize(int s);
  void setBold(bool b);
  // Takes effect at the next update of the scrolling state (text, size, font).
  void setScrolling(bool enabled);
  // How a text too wide for a label that does not scroll is cut; the default,
  // Qt::ElideNone, fades it out instead.
  void setElideMode(Qt::TextElideMode mode);
  // The text as drawn when the label does not move: elided where it is cut.
  QString displayedText() const;
  void timer_timeout();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void updateScrolling();
  void updateMinimumSize();
  bool isElided() const;
  QFont labelFont() const;

  QString text_;
  QString separator_ = QStringLiteral("  -  ");
  int leftMargin_ = 0;
  bool scrollingNeeded_ = false;
  bool scrollingEnabled_ = true;
  Qt::TextElideMode elideMode_ = Qt::ElideNone;
  // Pixels scrolled; negative while the ticker waits before it starts moving.
  int offset_ = 0;
  QTimer timer_{this};
  int fontSize_ = 8;
  bool bold_ = false;
};
