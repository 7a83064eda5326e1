/*
 * Shows a widget, saves its picture and checks both the picture and the widget. takeScreenshot
 * runs the whole path: it exposes the window, grabs the widget, writes the PNG, then tests the
 * pixels with isUniform and the texts with shownTexts and missingTexts. Texts are read from the
 * widget objects and not recognised in the image, so neither check replaces the other. shownTexts
 * and isUniform also work alone, without a window on the screen.
 */
#include "interface/testing/Screenshot.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>

#include <algorithm>

namespace kvr::test {

namespace {

constexpr int kExposeTimeoutMs = 5000;

// Headers and cells of a table: its texts are items, not child widgets.
void appendTableTexts(const QTableWidget& table, QStringList& texts) {
  const auto add = [&texts](const QTableWidgetItem* item) {
    // Qt gives null for a header or cell that was never given an item; such places add no text.
    if (item) texts << item->text();
  };
  for (int c = 0; c < table.columnCount(); ++c) add(table.horizontalHeaderItem(c));
  for (int r = 0; r < table.rowCount(); ++r) {
    add(table.verticalHeaderItem(r));
    for (int c = 0; c < table.columnCount(); ++c) add(table.item(r, c));
  }
}

// Items of a tree, every column.
void appendTreeTexts(const QTreeWidget& tree, QStringList& texts) {
  // The iterator only accepts a non-const tree; the items are only read here. It yields null after
  // the last item, which ends the loop.
  for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it)
    for (int c = 0; c < (*it)->columnCount(); ++c) texts << (*it)->text(c);
}

// Adds the texts of this one widget; shownTexts does the walk over the children. The first
// matching class wins, so subclasses are covered by their base. The property lookup comes last,
// and its type check drops widgets without a "text" property, whose variant is invalid.
void appendTexts(const QWidget& w, QStringList& texts) {
  if (auto* label = qobject_cast<const QLabel*>(&w))
    texts << label->text();
  else if (auto* button = qobject_cast<const QAbstractButton*>(&w))
    texts << button->text();
  else if (auto* edit = qobject_cast<const QLineEdit*>(&w))
    texts << edit->text();
  else if (auto* group = qobject_cast<const QGroupBox*>(&w))
    texts << group->title();
  else if (auto* combo = qobject_cast<const QComboBox*>(&w))
    texts << combo->currentText();
  else if (auto* textEdit = qobject_cast<const QTextEdit*>(&w))
    texts << textEdit->toPlainText();
  else if (auto* plain = qobject_cast<const QPlainTextEdit*>(&w))
    texts << plain->toPlainText();
  else if (auto* table = qobject_cast<const QTableWidget*>(&w))
    appendTableTexts(*table, texts);
  else if (auto* tree = qobject_cast<const QTreeWidget*>(&w))
    appendTreeTexts(*tree, texts);
  else if (auto* tabs = qobject_cast<const QTabBar*>(&w))
    for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
  else if (const QVariant text = w.property("text"); text.userType() == QMetaType::QString)
    texts << text.toString();  // the program's own text widgets (ScrollLabel)
}

// Matches by case-sensitive substring within a single shown text. With "Voltage" shown, and "Volt"
// and "Current" expected, the result is "Current".
QStringList missingTexts(const QStringList& shown, const QStringList& expected) {
  QStringList missing;
  for (const QString& text : expected) {
    const bool found = std::any_of(shown.begin(), shown.end(),
                                   [&](const QString& s) { return s.contains(text); });
    if (!found) missing << text;
  }
  return missing;
}

}  // namespace

QString screenshotPath(const QString& name) {
  // QStringLiteral takes only a string literal, so the folder must be a quoted macro fixed at
  // compile time.
  return QStringLiteral(PELORIX_SCREENSHOTS_DIR) + "/" + name + ".png";
}

bool isUniform(const QImage& image) {
  if (image.isNull()) return true;
  // One 32-bit format lets the rows be read as QRgb values whatever the source format was. An
  // image without alpha becomes opaque, so unused bits cannot make equal colours differ.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb first = argb.pixel(0, 0);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if (line[x] != first) return false;
  }
  return true;
}

QStringList shownTexts(const QWidget& root) {
  QStringList texts;
  appendTexts(root, texts);
  // findChildren descends through all levels. isVisibleTo asks whether the child would be visible
  // if root were shown, so a page that is still hidden can be examined; root's own text is added
  // without that question.
  for (const QWidget* child : root.findChildren<QWidget*>())
    if (child->isVisibleTo(&root)) appendTexts(*child, texts);
  return texts;
}

::testing::AssertionResult takeScreenshot(QWidget& widget, const QString& name,
                                          const QStringList& expectedTexts) {
  QWidget* window = widget.window();
  window->show();
  if (!QTest::qWaitForWindowExposed(window, kExposeTimeoutMs))
    return ::testing::AssertionFailure() << "the window of screenshot \"" << name.toStdString()
                                         << "\" was never shown";
  // Layouts and polishing that the show queued.
  QCoreApplication::processEvents();

  const QImage image = widget.grab().toImage();
  const QString path = screenshotPath(name);
  // Written before the checks below, so that a failed screenshot can still be looked at.
  if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !image.save(path, "PNG"))
    return ::testing::AssertionFailure() << "cannot write screenshot " << path.toStdString();
  ::testing::Test::RecordProperty("screenshot", path.toStdString());
  if (isUniform(image))
    return ::testing::AssertionFailure() << "screenshot " << path.toStdString() << " ("
                                         << image.width() << "x" << image.height()
                                         << ") is one uniform colour";
  const QStringList shown = shownTexts(widget);
  const QStringList missing = missingTexts(shown, expectedTexts);
  if (!missing.isEmpty())
    return ::testing::AssertionFailure()
           << "screenshot " << path.toStdString() << " lacks the texts \""
           << missing.join("\", \"").toStdString() << "\"; it shows \""
           << shown.join("\", \"").toStdString() << "\"";
  return ::testing::AssertionSuccess() << path.toStdString();
}

bool useProgramStyleSheet() {
  QFile sheet(":/dark.qss");
  if (!sheet.open(QIODevice::ReadOnly)) return false;
  // Replaces the style sheet of the whole application, so it stays in force for widgets of later
  // tests in the same process.
  qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
  return true;
}

}  // namespace kvr::test
