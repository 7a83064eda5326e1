// The splash screen, the recent-project entry and the text dialog.

#include "interface/widgets/RecentProjectWidget.h"
#include "interface/widgets/ScrollLabel.h"
#include "interface/widgets/SplashScreenWidget.h"
#include "interface/widgets/TextEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

#include "StartWidgetsTestSupport_test.h"
#include "interface/testing/QtPrinters.h"

namespace {

// Gives each test a splash set up from a picture of 600 x 340 in a temporary folder, so that the
// expected geometry follows from known numbers. The splash is owned by window, which deletes it
// when the fixture goes.
class Splash : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QWidget window;
  SplashScreenWidget* splash = nullptr;

  void SetUp() override {
    const QString picture = dir.filePath("splash.png");
    // A failure here ends SetUp with splash still null; googletest then does not run the test's
    // body.
    ASSERT_TRUE(kvr::test::writeSplashPicture(picture, 600, 340));
    splash = new SplashScreenWidget(&window);
    splash->setup(picture.toStdString(), 1, 4, 12);
  }
  // The splash keeps its bar and label private, so the tests find them as its children, by type.
  QProgressBar* bar() const { return splash->findChild<QProgressBar*>(); }
  QLabel* version() const { return splash->findChild<QLabel*>(); }
};

TEST_F(Splash, PictureBarAndVersionWhereThePictureLeavesRoom) {
  EXPECT_EQ(splash->parentWidget(), &window);
  EXPECT_EQ(splash->pixmap().size(), QSize(600, 340));
  ASSERT_NE(bar(), nullptr);
  EXPECT_EQ(bar()->geometry(), QRect(60, 340 - 71, 600 - 120, 21));
  EXPECT_EQ(bar()->alignment(), Qt::AlignCenter);
  EXPECT_EQ(bar()->value(), 0);
  EXPECT_EQ(bar()->maximum(), 100);
  EXPECT_TRUE(bar()->isEnabled());
  EXPECT_EQ(bar()->styleSheet(), "QProgressBar::chunk { background-color: #E2733C;  }");

  ASSERT_NE(version(), nullptr);
  EXPECT_EQ(version()->text(), "Version 1.4.12");
  EXPECT_EQ(version()->font().pointSize(), 14);
  EXPECT_EQ(version()->geometry(), QRect(0, 20, 600 - 20, QFontMetrics(version()->font()).height()));
  EXPECT_EQ(version()->alignment(), Qt::AlignRight | Qt::AlignVCenter);
}

TEST_F(Splash, ClicksAreSwallowedUntilTheLoadingEnds) {
  splash->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(splash));
  QTest::mouseClick(splash, Qt::LeftButton);
  QTest::mouseDClick(splash, Qt::LeftButton);
  // The filter looks at the kind of event and not at the button, so a right click must be
  // swallowed as well.
  QTest::mouseClick(splash, Qt::RightButton);
  EXPECT_TRUE(splash->isVisible()) << "a click closed the splash while loading";

  splash->finishProgress();
  EXPECT_FALSE(bar()->isVisible());
  EXPECT_TRUE(splash->isVisible()) << "its owner hides it";
  // The flag is cleared by now, so the same click that did nothing above passes the filter and
  // hides the splash.
  QTest::mouseClick(splash, Qt::LeftButton);
  EXPECT_FALSE(splash->isVisible()) << "a click closes a splash screen again";
}

TEST_F(Splash, FullProgressFillsTheBar) {
  splash->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(splash));
  splash->setProgress(100);
  EXPECT_EQ(bar()->value(), 100);
  const QImage drawn = bar()->grab().toImage();
  const QRgb chunk = qRgb(0xE2, 0x73, 0x3C);
  // The samples lie 8 pixels from either end, x 8 and 472 on a bar 480 wide, away from the centred
  // text.
  for (int x : {8, drawn.width() - 8}) EXPECT_EQ(drawn.pixel(x, drawn.height() / 2), chunk) << "x " << x;

  splash->setProgress(50);
  const QImage half = bar()->grab().toImage();
  EXPECT_EQ(half.pixel(8, half.height() / 2), chunk);
  // At 50 the chunk ends near x 240, so the right sample at 472 must show another colour.
  EXPECT_NE(half.pixel(half.width() - 8, half.height() / 2), chunk);
}

// Fills an entry from an empty file whose base name holds a dot: a name cut at the first dot would
// read "my", one cut at the last reads "my.project".
class RecentEntry : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QString path;
  RecentProjectWidget entry;

  void SetUp() override {
    path = dir.filePath("scans/my.project.vexa");
    ASSERT_TRUE(kvr::test::touchFile(path));
    entry.setProjectFile(path);
  }
  // The entry has several labels of the same type, so a part is found by type and object name
  // together; the result is null if no child matches both.
  template <typename T>
  T* child(const char* name) const {
    return entry.findChild<T*>(name);
  }
  // Images of different formats compare unequal in Qt, so the icon and the picture it is compared
  // with are both converted to ARGB32.
  QImage icon() const { return child<QLabel>("label")->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32); }
};

TEST_F(RecentEntry, ShowsTheNameThePathAndTheDates) {
  auto* name = child<ScrollLabel>("projectNameLabel");
  auto* where = child<ScrollLabel>("projectPathLabel");
  ASSERT_TRUE(name && where);
  EXPECT_EQ(name->text(), "my.project") << "the name ends at the extension";
  EXPECT_EQ(name->toolTip(), path) << "the whole path";
  EXPECT_EQ(name->minimumWidth(), 150);
  EXPECT_EQ(where->text(), path);
  EXPECT_EQ(where->toolTip(), path);
  EXPECT_EQ(entry.projectFilePath(), path);
  EXPECT_EQ(entry.toolTip(), "Open project my.project");

  const QFileInfo file(path);
  // The file was made moments ago, so the expected dates are read from the file system and not
  // written out here. The creation date goes through projectCreationTime, which has its own test
  // below.
  EXPECT_EQ(child<QLabel>("modificationDateLabel")->text(), file.lastModified().toString("dd/MM/yyyy-hh:mm"));
  EXPECT_EQ(child<QLabel>("creationDateLabel")->text(), projectCreationTime(path).toString("dd/MM/yyyy-hh:mm"));
  EXPECT_EQ(child<QLabel>("creationLabel")->text(), "Created:");
  EXPECT_EQ(child<QLabel>("modifiedLabel")->text(), "Last modified:");
  EXPECT_TRUE(entry.isEnabled());
}

TEST_F(RecentEntry, LongNamesStandStill) {
  auto* name = child<ScrollLabel>("projectNameLabel");
  entry.resize(260, 60);
  entry.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&entry));
  name->setText(QString(80, 'w'));
  // Checked before the timers: a timer at rest would prove nothing about a name that fits.
  EXPECT_TRUE(name->isTextTooWide());
  EXPECT_FALSE(name->findChild<QTimer*>()->isActive());
  EXPECT_FALSE(child<ScrollLabel>("projectPathLabel")->findChild<QTimer*>()->isActive());
}

TEST_F(RecentEntry, ANameTooLongForTheEntryEndsInAnEllipsis) {
  struct Case {
    QString base;
    // Whether the name is expected to lose its end at the entry width of 588 set below.
    bool cut;
  };
  // The name takes the room the dates leave it.
  const Case cases[] = {{"molar", false},
                        {"water_sphere_cone", false},
                        {"water_sphere_cone_with_an_aluminium_rod_behind_1mm_of_aluminium", true}};
  entry.resize(588, 60);
  entry.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&entry));
  auto* name = child<ScrollLabel>("projectNameLabel");
  auto* where = child<ScrollLabel>("projectPathLabel");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base.toStdString());
    const QString file = dir.filePath("deep/folders/of/scans/and/more/folders/" + c.base + ".vexa");
    ASSERT_TRUE(kvr::test::touchFile(file));
    entry.setProjectFile(file);
    // Lets pending layout work run, so that the label's width and the text shown belong to the new
    // file.
    QCoreApplication::processEvents();
    // The label keeps the full name as its text; the cut shows only in displayedText, and the
    // tooltip still gives the whole path.
    EXPECT_EQ(name->text(), c.base);
    EXPECT_EQ(name->toolTip(), file);
    const QString shown = name->displayedText();
    // Compares both ways: a long name must end in the ellipsis, and a short one must not.
    EXPECT_EQ(shown.endsWith(QChar(0x2026)), c.cut) << shown.toStdString();
    if (!c.cut) EXPECT_EQ(shown, c.base);
    QFont bold;
    bold.setPointSize(11);
    bold.setBold(true);
    // An ellipsis alone is not enough: measured in bold at 11 points, the shown text must also fit
    // the label's width.
    EXPECT_LE(QFontMetrics(bold).horizontalAdvance(shown), name->width());
    // The path keeps both ends.
    EXPECT_TRUE(where->displayedText().endsWith(".vexa"));
    EXPECT_EQ(where->toolTip(), file);
  }
}

TEST_F(RecentEntry, TheOpenProjectIsDisabledWithItsIcon) {
  // Kept from before the project is opened, to prove below that closing it brings the same icon
  // back.
  const QImage closedIcon = icon();
  entry.setProjectOpened(true);
  EXPECT_FALSE(entry.isEnabled());
  EXPECT_EQ(icon(), QPixmap(":/commonDark/projectOpened.svg").toImage().convertToFormat(QImage::Format_ARGB32));
  EXPECT_NE(icon(), closedIcon);
  entry.setProjectOpened(false);
  EXPECT_TRUE(entry.isEnabled());
  EXPECT_EQ(icon(), closedIcon);
  EXPECT_EQ(icon(), QPixmap(":/commonDark/project.svg").toImage().convertToFormat(QImage::Format_ARGB32));
}

TEST_F(RecentEntry, ALanguageChangeKeepsTheFilledInTexts) {
  const QString modified = child<QLabel>("modificationDateLabel")->text();
  QEvent change(QEvent::LanguageChange);
  // sendEvent delivers at once, so the texts can be checked right after it. The date, the name and
  // the tooltip were filled in by setProjectFile, and a retranslation must not replace them.
  QApplication::sendEvent(&entry, &change);
  EXPECT_EQ(child<QLabel>("modificationDateLabel")->text(), modified);
  EXPECT_EQ(child<ScrollLabel>("projectNameLabel")->text(), "my.project");
  EXPECT_EQ(entry.toolTip(), "Open project my.project");
}

// Only a file name that begins with .autosave_ counts as a copy and takes its folder's name:
// /data/water/ gives "water (autosave copy)". With ".autosave" further inside, as in
// water.autosave_notes, the name is kept like any other.
TEST(RecentProjectName, TheFileNameWithoutItsExtensionOrTheProjectOfAnAutosaveCopy) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"/data/foam/aluminium-foam.vexa", "aluminium-foam"},
      {"/data/teeth/molar.scan.vexa", "molar.scan"},
      {"/data/water/.autosave_2024_3_7_9_5_0.vexa", "water (autosave copy)"},
      {"/data/water/water.autosave_notes.vexa", "water.autosave_notes"},
  };
  for (const auto& c : cases) EXPECT_EQ(recentProjectName(c.path), c.name) << c.path;
}

// Each save writes a new file in place of the project file: its birth is the
// last save. The project was made with its folder.
TEST(ProjectCreationTime, IsTheFoldersBirthNotTheLastSave) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("scan");
  ASSERT_TRUE(QDir().mkpath(folder));
  // Without birth times there is nothing to compare, so the test is skipped and does not fail.
  if (!QFileInfo(folder).birthTime().isValid()) GTEST_SKIP() << "this file system keeps no birth times";
  const QString project = folder + "/scan.vexa";
  ASSERT_TRUE(kvr::test::touchFile(project));
  // Puts more than a second between the folder's birth and the save, so the two times can be told
  // apart by the 1000 ms asked for at the end.
  QTest::qWait(1100);
  // A save: written beside the project file and renamed over it.
  ASSERT_TRUE(kvr::test::touchFile(project + ".part"));
  // On Linux std::rename replaces an existing file, which QFile::rename refuses to do. The file
  // renamed into place brings its own birth time, later than the folder's.
  ASSERT_EQ(std::rename((project + ".part").toUtf8().constData(), project.toUtf8().constData()), 0);
  const QDateTime saved = QFileInfo(project).birthTime();
  ASSERT_TRUE(saved.isValid());
  EXPECT_EQ(projectCreationTime(project), QFileInfo(folder).birthTime());
  EXPECT_GE(projectCreationTime(project).msecsTo(saved), 1000) << "the last save's time";
}

TEST(TextEditor, ShowsMarkdownFormattedAndReadOnly) {
  TextEditor editor;
  EXPECT_EQ(editor.objectName(), "TextEditor");
  EXPECT_EQ(editor.windowTitle(), "TextEditor");
  EXPECT_EQ(editor.size(), QSize(768, 468));
  // indexOfSignal gives -1 for an unknown signature, so 0 or more means that the signal exists
  // with exactly this argument.
  EXPECT_GE(editor.metaObject()->indexOfSignal("error(QString)"), 0);

  editor.setMarkdown(kvr::test::versionHistoryMarkdown());
  editor.setReadOnly(true);
  auto* area = editor.findChild<QTextEdit*>("textEdit");
  ASSERT_NE(area, nullptr);
  const QTextDocument* document = area->document();
  const QTextBlock title = document->firstBlock();
  EXPECT_EQ(title.text(), "Version history");
  EXPECT_EQ(title.blockFormat().headingLevel(), 1);
  QStringList items;
  // Walks all blocks and keeps those that belong to a list, which leaves out the headings: two
  // items under 1.4.12 and one under 1.4.11.
  for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
    if (b.textList()) items << b.text();
  EXPECT_EQ(items, (QStringList{"Faster preview of the radiographs", "Autosave keeps the three newest copies",
                                "Monte Carlo scatter runs can be cancelled"}));
  EXPECT_FALSE(editor.toPlainText().contains('#')) << "Markdown marks are rendered, not shown";

  const QString before = editor.toPlainText();
  area->setFocus();
  // The keys go straight to the text area, where a writable one would take them; the text must
  // stay the same after both typing and deleting.
  QTest::keyClicks(area, "typed");
  QTest::keyClick(area, Qt::Key_Backspace);
  EXPECT_EQ(editor.toPlainText(), before);
  area->selectAll();
  area->copy();
  EXPECT_EQ(QApplication::clipboard()->text(), before) << "read-only text can still be copied";
}

TEST(TextEditor, PlainAndRichText) {
  TextEditor editor;
  editor.setText("<b>bold</b> and plain");
  EXPECT_EQ(editor.toPlainText(), "bold and plain");
  // A lone "<" is no tag, so this text must come back unchanged, while the <b> above is taken as
  // formatting and vanishes from the plain text.
  editor.setText("1 < 2");
  EXPECT_EQ(editor.toPlainText(), "1 < 2");
  editor.setReadOnly(false);
  auto* area = editor.findChild<QTextEdit*>("textEdit");
  // The typed mark goes in at the cursor, so the cursor is moved behind the 2 first.
  area->moveCursor(QTextCursor::End);
  QTest::keyClicks(area, "!");
  EXPECT_EQ(editor.toPlainText(), "1 < 2!");
}

}  // namespace
