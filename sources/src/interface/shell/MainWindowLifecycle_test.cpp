// The project lifecycle of the main window: new, open (autosave files and
// refused files included), save, save as, close with its questions and the
// wait for running work, and quitting.

#include "interface/testing/EventWait.h"
#include "interface/shell/ProjectWindowTestSupport_test.h"

#include "common/core/Log.h"
#include "common/core/UserFiles.h"
#include "common/testsupport/ReadOnlyPath.h"
#include "common/testsupport/Watchdog.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/shell/MeshCopies.h"
#include "interface/shell/NewProjectWindow.h"
#include "interface/shell/ProjectFiles.h"
#include "interface/shell/ShellSettings.h"
#include "interface/testing/QtPrinters.h"
#include "interface/testing/Screenshot.h"
#include "interface/tabs/projection/ProjectionWidget.h"
#include "interface/tabs/reconstruction/ReconstructionRunControl.h"
#include "interface/tabs/reconstruction/ReconstructionWidget.h"
#include "interface/viewers/image/HistogramTestSupport_test.h"
#include "interface/viewers/image/HistogramWidget.h"
#include "interface/viewers/image/ImageViewer.h"
#include "renderer/RenderNames.h"
#include "runs/PreviewRecord.h"
#include "runs/SeriesTestSupport_test.h"
#include "world/PreviewFolder.h"
#include "interface/worldWidget/SceneTreeWidget.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMovie>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <atomic>
#include <chrono>
#include <utility>
#include <fstream>
#include <vector>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace {

using dialogs::Kind;
using kvr::test::FakeDialogs;

// Plays the user of the new-project dialog: the name typed, Ok, the location
// chosen. `shown` gets the name the field held before.
void answerNewProject(FakeDialogs& fake, const QString& location, const QString& name,
                      const QString& title = "New project", QString* shown = nullptr) {
  fake.answerDialog(
      [name, shown](QDialog& dialog) {
        if (shown) *shown = dialog.findChild<QLineEdit*>()->text();
        dialog.findChild<QLineEdit*>()->setText(name);
        static_cast<NewProjectWindow&>(dialog).validate();
      },
      title);
  fake.answerExistingFolder(location);
}

void answerSaveAs(FakeDialogs& fake, const QString& location, const QString& name, QString* shown = nullptr) {
  answerNewProject(fake, location, name, "Save project as", shown);
}

// A socket file at `path`, left there once its socket is closed.
bool bindSocket(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::size_t(name.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  return bound;
}

double savedD0(const QString& projectFile) {
  QFile in(projectFile);
  if (!in.open(QIODevice::ReadOnly)) return -1.0;
  return QJsonDocument::fromJson(in.readAll()).object().value("d0").toDouble(-1.0);
}

class Lifecycle : public kvr::test::ProjectWindowTest {
protected:
  Ui::MainWindow& ui() { return MainWindowProbe::ui(*window); }
  QString projectFile() const { return MainWindowProbe::projectFile(*window).absoluteFilePath(); }
  // An edit that only marks the project modified: the distance written
  // behind the document's back, then a switch of the program's changed
  // through it.
  void edit(double d0) {
    world().d0 = d0;
    WorldAccessor::change(world(), [](World& w) { w.NdrawnPhotons += 1; });
  }
};

TEST_F(Lifecycle, QuittingWithoutAProjectAsksNothingAndWritesNoSettings) {
  FakeDialogs fake;  // no answer: any question fails the test
  window->show();
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());
  for (const char* key : {"geometry_v2", "windowState", "language"}) EXPECT_FALSE(shellSettings().contains(key)) << key;
}

TEST_F(Lifecycle, QuittingAModifiedProjectAsksToSaveIt) {
  // The preview on disk was computed for the edit: it goes with the edit,
  // so that the next open shows a preview of the project as it was saved.
  const struct {
    QMessageBox::StandardButton answer;
    bool closes;
    bool writes;
    bool previewKept;
  } cases[] = {
      {QMessageBox::Cancel, false, false, true},
      {QMessageBox::Discard, true, false, false},
      {QMessageBox::Save, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    for (const char* key : {"geometry_v2", "windowState", "language"}) shellSettings().remove(key);
    MainWindowProbe::setProject(*window, file, true);  // the previous case's project closes without a question
    openProject(file);
    ASSERT_TRUE(world().projectLoaded);
    edit(0.9);
    const QString preview = folder + "/preview_proj_0000.tif";
    const QString notOurs = folder + "/preview_notes.tif";
    touch(preview);
    runs::test::vouchFor((preview + ".key").toStdString(), {preview.toStdString()});
    touch(notOurs);
    window->show();
    const QByteArray before = contentOf(file);
    FakeDialogs fake;
    fake.answerMessageBox(c.answer);

    EXPECT_EQ(window->close(), c.closes);
    // The previews go on the removal's thread.
    ASSERT_TRUE(MainWindowProbe::document(*window).waitForRemovals(kvr::test::kPatientMs));
    EXPECT_EQ(QFileInfo::exists(preview), c.previewKept);
    EXPECT_TRUE(QFileInfo::exists(notOurs));

    EXPECT_EQ(window->isVisible(), !c.closes);
    EXPECT_EQ(world().projectLoaded, !c.closes);
    EXPECT_EQ(contentOf(file) != before, c.writes);
    if (c.writes) {
      EXPECT_DOUBLE_EQ(savedD0(file), 0.9);
    }
    EXPECT_EQ(shellSettings().contains("geometry_v2"), c.closes);
    EXPECT_FALSE(shellSettings().contains("language")) << "no language was chosen";
    ASSERT_EQ(fake.asked().size(), 1u);
    const dialogs::MessageBoxRequest& question = fake.asked()[0].messageBox;
    EXPECT_EQ(question.text, "The simulation was modified.");
    EXPECT_EQ(question.informativeText, "Do you want to save your changes?");
    EXPECT_EQ(question.icon, QMessageBox::Warning);
    EXPECT_EQ(question.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    EXPECT_EQ(question.defaultButton, QMessageBox::Save);
    EXPECT_EQ(question.parent, nullptr);
  }
}

// Ctrl+S hands a copy of the World to the save's thread and the window goes
// on: an edit made while the text is built is not in the file, and the
// project stays modified until that edit is saved too. A project closing
// waits for the save under way, which leaves nothing to ask.
TEST_F(Lifecycle, ASaveIsBuiltBesideTheWindowFromTheStateItWasAskedFor) {
  openProject(file);
  edit(0.7);
  window->save();
  EXPECT_TRUE(MainWindowProbe::saving(*window)) << "Ctrl+S returns before the text is built";
  edit(0.8);
  MainWindowProbe::finishSaves(*window);
  EXPECT_DOUBLE_EQ(savedD0(file), 0.7);
  EXPECT_FALSE(saved()) << "the edit made meanwhile is not in the file";
  EXPECT_EQ(window->windowTitle(), "scan.vexa* - Pelorix 1.4.12");

  window->save();
  // A second Ctrl+S meanwhile follows the first, with the World as it is then.
  edit(0.85);
  window->save();
  {
    FakeDialogs fake;  // no answer: any question fails the test
    EXPECT_TRUE(window->closeProject());
  }
  EXPECT_DOUBLE_EQ(savedD0(file), 0.85);
  EXPECT_FALSE(MainWindowProbe::saving(*window));
}

// The start page's entry of the project says when its file was last
// written: after Ctrl+S, that save, not the one before.
TEST_F(Lifecycle, TheStartPageSaysTheSaveJustWritten) {
  openProject(file);
  {
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadWrite));
    ASSERT_TRUE(written.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4)), QFileDevice::FileModificationTime));
  }
  edit(0.7);
  MainWindowProbe::save(*window);
  // The entries the list replaced go at the next turn.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QStringList dates;
  for (const QLabel* label : ui().projectSelectionTab->findChildren<QLabel*>("modificationDateLabel"))
    dates << label->text();
  EXPECT_EQ(dates, QStringList{QFileInfo(file).lastModified().toString("dd/MM/yyyy-hh:mm")});
}

// A large project's text is built while the window's event loop turns.
TEST_F(Lifecycle, TheWindowTurnsWhileALargeProjectIsSaved) {
  openProject(file);
  world().filters.assign(40000, Filter{});
  edit(0.6);
  int turns = 0;
  QTimer turn;
  QObject::connect(&turn, &QTimer::timeout, [&turns] { ++turns; });
  turn.start(0);
  window->save();
  ASSERT_TRUE(MainWindowProbe::saving(*window));
  ASSERT_TRUE(waitFor([this] { return !MainWindowProbe::saving(*window); }));
  EXPECT_GT(turns, 1) << "the event loop turned while the text was built";
  EXPECT_TRUE(saved());
  EXPECT_DOUBLE_EQ(savedD0(file), 0.6);
}

// The user must not believe a project saved that is not on disk.
TEST_F(Lifecycle, AFailedSaveLeavesTheProjectModifiedAndOpen) {
  openProject(file);
  edit(0.9);
  // A folder in place of the project file: nothing can be written there.
  ASSERT_TRUE(QFile::remove(file));
  ASSERT_TRUE(QDir().mkdir(file));
  FakeDialogs fake;
  fake.answerMessageBox(QMessageBox::Ok);
  MainWindowProbe::save(*window);
  EXPECT_FALSE(saved());
  EXPECT_EQ(window->windowTitle(), "scan.vexa* - Pelorix 1.4.12");
  EXPECT_TRUE(fake.asked()[0].messageBox.text.startsWith("Error: ")) << fake.asked()[0].messageBox.text.toStdString();

  // Save at the question fails the same way: the project stays open.
  fake.answerMessageBox(QMessageBox::Save).answerMessageBox(QMessageBox::Ok);
  EXPECT_FALSE(window->closeProject());
  EXPECT_TRUE(world().projectLoaded);
  EXPECT_FALSE(saved());
}

// A project the user may read but not write (a colleague's, an example
// installed read-only: its file, or its whole folder) opens; its title says
// so, and a save says why it cannot be and where the changes can go, leaving
// the file as it was. The autosave, which writes beside the file, says once
// that it cannot. The preview is computed where it can be written: the
// project folder, else a folder of the user's cache; where neither can be,
// it is not computed and the viewer says why, without a box.
struct ReadOnlyCase {
  const char* name;
  bool folder;         // the whole folder is read-only, not the file alone
  bool cacheWritable;  // the user's cache folder takes the previews
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.name; }

class ReadOnlyProject : public Lifecycle, public ::testing::WithParamInterface<ReadOnlyCase> {
protected:
  void tickAutosave() {
    ASSERT_TRUE(QMetaObject::invokeMethod(window->findChild<QTimer*>("autoSaveTimer"), "timeout"));
    MainWindowProbe::finishSaves(*window);
  }
};

TEST_P(ReadOnlyProject, OpensPreviewsWhereItCanAndSaysOnceWhatCannotBeWritten) {
  const ReadOnlyCase& c = GetParam();
  const QByteArray before = contentOf(file);
  const QString previews = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/previews";
  ASSERT_TRUE(QDir().mkpath(previews));
  std::optional<kvr::test::ReadOnlyPath> cache;
  if (!c.cacheWritable) cache.emplace(previews.toStdString());
  const kvr::test::ReadOnlyPath readOnly((c.folder ? folder : file).toStdString());
  if (!readOnly.held() || (cache && !cache->held()))
    GTEST_SKIP() << "this file system makes nothing read-only for this user";
  openProject(file);
  ASSERT_TRUE(world().projectLoaded);
  EXPECT_EQ(window->windowTitle(), "scan.vexa (read-only) - Pelorix 1.4.12");

  {
    FakeDialogs noBox;
    ui().projectionTab->makePreview();
    ASSERT_TRUE(waitFor([this] { return !window->isWorkRunning(); }, kvr::test::kPatientMs));
  }
  const QString image = QString::fromStdString(previewImageStem(folder.toStdString(), world().renderMode)) + ".tif";
  const QString expectedFolder = c.folder ? QString::fromStdString(previewCacheFolder(folder.toStdString())) : folder;
  const auto* viewer = ui().projectionTab->findChild<ImageViewer*>();
  ASSERT_NE(viewer, nullptr);
  if (c.cacheWritable) {
    EXPECT_TRUE(QFileInfo::exists(image)) << image.toStdString();
    EXPECT_EQ(QFileInfo(image).absolutePath(), expectedFolder);
    const kvr::RecordCheck check = runs::previewCheck(world());
    EXPECT_TRUE(check) << "the preview is known for the set-up's: " << check.reason;
  } else {
    EXPECT_FALSE(QFileInfo::exists(image)) << image.toStdString();
    EXPECT_EQ(viewer->message(), "No preview can be computed: the project folder " + folder +
                                     " is read-only, and " + expectedFolder +
                                     ", where its previews are written instead, cannot be written either.");
  }

  edit(0.9);
  const QString autosave = QString::fromStdString(MainWindowProbe::autoSavePath(*window));
  {
    FakeDialogs fake;
    if (c.folder) fake.answerMessageBox(QMessageBox::Ok);
    kvr::log::CaptureSink log;
    tickAutosave();
    tickAutosave();
    if (c.folder) {
      ASSERT_EQ(fake.asked().size(), 1u) << "said once, not every minute";
      const QString text = fake.asked()[0].messageBox.text;
      EXPECT_TRUE(text.startsWith("Error: The autosave could not keep a copy of your changes.\nCouldn't save project "
                                  "data in: " + autosave + "\n"))
          << text.toStdString();
      EXPECT_TRUE(text.contains("The project folder is read-only")) << text.toStdString();
      EXPECT_TRUE(log.contains("The autosave failed: Couldn't save project data in: " + autosave.toStdString()));
    } else {
      EXPECT_TRUE(QFileInfo::exists(autosave)) << "the folder takes it";
    }
  }

  FakeDialogs fake;
  fake.answerMessageBox(QMessageBox::Ok);
  MainWindowProbe::save(*window);
  ASSERT_EQ(fake.asked().size(), 1u);
  const QString text = fake.asked()[0].messageBox.text;
  EXPECT_TRUE(text.startsWith("Error: Couldn't save project data in: " + file)) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QString(c.folder ? "The project folder" : "The project file") +
                            " is read-only: keep your changes in another project with File > Save as."))
      << text.toStdString();
  EXPECT_FALSE(saved());
  EXPECT_EQ(contentOf(file), before);
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, ReadOnlyProject,
                         ::testing::Values(ReadOnlyCase{"File", false, true}, ReadOnlyCase{"Folder", true, true},
                                           ReadOnlyCase{"FolderAndCache", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A project in a folder that takes no new file (an installed example, a
// colleague's) and has no data folder opens read-only, with none made: it is
// looked at and previewed (the preview in the user's cache).
TEST_F(Lifecycle, AReadOnlyFolderWithoutDataOpensReadOnly) {
  ASSERT_TRUE(QDir(folder + "/data").removeRecursively());
  const kvr::test::ReadOnlyPath readOnly(folder.toStdString());
  if (!readOnly.held()) GTEST_SKIP() << "this file system makes no folder read-only for this user";
  kvr::log::CaptureSink log;
  openProject(file);
  ASSERT_TRUE(world().projectLoaded);
  EXPECT_EQ(window->windowTitle(), "scan.vexa (read-only) - Pelorix 1.4.12");
  EXPECT_FALSE(QFileInfo::exists(folder + "/data"));
  EXPECT_TRUE(log.contains("The project folder " + folder.toStdString() +
                           " is read-only: the project opens without a data folder"));
  for (const auto& record : log.records())
    EXPECT_LT(record.severity, kvr::log::Severity::error) << "an error at the opening: " << record.message;
  {
    FakeDialogs noBox;
    ui().projectionTab->makePreview();
    ASSERT_TRUE(waitFor([this] { return !window->isWorkRunning(); }, kvr::test::kPatientMs));
  }
  const std::string cache = previewCacheFolder(folder.toStdString());
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(previewImageStem(cache, world().renderMode)) + ".tif"));
}

// A data folder that is a link leading to no folder is refused when the
// project opens, in a box and in the log, naming the link and what to do;
// the link is left as it was and no project is open.
struct DataLinkCase {
  const char* name;
  std::function<void(const QString& data)> make;
  std::function<QString(const QString& data)> said;  // after "<data> "
};

void PrintTo(const DataLinkCase& c, std::ostream* os) { *os << c.name; }

class DataLink : public Lifecycle, public ::testing::WithParamInterface<DataLinkCase> {};

TEST_P(DataLink, ThatLeadsToNoFolderIsRefusedSayingWhy) {
  const QString data = folder + "/data";
  ASSERT_TRUE(QDir(data).removeRecursively());
  GetParam().make(data);
  FakeDialogs fake;
  fake.answerMessageBox(QMessageBox::Ok);
  kvr::log::CaptureSink log;
  window->openProjectFile(file);
  const QString text = "The project data folder " + data + " " + GetParam().said(data) +
                       ": remove the link, or make it lead to a folder.";
  ASSERT_EQ(fake.asked().size(), 1u);
  EXPECT_EQ(fake.asked()[0].text, "Error: " + text);
  EXPECT_TRUE(log.contains(text.toStdString()));
  EXPECT_FALSE(world().projectLoaded);
  EXPECT_EQ(window->windowTitle(), "Pelorix 1.4.12");
  EXPECT_TRUE(QFileInfo(data).isSymLink());
}

INSTANTIATE_TEST_SUITE_P(
    Lifecycle, DataLink,
    ::testing::Values(
        DataLinkCase{"ToItself", [](const QString& d) { ASSERT_TRUE(QFile::link("data", d)); },
                     [](const QString&) { return QString("is a link that leads round in a loop of links"); }},
        DataLinkCase{"Loop",
                     [](const QString& d) {
                       ASSERT_TRUE(QFile::link("other", d));
                       ASSERT_TRUE(QFile::link("data", QFileInfo(d).absolutePath() + "/other"));
                     },
                     [](const QString&) { return QString("is a link that leads round in a loop of links"); }},
        DataLinkCase{"Dangling", [](const QString& d) { ASSERT_TRUE(QFile::link(d + "-on-a-lost-disk", d)); },
                     [](const QString& d) { return "is a link to " + d + "-on-a-lost-disk, which does not exist"; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Lifecycle, ANewProjectHasItsFileItsDataFolderOneStateAndIsModified) {
  FakeDialogs fake;
  answerNewProject(fake, projects.path(), "fresh");
  // The test elements cannot compute the spectrum of the catalogue's default detector.
  fake.answerMessageBox(QMessageBox::Ok, "Could not refresh the simulation!");
  window->newProject();
  // Said once the spectrum, computed off the window's thread, has failed.
  ASSERT_TRUE(kvr::test::waitFor([&] { return fake.unusedAnswers() == 0; }));

  const QString fresh = projects.path() + "/fresh";
  EXPECT_GT(QFileInfo(fresh + "/fresh.vexa").size(), 0);
  EXPECT_TRUE(QFileInfo(fresh + "/data").isDir());
  EXPECT_FALSE(QFileInfo::exists(fresh + "/projections"));
  EXPECT_EQ(projectFile(), fresh + "/fresh.vexa");
  EXPECT_TRUE(world().projectLoaded);
  EXPECT_EQ(world().detector.name, "Default");
  EXPECT_EQ(world().projectionsDirectory, (fresh + "/projections/").toStdString());
  EXPECT_EQ(world().reconstructionDirectory, (fresh + "/reconstructions/").toStdString());
  // The volume to reconstruct is the detector's, seen from the rotation axis,
  // not the single metre-wide voxel of a bare World.
  const World& w = world();
  EXPECT_EQ(w.volumeSize_x, w.width);
  EXPECT_EQ(w.volumeSize_y, w.width);
  EXPECT_EQ(w.volumeSize_z, w.height);
  EXPECT_FLOAT_EQ(w.voxelSize_x, float(w.getPixelSizeX() * w.d0 / (w.d0 + w.d1)));
  EXPECT_LT(w.voxelSize_x, 0.01f);
  EXPECT_EQ(history().size(), 1u);
  EXPECT_FALSE(saved());
  EXPECT_EQ(window->windowTitle(), "fresh.vexa* - Pelorix 1.4.12");
  EXPECT_TRUE(ui().sceneWidget->isEnabled());
  EXPECT_EQ(ui().tabWidget->currentWidget(), ui().viewer3dTab);
  EXPECT_EQ(shellSettings().value("previousProject").toString(), fresh);
}

// The reconstruction on show belongs to the project open before: a new
// project shows none.
TEST_F(Lifecycle, ANewProjectShowsNoResultOfTheOneBefore) {
  openProject(file);
  const World& w = world();
  const std::string volume = w.reconstructionDirectory + "/rec_" + std::to_string(w.volumeSize_x) + "x" +
                             std::to_string(w.volumeSize_y) + "x" + std::to_string(w.volumeSize_z) + ".raw";
  QDir().mkpath(QString::fromStdString(w.reconstructionDirectory));
  std::vector<float> voxels(std::size_t(w.volumeSize_x) * w.volumeSize_y * w.volumeSize_z, 1.0f);
  std::ofstream(volume, std::ios::binary)
      .write(reinterpret_cast<const char*>(voxels.data()), std::streamsize(voxels.size() * sizeof(float)));
  ui().reconstructionTab->refresh();
  auto* slice = ui().reconstructionTab->findChild<ImageViewer*>("sliceViewerWidget");
  ASSERT_NE(slice, nullptr);
  ASSERT_TRUE(slice->image());

  FakeDialogs fake;
  answerNewProject(fake, projects.path(), "fresh");
  fake.answerMessageBox(QMessageBox::Ok, "Could not refresh the simulation!");
  window->newProject();
  // Said once the spectrum, computed off the window's thread, has failed.
  ASSERT_TRUE(kvr::test::waitFor([&] { return fake.unusedAnswers() == 0; }));
  EXPECT_FALSE(slice->image()) << "the slice of the project before is still shown";
}

// The contrast locks and the fixed histogram range of both tabs are the
// project's: an undo keeps them, another project (opened or new) starts
// without them, so that its images are not drawn under the window of the
// images before, nor their bins read within the range of the images before.
class ContrastLocks;
struct ProjectChange {
  const char* name;
  void (ContrastLocks::*apply)();
};

class ContrastLocks : public Lifecycle, public ::testing::WithParamInterface<ProjectChange> {
public:
  // The undo left the project modified: its changes are discarded.
  void openOther() {
    const QString other = projects.path() + "/other/other.vexa";
    writeProject(other, 0.3);
    FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Discard);
    answerLoading(fake);
    window->openProjectFile(other);
    ASSERT_EQ(projectFile(), other);
  }
  void makeNew() {
    FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Discard);
    answerNewProject(fake, projects.path(), "fresh");
    fake.answerMessageBox(QMessageBox::Ok, "Could not refresh the simulation!");
    window->newProject();
    ASSERT_TRUE(kvr::test::waitFor([&] { return fake.unusedAnswers() == 0; }));
    ASSERT_EQ(projectFile(), projects.path() + "/fresh/fresh.vexa");
  }
};

void PrintTo(const ProjectChange& change, std::ostream* os) { *os << change.name; }

TEST_P(ContrastLocks, LastAsLongAsTheProjectInBothTabs) {
  openProject(file);
  const std::vector<HistogramWidget*> histograms{ui().projectionTab->findChild<HistogramWidget*>(),
                                                 ui().reconstructionTab->findChild<HistogramWidget*>()};
  for (HistogramWidget* histogram : histograms) {
    ASSERT_NE(histogram, nullptr);
    histogram->lockMinButton->setChecked(true);
    histogram->lockMaxButton->setChecked(true);
    ASSERT_TRUE(histogramtest::fixRange(*histogram));
  }
  const auto locked = [](const HistogramWidget* h) {
    return std::vector<bool>{h->lockMin, h->lockMax, h->lockMinButton->isChecked(), h->lockMaxButton->isChecked(),
                             h->isRangeFixed()};
  };

  world().d0 = 0.5;
  window->saveStateInHistory();
  window->undo();
  ASSERT_DOUBLE_EQ(world().d0, 0.42);
  // The preview the undo started ends before the project closes.
  ASSERT_TRUE(waitFor([this] { return !window->isWorkRunning(); }));
  for (const HistogramWidget* histogram : histograms)
    EXPECT_EQ(locked(histogram), std::vector<bool>(5, true)) << "an undo keeps the project's locks";

  (this->*GetParam().apply)();
  for (std::size_t tab = 0; tab < histograms.size(); ++tab)
    EXPECT_EQ(locked(histograms[tab]), std::vector<bool>(5, false)) << (tab == 0 ? "projection" : "reconstruction");
}

INSTANTIATE_TEST_SUITE_P(
    Lifecycle, ContrastLocks,
    ::testing::Values(ProjectChange{"AnotherProjectOpened", &ContrastLocks::openOther},
                      ProjectChange{"ANewProjectMade", &ContrastLocks::makeNew}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Lifecycle, ANewProjectWhileModifiedAsksFirstAndCancelKeepsTheOldOne) {
  openProject(file);
  edit(0.9);
  FakeDialogs fake;
  fake.answerMessageBox(QMessageBox::Cancel);
  window->newProject();
  EXPECT_EQ(fake.askedTitles(), QStringList{""});  // the question only, no new-project dialog
  EXPECT_TRUE(world().projectLoaded);
  EXPECT_EQ(projectFile(), file);
  EXPECT_DOUBLE_EQ(world().d0, 0.9);
}

TEST_F(Lifecycle, AnOpenedProjectIsSavedWithOneStateAndTheViewerShown) {
  openProject(file);
  EXPECT_TRUE(world().projectLoaded);
  EXPECT_DOUBLE_EQ(world().d0, 0.42);
  EXPECT_TRUE(saved());
  EXPECT_EQ(window->windowTitle(), "scan.vexa - Pelorix 1.4.12");
  EXPECT_EQ(history().size(), 1u);
  EXPECT_EQ(ui().tabWidget->currentWidget(), ui().viewer3dTab);
  EXPECT_EQ(projectfiles::recentProjects().value(0), file);
  EXPECT_EQ(shellSettings().value("previousProject").toString(), folder);
}

TEST_F(Lifecycle, AnAutosaveFileAsksFirstAndOpensAsItsFoldersProjectModified) {
  const QString autosave = folder + "/" + projectfiles::autosaveFileName(QDateTime(QDate(2024, 3, 7), QTime(9, 0)));
  writeProject(autosave, 0.66);
  const QString other = projects.path() + "/other/other.vexa";
  writeProject(other, 0.11);
  openProject(other);
  ASSERT_TRUE(world().projectLoaded);

  {
    FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::No, "Opening backup file");
    window->openProjectFile(autosave);
    const dialogs::MessageBoxRequest& question = fake.asked()[0].messageBox;
    EXPECT_EQ(question.text, autosave + " is a backup file. Do you want to load this autosave?");
    EXPECT_EQ(question.icon, QMessageBox::Warning);
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question.defaultButton, QMessageBox::No);
    EXPECT_TRUE(world().projectLoaded);
    EXPECT_DOUBLE_EQ(world().d0, 0.11);
    EXPECT_EQ(projectFile(), other);
  }
  {
    FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Yes, "Opening backup file");
    answerLoading(fake);
    window->openProjectFile(autosave);
  }
  EXPECT_TRUE(world().projectLoaded);
  EXPECT_DOUBLE_EQ(world().d0, 0.66);
  EXPECT_EQ(projectFile(), file);
  EXPECT_FALSE(saved());
  EXPECT_EQ(window->windowTitle(), "scan.vexa* - Pelorix 1.4.12");
  MainWindowProbe::save(*window);
  EXPECT_DOUBLE_EQ(savedD0(file), 0.66);
}

// What the user asked for cannot be had: the project that is open stays open,
// editable and savable, and no file is made on the way.
TEST_F(Lifecycle, ARefusedOpenOrACancelledNewLeavesTheProjectOpen) {
  const QString notes = folder + "/notes.txt";
  touch(notes);
  const QString missing = projects.path() + "/typo/scan.vexa";
  // No project files, whatever their names: opening the pipe would hold the
  // window until someone writes into it, the device would never end.
  const QString pipe = folder + "/pipe.vexa", zeros = folder + "/zeros.vexa", socket = folder + "/socket.vexa",
                subfolder = folder + "/folder.vexa";
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link("/dev/zero", zeros));
  ASSERT_TRUE(bindSocket(socket));
  ASSERT_TRUE(QDir().mkpath(subfolder));
  const auto refusedOpen = [](const QString& path) {
    return [path](MainWindow& w, FakeDialogs& fake) {
      fake.answerMessageBox(QMessageBox::Ok, "Open error");
      w.openProjectFile(path);
    };
  };
  const struct {
    const char* name;
    std::function<void(MainWindow&, FakeDialogs&)> act;
    QStringList asked;
    QString named;  // in the first box's text
  } cases[] = {
      {"another kind of file",
       [&](MainWindow& w, FakeDialogs& fake) {
         fake.answerMessageBox(QMessageBox::Ok, "File error");
         w.openProjectFile(notes);
       },
       {"File error"},
       "notes.txt"},
      {"a file that does not exist",
       [&](MainWindow& w, FakeDialogs& fake) {
         fake.answerMessageBox(QMessageBox::Ok, "Open error");
         w.openProjectFile(missing);
       },
       {"Open error"},
       missing},
      {"a named pipe", refusedOpen(pipe), {"Open error"},
       "Couldn't open file: " + pipe + "\nIt is a named pipe (FIFO), not a regular file."},
      {"a link to a device", refusedOpen(zeros), {"Open error"},
       "Couldn't open file: " + zeros + "\nIt is a device, not a regular file."},
      {"a socket", refusedOpen(socket), {"Open error"},
       "Couldn't open file: " + socket + "\nIt is a socket, not a regular file."},
      {"a folder", refusedOpen(subfolder), {"Open error"},
       "Couldn't open file: " + subfolder + "\nIt is a folder, not a file."},
      {"New cancelled",
       [](MainWindow& w, FakeDialogs& fake) {
         fake.answerMessageBox(QMessageBox::Discard);
         fake.answerDialog(QDialog::Rejected, "New project");
         w.newProject();
       },
       {"", "New project"},
       "The simulation was modified."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openProject(file);
    edit(0.9);
    {
      FakeDialogs fake;
      {
        const kvr::test::Watchdog watchdog(std::string("the window asked to open ") + c.name);
        c.act(*window, fake);
      }
      EXPECT_EQ(fake.askedTitles(), c.asked);
      EXPECT_TRUE(fake.asked().front().messageBox.text.contains(c.named))
          << fake.asked().front().messageBox.text.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(missing).absolutePath()));
    EXPECT_TRUE(world().projectLoaded);
    EXPECT_EQ(projectFile(), file);
    EXPECT_DOUBLE_EQ(world().d0, 0.9);
    EXPECT_EQ(window->windowTitle(), "scan.vexa* - Pelorix 1.4.12");
    EXPECT_TRUE(ui().sceneWidget->isEnabled());
    EXPECT_TRUE(ui().actionSave->isEnabled());
    ui().actionSave->trigger();
    MainWindowProbe::finishSaves(*window);
    EXPECT_DOUBLE_EQ(savedD0(file), 0.9);
    EXPECT_TRUE(saved());
  }
}

// The crash: the tree listed the old project's sphere while the World held none.
TEST_F(Lifecycle, ACancelledNewKeepsTheTreeAndItsWorldTogether) {
  copyCube(folder + "/data/cube.stl");
  writeProject(file, 0.42, "cube.stl");
  openProject(file);
  ASSERT_EQ(world().sampleComponents.size(), 1u);
  {
    FakeDialogs fake;
    fake.answerDialog(QDialog::Rejected, "New project");
    window->newProject();
  }
  SceneTreeWidget* tree = ui().sceneWidget->sceneTreeWidget;
  QTreeWidgetItem* component = tree->findComponentItem(0);
  ASSERT_NE(component, nullptr);
  tree->clearSelection();
  component->setSelected(true);
  EXPECT_EQ(world().sampleComponents.size(), 1u);
  EXPECT_EQ(MainWindowProbe::selectedObjects(*window),
            std::vector<std::uint64_t>{world().getObjectSample(0).uuid});
}

// A project's meshes are its data folder's or the built-in ones: a file of
// the same name in the folder the program was started from is never taken
// (the preview would draw another body than the project's).
struct MeshLookupCase {
  const char* name;
  const char* key;
  bool inData;
  // Empty: the project opens with the cube; else the loading error names it.
  const char* missingAt;
};

void PrintTo(const MeshLookupCase& c, std::ostream* os) { *os << c.name; }

class MeshLookup : public Lifecycle, public ::testing::WithParamInterface<MeshLookupCase> {};

TEST_P(MeshLookup, TakesTheProjectsOrTheBuiltInMeshNeverTheWorkingFolders) {
  const MeshLookupCase& c = GetParam();
  if (c.inData) copyCube(folder + "/data/" + c.key);
  writeProject(file, 0.42, c.key);
  // Started from a folder holding a sphere under the key's name.
  QTemporaryDir started;
  ASSERT_TRUE(QFile::copy(resources.path() + "/meshes/sphere_d1mm.stl", started.path() + "/" + c.key));
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(started.path()));
  FakeDialogs fake;
  answerLoading(fake);
  if (*c.missingAt) fake.answerMessageBox(QMessageBox::Ok, "Loading error");
  window->openProjectFile(file);
  QDir::setCurrent(before);
  if (*c.missingAt) {
    EXPECT_FALSE(world().projectLoaded);
    const auto boxes = fake.asked(Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].messageBox.text.contains("Can't open mesh file " + folder + "/" + c.missingAt))
        << boxes[0].messageBox.text.toStdString();
    return;
  }
  ASSERT_TRUE(world().projectLoaded);
  ASSERT_EQ(world().sampleComponents.size(), 1u);
  const auto& meshes = world().sampleComponents[0].objectSample.meshes;
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(meshes.begin()->second->triangles.size(), 12u) << "the cube, not the sphere of the working folder";
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, MeshLookup,
                         ::testing::Values(MeshLookupCase{"InTheDataFolder", "part.stl", true, ""},
                                           MeshLookupCase{"BuiltIn", "cube_1mm.stl", false, ""},
                                           MeshLookupCase{"OnlyInTheFolderStartedFrom", "part.stl", false,
                                                          "data/part.stl"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed load leaves no project: nothing of the closed one looks open.
TEST_F(Lifecycle, AFailedOpenShowsNoProject) {
  openProject(file);
  const QString broken = projects.path() + "/broken/broken.vexa";
  QDir().mkpath(QFileInfo(broken).absolutePath());
  touch(broken);
  FakeDialogs fake;
  answerLoading(fake);
  fake.answerMessageBox(QMessageBox::Ok, "Loading error");
  window->openProjectFile(broken);
  // What the closed project had asked for, and a preview asked now, compute
  // nothing: no image is written beside the refused file.
  ui().tabWidget->setCurrentWidget(ui().projectionTab);
  const int started = ui().projectionTab->renderersStarted();
  ui().projectionTab->makePreview();
  // The state debounce that would bring the closed project's preview has ended.
  ASSERT_TRUE(waitFor([this] { return !MainWindowProbe::stateTimer(*window)->isActive(); }));
  kvr::test::deliverPostedEvents();
  EXPECT_FALSE(ui().projectionTab->_isActive());
  EXPECT_EQ(ui().projectionTab->renderersStarted(), started);
  EXPECT_FALSE(world().projectLoaded);
  EXPECT_EQ(window->windowTitle(), "Pelorix 1.4.12");
  EXPECT_FALSE(ui().sceneWidget->isEnabled());
  EXPECT_FALSE(ui().actionSave->isEnabled());
  EXPECT_FALSE(ui().actionSaveAs->isEnabled());
  auto* tree = ui().sceneWidget->findChild<SceneTreeWidget*>();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->topLevelItemCount(), 0) << "the closed project's items are still listed";
  EXPECT_FALSE(ui().projectionTab->viewer()->image());
  EXPECT_EQ(QDir(QFileInfo(broken).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"broken.vexa"})
      << "no data folder is left beside the refused file";
}

// Values of the wrong JSON type are read as before and listed once, in one
// box, when the project opens; what the window saves opens without it.
TEST_F(Lifecycle, ValuesOfTheWrongTypeAreShownOnceOnOpen) {
  QJsonObject stored = kvr::test::computableProject(resources.path(), folder, 0.42);
  stored["disableNoise"] = "yes";
  stored["d1"] = QJsonArray();
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(QJsonDocument(stored).toJson());
  }
  FakeDialogs fake;
  answerLoading(fake);
  fake.answerMessageBox(QMessageBox::Ok, "Values converted");
  window->openProjectFile(file);
  ASSERT_TRUE(world().projectLoaded);
  EXPECT_FALSE(world().disableNoise);
  const auto boxes = fake.asked(Kind::MessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  const QString text = boxes[0].messageBox.text;
  EXPECT_TRUE(text.contains("d1 = []: a number is expected; read as 0.")) << text.toStdString();
  EXPECT_TRUE(text.contains("disableNoise = \"yes\": true or false is expected; read as false.")) << text.toStdString();

  MainWindowProbe::save(*window);
  EXPECT_TRUE(world().conversions.empty()) << "the saved file holds the values as read";
  FakeDialogs again;
  answerLoading(again);
  window->openProjectFile(file);
  EXPECT_TRUE(world().projectLoaded);
  EXPECT_EQ(again.asked(Kind::MessageBox).size(), 0u);
}

// The copy the user chose to recover from is the oldest of four: it loads,
// and the pruning that follows removes only older others.
TEST_F(Lifecycle, OpeningTheOldestAutosaveCopyKeepsIt) {
  const int days[] = {1, 2, 3, 4};
  QStringList copies;
  for (const int day : days) {
    copies << folder + "/" + projectfiles::autosaveFileName(QDateTime(QDate(2024, 3, day), QTime(9, 0)));
    writeProject(copies.back(), 0.1 * day);
  }
  {
    FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Yes, "Opening backup file");
    answerLoading(fake);
    window->openProjectFile(copies[0]);
    EXPECT_EQ(fake.unusedAnswers(), 0);
  }
  EXPECT_TRUE(world().projectLoaded);
  EXPECT_DOUBLE_EQ(world().d0, 0.1);
  EXPECT_TRUE(QFileInfo::exists(copies[0]));
  EXPECT_FALSE(QFileInfo::exists(copies[1]));
  EXPECT_TRUE(QFileInfo::exists(copies[2]));
  EXPECT_TRUE(QFileInfo::exists(copies[3]));
}

TEST_F(Lifecycle, TheStartPageAndTheFileMenuReachTheLifecycle) {
  FakeDialogs fake;
  // Without a project, Save and Save as have nothing to write.
  ui().actionSave->trigger();
  ui().actionSaveAs->trigger();
  EXPECT_TRUE(fake.asked().empty());
  fake.answerOpenFile("", "Open a simulation...");  // cancelled
  fake.answerDialog(QDialog::Rejected, "New project");
  answerLoading(fake);
  emit ui().projectSelectionTab->open();
  emit ui().projectSelectionTab->newProject();
  emit ui().projectSelectionTab->openProject(file);
  EXPECT_TRUE(world().projectLoaded);

  fake.answerOpenFile("", "Open a simulation...");
  ui().actionOpen->trigger();
  for (const auto& asked : fake.asked(dialogs::Kind::OpenFile))
    EXPECT_TRUE(asked.file.showHidden) << "File > Open lists the autosave copies (dot files)";
  fake.answerDialog(QDialog::Rejected, "Save project as");
  ui().actionSaveAs->trigger();
  EXPECT_EQ(projectFile(), file);
  edit(0.9);
  ui().actionSave->trigger();
  MainWindowProbe::finishSaves(*window);
  EXPECT_DOUBLE_EQ(savedD0(file), 0.9);
  // New asks for the new project before it closes the current one.
  fake.answerDialog(QDialog::Rejected, "New project");
  ui().actionNew->trigger();
  EXPECT_TRUE(world().projectLoaded);
  EXPECT_EQ(fake.unusedAnswers(), 0);
}

// The advanced settings edit the World with no project open: nothing reacts,
// neither a preview of the empty set-up nor a refresh that fails.
TEST_F(Lifecycle, WithoutAProjectTheAdvancedSettingsStartNothing) {
  FakeDialogs fake;  // any box but the dialog fails the test
  fake.answerDialog([](QDialog& dialog) { dialog.findChild<QCheckBox*>("disableNoiseCheckBox")->click(); },
                    "AdvancedSettingsDialog");
  ui().actionAdvancedSettings->trigger();
  EXPECT_TRUE(world().disableNoise);
  EXPECT_FALSE(MainWindowProbe::stateTimer(*window)->isActive());
  QTest::qWait(2 * ProjectDocument::kStateDelayMs);
  EXPECT_EQ(ui().projectionTab->renderersStarted(), 0);
  EXPECT_EQ(window->windowTitle(), "Pelorix 1.4.12");
  EXPECT_EQ(fake.asked().size(), 1u);
}

class SaveAs : public Lifecycle {
protected:
  void SetUp() override {
    Lifecycle::SetUp();
    if (IsSkipped()) return;
    copyCube(folder + "/data/parts/cube.stl");
    writeProject(file, 0.42, "parts/cube.stl");
    openProject(file);
    ASSERT_TRUE(world().projectLoaded);
    ASSERT_EQ(world().sampleComponents.size(), 1u);
  }
};

TEST_F(SaveAs, ElsewhereCopiesTheMeshesWithTheirFoldersAndGoesOnThere) {
  const QByteArray mesh = contentOf(folder + "/data/parts/cube.stl");
  const QByteArray oldProject = contentOf(file);
  world().d0 = 0.5;
  FakeDialogs fake;
  QString shownName;
  answerSaveAs(fake, projects.path(), "copy", &shownName);
  window->saveAs();
  EXPECT_EQ(shownName, "scan") << "Save as starts from the project's own name";

  const QString copy = projects.path() + "/copy";
  EXPECT_EQ(contentOf(copy + "/data/parts/cube.stl"), mesh);
  EXPECT_DOUBLE_EQ(savedD0(copy + "/copy.vexa"), 0.5);
  EXPECT_EQ(contentOf(file), oldProject);
  EXPECT_EQ(projectFile(), copy + "/copy.vexa");
  EXPECT_TRUE(saved());
  EXPECT_EQ(world().projectionsDirectory, (copy + "/projections/").toStdString());
  EXPECT_EQ(world().reconstructionDirectory, (copy + "/reconstructions/").toStdString());
  EXPECT_EQ(history().size(), 1u);  // the same set-up goes on

  world().d0 = 0.6;
  MainWindowProbe::save(*window);
  EXPECT_DOUBLE_EQ(savedD0(copy + "/copy.vexa"), 0.6);
  EXPECT_EQ(contentOf(file), oldProject);

  // The copy opens on its own: its mesh key finds the copied file.
  openProject(copy + "/copy.vexa");
  EXPECT_TRUE(world().projectLoaded);
  EXPECT_EQ(world().sampleComponents.size(), 1u);
}

// A project the open would refuse goes nowhere: no name is asked for, the
// window keeps its file, and no folder or mesh copy is made.
TEST_F(SaveAs, AProjectTheOpenWouldRefuseGoesNowhere) {
  const QByteArray oldProject = contentOf(file);
  world().filters.resize(std::size_t(kvr::bounds::projectParts) + 1);
  FakeDialogs fake;
  fake.answerMessageBox(QMessageBox::Ok);
  window->saveAs();
  ASSERT_EQ(fake.asked().size(), 1u) << "no name is asked for";
  EXPECT_TRUE(fake.asked()[0].text.startsWith("Error: The project cannot be saved as another project:\nthe project "
                                              "holds 50003 sample parts, filters and mesh files"))
      << fake.asked()[0].text.toStdString();
  EXPECT_FALSE(QFileInfo::exists(projects.path() + "/copy"));
  EXPECT_EQ(projectFile(), file);
  EXPECT_EQ(contentOf(file), oldProject);
}

TEST_F(SaveAs, IntoTheProjectsOwnFolderKeepsTheMeshes) {
  const QByteArray mesh = contentOf(folder + "/data/parts/cube.stl");
  ASSERT_FALSE(mesh.isEmpty());
  FakeDialogs fake;
  answerSaveAs(fake, projects.path(), "scan");
  fake.answerMessageBox(QMessageBox::Yes, "Project path exists");
  window->saveAs();
  EXPECT_EQ(contentOf(folder + "/data/parts/cube.stl"), mesh);
  EXPECT_EQ(projectFile(), file);
  EXPECT_TRUE(saved());
}

TEST_F(SaveAs, AMeshThatCannotBeCopiedIsNamedAfterTheSave) {
  const QString copy = projects.path() + "/copy";
  ASSERT_TRUE(QDir().mkpath(copy + "/data"));
  touch(copy + "/data/parts");  // a file where the mesh's folder must go
  FakeDialogs fake;
  answerSaveAs(fake, projects.path(), "copy");
  fake.answerMessageBox(QMessageBox::Yes, "Project path exists");
  fake.answerMessageBox(QMessageBox::Ok, "Meshes not copied");
  window->saveAs();
  ASSERT_EQ(fake.asked(Kind::MessageBox).size(), 2u);
  EXPECT_TRUE(fake.asked(Kind::MessageBox)[1].messageBox.text.contains("parts/cube.stl"));
  EXPECT_TRUE(QFileInfo::exists(copy + "/copy.vexa"));
}

// Save as onto a folder that holds a volume of the same size: the
// Reconstruction tab shows that folder's volume, read from its own file, as
// soon as Save as returns, never the volume of the project before. An
// autosave that the copy of the meshes lets in writes the project as it is
// then, the one before, into that project's own folder: no file of the new
// folder names the results of the old.
TEST_F(SaveAs, OntoAFolderWithAVolumeOfTheSameSizeShowsThatFoldersVolume) {
  const World& w = world();
  const std::string volume = "rec_" + std::to_string(w.volumeSize_x) + "x" + std::to_string(w.volumeSize_y) + "x" +
                             std::to_string(w.volumeSize_z) + ".raw";
  const auto writeVolume = [&w, &volume](const std::string& folderPath, float value) {
    QDir().mkpath(QString::fromStdString(folderPath));
    const std::vector<float> voxels(std::size_t(w.volumeSize_x) * w.volumeSize_y * w.volumeSize_z, value);
    std::ofstream(folderPath + "/" + volume, std::ios::binary)
        .write(reinterpret_cast<const char*>(voxels.data()), std::streamsize(voxels.size() * sizeof(float)));
  };
  const QString copy = projects.path() + "/copy";
  writeVolume(w.reconstructionDirectory, 66.75f);
  writeVolume((copy + "/reconstructions").toStdString(), 75.25f);
  ui().reconstructionTab->refresh();
  auto* slice = ui().reconstructionTab->findChild<ImageViewer*>("sliceViewerWidget");
  ASSERT_NE(slice, nullptr);
  ASSERT_TRUE(slice->image());
  const int centre = w.volumeSize_x / 2;
  ASSERT_EQ(slice->colorMap->data()->cell(centre, centre), 66.75);

  MainWindowProbe::document(*window).setModified(true);
  QTimer* autoSave = window->findChild<QTimer*>("autoSaveTimer");
  meshcopies::ScopedCopier copyWithAnAutosave([autoSave](const std::vector<boost::filesystem::path>& meshes,
                                                         const boost::filesystem::path& oldData,
                                                         const boost::filesystem::path& newData,
                                                         std::atomic<int>& done) {
    // The copy goes on only once the window's thread has turned through the
    // autosave, or could not in a patient while (it waits for the copy).
    std::atomic<bool> turned{false};
    QMetaObject::invokeMethod(autoSave, "timeout", Qt::QueuedConnection);
    QMetaObject::invokeMethod(autoSave, [&turned] { turned = true; }, Qt::QueuedConnection);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kvr::test::kPatientMs);
    while (!turned && std::chrono::steady_clock::now() < until) QThread::msleep(1);
    return meshcopies::copyInto(meshes, oldData, newData, done);
  });
  FakeDialogs fake;
  answerSaveAs(fake, projects.path(), "copy");
  fake.answerMessageBox(QMessageBox::Yes, "Project path exists");
  window->saveAs();
  ASSERT_EQ(projectFile(), copy + "/copy.vexa");

  ASSERT_TRUE(slice->image()) << "the folder's volume is listed: it is drawn";
  EXPECT_EQ(slice->colorMap->data()->cell(centre, centre), 75.25);
  ui().tabWidget->setCurrentWidget(ui().reconstructionTab);
  EXPECT_TRUE(kvr::test::takeScreenshot(*window, "mainWindow_saveAsOntoAFoldersVolume", {"Volume"}));
  const QStringList autosaves{".autosave_*.vexa"};
  EXPECT_EQ(QDir(folder).entryList(autosaves, QDir::Files | QDir::Hidden).size(), 1)
      << "the autosave during the copy wrote the project before, in its folder";
  for (const QString& name : QDir(copy).entryList({"*.vexa"}, QDir::Files | QDir::Hidden))
    EXPECT_FALSE(contentOf(copy + "/" + name).contains(QDir(folder).dirName().toUtf8() + "/reconstructions"))
        << name.toStdString() << " names the results of the project before";
}

// A long copy runs on a pool thread: the window's event loop goes on (its
// timers fire, it paints) and the save follows the copy.
TEST_F(SaveAs, TheMeshesAreCopiedOffTheGuiThreadWhileTheWindowGoesOn) {
  QThread* copyThread = nullptr;
  int ticksDuringCopy = 0;
  // Read on the copy's thread while the GUI thread's timer counts.
  std::atomic<int> ticks{0};
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
  ticker.start(10);
  meshcopies::ScopedCopier slowCopy([&](const std::vector<boost::filesystem::path>& meshes,
                                        const boost::filesystem::path& oldData,
                                        const boost::filesystem::path& newData, std::atomic<int>& done) {
    copyThread = QThread::currentThread();
    const int before = ticks;
    QThread::msleep(300);
    ticksDuringCopy = ticks - before;
    return meshcopies::copyInto(meshes, oldData, newData, done);
  });
  FakeDialogs fake;
  answerSaveAs(fake, projects.path(), "copy");
  window->saveAs();

  EXPECT_NE(copyThread, nullptr);
  EXPECT_NE(copyThread, QThread::currentThread());
  EXPECT_GE(ticksDuringCopy, 5) << "the event loop turned during the copy";
  const QString copy = projects.path() + "/copy";
  EXPECT_EQ(contentOf(copy + "/data/parts/cube.stl"), contentOf(folder + "/data/parts/cube.stl"));
  EXPECT_TRUE(QFileInfo::exists(copy + "/copy.vexa"));
  EXPECT_EQ(projectFile(), copy + "/copy.vexa");
}

// The box waits for the end the work announces (its modal loop keeps the GUI
// thread turning); the run ends, or the user closes anyway.
TEST_F(Lifecycle, ClosingWaitsForRunningWorkOrClosesAnyway) {
  for (const bool closeAnyway : {false, true}) {
    SCOPED_TRACE(closeAnyway ? "close anyway" : "the run ends");
    openProject(file);
    setRunning(true);
    kvr::log::CaptureSink log;
    FakeDialogs fake;
    fake.answerDialog(
        [&](QDialog& box) {
          auto& message = static_cast<QMessageBox&>(box);
          EXPECT_EQ(message.text(), "Closing project, please wait.");
          EXPECT_FALSE(box.windowFlags() & Qt::WindowCloseButtonHint);
          EXPECT_TRUE(box.windowFlags() & Qt::WindowTitleHint);
          const auto* loader = box.findChild<QLabel*>("closingLoader");
          ASSERT_NE(loader, nullptr);
          EXPECT_EQ(loader->size(), QSize(30, 30));
          ASSERT_NE(loader->movie(), nullptr);
          EXPECT_EQ(loader->movie()->scaledSize(), QSize(25, 25));
          if (closeAnyway) {
            for (QAbstractButton* button : message.buttons())
              if (button->text() == "Close anyway") button->click();
            return;
          }
          bool ended = false;
          QObject::connect(&box, &QDialog::finished, [&ended] { ended = true; });
          // The run's end, as the projection tab tells it.
          QTimer::singleShot(150, [this] {
            setRunning(false);
            emit ui().projectionTab->finished();
          });
          EXPECT_TRUE(waitFor([&ended] { return ended; }));
        },
        "closingWaitBox");

    EXPECT_TRUE(window->closeProject());

    EXPECT_FALSE(world().projectLoaded);
    EXPECT_TRUE(log.contains("A simulation is still running"));
    EXPECT_FALSE(log.contains("Projection tab is still running a worker thread"));
    // Closing anyway does not wait for the run.
    EXPECT_EQ(runState().runInProgress(), closeAnyway);
    setRunning(false);
  }
}

// The wait follows what each kind of work announces at its end; a run state
// that changes without its announcement is looked at with the next one.
TEST_F(Lifecycle, TheClosingWaitEndsWithTheEndTheWorkAnnounces) {
  struct Case {
    const char* name;
    std::function<void(bool)> setRunning;
    std::function<void()> announceEnd;
  };
  const Case cases[] = {
      {"a radiograph run", [this](bool on) { setRunning(on); },
       [this] { emit ui().projectionTab->finished(); }},
      {"a reconstruction",
       [this](bool on) { ui().reconstructionTab->findChild<ReconstructionRunControl*>()->isRunning = on; },
       [this] { emit ui().reconstructionTab->finished(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openProject(file);
    c.setRunning(true);
    FakeDialogs fake;
    bool ended = false;
    fake.answerDialog(
        [&](QDialog& box) {
          QObject::connect(&box, &QDialog::finished, [&ended] { ended = true; });
          c.setRunning(false);
          QTest::qWait(50);
          EXPECT_FALSE(ended) << "the box ended before the work said it had";
          QTimer::singleShot(0, c.announceEnd);
          EXPECT_TRUE(waitFor([&ended] { return ended; }));
        },
        "closingWaitBox");
    EXPECT_TRUE(window->closeProject());
    EXPECT_TRUE(ended);
    EXPECT_FALSE(world().projectLoaded);
  }
}

}  // namespace
