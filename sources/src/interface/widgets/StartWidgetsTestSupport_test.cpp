/*
 * Makes what the tests of the start widgets work on: a drawn splash picture, empty files and a
 * fixed Markdown text, with both writers returning false on failure so that a test can assert on
 * them.
 */
#include "StartWidgetsTestSupport_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace kvr::test {

bool writeSplashPicture(const QString& path, int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, width, height);
  gradient.setColorAt(0, QColor(24, 30, 44));
  gradient.setColorAt(1, QColor(58, 72, 96));
  painter.fillRect(picture.rect(), gradient);
  painter.setPen(QColor(226, 115, 60));
  painter.setBrush(Qt::NoBrush);
  // At 600 x 340 the circle spans y 65 to 175 and the text box y 180 to 230, which leaves the
  // bar's place from y 269 free.
  painter.drawEllipse(QPoint(width / 2, height / 2 - 50), 55, 55);
  QFont font;
  font.setPointSize(28);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, height / 2 + 10, width, 50), Qt::AlignCenter, "Pelorix");
  painter.end();
  return picture.save(path, "PNG");
}

bool touchFile(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  // Opening for writing creates the file and empties one already there; the destructor closes it.
  return file.open(QIODevice::WriteOnly);
}

QString versionHistoryMarkdown() {
  return "# Version history\n\n"
         "## 1.4.12\n\n"
         "- Faster preview of the radiographs\n"
         "- Autosave keeps the three newest copies\n\n"
         "## 1.4.11\n\n"
         "- Monte Carlo scatter runs can be cancelled\n";
}

}  // namespace kvr::test
