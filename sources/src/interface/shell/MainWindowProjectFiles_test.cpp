// The main window's project files: adopting a project file, its "data"
// folder, saving with the hash and the sweep, the autosave and the recent list.

#include "interface/shell/MainWindowTestSupport.h"

#include "common/core/Log.h"
#include "common/core/UserFiles.h"
#include "common/image/AtomicFile.h"
#include "common/mesh/MeshManager.h"
#include "common/testsupport/FileSizeLimit.h"
#include "common/testsupport/ReadOnlyPath.h"
#include "interface/shell/ProjectFiles.h"
#include "interface/shell/ShellSettings.h"
#include "common/testsupport/Watchdog.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/testing/QtPrinters.h"
#include "interface/widgets/RecentProjectWidget.h"
#include "world/MeshAccount.h"
#include "world/WorldFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <ostream>

namespace {

using dialogs::Kind;
using kvr::test::FakeDialogs;

QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

class ProjectFiles : public kvr::test::MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (IsSkipped()) return;
    window = makeWindow();
    folder = projects.path() + "/scan";
    ASSERT_TRUE(QDir().mkpath(folder));
  }
  void TearDown() override {
    window.reset();
    MainWindowTest::TearDown();
  }

  World& world() { return MainWindowProbe::world(*window); }
  bool select(const QString& path) { return MainWindowProbe::selectProjectFile(*window, path); }
  QString autoSavePath() const { return QString::fromStdString(MainWindowProbe::autoSavePath(*window)); }
  // A project file adopted as an open, modified project.
  void openProject(const QString& path) {
    ASSERT_TRUE(select(path));
    ASSERT_TRUE(MainWindowProbe::createProjectDataDirectory(*window));
    world().projectLoaded = true;
    // The output folders a new or opened project has.
    world().projectionsDirectory = folder.toStdString() + "/projections/";
    world().reconstructionDirectory = folder.toStdString() + "/reconstructions/";
    MainWindowProbe::setProject(*window, path, false);
  }
  bool save(const QString& path) { return window->saveToFile(path); }
  // The sweep of unused meshes a save started has removed what it found.
  void waitForTheSweep() {
    ASSERT_TRUE(kvr::test::waitFor([this] { return MainWindowProbe::meshSweepEnded(*window); }, kvr::test::kPatientMs));
  }

  QTemporaryDir projects;
  QString folder;
  projectfiles::ScopedClock clock{[] { return QDateTime(QDate(2024, 3, 7), QTime(9, 5, 0)); }};
  std::unique_ptr<MainWindow> window;
};

TEST_F(ProjectFiles, SelectionAdoptsTheFileItsFolderAndAnAutosaveName) {
  ASSERT_TRUE(QDir().mkpath(projects.path() + "/my.scans"));
  for (const QString& dir : {folder, projects.path() + "/my.scans"}) {
    SCOPED_TRACE(dir.toStdString());
    ASSERT_TRUE(select(dir + "/scan.vexa"));
    EXPECT_EQ(MainWindowProbe::projectFile(*window).absoluteFilePath(), dir + "/scan.vexa");
    EXPECT_EQ(QString::fromStdString(world().projectDirectory), dir);
    EXPECT_EQ(autoSavePath(), dir + "/.autosave_2024_3_7_9_5_0.vexa");
    // A new project's file comes into being empty.
    EXPECT_EQ(contentOf(dir + "/scan.vexa"), QByteArray());
  }
}

TEST_F(ProjectFiles, SelectionRefusesNamesThatAreNoProjectFiles) {
  ASSERT_TRUE(select(folder + "/scan.vexa"));
  ASSERT_TRUE(QDir().mkpath(projects.path() + "/my.scans"));
  writeBytes(folder + "/scan", "kept");  // a file of the user's
  const struct {
    QString path;
    QString text;
  } cases[] = {
      {folder + "/scan.VEXA", "scan.VEXA: invalid extension VEXA"},
      {folder + "/scan", "scan: no extension found."},
      {projects.path() + "/my.scans/scan", "scan: no extension found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Ok, "File error");
    EXPECT_FALSE(select(c.path));
    ASSERT_EQ(fake.asked().size(), 1u);
    EXPECT_EQ(fake.asked()[0].text, c.text);
    EXPECT_EQ(fake.asked()[0].messageBox.icon, QMessageBox::Critical);
    EXPECT_EQ(fake.asked()[0].messageBox.parent, window.get());
    // Nothing adopted.
    EXPECT_EQ(MainWindowProbe::projectFile(*window).absoluteFilePath(), folder + "/scan.vexa");
    EXPECT_EQ(QString::fromStdString(world().projectDirectory), folder);
  }
  // The check made the missing files; they go again, the user's stays as it was.
  EXPECT_FALSE(QFile::exists(folder + "/scan.VEXA"));
  EXPECT_FALSE(QFile::exists(projects.path() + "/my.scans/scan"));
  EXPECT_EQ(contentOf(folder + "/scan"), "kept");
}

TEST_F(ProjectFiles, SelectionRefusesAFileThatCannotBeOpened) {
  ASSERT_TRUE(QDir(folder).mkdir("folder.vexa"));
  QStringList paths = {folder + "/folder.vexa", folder + "/missing/scan.vexa"};
  if (geteuid() != 0) {  // root opens read-only files
    writeBytes(folder + "/readonly.vexa", "{}");
    ASSERT_TRUE(QFile::setPermissions(folder + "/readonly.vexa", QFile::ReadOwner));
    paths << folder + "/readonly.vexa";
  }
  for (const QString& path : paths) {
    SCOPED_TRACE(path.toStdString());
    FakeDialogs fake;
    // Selection makes the file of a new project or of Save as: a write.
    fake.answerMessageBox(QMessageBox::Ok, "Save error");
    kvr::log::CaptureSink log;
    EXPECT_FALSE(select(path));
    ASSERT_EQ(fake.asked().size(), 1u);
    EXPECT_EQ(fake.asked()[0].title, "Save error");
    const QString named = "Couldn't open file: " + path + "\n";
    EXPECT_TRUE(fake.asked()[0].text.startsWith(named)) << fake.asked()[0].text.toStdString();
    EXPECT_TRUE(log.contains(fake.asked()[0].text.toStdString())) << "the box's text, in the log too";
    EXPECT_GT(fake.asked()[0].text.size(), named.size()) << "the cause follows";
    EXPECT_TRUE(MainWindowProbe::projectFile(*window).filePath().isEmpty());
    EXPECT_TRUE(autoSavePath().isEmpty());
  }
}

TEST_F(ProjectFiles, AnEmptyPathAsksForAFileFromThePreviousProject) {
  shellSettings().setValue("previousProject", folder);
  writeBytes(folder + "/scan.vexa", "{}");
  FakeDialogs fake;
  fake.answerOpenFile("", "Open a simulation...");
  EXPECT_FALSE(select(""));
  EXPECT_EQ(fake.asked().size(), 1u) << "a cancelled dialog shows no box";

  fake.answerOpenFile(folder + "/scan.vexa", "Open a simulation...");
  EXPECT_TRUE(select(""));
  const dialogs::FileRequest request = fake.asked(Kind::OpenFile).at(1).file;
  EXPECT_EQ(request.directory, folder);
  EXPECT_EQ(request.filter, "*.vexa");
  EXPECT_TRUE(request.showHidden) << "the autosave copies are dot files";
  EXPECT_EQ(MainWindowProbe::projectFile(*window).absoluteFilePath(), folder + "/scan.vexa");
  EXPECT_EQ(contentOf(folder + "/scan.vexa"), "{}");
}

TEST_F(ProjectFiles, SelectionPrunesTheOldestAutosaveCopies) {
  for (const char* name : {".autosave_2023_12_31_23_0_0.vexa", ".autosave_2024_1_2_8_0_0.vexa",
                           ".autosave_2024_1_10_8_0_0.vexa", ".autosave_2024_2_1_8_0_0.vexa"})
    writeBytes(folder + "/" + name, "{}");
  ASSERT_TRUE(select(folder + "/scan.vexa"));
  EXPECT_FALSE(QFile::exists(folder + "/.autosave_2023_12_31_23_0_0.vexa"));
  EXPECT_EQ(QDir(folder).entryList({".autosave_*"}, QDir::Files | QDir::Hidden).size(), 3);
}

TEST_F(ProjectFiles, TheDataFolderIsMadeWhenMissing) {
  ASSERT_TRUE(select(folder + "/scan.vexa"));
  kvr::log::CaptureSink log;
  EXPECT_TRUE(MainWindowProbe::createProjectDataDirectory(*window));
  EXPECT_TRUE(QDir(folder + "/data").exists());
  EXPECT_TRUE(log.contains("Project data sub directory created in " + folder.toStdString() + "/data"));

  // A file of that name is left alone.
  ASSERT_TRUE(QDir(folder + "/data").removeRecursively());
  writeBytes(folder + "/data", "mine");
  EXPECT_TRUE(MainWindowProbe::createProjectDataDirectory(*window));
  EXPECT_EQ(contentOf(folder + "/data"), "mine");
}

TEST_F(ProjectFiles, ADataFolderThatCannotBeMadeIsReported) {
  writeBytes(folder + "/file", "");
  world().projectDirectory = (folder + "/file/scan").toStdString();
  FakeDialogs fake;
  fake.answerMessageBox(QMessageBox::Ok);
  EXPECT_FALSE(MainWindowProbe::createProjectDataDirectory(*window));
  ASSERT_EQ(fake.asked().size(), 1u);
  const QString text = fake.asked()[0].text;
  EXPECT_TRUE(text.startsWith("Error: Couldn't create the project data folder: " + folder + "/file/scan/data\n"))
      << text.toStdString();
  // The system's reason, without the file-system library's function.
  EXPECT_TRUE(text.endsWith("Not a directory")) << text.toStdString();
  EXPECT_FALSE(text.contains("boost") || text.contains("create_directories")) << text.toStdString();
}

TEST_F(ProjectFiles, SavedFilesCarryTheHashOfTheirBinaryJson) {
  openProject(folder + "/scan.vexa");
  world().d0 = 0.42;
  ASSERT_TRUE(save(folder + "/scan.vexa"));

  const QByteArray text = contentOf(folder + "/scan.vexa");
  EXPECT_TRUE(text.contains("\n    \"")) << "indented JSON";
  QJsonObject object = QJsonDocument::fromJson(text).object();
  const QString hash = object.take("hash").toString();
  EXPECT_EQ(hash.size(), 64);
  EXPECT_EQ(hash, projectHash(object));
  EXPECT_EQ(hash, hash.toLower());

  World read;
  read.setPaths(resources.path().toStdString(), folder.toStdString());
  EXPECT_EQ(read.readProjectFile((folder + "/scan.vexa").toStdString()), HashValid);
  EXPECT_DOUBLE_EQ(read.d0, 0.42);
  // Neither the saved flag nor the title: the caller's.
  EXPECT_FALSE(MainWindowProbe::saved(*window));
}

TEST_F(ProjectFiles, AFailedSaveKeepsThePreviousFileAndSaysSo) {
  openProject(folder + "/scan.vexa");
  ASSERT_TRUE(save(folder + "/scan.vexa"));
  const QByteArray previous = contentOf(folder + "/scan.vexa");
  world().d0 = 0.99;

  {
    FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Ok);
    bool saved = true;
    {
      kvr::log::CaptureSink log;  // keeps the error's record off files that cannot grow now
      kvr::test::FileSizeLimit full(16);
      saved = save(folder + "/scan.vexa");
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(fake.asked().size(), 1u);
    // The cause as the system names it, and no name from inside the program.
    const QString text = fake.asked()[0].text;
    EXPECT_TRUE(text.startsWith("Error: An error occurred while saving to: " + folder + "/scan.vexa\ncannot write"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(": " + QString::fromLocal8Bit(std::strerror(EFBIG)))) << text.toStdString();
    EXPECT_EQ(fake.asked()[0].messageBox.parent, window.get());
  }
  EXPECT_EQ(contentOf(folder + "/scan.vexa"), previous);

  // A target that cannot be opened for writing: the first message, with its cause.
  writeBytes(folder + "/notAFolder", "a file");
  QList<QPair<QString, QString>> unwritable = {
      {folder + "/missing/scan.vexa", QString::fromLocal8Bit(std::strerror(ENOENT))},
      {folder + "/notAFolder/scan.vexa", QString::fromLocal8Bit(std::strerror(ENOTDIR))}};
  const auto saysEach = [&] {
    for (const auto& [path, cause] : unwritable) {
      FakeDialogs fake;
      fake.answerMessageBox(QMessageBox::Ok);
      EXPECT_FALSE(save(path));
      ASSERT_EQ(fake.asked().size(), 1u);
      EXPECT_EQ(fake.asked()[0].text, "Error: Couldn't save project data in: " + path + "\n" + cause);
    }
  };
  saysEach();
  {
    // A read-only folder: for root, whom its mode does not stop, an immutable one.
    const kvr::test::ReadOnlyPath readOnly(folder.toStdString());
    if (readOnly.held()) {
      unwritable = {{folder + "/scan.vexa", QString::fromLocal8Bit(std::strerror(geteuid() == 0 ? EPERM : EACCES)) +
                                                "\nThe project folder is read-only: keep your changes in another "
                                                "project with File > Save as."}};
      saysEach();
    }
  }
  EXPECT_EQ(contentOf(folder + "/scan.vexa"), previous);
  EXPECT_TRUE(QDir(folder).entryList({"scan.vexa.*"}, QDir::Files | QDir::Hidden).isEmpty()) << "no temporary left";
}

// A project the open would refuse: Save and the autosave say what is too
// large, and nothing is written (nor swept).
TEST_F(ProjectFiles, AProjectTheOpenWouldRefuseIsSavedNowhere) {
  openProject(folder + "/scan.vexa");
  ASSERT_TRUE(save(folder + "/scan.vexa"));
  const QByteArray previous = contentOf(folder + "/scan.vexa");
  world().filters.resize(std::size_t(kvr::bounds::projectParts) + 1);
  FakeDialogs fake;
  fake.answerMessageBox(QMessageBox::Ok);
  fake.answerMessageBox(QMessageBox::Ok);
  EXPECT_FALSE(save(folder + "/scan.vexa"));
  ASSERT_TRUE(QMetaObject::invokeMethod(window->findChild<QTimer*>("autoSaveTimer"), "timeout"));
  MainWindowProbe::finishSaves(*window);
  ASSERT_EQ(fake.asked().size(), 2u);
  const QString tooLarge = "\nthe project holds 50001 sample parts, filters and mesh files, and a project file holds at "
                           "most 50000: it could not be opened again. Nothing was written.";
  EXPECT_EQ(fake.asked()[0].text, "Error: An error occurred while saving to: " + folder + "/scan.vexa" + tooLarge);
  EXPECT_TRUE(fake.asked()[1].text.startsWith("Error: The autosave could not keep a copy of your changes.\nAn error "
                                              "occurred while saving to: " + autoSavePath() + tooLarge))
      << fake.asked()[1].text.toStdString();
  EXPECT_EQ(contentOf(folder + "/scan.vexa"), previous);
  EXPECT_FALSE(QFile::exists(autoSavePath()));
  EXPECT_TRUE(QDir(folder).entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty()) << "no temporary left";
}

// A state the open refuses is built once: the autosave minutes after and
// Save say the same refusal at once, without building it again, until the
// project changes.
TEST_F(ProjectFiles, AStateTheOpenRefusedIsNotBuiltAgainUntilItChanges) {
  openProject(folder + "/scan.vexa");
  world().filters.resize(std::size_t(kvr::bounds::projectParts) + 1);
  QTimer* autoSave = window->findChild<QTimer*>("autoSaveTimer");
  FakeDialogs fake;
  fake.answerMessageBox(QMessageBox::Ok).answerMessageBox(QMessageBox::Ok);
  kvr::log::CaptureSink log;
  ASSERT_TRUE(QMetaObject::invokeMethod(autoSave, "timeout"));
  EXPECT_TRUE(MainWindowProbe::saving(*window)) << "the first autosave builds it";
  MainWindowProbe::finishSaves(*window);
  ASSERT_EQ(fake.asked().size(), 1u);
  for (int minute = 0; minute < 3; ++minute) {
    ASSERT_TRUE(QMetaObject::invokeMethod(autoSave, "timeout"));
    EXPECT_FALSE(MainWindowProbe::saving(*window)) << "built again at minute " << minute;
  }
  window->save();
  EXPECT_FALSE(MainWindowProbe::saving(*window)) << "built again by Save";
  ASSERT_EQ(fake.asked().size(), 2u);
  EXPECT_EQ(fake.asked()[1].text, "Error: An error occurred while saving to: " + folder +
                                      "/scan.vexa\nthe project holds 50001 sample parts, filters and mesh files, and "
                                      "a project file holds at most 50000: it could not be opened again. Nothing was "
                                      "written.");
  EXPECT_FALSE(QFile::exists(autoSavePath()));

  // A change, as the document marks it: built again, and written.
  world().filters.pop_back();
  MainWindowProbe::setProject(*window, folder + "/scan.vexa", false);
  ASSERT_TRUE(QMetaObject::invokeMethod(autoSave, "timeout"));
  EXPECT_TRUE(MainWindowProbe::saving(*window));
  MainWindowProbe::finishSaves(*window);
  EXPECT_TRUE(QFile::exists(autoSavePath()));
}

// A save that fails (a full disk) removes no mesh: the file that stays may
// name one that neither the World nor any undo state holds, its part having
// been removed more edits ago than the history keeps. Once a save has given
// the new file its name, the sweep follows and takes it.
TEST_F(ProjectFiles, AFailedSaveRemovesNoMeshItsPreviousFileNames) {
  openProject(folder + "/scan.vexa");
  const QString data = folder + "/data";
  writeBytes(data + "/ball.stl", "solid x\nendsolid x\n");
  meshaccount::recordPutIn(data.toStdString(), {(data + "/ball.stl").toStdString()});
  MeshManager::getInstance().reset(data.toStdString(), (resources.path() + "/meshes").toStdString());
  SampleComponent ball;
  ball.objectSample.meshes.emplace("ball.stl", std::make_shared<Mesh>());
  world().sampleComponents.push_back(ball);
  ASSERT_TRUE(save(folder + "/scan.vexa"));
  waitForTheSweep();
  const QByteArray naming = contentOf(folder + "/scan.vexa");
  ASSERT_TRUE(naming.contains("ball.stl"));

  world().sampleComponents.clear();
  ProjectDocument& document = MainWindowProbe::document(*window);
  for (int edit = 0; edit <= ProjectDocument::kHistoryLimit; ++edit) {
    world().d0 = 0.1 + 0.001 * edit;
    document.recordState();
  }
  ASSERT_EQ(MainWindowProbe::history(*window).size(), std::size_t(ProjectDocument::kHistoryLimit));
  {
    FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Ok).answerMessageBox(QMessageBox::Ok);
    kvr::log::CaptureSink log;  // keeps the error's record off files that cannot grow now
    kvr::test::FileSizeLimit full(16);
    EXPECT_FALSE(save(folder + "/scan.vexa"));
    ASSERT_TRUE(QMetaObject::invokeMethod(window->findChild<QTimer*>("autoSaveTimer"), "timeout"));
    MainWindowProbe::finishSaves(*window);
    EXPECT_EQ(fake.asked().size(), 2u) << "the save's box and the autosave's";
  }
  waitForTheSweep();
  EXPECT_EQ(contentOf(folder + "/scan.vexa"), naming);
  EXPECT_TRUE(QFile::exists(data + "/ball.stl")) << "the file that stays names it";

  ASSERT_TRUE(save(folder + "/scan.vexa"));
  waitForTheSweep();
  EXPECT_FALSE(QFile::exists(data + "/ball.stl")) << "no file names it any more";
  MeshManager::getInstance().reset({}, {});
}

// A save goes only into a regular file. What stands at the project's path
// (or the autosave's) instead is refused naming it, nothing is written into
// it nor put in its place, and the project stays modified. The window
// answers at once: a pipe would hold it until someone reads (a reader is
// kept open here, so that a save that wrote into it would end, and show).
// The autosave's name is the window's own: a link there is replaced by the
// file, and nothing goes where it leads.
struct NotAFile {
  const char* name;
  std::function<void(const QString& path)> make;
  bool link;
  std::function<QString(const QString& path)> said;
};

void PrintTo(const NotAFile& c, std::ostream* os) { *os << c.name; }

const NotAFile kNotAFile[] = {
    {"NamedPipe", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }, false,
     [](const QString& p) { return p + " is a named pipe (FIFO), not a regular file: the project was not saved"; }},
    {"Folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }, false,
     [](const QString& p) { return p + " is a folder, not a file: the project was not saved"; }},
    {"LinkToDevNull", [](const QString& p) { ASSERT_TRUE(QFile::link("/dev/null", p)); }, true,
     [](const QString& p) {
       return p + " (a link to /dev/null) is a device, not a regular file: the project was not saved";
     }},
    {"DanglingLink", [](const QString& p) { ASSERT_TRUE(QFile::link(p + ".on-a-lost-disk", p)); }, true,
     [](const QString& p) {
       return p + " is a link to " + p + ".on-a-lost-disk, which does not exist: the project was not saved";
     }},
    {"LinkToAFolder",
     [](const QString& p) {
       ASSERT_TRUE(QDir().mkpath(p + ".d"));
       ASSERT_TRUE(QFile::link(p + ".d", p));
     },
     true,
     [](const QString& p) {
       return p + " (a link to " + p + ".d) is a folder, not a file: the project was not saved";
     }},
};

class SaveTarget : public ProjectFiles, public ::testing::WithParamInterface<NotAFile> {};

TEST_P(SaveTarget, ThatIsNoRegularFileIsRefusedAndTheProjectStaysModified) {
  const QString path = folder + "/scan.vexa";
  openProject(path);
  const QString autosave = autoSavePath();
  for (const QString& at : {path, autosave}) {
    QFile::remove(at);
    GetParam().make(at);
  }
  const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
  const auto refusal = GetParam().said;
  {
    FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Ok);
    if (!GetParam().link) fake.answerMessageBox(QMessageBox::Ok);
    kvr::log::CaptureSink log;
    {
      const kvr::test::Watchdog watchdog(std::string("a save over ") + GetParam().name);
      MainWindowProbe::save(*window);
      ASSERT_TRUE(QMetaObject::invokeMethod(window->findChild<QTimer*>("autoSaveTimer"), "timeout"));
      MainWindowProbe::finishSaves(*window);
    }
    ASSERT_EQ(fake.asked().size(), GetParam().link ? 1u : 2u);
    EXPECT_EQ(fake.asked()[0].text, "Error: " + refusal(path));
    if (!GetParam().link) {
      EXPECT_TRUE(fake.asked()[1].text.contains("\n" + refusal(autosave) + "\n")) << fake.asked()[1].text.toStdString();
    }
    EXPECT_TRUE(log.contains("The project was not saved: " + refusal(path).toStdString()));
  }
  EXPECT_FALSE(MainWindowProbe::saved(*window));
  EXPECT_TRUE(window->windowTitle().startsWith("scan.vexa*")) << window->windowTitle().toStdString();
  if (reader >= 0) {
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing was written into the pipe";
    ::close(reader);
  }
  // Nothing put in its place, but for a link at the autosave's name.
  EXPECT_EQ(QFileInfo(path).isSymLink(), GetParam().link);
  EXPECT_FALSE(QFileInfo(path).isFile());
  EXPECT_FALSE(QFileInfo(autosave).isSymLink());
  EXPECT_EQ(QFileInfo(autosave).isFile(), GetParam().link);
  EXPECT_FALSE(QFileInfo::exists(path + ".on-a-lost-disk"));
  EXPECT_FALSE(QFileInfo::exists(autosave + ".on-a-lost-disk"));
  EXPECT_TRUE(QDir(folder).entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty()) << "no temporary left";
}

INSTANTIATE_TEST_SUITE_P(ProjectFiles, SaveTarget, ::testing::ValuesIn(kNotAFile),
                         [](const auto& info) { return std::string(info.param.name); });

// A project file kept as a link (the project's file on another disk) is
// saved through it: the file it names holds the project, the link stays.
TEST_F(ProjectFiles, ALinkToARegularFileIsSavedThroughIt) {
  const QString elsewhere = projects.path() + "/disk/scan.vexa";
  ASSERT_TRUE(QDir().mkpath(QFileInfo(elsewhere).absolutePath()));
  writeBytes(elsewhere, "");
  ASSERT_TRUE(QFile::link(elsewhere, folder + "/scan.vexa"));
  openProject(folder + "/scan.vexa");
  world().d0 = 0.77;
  MainWindowProbe::save(*window);
  EXPECT_TRUE(MainWindowProbe::saved(*window));
  EXPECT_EQ(QFileInfo(folder + "/scan.vexa").symLinkTarget(), elsewhere);
  World read;
  read.setPaths(resources.path().toStdString(), folder.toStdString());
  ASSERT_EQ(read.readProjectFile(elsewhere.toStdString()), HashValid);
  EXPECT_DOUBLE_EQ(read.d0, 0.77);
}

static void renamedOnto(const QString& made, const QString& at) {
  ASSERT_EQ(::rename(QFile::encodeName(made).constData(), QFile::encodeName(at).constData()), 0);
}

// Between two saves, another program puts a link at the project file's name
// (over the file, or over the user's own link, leading it elsewhere): the
// next save writes nothing through it, says so, and leaves the link and the
// file it leads to as they are. The user's own link, left alone, is written
// through at every save.
struct LinkBetweenSaves {
  const char* name;
  bool openedAsALink;
  bool planted;
};

void PrintTo(const LinkBetweenSaves& c, std::ostream* os) { *os << c.name; }

const LinkBetweenSaves kLinksBetweenSaves[] = {
    {"OverTheProjectFile", false, true},
    {"OverTheUsersOwnLink", true, true},
    {"TheUsersOwnLinkLeftAlone", true, false},
};

class LinkPutBetweenSaves : public ProjectFiles, public ::testing::WithParamInterface<LinkBetweenSaves> {};

TEST_P(LinkPutBetweenSaves, IsNeverWrittenThrough) {
  const QString path = folder + "/scan.vexa", elsewhere = projects.path() + "/disk/scan.vexa",
                outside = projects.path() + "/outside.txt";
  ASSERT_TRUE(QDir().mkpath(QFileInfo(elsewhere).absolutePath()));
  writeBytes(outside, "the user's own file");
  if (GetParam().openedAsALink) {
    writeBytes(elsewhere, "");
    ASSERT_TRUE(QFile::link(elsewhere, path));
  }
  openProject(path);
  ASSERT_TRUE(save(path));
  if (GetParam().planted) {
    ASSERT_TRUE(QFile::link(outside, path + ".swap"));
    renamedOnto(path + ".swap", path);
  }
  world().d0 = 0.44;
  const QString saved = GetParam().planted ? outside : GetParam().openedAsALink ? elsewhere : path;
  {
    FakeDialogs fake;
    if (GetParam().planted) fake.answerMessageBox(QMessageBox::Ok);
    kvr::log::CaptureSink log;
    EXPECT_EQ(save(path), !GetParam().planted);
    if (GetParam().planted) {
      ASSERT_EQ(fake.asked().size(), 1u);
      EXPECT_TRUE(fake.asked()[0].text.contains("The project file is now a link to ")) << fake.asked()[0].text.toStdString();
      EXPECT_EQ(contentOf(outside), "the user's own file");
      EXPECT_EQ(QFileInfo(path).symLinkTarget(), outside);
      // The link goes: the next save writes the project file itself.
      ASSERT_TRUE(QFile::remove(path));
      ASSERT_TRUE(save(path));
      EXPECT_FALSE(QFileInfo(path).isSymLink());
      EXPECT_EQ(contentOf(outside), "the user's own file");
    }
  }
  World read;
  read.setPaths(resources.path().toStdString(), folder.toStdString());
  ASSERT_EQ(read.readProjectFile((GetParam().planted ? path : saved).toStdString()), HashValid);
  EXPECT_DOUBLE_EQ(read.d0, 0.44);
}

INSTANTIATE_TEST_SUITE_P(ProjectFiles, LinkPutBetweenSaves, ::testing::ValuesIn(kLinksBetweenSaves),
                         [](const auto& info) { return std::string(info.param.name); });

// A project kept private stays private after a save, and a group's project
// stays the group's: the next member's save is not refused as read-only.
TEST_F(ProjectFiles, ASaveKeepsTheProjectFilesPermissions) {
  const QString path = folder + "/scan.vexa";
  openProject(path);
  ASSERT_TRUE(save(path));
  for (const mode_t mode : {0600, 0664}) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    world().d0 += 0.01;
    ASSERT_TRUE(save(path));
    struct stat written {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &written), 0);
    EXPECT_EQ(written.st_mode & 07777, mode);
  }
}

// The autosave's name is the window's own: a link another program put there
// (to a file of the user's outside the folder) is replaced by the copy, and
// the file it led to keeps every byte.
TEST_F(ProjectFiles, AnAutosaveReplacesALinkAtItsNameNeverWritingThroughIt) {
  const QString outside = projects.path() + "/outside.txt";
  writeBytes(outside, "the user's own file");
  openProject(folder + "/scan.vexa");
  ASSERT_TRUE(QFile::link(outside, autoSavePath()));
  world().d0 = 0.66;
  ASSERT_TRUE(QMetaObject::invokeMethod(window->findChild<QTimer*>("autoSaveTimer"), "timeout"));
  MainWindowProbe::finishSaves(*window);
  EXPECT_EQ(contentOf(outside), "the user's own file");
  EXPECT_FALSE(QFileInfo(autoSavePath()).isSymLink());
  World read;
  read.setPaths(resources.path().toStdString(), folder.toStdString());
  ASSERT_EQ(read.readProjectFile(autoSavePath().toStdString()), HashValid);
  EXPECT_DOUBLE_EQ(read.d0, 0.66);
}

// Another program swaps something in the instant before the save's rename:
// a link at the save's temporary name, or a file of its own at the project
// file's name. The save checks what its rename replaced and puts it back:
// the project file's name holds what it held (never the link, which the next
// save would write through), the save says so, and the next save writes the
// project file itself.
struct SwapAtTheRename {
  const char* name;
  std::function<void(const QString& temporary, const QString& project, const QString& outside)> swap;
  const char* said;
  const char* left;  // what the project file's name holds after the refused save; empty: the earlier save's text
};

void PrintTo(const SwapAtTheRename& c, std::ostream* os) { *os << c.name; }

const SwapAtTheRename kSwaps[] = {
    {"LinkAtTheTemporaryName",
     [](const QString& temporary, const QString&, const QString& outside) {
       ASSERT_TRUE(QFile::link(outside, temporary + ".swap"));
       renamedOnto(temporary + ".swap", temporary);
     },
     "another program put something else at its temporary name ", ""},
    {"AnotherFileAtTheProjectName",
     [](const QString&, const QString& project, const QString&) {
       writeBytes(project + ".swap", "another program's file");
       renamedOnto(project + ".swap", project);
     },
     "it holds another file than the one checked before the save; that file was left as it is",
     "another program's file"},
};

class SwapAtTheProjectFile : public ProjectFiles, public ::testing::WithParamInterface<SwapAtTheRename> {};

TEST_P(SwapAtTheProjectFile, IsPutBackAndSaid) {
  const QString path = folder + "/scan.vexa", outside = projects.path() + "/outside.txt";
  writeBytes(outside, "the user's own file");
  openProject(path);
  ASSERT_TRUE(save(path));
  const QByteArray previous = contentOf(path);
  world().d0 = 0.55;
  QString temporary;
  kvr::onCommitting([&](const boost::filesystem::path& name) {
    if (name.filename().string().rfind("scan.vexa.", 0) != 0 || !temporary.isEmpty()) return;
    temporary = QString::fromStdString(name.string());
    GetParam().swap(temporary, path, outside);
  });
  {
    FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Ok);
    kvr::log::CaptureSink log;
    EXPECT_FALSE(save(path));
    kvr::onCommitting({});
    ASSERT_EQ(fake.asked().size(), 1u);
    EXPECT_TRUE(fake.asked()[0].text.contains(GetParam().said)) << fake.asked()[0].text.toStdString();
  }
  EXPECT_FALSE(QFileInfo(path).isSymLink());
  EXPECT_EQ(contentOf(path), *GetParam().left ? QByteArray(GetParam().left) : previous);
  EXPECT_EQ(contentOf(outside), "the user's own file");
  if (QFileInfo(temporary).isSymLink()) QFile::remove(temporary);  // the other program's, left as it stood

  if (*GetParam().left) QFile::remove(path);
  ASSERT_TRUE(save(path));
  EXPECT_FALSE(QFileInfo(path).isSymLink());
  EXPECT_EQ(contentOf(outside), "the user's own file");
  World read;
  read.setPaths(resources.path().toStdString(), folder.toStdString());
  ASSERT_EQ(read.readProjectFile(path.toStdString()), HashValid);
  EXPECT_DOUBLE_EQ(read.d0, 0.55);
  EXPECT_TRUE(QDir(folder).entryList({"scan.vexa.*"}, QDir::Files | QDir::Hidden | QDir::System).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(ProjectFiles, SwapAtTheProjectFile, ::testing::ValuesIn(kSwaps),
                         [](const auto& info) { return std::string(info.param.name); });

// The meshes the project put into its data folder that nothing uses go at a
// save; the user's own mesh there stays.
TEST_F(ProjectFiles, SavingSweepsOnlyMeshesNothingUses) {
  openProject(folder + "/scan.vexa");
  const QString data = folder + "/data";
  std::vector<boost::filesystem::path> putIn;
  for (const char* name : {"unused.stl", "manager.stl", "world.stl", "history.stl", "capital.STL", "other.obj"}) {
    writeBytes(data + "/" + name, "solid x\nendsolid x\n");
    putIn.push_back(boost::filesystem::path(data.toStdString()) / name);
  }
  meshaccount::recordPutIn(data.toStdString(), putIn);
  writeBytes(data + "/mine.stl", "solid m\nendsolid m\n");
  MeshManager::getInstance().reset(data.toStdString(), (resources.path() + "/meshes").toStdString());
  MeshManager::getInstance().addMesh("manager.stl");
  SampleComponent component;
  component.objectSample.meshes.emplace("history.stl", std::make_shared<Mesh>());
  World undoState = world();
  undoState.sampleComponents.push_back(component);
  MainWindowProbe::history(*window).push_back({undoState, {}});
  component.objectSample.meshes = {{"world.stl", std::make_shared<Mesh>()}};
  world().sampleComponents.push_back(component);

  ASSERT_TRUE(save(folder + "/scan.vexa"));
  waitForTheSweep();
  QStringList left = QDir(data).entryList(QDir::Files);
  left.sort();
  EXPECT_EQ(left, (QStringList{"capital.STL", "history.stl", "manager.stl", "meshes.key", "mine.stl", "other.obj",
                               "world.stl"}));

  // Save as points the manager at the new folder before it saves: the World's meshes still stay.
  MeshManager::getInstance().reset(data.toStdString(), (resources.path() + "/meshes").toStdString());
  ASSERT_TRUE(save(folder + "/scan.vexa"));
  waitForTheSweep();
  left = QDir(data).entryList(QDir::Files);
  left.sort();
  EXPECT_EQ(left, (QStringList{"capital.STL", "history.stl", "meshes.key", "mine.stl", "other.obj", "world.stl"}));
  MeshManager::getInstance().reset({}, {});
}

// After a crash and a restart on the project file, the recovery copy names
// a mesh the open project no longer has: the autosave leaves it, so that the
// copy still opens.
TEST_F(ProjectFiles, AnAutosaveKeepsTheMeshesOfARecoveryCopyBesideIt) {
  openProject(folder + "/scan.vexa");
  const QString data = folder + "/data";
  writeBytes(data + "/unused.stl", "solid x\nendsolid x\n");
  writeBytes(data + "/ball.stl",
             "solid ball\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
             "endfacet\nendsolid ball\n");
  meshaccount::recordPutIn(data.toStdString(),
                           {(data + "/unused.stl").toStdString(), (data + "/ball.stl").toStdString()});
  MeshManager::getInstance().reset(data.toStdString(), (resources.path() + "/meshes").toStdString());
  World crashed = world();
  SampleComponent ball;
  ball.objectSample.meshes.emplace("ball.stl", std::make_shared<Mesh>());
  crashed.sampleComponents.push_back(ball);
  const QString recovery = folder + "/.autosave_2024_3_6_18_30_0.vexa";
  crashed.saveProjectFile(recovery.toStdString());

  MainWindowProbe::setProject(*window, folder + "/scan.vexa", false);
  ASSERT_TRUE(QMetaObject::invokeMethod(window->findChild<QTimer*>("autoSaveTimer"), "timeout"));
  MainWindowProbe::finishSaves(*window);
  ASSERT_TRUE(QFile::exists(autoSavePath()));
  waitForTheSweep();
  EXPECT_TRUE(QFile::exists(data + "/ball.stl")) << "the recovery copy's mesh";
  EXPECT_FALSE(QFile::exists(data + "/unused.stl"));
  World recovered;
  recovered.setPaths(resources.path().toStdString(), folder.toStdString());
  EXPECT_EQ(recovered.readProjectFile(recovery.toStdString()), HashValid);
  MeshManager::getInstance().reset({}, {});
}

TEST_F(ProjectFiles, AutosaveWritesOnlyAnOpenModifiedProject) {
  QTimer* timer = window->findChild<QTimer*>("autoSaveTimer");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 60000);
  EXPECT_TRUE(timer->isActive());
  const auto tick = [&] {
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
    MainWindowProbe::finishSaves(*window);
  };

  openProject(folder + "/scan.vexa");
  const QString autosave = folder + "/.autosave_2024_3_7_9_5_0.vexa";
  MainWindowProbe::setProject(*window, folder + "/scan.vexa", true);
  tick();
  EXPECT_FALSE(QFile::exists(autosave)) << "saved";

  MainWindowProbe::setProject(*window, folder + "/scan.vexa", false);
  world().projectLoaded = false;
  tick();
  EXPECT_FALSE(QFile::exists(autosave)) << "no project open";

  world().projectLoaded = true;
  world().d0 = 0.31;
  window->updateWindowTitle();
  const QString title = window->windowTitle();
  tick();
  World read;
  read.setPaths(resources.path().toStdString(), folder.toStdString());
  ASSERT_EQ(read.readProjectFile(autosave.toStdString()), HashValid);
  EXPECT_DOUBLE_EQ(read.d0, 0.31);
  EXPECT_FALSE(MainWindowProbe::saved(*window));
  EXPECT_EQ(window->windowTitle(), title);
  EXPECT_EQ(contentOf(folder + "/scan.vexa"), QByteArray()) << "the project file is the user's save";
}

// An autosave that cannot be written (a read-only project folder) says so
// once, in a box and in the log, not every minute; once one succeeds, the
// next failure is said again.
TEST_F(ProjectFiles, AnAutosaveThatFailsIsSaidOnceUntilOneSucceeds) {
  const auto tick = [&] {
    ASSERT_TRUE(QMetaObject::invokeMethod(window->findChild<QTimer*>("autoSaveTimer"), "timeout"));
    MainWindowProbe::finishSaves(*window);
  };
  openProject(folder + "/scan.vexa");
  const QString autosave = folder + "/.autosave_2024_3_7_9_5_0.vexa";
  const auto failsOnce = [&] {
    const kvr::test::ReadOnlyPath readOnly(folder.toStdString());
    if (!readOnly.held()) GTEST_SKIP() << "this file system makes no folder read-only for this user";
    FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Ok);
    kvr::log::CaptureSink log;
    for (int minute = 0; minute < 3; ++minute) tick();
    ASSERT_EQ(fake.asked().size(), 1u);
    EXPECT_EQ(fake.asked()[0].text,
              "Error: The autosave could not keep a copy of your changes.\nCouldn't save project data in: " +
                  autosave + "\n" + QString::fromLocal8Bit(std::strerror(geteuid() == 0 ? EPERM : EACCES)) +
                  "\nThe project folder is read-only: keep your changes in another project with File > Save "
                  "as.\nIt tries again every minute and says nothing more until it succeeds.");
    std::size_t lines = 0;
    for (const auto& record : log.records())
      if (record.message.rfind("The autosave failed: Couldn't save project data in: " + autosave.toStdString(), 0) == 0)
        ++lines;
    EXPECT_EQ(lines, 1u);
  };
  failsOnce();
  if (IsSkipped()) return;
  EXPECT_FALSE(QFile::exists(autosave));

  tick();
  EXPECT_TRUE(QFile::exists(autosave)) << "the folder takes it again";
  failsOnce();
}

TEST_F(ProjectFiles, TheRecentListHasTheProjectFirstOnceAndOnlyExistingFiles) {
  const QString others[] = {projects.path() + "/a.vexa", projects.path() + "/b.vexa", projects.path() + "/gone.vexa"};
  for (const QString& other : others) writeBytes(other, "{}");
  const QString current = folder + "/scan.vexa";
  writeBytes(current, "{}");
  projectfiles::setRecentProjects({others[0], current, others[2], others[1], current});
  ASSERT_TRUE(QFile::remove(others[2]));
  MainWindowProbe::setProject(*window, current, true);

  window->saveRecentlyOpened();
  EXPECT_EQ(projectfiles::recentProjects(), (QStringList{current, others[0], others[1]}));

  // The start page shows the list with the open project's entry disabled.
  auto* list = MainWindowProbe::ui(*window).projectSelectionTab->findChild<QListWidget*>("recentProjectListWidget");
  ASSERT_EQ(list->count(), 3);
  const auto* first = qobject_cast<RecentProjectWidget*>(list->itemWidget(list->item(0)));
  EXPECT_EQ(first->projectFilePath(), current);
  EXPECT_FALSE(first->isEnabled());
}

}  // namespace
