// The scene editor's operations on the sample, carried out on a World in a
// temporary project whose data folder the mesh registry points at, with the
// build's built-in meshes, real read threads and the dialogs answered through
// the seam.

#include <QCoreApplication>
#include <QProgressBar>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <boost/filesystem/operations.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/core/ApplicationConstants.h"
#include "common/core/Log.h"
#include "common/mesh/MeshManager.h"
#include "common/mesh/StlTestFiles_test.h"
#include "interface/testing/EventWait.h"
#include "interface/worldWidget/HeldCopies_test.h"
#include "interface/worldWidget/PropertiesPaneTestSupport_test.h"
#include "interface/worldWidget/SceneWidget.h"
#include "world/elements/PeriodicTable.h"

namespace fs = boost::filesystem;

namespace {

using Kind = SceneElementPropertiesWidget::PageKind;
using kvr::test::kRadiographChange;

// Opens to the tests what SceneWidget keeps to itself: the count of running reads, the tree, and
// the properties pane, which is looked up by its name in the form.
class OperatedSceneWidget : public SceneWidget {
public:
  using SceneWidget::meshReadsRunning;
  SceneTreeWidget& tree() { return *sceneTreeWidget; }
  SceneElementPropertiesWidget& pane() {
    return kvr::test::field<SceneElementPropertiesWidget>(*this, "sceneElementPropertiesWidget");
  }
};

// Names the same store the editor uses, so a test can preset a value for it or see what it has
// written.
QSettings settings() {
  return QSettings(QString::fromStdString(ORGANIZATION_NAME), QString::fromStdString(APPLICATION_NAME));
}

// Fixture around one editor on the base World. The tests count on six components with the uuids
// 1000 to 1005, of which component 1 has four subcomponents. A test queues the dialog answers,
// calls the operation, waits for the reads and then looks at the World, the signals heard and the
// bus.
class SceneOperations : public kvr::test::SceneWorldTest {
protected:
  SceneOperations() {
    fs::create_directories(data());
    // The registry gets its folders before an editor exists that could ask it for a mesh.
    MeshManager::getInstance().reset(data(), fs::path(PELORIX_RESOURCES_DIR) / "meshes");
    // Settings outlive a test, so both keys are removed: each test starts with no remembered
    // folder and with the default for copying.
    settings().remove("previousMeshDirectory");
    settings().remove("copyMeshesWithProjectData");
    editor = std::make_unique<OperatedSceneWidget>();
    editor->setWorld(&world);
    editor->updateTree();
    // The editor is also the context object of the connections, so they end with it and cannot
    // write to the lists afterwards.
    QObject::connect(editor.get(), &SceneWidget::objectRenamed, editor.get(), [this] { heard << "objectRenamed"; });
    QObject::connect(editor.get(), &SceneWidget::meshesRead, editor.get(), [this](uint64_t object) {
      heard << "meshesRead";
      read.push_back(object);
    });
  }
  ~SceneOperations() override {
    // The order matters: the reads end first, then the editor goes, and the registry is reset
    // last, so that no read is left working for either of them.
    waitForReads();
    editor.reset();
    MeshManager::getInstance().reset({}, {});
  }

  fs::path data() const { return dir.path() / "data"; }
  // An STL file outside the project, as the user picks it.
  QString chosenFile(const std::string& name, const std::string& bytes = kvr::test::binaryStl(kvr::test::twoFacets())) {
    // Lies outside the data folder, so that giving the file to an object really has to copy it.
    // Without explicit bytes it is a valid binary STL of two facets.
    const fs::path file = users.path() / "picked" / name;
    fs::create_directories(file.parent_path());
    kvr::test::writeFile(file.string(), bytes);
    return QString::fromStdString(file.string());
  }
  // Runs queued calls until every read the editor started has ended.
  void waitForReads() {
    // Copies count as reads here, so this waits for both. Without an editor it returns at once,
    // which keeps the destructor's call harmless.
    kvr::test::waitFor([this] { return !editor || editor->meshReadsRunning() == 0; });
    if (editor) {
      // The wait can also end by running out of time; this tells that case from success.
      EXPECT_EQ(editor->meshReadsRunning(), 0) << "a read never ended";
    }
  }
  size_t componentCount() const { return world.sampleComponents.size(); }
  const SampleComponent& last() const { return world.sampleComponents.back(); }
  // Keys come in the container's order, by name and not by arrival: a fine.stl added after
  // good.stl is listed before it.
  std::vector<std::string> keysOf(const ObjectSample& object) const {
    std::vector<std::string> keys;
    for (const auto& entry : object.meshes) keys.push_back(entry.first.string());
    return keys;
  }
  SceneTreeWidgetItem* selectedItem() {
    const auto items = editor->tree().selectedItems();
    // Null unless exactly one item is selected, so an assertion on the result also catches a
    // selection of none or several.
    return items.size() == 1 ? dynamic_cast<SceneTreeWidgetItem*>(items.front()) : nullptr;
  }

  // Held by pointer so that the destructor can end the editor between the wait and the reset of
  // the registry.
  std::unique_ptr<OperatedSceneWidget> editor;
  // Names of the signals in the order they arrived; an empty list proves that an operation told
  // nobody.
  QStringList heard;
  // The objects of the reads that ended, in order.
  std::vector<uint64_t> read;
};

// --- New objects ----------------------------------------------------------------------------

TEST_F(SceneOperations, BuiltInShapesBecomeComponentsReadInTheBackground) {
  struct Case {
    void (SceneWidget::*operation)();
    int type;
    const char* file;
  } cases[] = {{&SceneWidget::addSphereComponent, 0, "sphere_d1mm.stl"},
               {&SceneWidget::addCrackComponent, 1, "wedge_1mm.stl"},
               {&SceneWidget::addCylinderComponent, 3, "cylinder_1mm.stl"},
               {&SceneWidget::addCubeComponent, 4, "cube_1mm.stl"}};
  for (const Case& c : cases) {
    // The World keeps growing through the loop, from six components to ten, so the expected index
    // and name follow the count: the first shape becomes Component_6.
    const size_t before = componentCount();
    heard.clear();
    bus.clear();
    (editor.get()->*c.operation)();
    // Fatal, because last() would otherwise name a component of an earlier case and the checks
    // below would mislead.
    ASSERT_EQ(componentCount(), before + 1) << c.file;
    EXPECT_EQ(last().name, "Component_" + std::to_string(before));
    EXPECT_EQ(last().sampleComponentType, c.type);
    // Checked before the wait: the page is open while the file is still to be read.
    EXPECT_EQ(editor->pane().pageKind(), Kind::Component);
    waitForReads();
    // Copied into the project and known by its name there.
    EXPECT_EQ(keysOf(last().objectSample), std::vector<std::string>{c.file});
    EXPECT_TRUE(fs::exists(data() / c.file));
    EXPECT_TRUE(last().objectSample.isLoaded()) << c.file;
    EXPECT_EQ(heard, QStringList{"meshesRead"});
    EXPECT_EQ(read.back(), last().objectSample.uuid);
    // Two changes are expected, so the list of one radiograph change is joined to itself.
    EXPECT_EQ(bus.emitted(), kRadiographChange + kRadiographChange) << "the object, then its file";
    ASSERT_NE(selectedItem(), nullptr);
    EXPECT_EQ(selectedItem()->componentId, before);
    ASSERT_NE(editor->pane().page(), nullptr);
    // Once the read has ended, the page has to be usable.
    EXPECT_TRUE(editor->pane().page()->isEnabled());
  }
}

TEST_F(SceneOperations, ANewSubComponentIsNitrogenInMillimetresBoundAndSelected) {
  // A name without a number among the parts must not disturb the numbering: with four parts
  // present, the new one is still expected to be number 4.
  world.sampleComponents[1].sampleSubComponents[2].name = "Component_1#x";
  editor->updateTree();
  editor->addCubeSubComponent(1);
  // Taken after the part was added, since growing the vector can move its elements. Nothing is
  // added below, so it stays good across the wait.
  const SampleSubComponent& part = world.sampleComponents[1].sampleSubComponents.back();
  EXPECT_EQ(part.name, "Component_1#4");
  EXPECT_EQ(part.sampleSubComponentType, 4);
  EXPECT_TRUE(part.bin2parent);
  EXPECT_EQ(part.objectSample.getMaterialName(), "N");
  const PeriodicTable& table = PeriodicTable::getInstance(true);
  // Looked up by the atomic number itself, 7 for nitrogen, which also checks the translation from
  // the symbol in the code.
  EXPECT_EQ(part.objectSample.getDensity(), table.density(7));
  EXPECT_EQ(part.objectSample.scale, glm::dvec3(0.001));
  ASSERT_NE(selectedItem(), nullptr);
  EXPECT_EQ(selectedItem()->kind, SceneItemKind::SubComponent);
  // Four parts held the indices 0 to 3, so the new one has index 4.
  EXPECT_EQ(selectedItem()->subComponentId, 4u);
  waitForReads();
  EXPECT_TRUE(part.objectSample.isLoaded());
}

// The files are chosen first: the question comes with the change they make.
// Declined, it leaves the World as it was: no object, no file, no deletion,
// no centring, and no read of anything.
TEST_F(SceneOperations, ADeclinedQuestionChangesNothing) {
  // Off the origin: centring moves it.
  world.sampleComponents[0].objectSample.meshes.emplace("t.stl", triangleMesh({2, 4, 6}, {4, 4, 6}, {2, 8, 10}));
  // Stored radiographs are what makes the editor ask before a change to the sample.
  writeStoredRadiographs();
  const size_t before = componentCount();
  const std::vector<std::string> keysBefore = keysOf(world.getObjectSample(0));
  const glm::dvec3 placed = world.getObjectSample(0).translation;
  const QString file = chosenFile("new.stl");
  using Op = std::function<void()>;
  // Eight ways to change the sample, each expected to ask. Those that open a dialog queue its
  // answer first, because the call does not return before the dialog has been answered.
  const std::vector<Op> operations = {[&] {
                                        dialogs.answerOpenFiles({file});
                                        editor->addMeshComponent();
                                      },
                                      [&] { editor->addSphereComponent(); },
                                      [&] {
                                        dialogs.answerOpenFiles({file});
                                        editor->addMeshSubComponent(1);
                                      },
                                      [&] { editor->addCubeSubComponent(1); },
                                      [&] {
                                        dialogs.answerOpenFiles({file});
                                        editor->addMeshesToExistingComponent(0);
                                      },
                                      [&] {
                                        dialogs.answerOpenFiles({file});
                                        editor->addMeshesToExistingSubComponent(1, 0);
                                      },
                                      [&] {
                                        // Deletion has a box of its own before the question about
                                        // the radiographs. It is answered with Ok here, so the
                                        // refusal comes from the guard.
                                        dialogs.answerMessageBox(QMessageBox::Ok);
                                        editor->deleteObjects({{0, -1}});
                                      },
                                      [&] { editor->centerComponent(0); }};
  for (const Op& operation : operations) {
    // One refusal for each operation; the count below shows that each of them asked exactly once.
    answerGuard(QMessageBox::No);
    operation();
    // Even a declined operation is waited for: a read started by mistake would then show up in the
    // lists.
    waitForReads();
  }
  EXPECT_EQ(dialogs.askedTitles().count(kvr::test::kProjectionsGuardTitle), int(operations.size()))
      << dialogs.askedTitles().join(", ").toStdString();
  EXPECT_EQ(componentCount(), before);
  EXPECT_EQ(world.sampleComponents[1].sampleSubComponents.size(), 4u);
  EXPECT_EQ(keysOf(world.getObjectSample(0)), keysBefore);
  // The target of the operation that gives files to subcomponent 0 of component 1.
  EXPECT_TRUE(world.getSubObjectSample(1, 0).meshes.empty());
  EXPECT_EQ(world.getObjectSample(0).translation, placed);
  EXPECT_TRUE(heard.isEmpty()) << heard.join(", ").toStdString();
  EXPECT_TRUE(bus.emitted().isEmpty());
  // Declining has to keep the radiographs as well as the sample.
  EXPECT_TRUE(world.hasProjectionFiles());
}

TEST_F(SceneOperations, SeveralFilesMakeOneComponentEachOrOneTogether) {
  const QStringList files{chosenFile("a.stl"), chosenFile("b.stl"), chosenFile("c.stl")};
  dialogs.answerOpenFiles(files, "Select mesh file(s) associated to created component(s)");
  // No means one component per file, so the sample grows from six to nine.
  dialogs.answerMessageBox(QMessageBox::No, "Multiple files selected");
  editor->addMeshComponent();
  ASSERT_EQ(componentCount(), 9u);
  ASSERT_NE(selectedItem(), nullptr);
  // The last of the three is selected, index 8.
  EXPECT_EQ(selectedItem()->componentId, 8u);
  // A quick read may have ended already, so those still running and those already heard add up to
  // three.
  EXPECT_EQ(editor->meshReadsRunning() + heard.count("meshesRead"), 3);
  waitForReads();
  EXPECT_EQ(heard.count("meshesRead"), 3);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(world.sampleComponents[6 + i].name, "Component_" + std::to_string(6 + i));
    // The files are assigned in the order they were chosen: i = 0 gives a.stl on component 6, i =
    // 2 gives c.stl on component 8.
    EXPECT_EQ(keysOf(world.getObjectSample(6 + i)), std::vector<std::string>{std::string(1, char('a' + i)) + ".stl"});
  }

  const auto askedQuestion = dialogs.asked().at(1).messageBox;
  EXPECT_EQ(askedQuestion.text, "Do you want to merge the selected meshes into a single component?");
  EXPECT_EQ(askedQuestion.defaultButton, QMessageBox::No);
  // The files are asked for first, at index 0, and the question about merging follows at index 1.
  const auto askedFiles = dialogs.asked().at(0).file;
  EXPECT_EQ(askedFiles.filter, "(*.stl *.STL)");
  EXPECT_EQ(askedFiles.parent, nullptr);
  // The folder of the first file is where the next choice starts.
  EXPECT_EQ(settings().value("previousMeshDirectory").toString(), QString::fromStdString((users.path() / "picked").string()));

  dialogs.answerOpenFiles(files);
  // With Yes the same three files land on one component, so just one is added to the nine.
  dialogs.answerMessageBox(QMessageBox::Yes, "Multiple files selected");
  editor->addMeshComponent();
  ASSERT_EQ(componentCount(), 10u);
  waitForReads();
  EXPECT_EQ(keysOf(last().objectSample), (std::vector<std::string>{"a.stl", "b.stl", "c.stl"}));
  // Index 2 is the second file dialog, after the first one and its question. It opens in the
  // folder stored by the first choice.
  EXPECT_EQ(dialogs.asked().at(2).file.directory, QString::fromStdString((users.path() / "picked").string()));
}

TEST_F(SceneOperations, TheFirstFileDialogStartsInTheResourcesMeshFolder) {
  // An empty list of files stands for a cancelled dialog.
  dialogs.answerOpenFiles({}, "Select mesh file(s) associated to existing component");
  editor->addMeshesToExistingComponent(0);
  ASSERT_EQ(dialogs.asked().size(), 1u);
  // Only the end of the path is compared, since the part before it depends on where the programs
  // lie.
  EXPECT_TRUE(dialogs.asked().front().file.directory.endsWith("resources/meshes"));
  // Cancelled: nothing stored, nothing read.
  EXPECT_FALSE(settings().contains("previousMeshDirectory"));
  EXPECT_EQ(editor->meshReadsRunning(), 0);
}

// --- Mesh files of the project ----------------------------------------------------------------

TEST_F(SceneOperations, OneFileOnTwoObjectsIsOneMeshReadOnce) {
  const QString file = chosenFile("shared.stl");
  dialogs.answerOpenFiles({file});
  editor->addMeshesToExistingComponent(0);
  waitForReads();
  // Holds the mesh itself, so that the second object can be compared by identity and not by
  // content.
  const std::shared_ptr<Mesh> mesh = world.getObjectSample(0).meshes.at("shared.stl");
  ASSERT_TRUE(mesh->loaded);
  // The address of the data built by the first read; a new read would leave another one here.
  const auto firstRead = mesh->polyData.Get();
  dialogs.answerOpenFiles({file});
  editor->addMeshesToExistingSubComponent(1, 3);
  waitForReads();
  // Equal shared pointers mean that both objects hold the same Mesh, not two with equal content.
  EXPECT_EQ(world.getSubObjectSample(1, 3).meshes.at("shared.stl"), mesh);
  // A second read would have built new poly data.
  EXPECT_EQ(mesh->polyData.Get(), firstRead);
}

TEST_F(SceneOperations, AFileTheObjectHoldsAlreadyIsRefusedWithABox) {
  const QString file = chosenFile("twice.stl");
  dialogs.answerOpenFiles({file});
  editor->addMeshesToExistingComponent(2);
  waitForReads();
  dialogs.answerOpenFiles({file});
  dialogs.answerMessageBox(QMessageBox::Ok, "Mesh already exists");
  editor->addMeshesToExistingComponent(2);
  // A read runs also when nothing was added, and ends as usual.
  waitForReads();
  // The box names the file without its folder, as the key in the project does.
  EXPECT_EQ(dialogs.asked().back().text,
            "Can't add mesh twice.stl to component, this mesh has already been added to this component");
  EXPECT_EQ(keysOf(world.getObjectSample(2)), std::vector<std::string>{"twice.stl"});
  // One signal for the first giving and one for the refused one.
  EXPECT_EQ(heard.count("meshesRead"), 2);
}

TEST_F(SceneOperations, WithCopyingOffTheChosenPathIsTheKey) {
  // The fixture has removed this key, so the other tests run with copying on; here it is turned
  // off before the file is given.
  settings().setValue("copyMeshesWithProjectData", false);
  const QString file = chosenFile("kept.stl");
  dialogs.answerOpenFiles({file});
  // Component 0 starts without parts, so the new one is found at (0, 0).
  editor->addMeshSubComponent(0);
  // Checked before the wait: with nothing to copy, the object has its key at once.
  EXPECT_EQ(keysOf(world.getSubObjectSample(0, 0)), std::vector<std::string>{file.toStdString()});
  // Nothing may have been put into the data folder.
  EXPECT_TRUE(fs::is_empty(data()));
  waitForReads();
  EXPECT_TRUE(world.getSubObjectSample(0, 0).isLoaded());
}

using kvr::test::HeldCopies;

// Copies into the data folder and content comparisons read whole files: they
// run on a thread of their own while the window goes on, with a bar that
// counts the files, and the object gets its mesh once its copy has ended.
TEST_F(SceneOperations, ACopyIntoTheProjectLeavesTheWindowFree) {
  // Set up before the files are given, so that the copy is stopped until release() and the state
  // in between can be looked at.
  HeldCopies copies;
  dialogs.answerOpenFiles({chosenFile("large.stl")});
  editor->addMeshesToExistingComponent(0);
  EXPECT_EQ(copies.done(), 0) << "the copy does not hold the GUI thread";
  int turns = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
  // A timeout every 10 ms serves as the measure: more than five of them can arrive only if the
  // event loop turns while the copy is held.
  ticker.start(10);
  // The copy is held: the event loop turns meanwhile.
  EXPECT_TRUE(QTest::qWaitFor([&] { return turns > 5; }, kvr::test::kPatientMs));
  // A held copy already counts as a running read, which is why waitForReads covers it too.
  EXPECT_EQ(editor->meshReadsRunning(), 1);
  EXPECT_FALSE(world.getObjectSample(0).hasMesh("large.stl"));
  const auto* bar = editor->findChild<QProgressBar*>("meshCopyProgress");
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isHidden());
  // The count is of files that are done, so it starts at 0 with one file under way.
  EXPECT_EQ(bar->text(), "Copying mesh files into the project: 0 of 1");

  // Has to come before the wait, which could not succeed while the copy is held.
  copies.release();
  waitForReads();
  EXPECT_EQ(copies.done(), 1);
  EXPECT_TRUE(fs::exists(data() / "large.stl"));
  EXPECT_TRUE(world.getObjectSample(0).hasMesh("large.stl"));
  EXPECT_TRUE(world.getObjectSample(0).isLoaded());
  // The bar is hidden when the copies are over, not deleted: the pointer found earlier is still
  // used.
  EXPECT_TRUE(bar->isHidden());
  EXPECT_EQ(heard, QStringList{"meshesRead"});
}

// While its files are copied the object has none of them yet: it counts as
// loading, so that no run, preview or save goes on without them.
TEST_F(SceneOperations, AnObjectCountsAsLoadingWhileItsFilesAreCopied) {
  HeldCopies copies;
  dialogs.answerOpenFiles({chosenFile("large.stl")});
  // An object without meshes counts as loaded, so the change to false below comes from the pending
  // copy alone.
  ASSERT_TRUE(world.getObjectSample(0).isLoaded());
  editor->addMeshesToExistingComponent(0);
  // The copy is held; what the hand-over queued is delivered.
  kvr::test::deliverPostedEvents();
  EXPECT_FALSE(world.getObjectSample(0).hasMesh("large.stl"));
  EXPECT_FALSE(world.getObjectSample(0).isLoaded());
  copies.release();
  waitForReads();
  EXPECT_TRUE(world.getObjectSample(0).hasMesh("large.stl"));
  EXPECT_TRUE(world.getObjectSample(0).isLoaded());
}

// Two spheres added in quick succession: the second copy finds the first one
// whole and shares its key, with no numbered duplicate.
TEST_F(SceneOperations, TwoCopiesOfOneFileAtOnceMakeOneFileAndOneKey) {
  HeldCopies copies;
  // Both are added while copies are held, so neither can find a finished file in the data folder
  // when it is asked for.
  editor->addSphereComponent();
  editor->addSphereComponent();
  copies.release();
  waitForReads();
  ASSERT_EQ(componentCount(), 8u);
  for (size_t i : {6u, 7u}) EXPECT_EQ(keysOf(world.getObjectSample(i)), std::vector<std::string>{"sphere_d1mm.stl"});
  // Sharing goes beyond the name: both objects point to the same Mesh.
  EXPECT_EQ(world.getObjectSample(6).meshes.begin()->second, world.getObjectSample(7).meshes.begin()->second);
  EXPECT_FALSE(fs::exists(data() / "sphere_d1mm_1.stl"));
}

// An object deleted while its files are copied gets nothing and reads nothing.
TEST_F(SceneOperations, AnObjectDeletedDuringItsCopyGetsNothing) {
  HeldCopies copies;
  dialogs.answerOpenFiles({chosenFile("late.stl")});
  editor->addMeshesToExistingComponent(4);
  // As an undo state keeps it.
  const ObjectSample kept = world.getObjectSample(4);
  // Answers the box of the deletion; the copy for component 4 is still held at this point.
  dialogs.answerMessageBox(QMessageBox::Ok);
  editor->deleteObjects({{4, -1}});
  // Emptied after the deletion, so whatever is heard later comes from the ending copy.
  heard.clear();
  copies.release();
  waitForReads();
  // Six less the deleted one; the late files must not bring the object back.
  EXPECT_EQ(componentCount(), 5u);
  EXPECT_TRUE(heard.isEmpty());
  EXPECT_TRUE(kept.isLoaded()) << "brought back, it is not left loading";
  EXPECT_FALSE(MeshManager::getInstance().hasMesh("late.stl")) << "not registered for nobody";
}

// --- Failed reads -----------------------------------------------------------------------------

TEST_F(SceneOperations, ABadFileGivenToAnExistingComponentLeavesItAndItsOtherMeshes) {
  dialogs.answerOpenFiles({chosenFile("good.stl")});
  editor->addMeshesToExistingComponent(3);
  waitForReads();
  heard.clear();
  bus.clear();
  // A broken file and a valid one in the same choice: the failure of one must not cost the other.
  dialogs.answerOpenFiles({chosenFile("bad.stl", "solid nothing\n garbage"), chosenFile("fine.stl")});
  dialogs.answerMessageBox(QMessageBox::Ok, "Mesh read error");
  kvr::log::CaptureSink log;
  editor->addMeshesToExistingComponent(3);
  waitForReads();
  // The component was there before the files, so it stays, in contrast to one newly made of a bad
  // file.
  ASSERT_EQ(componentCount(), 6u);
  EXPECT_EQ(world.sampleComponents[3].name, "Component_3");
  EXPECT_EQ(keysOf(world.getObjectSample(3)), (std::vector<std::string>{"fine.stl", "good.stl"}));
  // Compared by its beginning only, as the message continues after this text.
  EXPECT_TRUE(dialogs.asked().back().text.startsWith("Error while reading mesh file:\nFailed to read data from mesh file"));
  EXPECT_TRUE(log.contains("Mesh reader was unable to read mesh file(s) : Failed to read data from mesh file"));
  EXPECT_EQ(heard, QStringList{"meshesRead"});
  EXPECT_EQ(bus.emitted(), kRadiographChange + kRadiographChange) << "the files given, then the one taken away";
}

TEST_F(SceneOperations, ANewComponentMadeOfABadFileIsTakenAwayAgain) {
  dialogs.answerOpenFiles({chosenFile("bad.stl", "solid nothing\n garbage")});
  dialogs.answerMessageBox(QMessageBox::Ok, "Mesh read error");
  editor->addMeshComponent();
  // The component exists while its file is being read and is taken away when the read fails.
  EXPECT_EQ(componentCount(), 7u);
  waitForReads();
  EXPECT_EQ(componentCount(), 6u);
  // The page opened for the new component has to close with it.
  EXPECT_EQ(editor->pane().pageKind(), Kind::None);
  EXPECT_TRUE(heard.isEmpty()) << "nothing read to show or preview";
}

TEST_F(SceneOperations, AReadEndingAfterItsObjectWasDeletedDoesNothing) {
  // A bad file is the harder case: its failure would normally bring a box and a removal, and no
  // answer for such a box is queued.
  dialogs.answerOpenFiles({chosenFile("bad.stl", "solid nothing\n garbage")});
  // No wait here, so the deletion follows before the end of the read has been handled.
  editor->addMeshesToExistingComponent(4);
  dialogs.answerMessageBox(QMessageBox::Ok);
  editor->deleteObjects({{4, -1}});
  heard.clear();
  waitForReads();
  EXPECT_EQ(componentCount(), 5u);
  EXPECT_TRUE(heard.isEmpty());
}

// --- Deleting, renaming, showing, centring ----------------------------------------------------

TEST_F(SceneOperations, DeletionAsksThenRemovesFromTheBack) {
  dialogs.answerMessageBox(QMessageBox::Cancel);
  // Cancel comes first and must leave all six components in place.
  editor->deleteObjects({{1, -1}});
  EXPECT_EQ(componentCount(), 6u);
  const auto box = dialogs.asked().front().messageBox;
  EXPECT_EQ(box.text, "The selected items will be deleted.");
  EXPECT_EQ(box.informativeText, "Do you want to delete them?");
  EXPECT_EQ(box.defaultButton, QMessageBox::Cancel);
  EXPECT_EQ(box.icon, QMessageBox::Warning);

  dialogs.answerMessageBox(QMessageBox::Ok);
  // Subcomponent 1 of component 1, then components 1 and 3, named twice over.
  editor->deleteObjects({{1, -1}, {1, 1}, {3, -1}, {3, -1}});
  std::vector<uint64_t> left;
  for (const SampleComponent& c : world.sampleComponents) left.push_back(c.objectSample.uuid);
  // Components 1 and 3 are gone, each once. A second removal at index 3 would have taken 1004 as
  // well.
  EXPECT_EQ(left, (std::vector<uint64_t>{1000, 1002, 1004, 1005}));
  EXPECT_TRUE(heard.isEmpty()) << "the change is told by the project's document";
  // Three removals, yet one change on the bus, since they are made together.
  EXPECT_EQ(bus.emitted(), kRadiographChange);
  EXPECT_EQ(editor->pane().pageKind(), Kind::None);
}

TEST_F(SceneOperations, DeletionOrderKeepsEveryPlaceValid) {
  // {(0,-1), (0,1), (2,-1)}: component 2, then subcomponent 1 of 0, then component 0.
  world.sampleComponents[0].sampleSubComponents = world.sampleComponents[1].sampleSubComponents;
  dialogs.answerMessageBox(QMessageBox::Ok);
  // Given front to back on purpose, so that the right result depends on the sorting in the editor.
  editor->deleteObjects({{0, -1}, {0, 1}, {2, -1}});
  std::vector<uint64_t> left;
  for (const SampleComponent& c : world.sampleComponents) left.push_back(c.objectSample.uuid);
  EXPECT_EQ(left, (std::vector<uint64_t>{1001, 1003, 1004, 1005}));
  // Index 0 is now the former component 1, still with its four parts. Had component 0 been removed
  // first, the place (0, 1) would have taken a part from this one and left three.
  EXPECT_EQ(world.sampleComponents[0].sampleSubComponents.size(), 4u);
}

TEST_F(SceneOperations, RenamingFollowsDefaultSubNamesAndRefusesASiblingsName) {
  // The reference holds throughout the test, as renaming adds and removes no components.
  SampleComponent& bone = world.sampleComponents[1];
  bone.name = "Bone";
  bone.sampleSubComponents[0].name = "Bone#0";
  bone.sampleSubComponents[1].name = "Bone#x";
  bone.sampleSubComponents[2].name = "Bone#1";
  bone.sampleSubComponents[3].name = "Marrow";
  editor->updateTree();
  editor->renameObject(1, -1, "Skull");
  EXPECT_EQ(bone.name, "Skull");
  std::vector<std::string> parts;
  for (const SampleSubComponent& p : bone.sampleSubComponents) parts.push_back(p.name);
  // The number comes from the old name, not from the position: the part at index 2 was Bone#1 and
  // becomes Skull#1. Names that are not the component's name with a number stay.
  EXPECT_EQ(parts, (std::vector<std::string>{"Skull#0", "Bone#x", "Skull#1", "Marrow"}));
  EXPECT_EQ(heard, QStringList{"objectRenamed"});
  EXPECT_NE(editor->tree().findComponentItem(1), nullptr);
  EXPECT_EQ(editor->tree().findComponentItem(1)->text(0), "Skull");

  heard.clear();
  dialogs.answerMessageBox(QMessageBox::Ok, "Can't rename sample component");
  editor->renameObject(1, -1, "Component_2");
  EXPECT_EQ(dialogs.asked().back().text,
            "Can't rename sample component, another sample component with same name Component_2 already exists");
  EXPECT_EQ(bone.name, "Skull");
  // The tree has to show the old name again after the refusal.
  EXPECT_EQ(editor->tree().findComponentItem(1)->text(0), "Skull");

  dialogs.answerMessageBox(QMessageBox::Ok, "Can't rename subcomponent");
  // Skull#0 is the name its sibling was given by the renaming above.
  editor->renameObject(1, 3, "Skull#0");
  EXPECT_EQ(dialogs.asked().back().text,
            "Can't rename subcomponent, another subcomponent with same name Skull#0 already exists");
  EXPECT_EQ(bone.sampleSubComponents[3].name, "Marrow");
  editor->renameObject(1, 3, "Core");
  EXPECT_EQ(bone.sampleSubComponents[3].name, "Core");
  // The list was emptied before the two refusals, so the one signal belongs to the accepted name
  // Core.
  EXPECT_EQ(heard, QStringList{"objectRenamed"});
  // A new name does not touch the radiographs, so the bus stays silent.
  EXPECT_TRUE(bus.emitted().isEmpty());
}

TEST_F(SceneOperations, HideAllButThisAndToggleTouchOnlyTheViewFlags) {
  // Writes the visible objects as text, "1" for component 1 and "1.2" for its subcomponent 2, so
  // that one comparison covers the whole sample.
  auto visible = [this] {
    std::vector<std::string> shown;
    for (size_t i = 0; i < componentCount(); ++i) {
      if (world.getObjectSample(i).visible) shown.push_back(std::to_string(i));
      for (size_t j = 0; j < world.sampleComponents[i].sampleSubComponents.size(); ++j)
        if (world.getSubObjectSample(i, j).visible) shown.push_back(std::to_string(i) + "." + std::to_string(j));
    }
    return shown;
  };
  editor->hideAllButThis(1, 2);
  EXPECT_EQ(visible(), std::vector<std::string>{"1.2"});
  editor->hideAllButThis(1, -1);
  // Showing a component does not bring its parts along.
  EXPECT_EQ(visible(), std::vector<std::string>{"1"});
  editor->toggleVisibility(4, -1);
  editor->toggleVisibility(1, 0);
  EXPECT_EQ(visible(), (std::vector<std::string>{"1", "1.0", "4"}));
  editor->toggleVisibility(1, -1);
  // Hiding component 1 leaves its part 1.0 visible: each object has a flag of its own.
  EXPECT_EQ(visible(), (std::vector<std::string>{"1.0", "4"}));
  EXPECT_TRUE(heard.isEmpty()) << "the changes are told by the project's document";
  EXPECT_TRUE(bus.emitted().isEmpty());
  // No question either, although the flags are part of the World.
  EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(SceneOperations, CentringMovesTheComponentWithItsBoundSubComponents) {
  SampleComponent& component = world.sampleComponents[1];
  // The corners span 2 to 4, 4 to 8 and 6 to 10 on the three axes, which gives the centre used
  // below.
  component.objectSample.meshes.emplace("t.stl", triangleMesh({2, 4, 6}, {4, 4, 6}, {2, 8, 10}));
  // Part 0 is released from its component, while part 1 stays bound as the counterpart.
  component.sampleSubComponents[0].bin2parent = false;
  editor->centerComponent(1);
  // Box centre (3, 6, 8) mm at the default scale.
  const glm::dvec3 shift = -glm::dvec3(3, 6, 8) * ObjectSample::defaultScale;
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(component.objectSample.translation[axis], shift[axis], 1e-9);
    EXPECT_NEAR(component.sampleSubComponents[1].objectSample.translation[axis], shift[axis], 1e-9);
    // Compared exactly, since a part that was not moved still has the zero it started with.
    EXPECT_EQ(component.sampleSubComponents[0].objectSample.translation[axis], 0.0);
  }
  EXPECT_TRUE(heard.isEmpty()) << "the change is told by the project's document";
  EXPECT_EQ(bus.emitted(), kRadiographChange);

  // The corners span 0 to 2 in x and y and lie flat in z, so the centre is (1, 1, 0).
  component.sampleSubComponents[2].objectSample.meshes.emplace("u.stl", triangleMesh({0, 0, 0}, {2, 0, 0}, {0, 2, 0}));
  editor->centerSubComponent(1, 2);
  // Its own box alone, centred at (1, 1, 0) mm once the shift is undone.
  const glm::dvec3 own = component.sampleSubComponents[2].objectSample.translation;
  // The translation is minus one unit times the scale; nothing of the component's earlier shift
  // remains in it.
  EXPECT_NEAR(own.x, -ObjectSample::defaultScale, 1e-9);
  EXPECT_NEAR(own.y, -ObjectSample::defaultScale, 1e-9);
  EXPECT_NEAR(own.z, 0.0, 1e-9);
  // Centring the part leaves its component where the first step had put it.
  EXPECT_NEAR(component.objectSample.translation.x, shift.x, 1e-9);
}

}  // namespace
