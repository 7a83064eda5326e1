/*
 * Prepares the disk and the settings a main-window test starts from. The fixture's resources
 * folder is built first, with the fixture itself: bulky data is linked from the build, while the
 * short element and composite tables are real files. SetUp then wipes settings and documents,
 * before a test makes its window on that folder. A file step that fails throws with the name
 * concerned, so a test does not go on with half a folder.
 */
#include "interface/shell/MainWindowTestSupport.h"

#include "interface/shell/MeshSweep.h"
#include "interface/shell/ShellSettings.h"
#include "common/core/UserMessage.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSplitter>
#include <QStandardPaths>

#include <map>
#include <stdexcept>

bool MainWindowProbe::meshSweepEnded(const MainWindow& window) {
  // A window that holds no sweep object counts as ended too.
  return !window.meshSweep || !window.meshSweep->running();
}

namespace kvr::test {

namespace {

constexpr int kTestElements = 20;

void linkOrFail(const QString& target, const QString& link) {
  if (!QFile::link(target, link)) throw std::runtime_error("Cannot link " + link.toStdString());
}

// The abbr file's first lines: the table loads that many elements.
QByteArray firstElements(int count) {
  QFile abbr(QStringLiteral(PELORIX_RESOURCES_DIR) + "/elements/abbr");
  if (!abbr.open(QFile::ReadOnly | QFile::Text)) throw std::runtime_error("Cannot read the build's element data");
  QByteArray lines;
  // readLine keeps each line's newline, so the lines join up as they stood; a file shorter than
  // count gives all it has.
  for (int i = 0; i < count && !abbr.atEnd(); ++i) lines += abbr.readLine();
  return lines;
}

}  // namespace

WindowResources::WindowResources() {
  if (!root_.isValid()) throw std::runtime_error("Cannot create a temporary resources folder");
  const QString build = QStringLiteral(PELORIX_RESOURCES_DIR);
  // A real folder, not a link to the build's: abbr and the composites differ here, and writing
  // them through a link would change the build's own.
  QDir(path()).mkpath("elements");
  QDir(path()).mkpath("i18n");
  for (const char* entry : {"detectors", "lenses", "scintillators", "cameras", "meshes"})
    linkOrFail(build + "/" + entry, path() + "/" + entry);
  for (const char* entry : {"weight", "density", "FFASTCrossSections", "XCOMCrossSections"})
    linkOrFail(build + "/elements/" + entry, path() + "/elements/" + entry);
  writeFile("elements/abbr", firstElements(kTestElements));
  writeFile("elements/predefined_composite.csv", "Friendly Name;Formula;Density\nWater;H2O;1\nAlumina;Al2O3;3.97\n");
}

void WindowResources::installTestCatalogue(const QString& fileName) const {
  const QString target = path() + "/i18n/" + fileName;
  // QFile::copy refuses to overwrite, so a catalogue already there goes first.
  QFile::remove(target);
  if (!QFile::copy(QStringLiteral(PELORIX_SHELL_TEST_CATALOGUE), target))
    throw std::runtime_error("Cannot install the test catalogue as " + target.toStdString());
}

void WindowResources::writeFile(const QString& relativePath, const QByteArray& content) const {
  // Opening a link for writing would write into its target, so the link itself is removed first.
  // Nothing there to remove is no error.
  QFile::remove(path() + "/" + relativePath);
  QFile file(path() + "/" + relativePath);
  if (!file.open(QFile::WriteOnly) || file.write(content) != content.size())
    throw std::runtime_error("Cannot write " + file.fileName().toStdString());
}

void WindowResources::removeFile(const QString& relativePath) const {
  if (!QFile::remove(path() + "/" + relativePath))
    throw std::runtime_error("Cannot remove " + kvr::excerpt(relativePath.toStdString()));
}

QList<int> savedSizes(const QSplitter& splitter) {
  QDataStream state(splitter.saveState());
  qint32 marker = 0, version = 0;
  QList<int> sizes;
  // The read order follows QSplitter's saved layout, where the sizes come third; what follows them
  // is left unread.
  state >> marker >> version >> sizes;
  return sizes;
}

QString userDocumentsResources() {
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Pelorix/resources";
}

void resetUserState() {
  shellSettings().clear();
  QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Pelorix").removeRecursively();
}

std::shared_ptr<Mesh> builtInMesh(const std::string& name) {
  static std::map<std::string, std::shared_ptr<Mesh>> meshes;
  // The reference is to the map's own slot, so filling it caches the mesh. Callers asking for one
  // name share one Mesh, and a change made by one shows to the others.
  std::shared_ptr<Mesh>& mesh = meshes[name];
  if (!mesh) {
    mesh = std::make_shared<Mesh>();
    const std::string error = mesh->read(std::string(PELORIX_RESOURCES_DIR) + "/meshes/" + name);
    if (!error.empty()) throw std::runtime_error("Cannot read the built-in mesh " + name + ": " + error);
  }
  return mesh;
}

void MainWindowTest::SetUp() {
  DisplayTest::SetUp();
  // A skip in the base SetUp only returns from that call, so it is checked again here.
  if (IsSkipped()) return;
  resetUserState();
  // Set after the reset, which would clear it.
  shellSettings().setValue("version", "1.4.12");
}

}  // namespace kvr::test
