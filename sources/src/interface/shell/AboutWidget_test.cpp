// The About box: version, frame, closing, the picture's proportions and the
// two links from the settings.

#include "interface/shell/AboutWidget.h"

#include "interface/shell/ShellSettings.h"
#include "interface/testing/QtPrinters.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class AboutWidgetTest : public ::testing::Test {
protected:
  // Boxes read the settings while being built, so a value left by an earlier test would change
  // what the next one shows.
  void SetUp() override { shellSettings().clear(); }
  // The name must be that of a label in the form, as the label found is dereferenced directly.
  static QString textOf(AboutWidget& box, const char* name) { return box.findChild<QLabel*>(name)->text(); }
};

TEST_F(AboutWidgetTest, ShowsTheVersionWithoutTitleBar) {
  AboutWidget box(1, 4, 12);
  EXPECT_EQ(textOf(box, "versionLabel"), "1.4.12");
  EXPECT_EQ(textOf(box, "subDescriptionLabel"), "X-ray tomography simulation software");
  EXPECT_EQ(box.parent(), nullptr);
  EXPECT_TRUE(box.isModal());
  EXPECT_TRUE(box.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowSystemMenuHint));
  EXPECT_EQ(box.styleSheet(), "QDialog { border-radius: 30px; border: 0px solid; }");
  // The temporary box lives until the end of the full expression, so its label is still valid when
  // the text is read.
  EXPECT_EQ(AboutWidget(2, 0, 105).findChild<QLabel*>("versionLabel")->text(), "2.0.105");
}

TEST_F(AboutWidgetTest, OkAndEscapeClose) {
  AboutWidget box(1, 4, 12);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  // The click travels through the button box's accepted signal to QDialog::accept, which hides the
  // dialog and sets the result.
  box.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), QDialog::Accepted);

  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  // Escape is handled by QDialog itself, which calls reject without going through the button box.
  QTest::keyClick(&box, Qt::Key_Escape);
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), QDialog::Rejected);
}

TEST_F(AboutWidgetTest, PicturesFit700KeepingTheirProportions) {
  // The smaller of the two ratios to 700 decides: 100 x 400 grows by 700/400 = 1.75 to 175 x 700,
  // while 1400 x 200 shrinks by half to 700 x 100. The square shows that small pictures are
  // enlarged too.
  const struct {
    QSize picture, fitted;
  } cases[] = {
      {{100, 400}, {175, 700}},
      {{1400, 200}, {700, 100}},
      {{350, 350}, {700, 700}},
  };
  for (const auto& c : cases) {
    QPixmap picture(c.picture);
    picture.fill(Qt::red);
    EXPECT_EQ(AboutWidget::fitPicture(picture).size(), c.fitted) << c.picture.width() << "x" << c.picture.height();
  }
  AboutWidget box(1, 4, 12);
  const QPixmap shown = box.findChild<QLabel*>("mainDescriptionLabel")->pixmap(Qt::ReturnByValue);
  const QPixmap original(":/icons/_vertical_couleur.png");
  ASSERT_FALSE(original.isNull());
  // The expected size is computed from the resource itself, so the picture can be replaced without
  // editing this test.
  EXPECT_EQ(shown.size(), original.size().scaled(700, 700, Qt::KeepAspectRatio));
}

TEST_F(AboutWidgetTest, LinksComeFromTheSettings) {
  const QString style = "<style>a:link {color: #039be5;}</style>";
  // Built before the settings are written, so both rows must fall back to the dash.
  AboutWidget unset(1, 4, 12);
  EXPECT_EQ(textOf(unset, "techSupportLinkLabel"), "-");
  EXPECT_EQ(textOf(unset, "webSiteLinkLabel"), "-");

  shellSettings().setValue("supportAddress", "support@pelorix.example");
  shellSettings().setValue("productWebPage", "https://pelorix.example/product?a=1&b=2");
  AboutWidget set(1, 4, 12);
  EXPECT_EQ(textOf(set, "techSupportLinkLabel"),
            style + "<a href=\"mailto:support@pelorix.example\">support@pelorix.example</a>");
  EXPECT_EQ(textOf(set, "webSiteLinkLabel"),
            style + "<a href=\"https://pelorix.example/product?a=1&amp;b=2\">Pelorix</a>");
  // The constructor never sets this property, so it has to come from the form; without it a click
  // would not open the browser.
  EXPECT_TRUE(set.findChild<QLabel*>("webSiteLinkLabel")->openExternalLinks());
}

// The links open in the desktop's handlers: a setting naming anything but a
// plain address or a web page gets no link.
TEST_F(AboutWidgetTest, OnlyPlainAddressesAndWebPagesAreLinked) {
  // The cases fail for different reasons: nothing at all, no "@", a blank, quotes and angle
  // brackets, slashes and a colon, and a second "@".
  for (const char* address : {"", "support", "a b@c.d", "x@y.z\"><script>", "file:///bin/sh", "a@b@c.d"})
    EXPECT_EQ(AboutWidget::supportLinkText(address), "-") << address;
  for (const char* page : {"", "file:///bin/sh", "javascript:alert(1)", "ftp://host/x", "https://", "pelorix.example"})
    EXPECT_EQ(AboutWidget::webSiteLinkText(page), "-") << page;
  EXPECT_TRUE(AboutWidget::webSiteLinkText("http://pelorix.example").endsWith(">Pelorix</a>"));
}

}  // namespace
