#include "interface/shell/PreviewInSight.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

PreviewInSight::PreviewInSight(std::vector<QWidget*> pages, std::function<void()> inSight, QObject* parent)
    : QObject(parent), pages_(std::move(pages)), inSight_(std::move(inSight)) {
  for (QWidget* page : pages_) page->installEventFilter(this);
}

bool PreviewInSight::anyVisible() const {
  return std::any_of(pages_.begin(), pages_.end(), [](const QWidget* page) { return page->isVisible(); });
}

// A page is sent Show only once it is visible with its window: a tab
// switched to in a window not shown yet is not in sight.
bool PreviewInSight::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && static_cast<QWidget*>(watched)->isVisible()) inSight_();
  return false;
}
