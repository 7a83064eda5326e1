#pragma once
// The About box: a modal, frameless dialog with rounded corners showing the
// product picture, the one-line description, the version and the support and
// web-site links. The support address and the product page are the settings
// "supportAddress" and "productWebPage"; a missing or unusable one shows a
// dash without a link.

#include <QDialog>
#include <QPixmap>
#include <QString>

#include "ui_AboutForm.h"

class AboutWidget : public QDialog {
  Q_OBJECT

public:
  AboutWidget(int major, int minor, int patch);
  ~AboutWidget() override;

  // The picture at the largest size that fits 700 x 700, proportions kept.
  static QPixmap fitPicture(const QPixmap& picture);
  // The rich text of the two link rows (the dash when there is nothing safe to link).
  static QString supportLinkText(const QString& address);
  static QString webSiteLinkText(const QString& page);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Ui::AboutForm ui;
  double radius = 0.0;
};
