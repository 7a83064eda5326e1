#pragma once
// The application style: the platform's style, except that disabled icons are
// drawn as a dark grey silhouette (at most 40 % of full brightness) instead of
// the platform's washed-out copy, which reads badly on the dark theme.

#include <QProxyStyle>

class KelvaraQStyle : public QProxyStyle {
  Q_OBJECT

public:
  using QProxyStyle::QProxyStyle;
  ~KelvaraQStyle() override;

  QPixmap generatedIconPixmap(QIcon::Mode iconMode, const QPixmap& pixmap, const QStyleOption* option) const override;
};
