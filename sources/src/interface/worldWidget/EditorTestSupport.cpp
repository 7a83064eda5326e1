#include "interface/worldWidget/EditorTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMetaMethod>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include <boost/filesystem/operations.hpp>

#include "common/image/ImageFileUtils.h"
#include "common/image/MemoryImage.h"

#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/SpinBox.h"
#include "interface/testing/EventWait.h"
#include "runs/SeriesRecord.h"
#include "world/SetUpLooks.h"

namespace kvr::test {

BusRecorder::BusRecorder(ProjectDocument& document) {
  QObject* bus = WorldAccessor::instance();
  const QMetaObject& busMeta = WorldAccessor::staticMetaObject;
  const int slot = metaObject()->indexOfSlot("record()");
  for (int i = busMeta.methodOffset(); i < busMeta.methodCount(); ++i) {
    const QMetaMethod method = busMeta.method(i);
    if (method.methodType() == QMetaMethod::Signal && method.name() != "onProjectionFilesListed")
      QMetaObject::connect(bus, i, this, slot);
  }
  connect(&document, &ProjectDocument::changed, this, [this](const document::Change& made) {
    if (!made.step && made.difference.staleResults()) emitted_ << changeName(made.difference);
  });
}

QString changeName(const document::StateDifference& d) {
  if (d.radiographs) return d.previewImage ? "radiographs, preview image" : "radiographs";
  QStringList parts;
  const std::pair<bool, const char*> named[] = {
      {d.scatter, "scatter"}, {d.reconstruction, "reconstruction"}, {d.reconstructionGeometry, "reconstruction geometry"}};
  for (const auto& [differs, name] : named)
    if (differs) parts << name;
  return parts.join(", ");
}

void BusRecorder::record() {
  emitted_ << QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name());
}

Debounce::Clock editsApart() {
  auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  return [now] { return *now += std::chrono::seconds(1); };
}

EditorPageTest::EditorPageTest() {
  // An open project's World: a change of it may delete what its folders hold.
  world.projectLoaded = true;
  world.projectDirectory = dir.path().string();
  world.projectionsDirectory = dir.file("projections");
  world.reconstructionDirectory = dir.file("reconstruction");
  world.width = 8;
  world.height = 8;
  world.n = 2;
  world.Nrefs = 2;
  world.Ndarks = 2;
  // The pages' tests set the World in place between edits (as an undo
  // leaves it, a series of it written), which no window does: the stored
  // series is told against the World as it is, its digests taken when asked.
  document.projectionFiles().setDigests(
      [](const World& w) -> std::optional<setup::SetUpDigests> { return setup::digestsOf(w); });
}

void EditorPageTest::settleFiles() {
  ASSERT_TRUE(document.waitForRemovals(kPatientMs));
  ASSERT_TRUE(QTest::qWaitFor([this] { return !document.projectionFiles().listingUnderWay(); }, kPatientMs));
}

void EditorPageTest::writeStoredRadiographs() {
  // As a run does, after the removals asked for before it.
  settleFiles();
  boost::filesystem::create_directories(world.projectionsDirectory);
  runs::SeriesRecorder record(world, world.projectionsDirectory, "Pelorix_cmd");
  const runs::SeriesNames names = runs::seriesNames(world, world.projectionsDirectory);
  const MemoryImagePtr image = allocateMemoryImage(ImageDataType::Float32, world.width, world.height, 1);
  for (const std::vector<std::string>* images : {&names.projections, &names.references, &names.darks})
    for (const std::string& path : *images) {
      writeToTiffFile(path, *image);
      record.written(path);
    }
  record.end(runs::SeriesEnd::Whole);
  // Listed again, whatever listing came before: the document judges by this record.
  const kvr::FileIdentity written = kvr::FileIdentity::of(runs::seriesRecordPath(world.projectionsDirectory));
  ProjectionFileState& files = document.projectionFiles();
  files.reread();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        files.present(world);
        const ProjectionListing* listed = files.listingFor(world);
        return listed && !files.listingUnderWay() && listed->series.record == written;
      },
      kPatientMs));
  ASSERT_TRUE(world.hasProjectionFiles());
}

void expectFieldLook(const SpinBox& field, const FieldLook& look) {
  EXPECT_EQ(field.displayMode(), look.mode) << field.objectName().toStdString();
  EXPECT_EQ(field.unit(), look.unit) << field.objectName().toStdString();
  // The toolkit keeps its range through a decimal text: tiny bounds come back
  // within a few units in the last place.
  EXPECT_DOUBLE_EQ(field.minimum(), look.minimum) << field.objectName().toStdString();
  EXPECT_DOUBLE_EQ(field.maximum(), look.maximum) << field.objectName().toStdString();
  EXPECT_EQ(field.digitBudget(), look.digitBudget) << field.objectName().toStdString();
  EXPECT_EQ(field.stepType(),
            look.adaptive ? QAbstractSpinBox::AdaptiveDecimalStepType : QAbstractSpinBox::DefaultStepType)
      << field.objectName().toStdString();
}

void typeInto(SpinBox& field, const QString& text) {
  QLineEdit* edit = field.findChild<QLineEdit*>();
  edit->selectAll();
  edit->setText(text);
  QTest::keyClick(&field, Qt::Key_Return);
}

void choose(QComboBox& list, int index) {
  list.setCurrentIndex(index);
  emit list.activated(index);
}

}  // namespace kvr::test
