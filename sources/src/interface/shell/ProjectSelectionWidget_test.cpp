// The start page: its form, the recent list rebuilt from the settings, the
// signals of its buttons and entries, and a change of language.

#include "interface/shell/ProjectSelectionWidget.h"

#include "interface/bus/WorldAccessor.h"
#include "interface/shell/ProjectFiles.h"
#include "interface/shell/ShellSettings.h"
#include "interface/testing/QtPrinters.h"
#include "interface/widgets/RecentProjectWidget.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// Every test gets its own page, temporary folder and cleared settings. The folder is declared
// before the page and so outlives it.
class StartPage : public ::testing::Test {
protected:
  void SetUp() override {
    // The page is a member and already exists at this point. Clearing is still early enough,
    // because the page reads the recent projects only in updateRecentProjects.
    shellSettings().clear();
    page.resize(600, 700);
  }

  // Three project files in the temporary folder, stored in this order.
  QStringList storeProjects(const QStringList& names) {
    QStringList paths;
    for (const QString& name : names) {
      paths << folder.filePath(name);
      QFile file(paths.back());
      // ASSERT_TRUE cannot be used here: it returns without a value, and this function returns the
      // paths.
      if (!file.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write " << paths.back().toStdString();
    }
    projectfiles::setRecentProjects(paths);
    return paths;
  }

  // Found by object name, so the name must match the form's: a missing child would be a null
  // pointer dereferenced here. The same holds for button().
  QListWidget& list() { return *page.findChild<QListWidget*>("recentProjectListWidget"); }
  // Goes from row to item to embedded widget, the way the page resolves a click. The row must
  // exist.
  RecentProjectWidget* entry(int row) {
    return qobject_cast<RecentProjectWidget*>(list().itemWidget(list().item(row)));
  }
  QStringList listedPaths() {
    QStringList paths;
    for (int row = 0; row < list().count(); ++row) paths << entry(row)->projectFilePath();
    return paths;
  }
  QPushButton& button(const char* name) { return *page.findChild<QPushButton*>(name); }

  QTemporaryDir folder;
  ProjectSelectionWidget page;
};

// The table holds what differs between the buttons; the loop checks the rest as common to all
// five. The text serves twice, as label and as tool tip.
TEST_F(StartPage, FormHasTheButtonsOfItsTable) {
  const struct {
    const char* name;
    const char* text;
    int maximumHeight;
  } buttons[] = {
      {"newProjectButton", "New project", 60},       {"openProjectButton", "Open project", 60},
      {"StartupManualButton", "Startup manual", 60}, {"videoTutorialButton", "Video tutorial", 60},
      {"ExamplesButton", "Examples", 34},
  };
  for (const auto& b : buttons) {
    // Names the button in a failure message, since all rows fail on the same source lines.
    SCOPED_TRACE(b.name);
    QPushButton& pushButton = button(b.name);
    EXPECT_EQ(pushButton.text(), b.text);
    EXPECT_EQ(pushButton.toolTip(), b.text);
    EXPECT_EQ(pushButton.maximumSize(), QSize(200, b.maximumHeight));
    EXPECT_EQ(pushButton.iconSize(), QSize(24, 24));
    EXPECT_FALSE(pushButton.icon().isNull());
    EXPECT_EQ(pushButton.styleSheet(), "text-align:left;");
    // The button's own style sheet sets only the alignment; the 12 points come from the page's
    // style sheet, which must therefore reach its children.
    EXPECT_EQ(pushButton.font().pointSize(), 12);
  }
  EXPECT_EQ(page.styleSheet(), "QPushButton{font-size: 12pt;}");
  auto* label = page.findChild<QLabel*>("recentProjectLabel");
  EXPECT_EQ(label->text(), "Recent projects");
  EXPECT_EQ(label->styleSheet(), "font-size: 12pt;");
  EXPECT_EQ(page.findChild<QLabel*>("banner")->size(), QSize(275, 123));
  EXPECT_EQ(list().horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_TRUE(list().uniformItemSizes());
}

TEST_F(StartPage, EmptyOrMissingSettingsGiveAnEmptyList) {
  page.updateRecentProjects("");
  EXPECT_EQ(list().count(), 0);
  // The first call found no stored value at all; this one stores a list without entries. The path
  // passed next is not stored, and naming it as the open project must not add a row.
  projectfiles::setRecentProjects({});
  page.updateRecentProjects("/somewhere/scan.vexa");
  EXPECT_EQ(list().count(), 0);
}

TEST_F(StartPage, ListsTheStoredProjectsThatExistInOrder) {
  const QStringList stored = storeProjects({"first.vexa", "second.vexa", "third.vexa"});
  // The middle file goes, so that a gap in the stored order is tested: of rows 0, 1 and 2, the
  // first and the third remain.
  ASSERT_TRUE(QFile::remove(stored[1]));
  page.updateRecentProjects("");
  EXPECT_EQ(listedPaths(), (QStringList{stored[0], stored[2]}));
  // The settings keep the missing entry: only a save drops it.
  EXPECT_EQ(projectfiles::recentProjects(), stored);

  // Rebuilding replaces the rows.
  page.updateRecentProjects("");
  // Two rows and not four: the second call clears the list before filling it.
  EXPECT_EQ(list().count(), 2);
}

TEST_F(StartPage, OnlyTheExactPathOfTheOpenProjectIsMarked) {
  const QStringList stored = storeProjects({"first.vexa", "second.vexa", "third.vexa"});
  page.updateRecentProjects(stored[1]);
  EXPECT_TRUE(entry(0)->isEnabled());
  // The disabled state is what marks the open project, and the click handler tests the same state.
  EXPECT_FALSE(entry(1)->isEnabled());
  EXPECT_TRUE(entry(2)->isEnabled());

  // Another letter case or another spelling of the folder is another path.
  for (const QString& other : {QString(stored[1]).replace("second", "Second"), QString(stored[1]).replace("/", "//")}) {
    // The stored paths are unchanged, so all three rows are listed again. With every slash
    // doubled, the path still leads to the same file on common systems, but the comparison is
    // between strings and finds no match.
    page.updateRecentProjects(other);
    for (int row = 0; row < list().count(); ++row) EXPECT_TRUE(entry(row)->isEnabled()) << other.toStdString();
  }
}

TEST_F(StartPage, ClickingAnEnabledEntryAsksToOpenIt) {
  const QStringList stored = storeProjects({"first.vexa", "second.vexa"});
  page.updateRecentProjects(stored[0]);
  page.show();
  // The rows need their final geometry before click positions are taken from them.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  QSignalSpy opened(&page, &ProjectSelectionWidget::openProject);

  // The enabled row is clicked first and the open project's row second. A count of one with the
  // path of row 1 thus shows that the second click emitted nothing.
  for (int row : {1, 0}) {
    const QRect rect = list().visualItemRect(list().item(row));
    // visualItemRect answers in viewport coordinates, so the click is sent to the viewport and not
    // to the list itself.
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, rect.center());
  }
  ASSERT_EQ(opened.count(), 1) << "the open project's entry emits nothing";
  EXPECT_EQ(opened[0][0].toString(), stored[1]);
}

TEST_F(StartPage, ProjectButtonsAnswerThePressHelpButtonsTheClick) {
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  QSignalSpy newProject(&page, &ProjectSelectionWidget::newProject);
  QSignalSpy open(&page, &ProjectSelectionWidget::open);
  // Press and release are sent apart: the count must be one after the press and still one after
  // the release, which rules out a second signal from the finished click.
  QTest::mousePress(&button("newProjectButton"), Qt::LeftButton);
  QTest::mousePress(&button("openProjectButton"), Qt::LeftButton);
  EXPECT_EQ(newProject.count(), 1);
  EXPECT_EQ(open.count(), 1);
  QTest::mouseRelease(&button("newProjectButton"), Qt::LeftButton);
  QTest::mouseRelease(&button("openProjectButton"), Qt::LeftButton);
  EXPECT_EQ(newProject.count(), 1);
  EXPECT_EQ(open.count(), 1);

  WorldAccessor* bus = WorldAccessor::instance();
  // The page calls static functions of the bus, so the requests are observed as signals of its
  // single instance.
  QSignalSpy manual(bus, &WorldAccessor::onOpenDocumentation);
  QSignalSpy video(bus, &WorldAccessor::onShowTutorialVideo);
  QSignalSpy examples(bus, &WorldAccessor::onOpenExamplesDir);
  QTest::mousePress(&button("StartupManualButton"), Qt::LeftButton);
  // Still zero with the button held down; the release below completes the click and brings the
  // count to one.
  EXPECT_EQ(manual.count(), 0);
  QTest::mouseRelease(&button("StartupManualButton"), Qt::LeftButton);
  QTest::mouseClick(&button("videoTutorialButton"), Qt::LeftButton);
  QTest::mouseClick(&button("ExamplesButton"), Qt::LeftButton);
  EXPECT_EQ(manual.count(), 1);
  EXPECT_EQ(video.count(), 1);
  EXPECT_EQ(examples.count(), 1);
}

// Every text of the page's context comes back marked.
class MarkingTranslator : public QTranslator {
public:
  // A QTranslator with nothing loaded reports itself empty, and installing an empty one announces
  // no language change.
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* sourceText, const char*, int) const override {
    // A null string means "no translation here", so texts of other contexts fall back to their
    // source text.
    return QByteArray(context) == "ProjectSelectionForm" ? QString("[fr] ") + sourceText : QString();
  }
};

TEST_F(StartPage, ALanguageChangeRetranslatesTheButtonsAndTheLabel) {
  MarkingTranslator translator;
  QApplication::installTranslator(&translator);  // posts the language change to the windows
  // Delivers the posted events now, so that the page's changeEvent has run before the texts are
  // compared.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
  EXPECT_EQ(button("newProjectButton").text(), "[fr] New project");
  EXPECT_EQ(button("ExamplesButton").toolTip(), "[fr] Examples");
  EXPECT_EQ(page.findChild<QLabel*>("recentProjectLabel")->text(), "[fr] Recent projects");
  // Removing the translator announces a language change again, and once that is delivered the
  // texts return to their source form.
  QApplication::removeTranslator(&translator);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
  EXPECT_EQ(button("videoTutorialButton").text(), "Video tutorial");
}

}  // namespace
