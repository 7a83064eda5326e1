// The help tile: its content and the address a left click opens.

#include "interface/shell/HelpWidget.h"

#include "interface/testing/QtPrinters.h"

#include <QDesktopServices>
#include <QLabel>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Receives what QDesktopServices would hand to the desktop.
class OpenedUrls : public QObject {
  Q_OBJECT

public:
  // URL handlers are global to the process, one per scheme. Qt calls the slot by its name, so
  // "open" must stay an invokable slot with that spelling.
  OpenedUrls() {
    for (const char* scheme : {"https", "http", "file"}) QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  // Gives back the same schemes the constructor took, so later tests do not reach this object.
  ~OpenedUrls() override {
    for (const char* scheme : {"https", "http", "file"}) QDesktopServices::unsetUrlHandler(scheme);
  }
  QList<QUrl> urls;

public slots:
  void open(const QUrl& url) { urls << url; }
};

TEST(HelpWidget, SetContentFillsTheTile) {
  HelpWidget tile;
  const QString title = QString::fromUtf8("Démarrer");
  tile.setContent(":/commonDark/about.svg", title, "How to begin", "https://pelorix.example/start");
  EXPECT_EQ(tile.findChild<QLabel*>("titleLabel")->text(), title);
  EXPECT_EQ(tile.findChild<QLabel*>("contentLabel")->text(), "How to begin");
  auto* icon = tile.findChild<QLabel*>("iconLabel");
  const QPixmap shown = icon->pixmap(Qt::ReturnByValue);
  ASSERT_FALSE(shown.isNull());
  // At most, not equal: keeping the proportions can leave one side shorter than the label.
  EXPECT_LE(shown.width(), icon->width());
  EXPECT_LE(shown.height(), icon->height());
}

// setContent is not called here, so these texts come from the form alone.
TEST(HelpWidget, FormTextsBeforeAnyContent) {
  HelpWidget tile;
  EXPECT_EQ(tile.findChild<QLabel*>("titleLabel")->text(), "Getting started");
  EXPECT_EQ(tile.findChild<QLabel*>("contentLabel")->text(),
            "Discover how to get started with Pelorix X-Ray simulation software");
}

TEST(HelpWidget, OnlyALeftClickWithAnAddressOpensIt) {
  OpenedUrls opened;
  HelpWidget tile;
  // The address is still empty at this point, so the press handler stops before it reaches
  // QDesktopServices.
  QTest::mouseClick(&tile, Qt::LeftButton);
  EXPECT_TRUE(opened.urls.isEmpty()) << "no address yet";

  // The space in the address is deliberate: tolerant parsing must accept it and encode it as %20.
  tile.setContent(":/commonDark/about.svg", "Manual", "Read it", "https://pelorix.example/manual page");
  QTest::mouseClick(&tile, Qt::RightButton);
  QTest::mouseClick(&tile, Qt::MiddleButton);
  EXPECT_TRUE(opened.urls.isEmpty());
  QTest::mouseClick(&tile, Qt::LeftButton);
  // Stops the test here if nothing was opened, since the next line reads the first entry.
  ASSERT_EQ(opened.urls.size(), 1);
  EXPECT_EQ(opened.urls[0], QUrl("https://pelorix.example/manual%20page")) << "parsed tolerantly";

  // An empty address replaces the earlier one. The list is not cleared, so a count still at 1
  // means that this click opened nothing.
  tile.setContent(":/commonDark/about.svg", "Manual", "Read it", "");
  QTest::mouseClick(&tile, Qt::LeftButton);
  EXPECT_EQ(opened.urls.size(), 1);
}

}  // namespace

#include "HelpWidget_test.moc"
