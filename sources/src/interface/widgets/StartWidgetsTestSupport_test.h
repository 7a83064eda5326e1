#pragma once
// Pictures and files for the tests of the splash, the recent-project entry and
// the text dialog.

#include <QString>

class QWidget;

namespace kvr::test {

// A splash picture of width x height, written as PNG to path: a dark gradient
// with a clear band where the progress bar goes.
bool writeSplashPicture(const QString& path, int width = 600, int height = 340);

// An empty file, created with its folders.
bool touchFile(const QString& path);

// A version history in Markdown, as the resources folder ships one.
QString versionHistoryMarkdown();

}  // namespace kvr::test
