/*
 * Turns names, tool tips, tables and pictures into the form the window draws. The functions are
 * independent and keep no state.
 */
#include "interface/widgets/WidgetHelpers.h"

#include <QHeaderView>
#include <QPixmap>
#include <QTableWidget>
#include <QTextDocument>

#include "common/core/UserMessage.h"

QString shownName(const std::string& name) { return QString::fromStdString(kvr::excerpt(name)); }

QString shownName(const QString& name) { return shownName(name.toStdString()); }

QSize getTableWidgetFullSize(const QTableWidget* table) {
  int width = table->verticalHeader()->width();
  for (int c = 0; c < table->columnCount(); ++c) width += table->columnWidth(c);
  int height = table->horizontalHeader()->height() + 2;
  for (int r = 0; r < table->rowCount(); ++r) height += table->rowHeight(r);
  return {width, height};
}

QString plainToolTip(const QString& text) {
  // The conversion escapes the markup, so "<h1>" is drawn as those four characters;
  // WhiteSpaceNormal still lets long lines wrap.
  return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

QIcon createIconFromPixmap(const QString& path) {
  const QPixmap pixmap(path);
  QIcon icon;
  // Qt derives a missing mode from the pixmaps an icon has, so all 4 x 2 pairs are filled.
  for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
    for (QIcon::State state : {QIcon::Off, QIcon::On}) icon.addPixmap(pixmap, mode, state);
  return icon;
}
