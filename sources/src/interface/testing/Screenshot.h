#pragma once
// Screenshots of windows, pages and viewers for their tests: the widget is
// shown, grabbed and written as "<build>/screenshots/<name>.png", where
// whoever writes the test looks at it.

#include <QImage>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

class QWidget;

namespace kvr::test {

// Shows the widget's window, waits until it is exposed, grabs the widget and
// writes the PNG. Fails when the window never appears, the file cannot be
// written, the image is one uniform colour, or a text of expectedTexts is not
// part of any text the widget shows (see shownTexts). Use it as
//   EXPECT_TRUE(kvr::test::takeScreenshot(page, "sourcePage", {"Voltage"}));
::testing::AssertionResult takeScreenshot(QWidget& widget, const QString& name,
                                          const QStringList& expectedTexts = {});

QString screenshotPath(const QString& name);

// Puts the program's own style sheet (":/dark.qss") on the application, so a
// screenshot shows the widget as the program shows it. The test links the
// resources library; false when the sheet is not there.
bool useProgramStyleSheet();

// True for a null image and for one whose pixels all have one colour.
bool isUniform(const QImage& image);

// Texts that the widget and its visible children show: labels, buttons, line
// edits (spin boxes included), group box titles, combo boxes, tab bars, text
// edits, and any other widget with a "text" property.
QStringList shownTexts(const QWidget& root);

}  // namespace kvr::test
