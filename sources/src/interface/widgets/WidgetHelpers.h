#pragma once
// Small helpers that editors, tabs and the scene tree share.

#include <QIcon>
#include <QSize>
#include <QString>

class QTableWidget;

// The size that shows every cell of the table without scroll bars: the
// vertical header and all columns wide, the horizontal header and all rows
// high, plus 2 pixels of frame on the height only. Callers fix the table's
// minimum and maximum size to it.
QSize getTableWidgetFullSize(const QTableWidget* table);

// A tool tip naming files or quoting a record shows their words as they are:
// Qt takes a tool tip that looks like markup ("<h1>" in a file's name) for
// rich text, so such a text goes as rich text that reads as the plain one.
QString plainToolTip(const QString& text);

// An icon holding the picture of the file for every mode and state, so that
// it looks the same when its item is disabled, selected or active.
QIcon createIconFromPixmap(const QString& path);
