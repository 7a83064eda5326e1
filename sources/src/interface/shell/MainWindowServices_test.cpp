// The main window's services: the manuals in the user's language, the tutorial
// video and the examples folder, the spectrum export, the update check, the
// log viewer and the log sending, and the notes of an installation or upgrade
// with the version history. Addresses handed to the desktop are caught by
// recording URL handlers.

#include "interface/shell/MainWindowTestSupport.h"

#include "common/core/Log.h"
#include "common/testsupport/TempDir.h"
#include "interface/app/FakeMaintenanceTool.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/logs/LogViewerDialog.h"
#include "interface/shell/DesktopOpener.h"
#include "interface/shell/ShellSettings.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/testing/QtPrinters.h"
#include "interface/widgets/TextEditor.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace {

using kvr::test::FakeDialogs;

// Catches what would go to the desktop's handlers of these schemes.
class UrlRecorder : public QObject {
  Q_OBJECT

public:
  // The handler is called by the slot's name, so the string must match the slot open(const QUrl&)
  // below. While it is set, QDesktopServices::openUrl() on one of these schemes calls that slot
  // instead of starting a program of the desktop.
  explicit UrlRecorder(QStringList schemes) : schemes_(std::move(schemes)) {
    for (const QString& scheme : schemes_) QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  // Handlers are registered for the whole process, not for a window, so they are taken off here.
  // The schemes then go back to the desktop before the next test sets its own recorder.
  ~UrlRecorder() override {
    for (const QString& scheme : schemes_) QDesktopServices::unsetUrlHandler(scheme);
  }

  // Addresses in the order they were asked for. The list grows until a test clears it.
  QList<QUrl> opened;

public slots:
  void open(const QUrl& url) { opened << url; }

private:
  // Kept so that the destructor unsets exactly the schemes the constructor set.
  QStringList schemes_;
};

// Each test prepares its settings and resource files first, then builds the window with start(),
// triggers a menu action or a WorldAccessor notification, and checks the recorded addresses and
// the boxes that FakeDialogs answered.
class WindowServices : public kvr::test::MainWindowTest {
protected:
  // A skip in the base class only leaves the base's own SetUp, so it has to be looked for here
  // before going on.
  void SetUp() override {
    MainWindowTest::SetUp();
    if (IsSkipped()) return;
    QDir(resources.path()).mkpath("doc");
  }
  // Not part of SetUp, so that a test can store the language or version before the window is
  // built. A window still held is destroyed only after the new one exists, which is why the tests
  // that loop reset it at the end of each round.
  void start() { window = makeWindow(); }
  Ui::MainWindow& ui() { return MainWindowProbe::ui(*window); }
  QString doc(const QString& name) const { return resources.path() + "/doc/" + name; }

  // Declared before the window and so destroyed after it: an address opened while the window goes
  // down is still caught.
  UrlRecorder urls{{"file", "http", "https"}};
  std::unique_ptr<MainWindow> window;
};

// Each row gets a fresh folder, language and window. With "Deutsch" stored and only English and
// French manuals there, one box names the language and the English manual opens all the same. With
// no file at all, that box is followed by a second one about the path.
TEST_F(WindowServices, ManualOfTheCurrentLanguageOrTheEnglishOneByItsPlainPath) {
  struct ManualCase {
    QString language;
    QStringList files;
    // Also decides how many addresses are expected: none when empty, otherwise exactly one.
    QString opened;       // file name under "doc", or empty for none
    QString languageBox;  // the text of the no-language box, when one comes
    bool failureBox;
  };
  const QString missing = "No documentation found for the current language ";
  const ManualCase cases[] = {
      {"english", {"Documentation_en.pdf", "Documentation_fr.pdf"}, "Documentation_en.pdf", "", false},
      {"", {"Documentation_fr.pdf", "Documentation_en.pdf"}, "Documentation_en.pdf", "", false},
      {QLocale("fr").nativeLanguageName(), {"Documentation_en.pdf", "Documentation_fr.pdf"}, "Documentation_fr.pdf",
       "", false},
      {"Deutsch", {"Documentation_en.pdf", "Documentation_fr.pdf"}, "Documentation_en.pdf", missing + "Deutsch",
       false},
      {"english", {}, "", missing + "english", true},
  };
  for (const ManualCase& c : cases) {
    SCOPED_TRACE(c.language.toStdString());
    // Emptied for each row, otherwise the last row, which has no files, would still find the
    // manuals of the row before.
    QDir(resources.path() + "/doc").removeRecursively();
    QDir(resources.path()).mkpath("doc");
    for (const QString& file : c.files) resources.writeFile("doc/" + file, "%PDF");
    shellSettings().setValue("language", c.language);
    start();
    // Cleared after the window is built, so that only what the menu action opens is counted.
    urls.opened.clear();

    FakeDialogs dialogs;
    // Both boxes carry the same title, so the last row needs two answers, and the texts checked
    // below tell them apart: the language first, then the failure.
    if (!c.languageBox.isEmpty()) dialogs.answerMessageBox(QMessageBox::Ok, "Opening help");
    if (c.failureBox) dialogs.answerMessageBox(QMessageBox::Ok, "Opening help");
    ui().actionUser_Manual->trigger();

    if (c.opened.isEmpty()) {
      EXPECT_TRUE(urls.opened.isEmpty());
    } else {
      ASSERT_EQ(urls.opened.size(), 1);
      // Canonical paths are compared, so a link in the path of the temporary folder makes no
      // difference.
      EXPECT_EQ(QFileInfo(urls.opened[0].toLocalFile()).canonicalFilePath(), QFileInfo(doc(c.opened)).canonicalFilePath());
    }
    // Serves as the index of the next expected box and, at the end, as their total: 0 for a manual
    // found at once, 1 for "Deutsch", 2 when no file is there. A box too many fails the last
    // check.
    std::size_t box = 0;
    if (!c.languageBox.isEmpty()) {
      EXPECT_EQ(dialogs.asked().at(box++).text, c.languageBox);
    }
    if (c.failureBox) {
      EXPECT_EQ(dialogs.asked().at(box++).text,
                "Cannot open user manual in: " + resources.path() + "/doc/Documentation_en.pdf");
    }
    EXPECT_EQ(dialogs.asked().size(), box);
    window.reset();
  }
}

// A manual that is there but that no program of the desktop opens: the box
// says so and where the file is, rather than that it cannot be found.
TEST_F(WindowServices, AManualWithoutAProgramToOpenItSaysWhereItIs) {
  resources.writeFile("doc/Documentation_en.pdf", "%PDF");
  resources.writeFile("doc/QuickStart_en.pdf", "%PDF");
  shellSettings().setValue("language", "english");
  start();
  QList<QUrl> tried;
  // Returning false stands for a desktop that could not open the file. The files exist, so the
  // boxes must give their place instead of calling them missing.
  desktop::ScopedOpener noViewer([&](const QUrl& url) {
    tried << url;
    return false;
  });
  FakeDialogs dialogs;
  dialogs.answerMessageBox(QMessageBox::Ok, "Opening help");
  dialogs.answerMessageBox(QMessageBox::Ok, "Opening help");
  ui().actionUser_Manual->trigger();
  ui().actionQuick_Start_Guide->trigger();
  ASSERT_EQ(dialogs.asked().size(), 2u);
  EXPECT_EQ(dialogs.asked()[0].text, "No program to open PDF files is installed. The user manual is here: " +
                                         QDir::toNativeSeparators(doc("Documentation_en.pdf")));
  EXPECT_EQ(dialogs.asked()[1].text, "No program to open PDF files is installed. The quick start guide is here: " +
                                         QDir::toNativeSeparators(doc("QuickStart_en.pdf")));
  // One attempt for each action: a refused file is not tried a second time.
  EXPECT_EQ(tried.size(), 2);
}

// The French manual is there but no French quick start, so a lookup that mixed up the two kinds of
// document would open the wrong file. The language box must come, then the English guide.
TEST_F(WindowServices, QuickStartGuideFollowsTheSameRules) {
  resources.writeFile("doc/QuickStart_en.pdf", "%PDF");
  resources.writeFile("doc/Documentation_fr.pdf", "%PDF");
  shellSettings().setValue("language", QLocale("fr").nativeLanguageName());
  start();
  FakeDialogs dialogs;
  dialogs.answerMessageBox(QMessageBox::Ok, "Opening help");
  ui().actionQuick_Start_Guide->trigger();
  EXPECT_EQ(dialogs.asked().at(0).text,
            "No quick start found for the current language " + QLocale("fr").nativeLanguageName());
  ASSERT_EQ(urls.opened.size(), 1);
  EXPECT_EQ(urls.opened[0], QUrl::fromLocalFile(resources.path() + "/doc/QuickStart_en.pdf"));
}

// The address setting is first absent, which gives a box and opens nothing, then present. Both
// later calls run without a box.
TEST_F(WindowServices, VideoNeedsItsAddressAndTheExamplesOpenAsAPlainFolder) {
  start();
  {
    FakeDialogs dialogs;
    dialogs.answerMessageBox(QMessageBox::Ok, "Video tutorial");
    WorldAccessor::notifyShowTutorialVideo();
    EXPECT_EQ(dialogs.asked().at(0).text, "No video tutorial is available.");
    EXPECT_TRUE(urls.opened.isEmpty());
  }
  // Stored after the window was built: the address has to be read at each request, not once at the
  // start.
  shellSettings().setValue("tutorialVideoUrl", "https://videos.example.org/pelorix-tutorial");
  WorldAccessor::notifyShowTutorialVideo();
  WorldAccessor::notifyOpenExamplesDir();
  EXPECT_EQ(urls.opened, (QList<QUrl>{QUrl("https://videos.example.org/pelorix-tutorial"),
                                      QUrl::fromLocalFile(resources.path() + "/examples")}));
}

TEST_F(WindowServices, SpectrumExportWritesBothTables) {
  start();
  World& world = MainWindowProbe::world(*window);
  world.source.type = 4;
  world.source.energy = 20000.0;
  world.filters.clear();
  world.detector.scintillator.formula = "He";
  world.detector.scintillator.density = 2.0;
  kvr::test::TempDir folder;
  const std::string prefix = folder.file("spectra");
  // The document computes the spectrum of the World as it is now off this
  // thread: the export asked meanwhile is written once it has come.
  MainWindowProbe::document(*window).refreshFigures();
  // Returns before the files exist if the spectrum is still pending: the window then waits for
  // spectrumReady or figuresFailed and saves from there.
  WorldAccessor::notifySaveSpectrum(QString::fromStdString(prefix));
  QFile full(QString::fromStdString(prefix + "_fullSpectrums.dat"));
  QFile components(QString::fromStdString(prefix + "_spectrumComponents.dat"));
  // The components table is written second, so once it exists the full table has been written too.
  ASSERT_TRUE(kvr::test::waitFor([&] { return components.exists(); }));
  ASSERT_TRUE(full.open(QFile::ReadOnly));
  ASSERT_TRUE(components.open(QFile::ReadOnly));
  EXPECT_TRUE(full.readLine().startsWith("#Energy(eV)\tSource(Xphotons.m-2.s-1)"));
  EXPECT_TRUE(components.readLine().startsWith("#Start energy(keV)\tStop energy(keV)"));
  // The header line has been read just above, so anything left is at least one line of data.
  EXPECT_FALSE(components.atEnd()) << "one line per band";
}

// A spectrum that failed is not computed again on the window's thread for
// its export: the failure is shown, and nothing is written.
TEST_F(WindowServices, TheExportOfAFailedSpectrumShowsTheFailureAndComputesNothing) {
  start();
  ProjectDocument& document = MainWindowProbe::document(*window);
  ProjectDocument::FigureComputations failing;
  // Replaces the computation with one that throws. The exception's text has to come back as the
  // document's spectrum error, which the export's box quotes in the last check.
  failing.spectrum = [](const World&, const RunControl&) -> std::optional<Spectrum> {
    throw std::runtime_error("No photon leaves the source");
  };
  document.setFigureComputations(failing);
  FakeDialogs dialogs;
  // Both answers are queued before the refresh, since the first box comes from the failed
  // computation itself, while the test waits, and the second from the export.
  dialogs.answerMessageBox(QMessageBox::Ok, "Could not refresh the simulation!");
  dialogs.answerMessageBox(QMessageBox::Ok, "Save spectrums");
  document.refreshFigures();
  // The failure must have arrived first: an export asked while the spectrum is pending would take
  // the waiting path instead of the one tested here.
  ASSERT_TRUE(kvr::test::waitFor([&] { return !document.spectrumPending(); }));
  // Counted after the failure, so that a computation started by the export would show as a
  // difference.
  const int computed = document.spectrumComputationsStarted();
  kvr::test::TempDir folder;
  const std::string prefix = folder.file("spectra");
  WorldAccessor::notifySaveSpectrum(QString::fromStdString(prefix));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(prefix + "_fullSpectrums.dat")));
  EXPECT_EQ(document.spectrumComputationsStarted(), computed);
  ASSERT_EQ(dialogs.askedTitles(), (QStringList{"Could not refresh the simulation!", "Save spectrums"}));
  EXPECT_EQ(dialogs.asked().back().text, "The spectrums are not saved:\nNo photon leaves the source");
}

// The four blocks share one window and one tool and must keep their order: the last one closes the
// window, and it relies on the version offered in the block before.
TEST_F(WindowServices, UpdateCheckNewerUpToDateOrFailedWithItsReason) {
  kvr::test::FakeMaintenanceTool tool;
  start();
  window->show();
  {
    // The same version as the running program, so the check finds nothing newer.
    tool.offerVersion("1.4.12");
    FakeDialogs dialogs;
    dialogs.answerMessageBox(QMessageBox::Ok, "No new version available");
    ui().actionCheckForUpdates->trigger();
    EXPECT_EQ(dialogs.asked().at(0).text, "No new version is available: Pelorix version 1.4.12 is up to date.");
    EXPECT_EQ(dialogs.asked().at(0).messageBox.parent, window.get());
  }
  {
    tool.answer("", "tool broken", 3);
    FakeDialogs dialogs;
    dialogs.answerMessageBox(QMessageBox::Ok, "Failed to check for new version");
    ui().actionCheckForUpdates->trigger();
    const QString text = dialogs.asked().at(0).text;
    const QString base = "Failed to check for new version of Pelorix software, please check logs";
    EXPECT_TRUE(text.startsWith(base + "\n\n")) << text.toStdString();
    // The 2 stands for the two line breaks after the fixed text, so at least one character of
    // reason must follow them.
    EXPECT_GT(text.size(), base.size() + 2) << "the reason follows";
  }
  {
    tool.offerVersion("1.5.0");
    FakeDialogs dialogs;
    // Declining returns before the upgrade is launched, so the window is not closed.
    dialogs.answerDialog(QDialog::Rejected);
    ui().actionCheckForUpdates->trigger();
    EXPECT_EQ(dialogs.asked().at(0).kind, dialogs::Kind::Dialog);
    EXPECT_TRUE(window->isVisible()) << "declined: the window stays";
  }
  {
    // The tool still offers 1.5.0 from the block above. Accepting launches it, and the window
    // closes only because that launch succeeded.
    FakeDialogs dialogs;
    dialogs.answerDialog(QDialog::Accepted);
    ui().actionCheckForUpdates->trigger();
    // The detached tool records its arguments when it gets to run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tool.recordedArguments() == QStringList{"--updater"}; },
                                kvr::test::kPatientMs));
    // Repeats the condition waited for, so that a timeout also prints the arguments that were
    // recorded.
    EXPECT_EQ(tool.recordedArguments(), QStringList{"--updater"});
    EXPECT_FALSE(window->isVisible()) << "the upgrade started: the window closes";
  }
}

TEST_F(WindowServices, OneLogViewerAtATimeTitledAfterTheWindowAndClosedWithIt) {
  start();
  // The viewer is created without a parent, so it is found among the top-level widgets. Hidden
  // ones are passed over, since a closed viewer may still await its deletion.
  const auto viewers = [] {
    QList<LogViewerDialog*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* viewer = qobject_cast<LogViewerDialog*>(widget); viewer && viewer->isVisible()) found << viewer;
    return found;
  };
  ui().actionView_log->trigger();
  // The second request finds the viewer open and only brings it forward, so the count stays at
  // one.
  ui().actionView_log->trigger();
  ASSERT_EQ(viewers().size(), 1);
  QPointer<LogViewerDialog> first = viewers()[0];
  EXPECT_EQ(first->windowTitle(), "Log viewer - Pelorix 1.4.12");
  MainWindowProbe::setProject(*window, "/data/sample.vexa", false);
  // The viewer's title is set through a direct connection to titleChanged, so it is already new
  // when this call returns. The project is marked unsaved, hence the asterisk.
  window->updateWindowTitle();
  EXPECT_EQ(first->windowTitle(), "Log viewer - sample.vexa* - Pelorix 1.4.12");

  first->close();
  // Closing only schedules the deletion, and no event loop runs here to carry it out, so the
  // deferred deletes are sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull()) << "deleted when closed";
  // Were the flag still set, the next request would take the branch for an open viewer and create
  // none.
  EXPECT_FALSE(MainWindowProbe::logViewerOpen(*window));
  ui().actionView_log->trigger();
  ASSERT_EQ(viewers().size(), 1);
  QPointer<LogViewerDialog> second = viewers()[0];
  // The signal alone is emitted, without closing the window: it is what the viewer's accept() is
  // connected to.
  emit window->closeWindow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(second.isNull()) << "closed with the window";
}

// Its title is the window's: it takes the language the user switches to, and back.
TEST_F(WindowServices, TheLogViewersTitleFollowsTheLanguage) {
  resources.installTestCatalogue();
  start();
  ui().actionView_log->trigger();
  QPointer<LogViewerDialog> viewer;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<LogViewerDialog*>(widget); found && found->isVisible()) viewer = found;
  ASSERT_FALSE(viewer.isNull());
  // Picks the language as a user would, through its menu entry. An entry already checked is left
  // alone.
  const auto choose = [this](const QString& language) {
    for (QAction* entry : ui().menuLanguages->actions())
      if (entry->text() == language && !entry->isChecked()) entry->trigger();
  };
  // The title is translated afresh each time it is set, so its own words change as well, not just
  // the part taken from the window.
  choose("français");
  EXPECT_EQ(viewer->windowTitle(), "Visionneuse de journaux - Pelorix 1.4.12");
  choose("english");
  EXPECT_EQ(viewer->windowTitle(), "Log viewer - Pelorix 1.4.12");
  viewer->close();
}

// Asked for again, the viewer that is open comes to the front: from behind
// the main window, or out of the task bar.
TEST_F(WindowServices, ViewLogBringsTheOpenViewerToTheFront) {
  start();
  window->show();
  ui().actionView_log->trigger();
  QPointer<QWidget> viewer;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (qobject_cast<LogViewerDialog*>(widget) && widget->isVisible()) viewer = widget;
  ASSERT_FALSE(viewer.isNull());
  // The viewer must be on the screen before the main window is activated, or its late appearance
  // could take the focus back.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));

  window->activateWindow();
  // Makes sure that the main window really is the active one, so that the next check can only pass
  // if the viewer comes forward.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, kvr::test::kPatientMs));
  ui().actionView_log->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == viewer; }, kvr::test::kPatientMs))
      << "the viewer stayed behind the main window";

  // Raising alone would leave a minimised viewer in the task bar: the request also has to clear
  // the minimised state.
  viewer->showMinimized();
  ui().actionView_log->trigger();
  EXPECT_FALSE(viewer->isMinimized());
  viewer->close();
}

TEST_F(WindowServices, SendLogsLogsItsLineAndRunsTheDialog) {
  start();
  kvr::log::CaptureSink log;
  FakeDialogs dialogs;
  dialogs.answerDialog(QDialog::Rejected);
  ui().actionSend_logs->trigger();
  EXPECT_TRUE(log.contains("Opening log sending dialog"));
  ASSERT_EQ(dialogs.asked().size(), 1u);
  // For a dialog that is not a message box, the text recorded here is its class name.
  EXPECT_EQ(dialogs.asked()[0].text, "LogSendingDialog");
}

// No version, an empty one and "1.4" all count as a new installation, while 1.4.11 counts as an
// upgrade. The same version shows nothing, and neither does a later one: 2.0.0 stays stored and is
// not lowered to 1.4.12.
TEST_F(WindowServices, NotesOfAnInstallationOrAnUpgradeOncePerVersion) {
  resources.writeFile("history.txt", "## 1.4.12\n- Faster previews\n");
  struct NotesCase {
    std::optional<QString> stored;  // nullopt: no setting
    QString notes;                  // empty: no notes
    QString storedAfter;
  };
  const QString installed = "Thank you for installing Pelorix version 1.4.12";
  const NotesCase cases[] = {
      {std::nullopt, installed, "1.4.12"},
      {QString(""), installed, "1.4.12"},
      {QString("1.4"), installed, "1.4.12"},
      {QString("1.4.11"), "Pelorix was upgraded from the version 1.4.11 to the version 1.4.12", "1.4.12"},
      {QString("1.4.12"), "", "1.4.12"},
      {QString("2.0.0"), "", "2.0.0"},
  };
  for (const NotesCase& c : cases) {
    SCOPED_TRACE(c.stored.value_or("no setting").toStdString());
    // A missing setting and an empty one are separate rows, so the value is removed for the first
    // and stored as it is for the second.
    if (c.stored) shellSettings().setValue("version", *c.stored);
    else shellSettings().remove("version");
    start();
    FakeDialogs dialogs;
    QString shown;
    QString title;
    // An answer is queued only for rows that expect notes.
    if (!c.notes.isEmpty())
      dialogs.answerDialog([&](QDialog& dialog) {
        title = dialog.windowTitle();
        // The cast is unchecked and holds only as long as the notes are shown in a TextEditor.
        shown = static_cast<TextEditor&>(dialog).toPlainText();
        dialog.reject();
      });
    // The notes come with the first showing of the window, and the answer above has run by the
    // time show() returns. The fake dialogs therefore have to be in place before it.
    window->show();
    if (!c.notes.isEmpty()) {
      EXPECT_EQ(title, "Pelorix 1.4.12 - Version history");
      EXPECT_TRUE(shown.startsWith(c.notes)) << shown.toStdString();
      EXPECT_TRUE(shown.contains("Faster previews")) << shown.toStdString();
    }
    // Checked for rows without notes too: the stored version must be right whether or not a dialog
    // came.
    EXPECT_EQ(shellSettings().value("version").toString(), c.storedAfter);
    window.reset();
  }
}

// No history.txt is written here, so the menu action must answer with a box that names the path it
// tried and belongs to the main window.
TEST_F(WindowServices, MissingHistoryIsABox) {
  start();
  FakeDialogs dialogs;
  dialogs.answerMessageBox(QMessageBox::Ok, "Opening history");
  ui().actionVersion_history->trigger();
  EXPECT_EQ(dialogs.asked().at(0).text, "Cannot open history in: " + resources.path() + "/history.txt");
  EXPECT_EQ(dialogs.asked().at(0).messageBox.parent, window.get());
}

}  // namespace

#include "MainWindowServices_test.moc"
