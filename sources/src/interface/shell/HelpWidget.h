#pragma once
// A clickable help tile: an icon, a bold title and a wrapped description; a
// left click opens the tile's address with the desktop's default handler.

#include <QString>
#include <QWidget>

#include "ui_HelpForm.h"

class HelpWidget : public QWidget {
  Q_OBJECT

public:
  explicit HelpWidget(QWidget* parent = nullptr);
  ~HelpWidget() override;

  // The icon is scaled to the icon label's current size, proportions kept.
  void setContent(const QString& iconPath, const QString& title, const QString& description, const QString& url);

protected:
  void mousePressEvent(QMouseEvent* event) override;

private:
  Ui::HelpForm ui;
  QString url_;
  QString title_;
  QString description_;
};
