#pragma once
// Small helpers that editors, tabs and the scene tree share.

#include <QIcon>
#include <QSize>
#include <QString>

#include <string>

class QTableWidget;

// A name of the project (a part's, a material's, a record's, a file's) as
// the window draws it in a tree, a list, a page or a box: itself up to 100
// characters, a longer one by its first 60 and last 40 around "..."
// (kvr::excerpt), ends of line as spaces. Drawing shapes every character of
// its text: a name of megabytes, which a project file may hold, would hold
// the window for minutes. The whole name stays in the World, for the edits
// and the file.
QString shownName(const std::string& name);
QString shownName(const QString& name);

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
