#include "interface/worldWidget/EditorTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMetaMethod>
#include <QTest>

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <utility>

#include "common/image/ImageFileUtils.h"
#include "common/image/MemoryImage.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/SpinBox.h"

namespace kvr::test {

BusRecorder::BusRecorder() : gate_([] { return std::chrono::steady_clock::now(); }) {
  QObject* bus = WorldAccessor::instance();
  const QMetaObject& busMeta = WorldAccessor::staticMetaObject;
  const int slot = metaObject()->indexOfSlot("record()");
  for (int i = busMeta.methodOffset(); i < busMeta.methodCount(); ++i)
    if (busMeta.method(i).methodType() == QMetaMethod::Signal) QMetaObject::connect(bus, i, this, slot);
  WorldAccessor::setChanger(this, [this](World& world, const WorldAccessor::Edit& edit) { return change(world, edit); });
}

BusRecorder::~BusRecorder() { WorldAccessor::resetChanger(this); }

void BusRecorder::record() {
  emitted_ << QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name());
}

WorldAccessor::Applied BusRecorder::change(World& world, const WorldAccessor::Edit& edit) {
  gate_.endGesture();
  const gate::Changed changed = gate::changeWorld(world, edit, gate_, gate::Work::None);
  if (changed.applied != WorldAccessor::Applied::Done) return changed.applied;
  if (changed.difference.staleResults()) emitted_ << changeName(changed.difference);
  if (follow_) follow_(changed.difference);
  return changed.applied;
}

QString changeName(const gate::StateDifference& d) {
  if (d.radiographs) return d.previewImage ? "radiographs, preview image" : "radiographs";
  QStringList parts;
  const std::pair<bool, const char*> named[] = {
      {d.scatter, "scatter"}, {d.reconstruction, "reconstruction"}, {d.reconstructionGeometry, "reconstruction geometry"}};
  for (const auto& [differs, name] : named)
    if (differs) parts << name;
  return parts.join(", ");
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
}

void EditorPageTest::writeStoredRadiographs() {
  namespace fs = boost::filesystem;
  fs::create_directories(world.projectionsDirectory);
  const MemoryImagePtr image = allocateMemoryImage(ImageDataType::Float32, world.width, world.height, 1);
  const auto write = [&](const char* prefix, int count) {
    for (int i = 0; i < count; ++i)
      writeToTiffFile(fs::path(world.projectionsDirectory) / QString("%1%2.tif").arg(prefix).arg(i, 4, 10, QChar('0')).toStdString(),
                      *image);
  };
  write("proj_", world.n);
  write("ref_", world.Nrefs);
  write("dark_", world.Ndarks);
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
