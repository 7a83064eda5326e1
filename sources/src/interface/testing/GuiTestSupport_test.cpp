// The support every desktop-program test relies on: user folders away from the
// user's own, the uniform-image check and the texts a screenshot must show.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "interface/testing/Screenshot.h"

namespace {

bool isBelowTemp(const QString& path) {
  // The added slash makes this a test on whole folder names: with a temporary folder /tmp, /tmp/a
  // passes and /tmpfoo/a does not.
  return QDir::cleanPath(path).startsWith(QDir::cleanPath(QDir::tempPath()) + "/");
}

TEST(GuiTestSupport, UserFoldersAndSettingsLiveInATemporaryFolder) {
  // Ends the test at once when the application object is no QApplication, since the checks below
  // rely on the set-up made around it.
  ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
  for (const char* variable :
       {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
    const QString path = qEnvironmentVariable(variable);
    EXPECT_TRUE(isBelowTemp(path)) << variable << " = " << path.toStdString();
    EXPECT_TRUE(QDir(path).exists()) << variable;
  }
  // A default-constructed QSettings derives its file from the organization and application names,
  // so this covers the names and the redirected folders together.
  EXPECT_TRUE(isBelowTemp(QSettings().fileName())) << QSettings().fileName().toStdString();
  EXPECT_TRUE(isBelowTemp(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
  // The mask keeps the permission bits of group and others and ignores those of the owner, which
  // may hold any value.
  EXPECT_EQ(QFile::permissions(qEnvironmentVariable("XDG_RUNTIME_DIR")) & 0x0077, 0)
      << "the runtime folder must be private";
  EXPECT_EQ(QCoreApplication::organizationName(), "Kelvara");
  EXPECT_EQ(QCoreApplication::applicationName(), "Pelorix");
}

TEST(GuiTestSupport, UniformImages) {
  QImage image(8, 5, QImage::Format_RGB32);
  image.fill(Qt::darkGray);
  EXPECT_TRUE(kvr::test::isUniform(image));
  EXPECT_TRUE(kvr::test::isUniform(QImage()));
  // Changes only the last pixel of the 8 by 5 image, so a scan that stops short of the final row
  // or column would be caught.
  image.setPixel(7, 4, qRgb(0, 0, 0));
  EXPECT_FALSE(kvr::test::isUniform(image));
}

TEST(GuiTestSupport, ShownTextsLeaveHiddenWidgetsOut) {
  QWidget page;
  auto* layout = new QVBoxLayout(&page);
  layout->addWidget(new QLabel("Voltage"));
  layout->addWidget(new QPushButton("Apply"));
  layout->addWidget(new QLineEdit("25.4 mm"));
  auto* hidden = new QLabel("Secret");
  layout->addWidget(hidden);
  // The page itself is never shown. Visibility is judged relative to the page, so the other
  // children count as shown and only this explicitly hidden label drops out.
  hidden->hide();
  // A bare QWidget matches none of the widget classes that are read by type, so its text can only
  // come through the property lookup.
  auto* ticker = new QWidget;  // a widget of the program's own with a "text" property
  ticker->setProperty("text", QString("Ticker"));
  layout->addWidget(ticker);
  const QStringList texts = kvr::test::shownTexts(page);
  EXPECT_TRUE(texts.contains("Voltage"));
  EXPECT_TRUE(texts.contains("Apply"));
  EXPECT_TRUE(texts.contains("25.4 mm"));
  EXPECT_TRUE(texts.contains("Ticker"));
  EXPECT_FALSE(texts.contains("Secret"));
}

TEST(GuiTestSupport, ScreenshotFailsOnAUniformImageAndOnAMissingText) {
  QWidget blank;
  blank.resize(60, 40);
  const auto uniform = kvr::test::takeScreenshot(blank, "testing_blank");
  EXPECT_FALSE(uniform);
  EXPECT_NE(std::string(uniform.message()).find("uniform colour"), std::string::npos)
      << uniform.message();
  // The picture is written before it is judged, so the file exists although the screenshot failed.
  EXPECT_TRUE(QFile::exists(kvr::test::screenshotPath("testing_blank")));

  QLabel label("Voltage");
  const auto missing = kvr::test::takeScreenshot(label, "testing_label", {"Voltage", "Current"});
  EXPECT_FALSE(missing);
  // The quotes are part of the search: the message puts them around the texts that are missing.
  EXPECT_NE(std::string(missing.message()).find("\"Current\""), std::string::npos)
      << missing.message();
  // An expected text needs to be only a part of a shown one: "Volt" is found in "Voltage".
  EXPECT_TRUE(kvr::test::takeScreenshot(label, "testing_label", {"Volt"}));
}

}  // namespace
