/*
 * Fills the form's labels from the caller's content and keeps the address, which a later left
 * press hands to the desktop.
 */
#include "interface/shell/HelpWidget.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPixmap>
#include <QUrl>

HelpWidget::HelpWidget(QWidget* parent) : QWidget(parent) { ui.setupUi(this); }

HelpWidget::~HelpWidget() = default;

void HelpWidget::setContent(const QString& iconPath, const QString& title, const QString& description,
                            const QString& url) {
  title_ = title;
  description_ = description;
  // A path that gives no image yields a null pixmap; clearing then removes the icon of an earlier
  // call.
  const QPixmap icon(iconPath);
  if (icon.isNull())
    ui.iconLabel->clear();
  else
    ui.iconLabel->setPixmap(icon.scaled(ui.iconLabel->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
  ui.titleLabel->setText(title);
  ui.contentLabel->setText(description);
  url_ = url;
}

void HelpWidget::mousePressEvent(QMouseEvent* event) {
  // An empty address makes the tile inert.
  if (event->button() == Qt::LeftButton && !url_.isEmpty())
    QDesktopServices::openUrl(QUrl(url_, QUrl::TolerantMode));
}
