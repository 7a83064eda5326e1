// The main window and its 3-D view: the wiring, the refresh of the view from
// the World, drags of selected objects, the colours, and a machine without
// OpenGL. The view's state is read from its VTK objects.

#include "interface/shell/MainWindowTestSupport.h"
#include "runs/SeriesTestSupport_test.h"

#include "common/image/ImageFileUtils.h"
#include "common/testsupport/TempDir.h"
#include "common/mesh/MeshManager.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/document/SceneDifference.h"
#include "interface/shell/OpenGlCheck.h"
#include "interface/shell/ShellSettings.h"
#include "interface/tabs/projection/ProjectionInfoWidget.h"
#include "interface/tabs/projection/ProjectionWidget.h"
#include "interface/tabs/reconstruction/ReconstructionWidget.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/testing/QtPrinters.h"
#include "interface/viewers/scene3d/Viewer3dHeaderWidget.h"
#include "interface/viewers/scene3d/Viewer3dSettingsWidget.h"
#include "interface/viewers/scene3d/Viewer3DReadout_test.h"

#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <boost/filesystem/operations.hpp>
#include <QLayout>
#include <QVector4D>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <vtkCallbackCommand.h>
#include <vtkImageData.h>
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkCommand.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kvr::test::builtInMesh;

ObjectSample objectOf(std::initializer_list<std::string> meshNames, const glm::vec4& color) {
  ObjectSample object;
  for (const std::string& name : meshNames) object.addMesh(name, builtInMesh(name));
  object.color = color;
  return object;
}

// A component of two meshes with a sub-component of one, then a component of one.
void buildSample(World& world) {
  SampleComponent first;
  first.name = "first";
  first.objectSample = objectOf({"cube_1mm.stl", "sphere_d1mm.stl"}, {1.0f, 0.0f, 0.0f, 1.0f});
  first.objectSample.uuid = 11;
  SampleSubComponent hole;
  hole.name = "first#1";
  hole.objectSample = objectOf({"sphere_d1mm.stl"}, {0.0f, 1.0f, 0.0f, 0.5f});
  hole.objectSample.uuid = 12;
  first.sampleSubComponents.push_back(hole);
  SampleComponent second;
  second.name = "second";
  second.objectSample = objectOf({"cube_1mm.stl"}, {0.0f, 0.0f, 1.0f, 0.25f});
  second.objectSample.uuid = 21;
  world.sampleComponents = {first, second};
}

glm::dmat4 matrixOf(vtkMatrix4x4* m) {
  glm::dmat4 out;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) out[column][row] = m->GetElement(row, column);
  return out;
}

bool near(const glm::dmat4& a, const glm::dmat4& b, double tolerance) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!(std::fabs(a[c][r] - b[c][r]) <= tolerance * (1.0 + std::fabs(b[c][r])))) return false;
  return true;
}

glm::dvec3 pointOf(vtkActor* actor, vtkIdType id) {
  auto* data = vtkPolyData::SafeDownCast(actor->GetMapper()->GetInput());
  return glm::make_vec3(data->GetPoint(id));
}

// Counts the renders of a renderer while it lives.
class SceneRenders {
public:
  explicit SceneRenders(vtkRenderer* renderer) : renderer_(renderer) {
    vtkNew<vtkCallbackCommand> callback;
    callback->SetClientData(&count_);
    callback->SetCallback([](vtkObject*, unsigned long, void* count, void*) { ++*static_cast<int*>(count); });
    observer_ = renderer_->AddObserver(vtkCommand::StartEvent, callback);
  }
  ~SceneRenders() { renderer_->RemoveObserver(observer_); }
  SceneRenders(const SceneRenders&) = delete;
  SceneRenders& operator=(const SceneRenders&) = delete;
  int count() const { return count_; }

private:
  vtkRenderer* renderer_;
  unsigned long observer_ = 0;
  int count_ = 0;
};

class WindowViewer : public kvr::test::MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (IsSkipped()) return;
    window = makeWindow();
    ASSERT_TRUE(MainWindowProbe::viewer3dAvailable(*window)) << "the X server gives no OpenGL context";
  }
  Ui::MainWindow& ui() { return MainWindowProbe::ui(*window); }
  World& world() { return MainWindowProbe::world(*window); }
  Viewer3D_V2& viewer() { return *ui().viewer3dWidget; }
  // The test's World has no element data: the set-up's figures of an open
  // project come from stand-ins.
  void quickFigures() {
    ProjectDocument::FigureComputations quick;
    quick.spectrum = [](const World&, const RunControl&) { return Spectrum(); };
    quick.noise = [](const World&, const Spectrum&) -> NoisePtr { return std::make_shared<Noise>(); };
    MainWindowProbe::document(*window).setFigureComputations(quick);
  }
  // The sample of buildSample as an open project in that folder, object 11
  // selected, the window shown.
  void openSampleProject(const kvr::test::TempDir& project) {
    buildSample(world());
    world().projectLoaded = true;
    world().autoPreview = false;
    world().projectDirectory = project.path().string();
    world().projectionsDirectory = project.file("projections");
    world().reconstructionDirectory = project.file("reconstruction");
    world().width = world().height = 4;
    world().n = world().Nrefs = world().Ndarks = 1;
    quickFigures();
    window->updateViewer3D_objects();
    emit ui().sceneWidget->objectSelectionChanged({11});
    window->show();
  }
  glm::dvec4 actorColor(std::size_t i) {
    vtkActor* actor = viewer().objects()[i]->actor;
    const double* rgb = actor->GetProperty()->GetColor();
    return {rgb[0], rgb[1], rgb[2], actor->GetProperty()->GetOpacity()};
  }
  glm::dmat4 actorMatrix(std::size_t i) { return matrixOf(viewer().objects()[i]->transform->GetMatrix()); }
  // The window shown with that page of its tabs in front.
  void showOnTab(QWidget* page) {
    window->setProjectWidgetsEnabled(true);
    ui().tabWidget->setCurrentWidget(page);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    kvr::test::deliverPostedEvents();
    // A view on show draws what it was asked to; a hidden one waits to show.
    if (viewer().isVisible()) ASSERT_TRUE(kvr::test::waitFor([this] { return !viewer().refreshPending(); }));
  }
  void updateViewerObjects() {
    buildSample(world());
    window->updateViewer3D_objects();
  }
  std::vector<vtkActor*> meshActors() {
    std::vector<vtkActor*> actors;
    for (const auto& object : viewer().objects()) actors.push_back(object->actor);
    return actors;
  }
  // The sample of buildSample shown in the view and the tree, and recorded as a state.
  void showSampleAsAState() {
    buildSample(world());
    window->updateViewer3D_objects();
    ui().sceneWidget->updateTree();
    window->saveStateInHistory();
  }
  // The actors now that were not there before.
  std::size_t made(const std::vector<vtkActor*>& before) {
    const std::vector<vtkActor*> now = meshActors();
    return static_cast<std::size_t>(std::count_if(now.begin(), now.end(), [&before](vtkActor* actor) {
      return std::find(before.begin(), before.end(), actor) == before.end();
    }));
  }
  // Each actor shows what the World holds of its part, in the World's order,
  // and each part's tree item its name: the right actors were updated.
  void expectViewShowsWorld(const char* step) {
    const SceneTreeWidget& tree = *ui().sceneWidget->sceneTreeWidget;
    std::size_t i = 0;
    for (const document::SampleObject& o : document::sampleObjectsOf(world())) {
      const ObjectSample& object = *o.sample;
      for (std::size_t mesh = 0; mesh < object.meshes.size(); ++mesh, ++i) {
        ASSERT_LT(i, viewer().objects().size()) << step;
        vtkActor* actor = viewer().objects()[i]->actor;
        EXPECT_EQ(viewer().objects()[i]->uuid, object.uuid) << step << ", actor " << i;
        EXPECT_TRUE(near(actorMatrix(i), object.getTransform(), 1e-6)) << step << ", actor " << i;
        EXPECT_EQ(actorColor(i), glm::dvec4(object.color)) << step << ", actor " << i;
        EXPECT_EQ(viewer().sceneRenderer()->HasViewProp(actor), object.visible) << step << ", actor " << i;
        const int representations[] = {VTK_SURFACE, VTK_WIREFRAME, VTK_POINTS};
        EXPECT_EQ(actor->GetProperty()->GetRepresentation(), representations[object.displayMode]) << step << i;
      }
      const SceneTreeWidgetItem* item = o.place.subComponent < 0
                                            ? tree.findComponentItem(o.place.component)
                                            : tree.findSubComponentItem(o.place.component, o.place.subComponent);
      ASSERT_NE(item, nullptr) << step << ", " << *o.name;
      EXPECT_EQ(item->text(0).toStdString(), *o.name) << step;
    }
    EXPECT_EQ(viewer().objects().size(), i) << step;
  }
  // The radiographs and contrasts of a run of that many images, image i
  // i pixels wide, one every pauseMs.
  void playRunImages(int count, int pauseMs) {
    for (int i = 1; i <= count; ++i) {
      emit ui().projectionTab->newProjection(allocateMemoryImage(ImageDataType::Float32, i, 2, 1));
      emit ui().projectionTab->displayRange(0.0, i);
      kvr::test::settle(pauseMs);
    }
  }
  // Width of the image the screen's texture shows; 0 without one.
  int screenImageWidth() {
    vtkTexture* texture = viewer().screenActor()->GetTexture();
    if (!texture) return 0;
    return vtkImageData::SafeDownCast(texture->GetInput())->GetDimensions()[0];
  }

  std::unique_ptr<MainWindow> window;
};

TEST_F(WindowViewer, ActorsFollowComponentThenItsSubComponentsOneIndexPerMesh) {
  buildSample(world());
  window->updateViewer3D_objects();
  ASSERT_EQ(viewer().objects().size(), 4u);
  const std::uint64_t uuids[] = {11, 11, 12, 21};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(viewer().objects()[i]->uuid, uuids[i]) << i;

  // Each edit made through the document, which tells the view.
  ProjectDocument& document = MainWindowProbe::document(*window);
  const auto first = [](World& w) -> SampleComponent& { return w.sampleComponents[0]; };
  const auto hole = [](World& w) -> ObjectSample& { return w.sampleComponents[0].sampleSubComponents[0].objectSample; };
  const auto second = [](World& w) -> ObjectSample& { return w.sampleComponents[1].objectSample; };
  document.change([&](World& w) {
    first(w).objectSample.color = {0.1f, 0.2f, 0.3f, 0.4f};
    hole(w).color = {0.5f, 0.6f, 0.7f, 0.8f};
    second(w).color = {0.9f, 0.8f, 0.7f, 0.6f};
  });
  const glm::dvec4 colours[] = {glm::vec4(0.1f, 0.2f, 0.3f, 0.4f), glm::vec4(0.1f, 0.2f, 0.3f, 0.4f),
                                glm::vec4(0.5f, 0.6f, 0.7f, 0.8f), glm::vec4(0.9f, 0.8f, 0.7f, 0.6f)};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(actorColor(i), colours[i]) << i;

  document.change([&](World& w) {
    hole(w).displayMode = 1;
    second(w).displayMode = 2;
    second(w).visible = false;
  });
  const int representations[] = {VTK_SURFACE, VTK_SURFACE, VTK_WIREFRAME, VTK_POINTS};
  const bool visible[] = {true, true, true, false};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(viewer().objects()[i]->actor->GetProperty()->GetRepresentation(), representations[i]) << i;
    EXPECT_EQ(viewer().sceneRenderer()->HasViewProp(viewer().objects()[i]->actor), visible[i]) << i;
  }

  document.change([&](World& w) {
    first(w).objectSample.translation = {0.001, 0.0, 0.0};
    hole(w).rotation = {0.0, 0.0, 0.5};
    second(w).translation = {0.0, 0.0, -0.002};
  });
  World& w = world();
  const glm::dmat4 poses[] = {first(w).objectSample.getTransform(), first(w).objectSample.getTransform(),
                              hole(w).getTransform(), second(w).getTransform()};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(near(actorMatrix(i), poses[i], 1e-6)) << i;
}

TEST_F(WindowViewer, SceneGeometryTurnsTheStageAndSizesTheScreenFromThePixels) {
  world().previewAngle = 90.0f;
  world().width = 1023;
  world().height = 511;
  world().detector.screen.pixelSize_X = 10e-6;
  world().detector.screen.pixelSize_Y = 10e-6;
  world().detector.lens.directCoupling = true;
  world().d0 = 0.25;
  world().d1 = 0.125;
  world().source.pos_x = 0.001;
  world().source.pos_y = -0.002;
  window->updateViewer3D_sceneGeometry();

  // A quarter turn about y takes x to -z.
  const glm::dvec4 x = glm::dmat4(viewer().sampleStageTransformation()) * glm::dvec4(1.0, 0.0, 0.0, 0.0);
  EXPECT_TRUE(glm::length(x - glm::dvec4(0.0, 0.0, -1.0, 0.0)) < 1e-6) << x.x << " " << x.z;
  auto* angle = MainWindowProbe::viewer3dHeader(*window)->findChild<QDoubleSpinBox*>("previewAngleSpinBox");
  ASSERT_NE(angle, nullptr);
  EXPECT_DOUBLE_EQ(angle->value(), 90.0);

  // Corner P1 is (+width / 2, +height / 2) at z = d1.
  const glm::dvec3 corner = pointOf(viewer().screenActor(), 1);
  EXPECT_NEAR(corner.x, 0.01023 / 2, 1e-8);
  EXPECT_NEAR(corner.y, 0.00511 / 2, 1e-8);
  EXPECT_NEAR(corner.z, 0.125, 1e-8);
  const double* screen = viewer().screenActor()->GetProperty()->GetColor();
  EXPECT_EQ(glm::make_vec3(screen), glm::dvec3(0.5, 0.5, 1.0)) << "the default screen colour";
  EXPECT_NEAR(viewer().fieldOfViewFacesActor()->GetProperty()->GetOpacity(), 0.05, 1e-7);
}

TEST_F(WindowViewer, StoredScreenAndFieldOfViewColoursApply) {
  shellSettings().setValue("screenColor", QVariant::fromValue(QVector4D(0.25f, 0.5f, 0.75f, 1.0f)));
  shellSettings().setValue("FOVcolor", QString("not a colour"));
  window->updateViewer3D_sceneGeometry();
  EXPECT_EQ(glm::make_vec3(viewer().screenActor()->GetProperty()->GetColor()), glm::dvec3(0.25, 0.5, 0.75));
  EXPECT_EQ(viewer().fieldOfViewFacesActor()->GetProperty()->GetOpacity(), 0.0) << "no 4-vector: (0, 0, 0, 0)";
}

// The angle is a change of the document as well: with a project open, an
// undo step of its own (MainWindowPreviewControls_test).
TEST_F(WindowViewer, PreviewAngleTurnsTheStageAndReachesTheProjectionTab) {
  QSignalSpy clear(WorldAccessor::instance(), &WorldAccessor::onClearMonteCarloPreview);
  viewer().drawPoint({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
  WorldAccessor::notifyPreviewAngleChanged(90.0);
  EXPECT_EQ(world().previewAngle, 90.0f);
  const glm::dvec4 x = glm::dmat4(viewer().sampleStageTransformation()) * glm::dvec4(1.0, 0.0, 0.0, 0.0);
  EXPECT_TRUE(glm::length(x - glm::dvec4(0.0, 0.0, -1.0, 0.0)) < 1e-6);
  EXPECT_EQ(MainWindowProbe::viewer3dHeader(*window)->findChild<QDoubleSpinBox*>("previewAngleSpinBox")->value(), 90.0);
  EXPECT_EQ(clear.count(), 1);
  EXPECT_EQ(viewer().photonTracks().pointCount(), 0u) << "the Monte Carlo preview is cleared";
  auto* tabAngle = ui().projectionTab->findChild<QDoubleSpinBox*>("previewAngleSpinBox");
  ASSERT_NE(tabAngle, nullptr);
  EXPECT_DOUBLE_EQ(tabAngle->value(), 90.0) << "the projection tab previews at the new angle";
}

TEST_F(WindowViewer, DragOfTwoSelectedObjectsMovesBothByOneMatrix) {
  buildSample(world());
  window->updateViewer3D_objects();
  emit ui().sceneWidget->objectSelectionChanged({11, 12});
  EXPECT_EQ(MainWindowProbe::selectedObjects(*window), (std::vector<std::uint64_t>{11, 12}));
  EXPECT_TRUE(viewer().interactionStyle()->isSelected(viewer().objects()[2]->actor)) << "selected in the view too";
  EXPECT_FALSE(viewer().interactionStyle()->isSelected(viewer().objects()[3]->actor));

  const glm::dmat4 before[] = {world().sampleComponents[0].objectSample.getTransform(),
                               world().sampleComponents[0].sampleSubComponents[0].objectSample.getTransform(),
                               world().sampleComponents[1].objectSample.getTransform()};
  const glm::dmat4 drag = glm::translate(glm::dmat4(1.0), glm::dvec3(0.001, 0.002, 0.0));
  QSignalSpy changes(&MainWindowProbe::document(*window), &ProjectDocument::changed);
  // No project is open: the change is told the views, and nothing else reacts to it.
  kvr::test::FakeDialogs dialogs;
  emit viewer().selectedObjectsTransformation(drag);

  EXPECT_TRUE(near(world().sampleComponents[0].objectSample.getTransform(), drag * before[0], 1e-9));
  EXPECT_TRUE(near(world().sampleComponents[0].sampleSubComponents[0].objectSample.getTransform(), drag * before[1],
                   1e-9));
  EXPECT_TRUE(near(world().sampleComponents[1].objectSample.getTransform(), before[2], 1e-12)) << "not selected";
  EXPECT_EQ(changes.count(), 1);
  EXPECT_TRUE(near(actorMatrix(2), drag * before[1], 1e-6)) << "the view follows";
}

// Undo and redo of one part's edit update that part's actors and tree item:
// the view keeps the actors of the parts that are in both states (a scene of
// thousands is not built again) and makes those of the parts that come
// back; each actor then shows what the World holds, so the right actors
// were updated.
struct UndoneEdit {
  const char* name;
  std::function<void(World&)> edit;
  // The actors made by the undo and by the redo.
  std::size_t madeByUndo;
  std::size_t madeByRedo;
};
ObjectSample& holeOf(World& w) { return w.sampleComponents[0].sampleSubComponents[0].objectSample; }
SampleComponent third() {
  SampleComponent c;
  c.name = "third";
  c.objectSample = objectOf({"cube_1mm.stl"}, {0.5f, 0.5f, 0.0f, 1.0f});
  c.objectSample.uuid = 31;
  return c;
}
const UndoneEdit kUndoneEdits[] = {
    {"the hole moved", [](World& w) { holeOf(w).translation = {0.0, 0.002, 0.0}; }, 0, 0},
    {"the first part turned", [](World& w) { w.sampleComponents[0].objectSample.rotation = {0.0, 30.0, 0.0}; }, 0, 0},
    {"the second part recoloured", [](World& w) { w.sampleComponents[1].objectSample.color = {0.3f, 0.3f, 0.3f, 1.0f}; },
     0, 0},
    {"the first part hidden", [](World& w) { w.sampleComponents[0].objectSample.visible = false; }, 0, 0},
    {"the hole drawn as points", [](World& w) { holeOf(w).displayMode = 2; }, 0, 0},
    {"the second part renamed", [](World& w) { w.sampleComponents[1].name = "renamed"; }, 0, 0},
    {"a part added at the end", [](World& w) { w.sampleComponents.push_back(third()); }, 0, 1},
    {"the first part and its hole removed", [](World& w) { w.sampleComponents.erase(w.sampleComponents.begin()); }, 3,
     0},
    {"a hole added to the second part, which moved",
     [](World& w) {
       SampleSubComponent hole;
       hole.name = "second#1";
       hole.objectSample = objectOf({"sphere_d1mm.stl"}, {0.1f, 0.2f, 0.3f, 1.0f});
       w.sampleComponents[1].sampleSubComponents.push_back(hole);
       w.sampleComponents[1].objectSample.translation.x = 0.003;
     },
     0, 1},
};

TEST_F(WindowViewer, UndoAndRedoOfOnePartsEditMakeThatPartsActorsAlone) {
  kvr::test::TempDir project;
  openSampleProject(project);
  for (const UndoneEdit& row : kUndoneEdits) {
    SCOPED_TRACE(row.name);
    showSampleAsAState();
    row.edit(world());
    window->updateViewer3D_objects();
    ui().sceneWidget->updateTree();
    window->saveStateInHistory();

    const std::vector<vtkActor*> edited = meshActors();
    window->undo();
    EXPECT_EQ(made(edited), row.madeByUndo);
    expectViewShowsWorld("undone");
    const std::vector<vtkActor*> undone = meshActors();
    window->redo();
    EXPECT_EQ(made(undone), row.madeByRedo);
    expectViewShowsWorld("redone");
  }
}

// Edits reach the view as their undo and redo do, by the document's one
// signal: the view makes the actors of a part added and drops those of a
// part deleted, keeping every other part's, and updates a moved or
// recoloured part's alone; the photon tracks drawn go whenever the preview
// would show another image. The redo makes what the edit made.
struct ShownEdit {
  const char* name;
  std::function<void(MainWindow&)> edit;
  int told;             // changes the edit makes (a new object, then its files)
  int reads;            // reads of mesh files it starts
  std::size_t made;     // actors made by the edit, and by its redo
  std::size_t dropped;  // actors of the parts the edit removed
  bool tracksGo;
};
void changeSecondPart(MainWindow& window, const std::function<void(ObjectSample&)>& edit) {
  MainWindowProbe::document(window).change([&edit](World& w) { edit(w.sampleComponents[1].objectSample); });
}
const ShownEdit kShownEdits[] = {
    {"a part moved", [](MainWindow& w) { changeSecondPart(w, [](ObjectSample& o) { o.translation.y = 0.002; }); }, 1,
     0, 0, 0, true},
    {"a part recoloured", [](MainWindow& w) { changeSecondPart(w, [](ObjectSample& o) { o.color.g = 0.7f; }); }, 1, 0,
     0, 0, false},
    {"a cube added in the scene editor", [](MainWindow& w) { MainWindowProbe::ui(w).sceneWidget->addCubeComponent(); },
     2, 1, 1, 0, true},
    {"a part deleted in the scene editor",
     [](MainWindow& w) {
       kvr::test::FakeDialogs dialogs;
       dialogs.answerMessageBox(QMessageBox::Ok);
       MainWindowProbe::ui(w).sceneWidget->deleteObjects({{0, -1}});
     },
     1, 0, 0, 3, true},
    {"the source's voltage",
     [](MainWindow& w) { MainWindowProbe::document(w).change([](World& x) { x.source.voltage += 1000; }); }, 1, 0, 0,
     0, true},
};

TEST_F(WindowViewer, EditsReachTheViewAsTheirUndoDoesByTheDocumentsOneSignal) {
  kvr::test::TempDir project;
  openSampleProject(project);
  // The built-in shapes, read where they are: no project folder to copy them into.
  MeshManager::getInstance().reset({}, (resources.path() + "/meshes").toStdString());
  QSignalSpy reads(ui().sceneWidget, &SceneWidget::meshesRead);
  QSignalSpy changes(&MainWindowProbe::document(*window), &ProjectDocument::changed);
  const auto tracks = [this] { return viewer().photonTracks().segmentCount(); };
  const auto drawTrack = [this] { viewer().drawSegment({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.01f}, {1.0f, 1.0f, 0.0f}); };
  for (const ShownEdit& row : kShownEdits) {
    SCOPED_TRACE(row.name);
    showSampleAsAState();
    reads.clear();
    changes.clear();
    drawTrack();

    const std::vector<vtkActor*> before = meshActors();
    row.edit(*window);
    ASSERT_TRUE(kvr::test::waitFor([&] { return changes.count() == row.told && reads.count() == row.reads; }));
    EXPECT_EQ(made(before), row.made);
    EXPECT_EQ(viewer().objects().size(), before.size() + row.made - row.dropped) << "the other parts' actors kept";
    EXPECT_EQ(tracks(), row.tracksGo ? 0u : 1u);
    expectViewShowsWorld("edited");

    const std::vector<vtkActor*> edited = meshActors();
    drawTrack();
    changes.clear();
    window->undo();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(made(edited), row.dropped) << "the undo makes the actors the edit dropped";
    EXPECT_EQ(tracks(), row.tracksGo ? 0u : 2u);
    expectViewShowsWorld("undone");
    const std::vector<vtkActor*> undone = meshActors();
    window->redo();
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(made(undone), row.made) << "the redo makes what the edit made";
    expectViewShowsWorld("redone");
    viewer().clearSegments();
  }
  MeshManager::getInstance().reset({}, {});
}

// A Shift-drag over stored radiographs asks at its first step; the box took
// the button's release, so the view's drag ends there, and so does the
// gesture: a Shift-wheel notch afterwards asks again while the radiographs
// are there. After Ok they are going: nothing more is asked.
TEST_F(WindowViewer, ADragOverStoredRadiographsAsksOnceAndEndsTheViewsDrag) {
  kvr::test::TempDir project;
  openSampleProject(project);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  MyMouseInteractor& style = *viewer().interactionStyle();
  const glm::dmat4 step = glm::translate(glm::dmat4(1.0), glm::dvec3(0.001, 0.0, 0.0));

  const struct {
    QMessageBox::StandardButton answer;
    int questions;  // the drag's, then the notch's
    int moves;      // of the drag's step and the notch
  } cases[] = {{QMessageBox::Cancel, 2, 0}, {QMessageBox::Ok, 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    boost::filesystem::create_directories(world().projectionsDirectory);
    std::vector<std::string> series;
    for (const char* name : {"/proj_0000.tif", "/ref_0000.tif", "/dark_0000.tif"}) {
      series.push_back(world().projectionsDirectory + name);
      writeToTiffFile(series.back(), *allocateMemoryImage(ImageDataType::Float32, 4, 4, 1));
    }
    runs::test::vouchFor(world().projectionsDirectory + "/series.key", series);
    const glm::dmat4 before = world().sampleComponents[0].objectSample.getTransform();
    kvr::test::FakeDialogs dialogs;
    for (int i = 0; i < c.questions; ++i) dialogs.answerMessageBox(c.answer, "Simulation already generated");
    QSignalSpy changes(&MainWindowProbe::document(*window), &ProjectDocument::changed);
    style.OnLeftButtonDown();
    ASSERT_TRUE(style.buttonDown());
    emit viewer().selectedObjectsTransformation(step);
    EXPECT_EQ(dialogs.asked().size(), 1u);
    EXPECT_FALSE(style.buttonDown()) << "the view would go on dragging without a button";
    // A Shift-wheel notch: no button down.
    emit viewer().selectedObjectsTransformation(step);
    EXPECT_EQ(dialogs.asked().size(), static_cast<std::size_t>(c.questions));
    EXPECT_EQ(changes.count(), c.moves);
    glm::dmat4 expected = before;
    for (int i = 0; i < c.moves; ++i) expected = step * expected;
    EXPECT_TRUE(near(world().sampleComponents[0].objectSample.getTransform(), expected, 1e-9));
    ASSERT_TRUE(MainWindowProbe::document(*window).waitForRemovals(5000));
  }
  EXPECT_FALSE(boost::filesystem::exists(world().projectionsDirectory + "/proj_0000.tif")) << "after Ok";
}

// During a run a Shift-drag would make the images being written stale: it is
// refused, the status bar says why, and the run's images stay.
TEST_F(WindowViewer, AShiftDragDuringARunIsRefusedAndTheRunsImagesStay) {
  kvr::test::TempDir project;
  openSampleProject(project);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  ProjectDocument& document = MainWindowProbe::document(*window);
  RunState::RunMark run = document.runState().tryStartRun();
  ASSERT_TRUE(run);
  boost::filesystem::create_directories(world().projectionsDirectory);
  for (const char* name : {"/proj_0000.tif", "/proj_0001.tif"})  // written by the run so far
    writeToTiffFile(world().projectionsDirectory + name, *allocateMemoryImage(ImageDataType::Float32, 4, 4, 1));

  MyMouseInteractor& style = *viewer().interactionStyle();
  const glm::dmat4 before = world().sampleComponents[0].objectSample.getTransform();
  kvr::test::FakeDialogs dialogs;
  QSignalSpy changes(&document, &ProjectDocument::changed);
  style.OnLeftButtonDown();
  emit viewer().selectedObjectsTransformation(glm::translate(glm::dmat4(1.0), glm::dvec3(0.001, 0.0, 0.0)));
  EXPECT_TRUE(dialogs.asked().empty());
  EXPECT_EQ(changes.count(), 0);
  EXPECT_TRUE(near(world().sampleComponents[0].objectSample.getTransform(), before, 1e-12));
  EXPECT_FALSE(style.buttonDown()) << "the refused drag ends";
  EXPECT_TRUE(window->statusBar()->currentMessage().contains("simulation runs"))
      << window->statusBar()->currentMessage().toStdString();
  run.release();
  ASSERT_TRUE(document.waitForRemovals(5000));
  EXPECT_TRUE(boost::filesystem::exists(world().projectionsDirectory + "/proj_0001.tif"));
}

TEST_F(WindowViewer, SelectionInTheViewReachesTheWindow) {
  emit viewer().objectSelectionChanged({21, 12});
  EXPECT_EQ(MainWindowProbe::selectedObjects(*window), (std::vector<std::uint64_t>{21, 12}));
}

// The tree lists a set-up only while its project is open.
TEST_F(WindowViewer, SelectionInTheViewSelectsTheTreeItemAndItsPageFollowsADrag) {
  kvr::test::TempDir project;
  openSampleProject(project);
  ui().sceneWidget->updateTree();
  emit viewer().objectSelectionChanged({12});
  const QList<QTreeWidgetItem*> selected = ui().sceneWidget->sceneTreeWidget->selectedItems();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0]->text(0), "first#1");
  EXPECT_EQ(MainWindowProbe::selectedObjects(*window), (std::vector<std::uint64_t>{12}));

  auto* table = ui().sceneWidget->findChild<QTableWidget*>("transformationTable");
  ASSERT_NE(table, nullptr) << "the subcomponent's page is shown";
  auto* x = qobject_cast<QDoubleSpinBox*>(table->cellWidget(0, 0));
  ASSERT_NE(x, nullptr);
  const double before = x->value();
  kvr::test::FakeDialogs dialogs;  // no results stored: the drag asks nothing
  emit viewer().selectedObjectsTransformation(glm::translate(glm::dmat4(1.0), glm::dvec3(0.002, 0.0, 0.0)));
  EXPECT_NE(x->value(), before);
}

// The sample of buildSample as an open project with its parts apart in the
// view (first at -x, its hole at +y, second at +x), seen along -Z, the tree
// built. Clicks go through the view's interactor as the widget sends them.
class WindowClicks : public WindowViewer {
protected:
  void SetUp() override {
    WindowViewer::SetUp();
    if (IsSkipped()) return;
    openSampleProject(project);
    world().sampleComponents[0].objectSample.translation = {-0.003, 0.0, 0.0};
    holeOf(world()).translation = {0.0, 0.003, 0.0};
    world().sampleComponents[1].objectSample.translation = {0.003, 0.0, 0.0};
    window->updateViewer3D_objects();
    ui().sceneWidget->updateTree();
    // Nothing selected, as the tree tells it.
    ui().sceneWidget->selectObjects({11});
    ui().sceneWidget->sceneTreeWidget->clearSelection();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ui().tabWidget->setCurrentWidget(ui().viewer3dTab);
    ASSERT_TRUE(kvr::test::waitFor([this] { return viewer().isVisible(); }));
    viewer().setPredefinedView(PredefinedView::XY);
  }
  // Where the view shows a point of the scene (interactor pixels, y upwards).
  glm::ivec2 pixelOf(const glm::dvec3& p) {
    const glm::dvec2 shown = scene3d::test::shownAt(viewer().sceneRenderer(), p);
    return {static_cast<int>(std::lround(shown.x)), static_cast<int>(std::lround(shown.y))};
  }
  void send(unsigned long event, const glm::ivec2& at, bool control = false, bool shift = false) {
    scene3d::test::sendMouse(viewer().renderWindow(), event, at, control, shift);
  }
  void click(const glm::ivec2& at, bool control) {
    send(vtkCommand::LeftButtonPressEvent, at, control);
    send(vtkCommand::LeftButtonReleaseEvent, at, control);
  }
  // The objects each side shows selected, as sorted lists of uuids.
  std::vector<std::uint64_t> glowing() {
    std::vector<std::uint64_t> uuids;
    for (const auto& object : viewer().objects())
      if (viewer().interactionStyle()->isSelected(object->actor) &&
          viewer().overlayRenderer()->HasViewProp(object->outlineActor))
        uuids.push_back(object->uuid);
    return sortedUnique(uuids);
  }
  std::vector<std::uint64_t> selectedInTree() {
    std::vector<std::uint64_t> uuids;
    for (const SceneTreeWidgetItem* item : ui().sceneWidget->sceneTreeWidget->selectedSceneItems()) {
      if (item->kind == SceneItemKind::Component) uuids.push_back(world().sampleComponents[item->componentId].objectSample.uuid);
      if (item->kind == SceneItemKind::SubComponent)
        uuids.push_back(
            world().sampleComponents[item->componentId].sampleSubComponents[item->subComponentId].objectSample.uuid);
    }
    return sortedUnique(uuids);
  }
  static std::vector<std::uint64_t> sortedUnique(std::vector<std::uint64_t> uuids) {
    std::sort(uuids.begin(), uuids.end());
    uuids.erase(std::unique(uuids.begin(), uuids.end()), uuids.end());
    return uuids;
  }
  QTreeWidgetItem* treeItem(const QString& text) {
    const QList<QTreeWidgetItem*> found =
        ui().sceneWidget->sceneTreeWidget->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }

  kvr::test::TempDir project;
};

// A click in the view selects as the scene tree shows: both sides always tell
// the same selection, and the tree's page follows. Control toggles the part
// clicked (the only one selected too); a plain click or double-click on empty
// space clears the parts selected, and Control there changes nothing; an item
// of the tree that is no part stays selected until a part is clicked.
TEST_F(WindowClicks, TheViewAndTheTreeTellTheSameSelectionAfterEveryClick) {
  constexpr std::uint64_t kEmpty = 0;
  const struct {
    const char* name;
    std::vector<std::uint64_t> before;  // selected in the tree first
    const char* beforeItem;             // or this item of the tree
    std::uint64_t clicked;              // the part clicked, or empty space
    bool control;
    int clicks;
    std::vector<std::uint64_t> after;
  } cases[] = {
      {"a click selects the part", {}, nullptr, 11, false, 1, {11}},
      {"a click on the part selected keeps it", {11}, nullptr, 11, false, 1, {11}},
      {"a click on another part selects it alone", {11, 21}, nullptr, 12, false, 1, {12}},
      {"Control adds a part", {11}, nullptr, 21, true, 1, {11, 21}},
      {"Control takes one of two away", {11, 21}, nullptr, 11, true, 1, {21}},
      {"Control on the only part selected clears the selection", {12}, nullptr, 12, true, 1, {}},
      {"Control on the only part, of two meshes, clears the selection", {11}, nullptr, 11, true, 1, {}},
      {"a click on empty space clears the selection", {12}, nullptr, kEmpty, false, 1, {}},
      {"a double-click on empty space clears the selection", {11, 21}, nullptr, kEmpty, false, 2, {}},
      {"Control on empty space keeps both parts", {11, 21}, nullptr, kEmpty, true, 1, {11, 21}},
      {"a click on empty space with nothing selected", {}, nullptr, kEmpty, false, 1, {}},
      {"a click on empty space keeps the tree's lens", {}, "Lens", kEmpty, false, 1, {}},
      {"a click on a part replaces the tree's lens", {}, "Lens", 21, false, 1, {21}},
  };
  const std::map<std::uint64_t, glm::dvec3> at{
      {11, {-0.003, 0.0, 0.0}}, {12, {0.0, 0.003, 0.0}}, {21, {0.003, 0.0, 0.0}}, {kEmpty, {0.0, -0.003, 0.0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTreeWidget& tree = *ui().sceneWidget->sceneTreeWidget;
    tree.clearSelection();
    if (c.beforeItem) {
      QTreeWidgetItem* item = treeItem(c.beforeItem);
      ASSERT_NE(item, nullptr);
      item->setSelected(true);
    } else if (!c.before.empty()) {
      ui().sceneWidget->selectObjects(c.before);
    }
    ASSERT_EQ(glowing(), c.before) << "the view follows the tree";

    for (int i = 0; i < c.clicks; ++i) click(pixelOf(at.at(c.clicked)), c.control);

    EXPECT_EQ(glowing(), c.after) << "the view";
    EXPECT_EQ(selectedInTree(), c.after) << "the tree";
    EXPECT_EQ(sortedUnique(MainWindowProbe::selectedObjects(*window)), c.after) << "the window";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the page left
    const bool onePart = c.after.size() == 1;
    EXPECT_EQ(ui().sceneWidget->findChild<QTableWidget*>("transformationTable") != nullptr, onePart) << "the page";
    if (c.beforeItem && c.after.empty()) {
      const QList<QTreeWidgetItem*> selected = tree.selectedItems();
      ASSERT_EQ(selected.size(), 1);
      EXPECT_EQ(selected[0]->text(0), c.beforeItem) << "the tree keeps its item";
    }
  }
}

// A Shift-drag tells the document its moves at most once a frame, and the
// whole drag is one state of the history however long the hand keeps still.
TEST_F(WindowClicks, AShiftDragIsAChangeAFrameAtMostAndOneState) {
  ProjectDocument& document = MainWindowProbe::document(*window);
  // The test's World has no element data: the drag's figures fail, and their boxes are answered.
  ProjectDocument::FigureComputations noFigures;
  noFigures.spectrum = [](const World&, const RunControl&) { return Spectrum(); };
  noFigures.noise = [](const World&, const Spectrum&) -> NoisePtr { return nullptr; };
  document.setFigureComputations(noFigures);
  dialogs::Handlers handlers = dialogs::qtHandlers();
  handlers.messageBox = [](const dialogs::MessageBoxRequest&) {
    dialogs::MessageBoxAnswer answer;
    answer.button = QMessageBox::Ok;
    return answer;
  };
  const dialogs::ScopedHandlers answers(handlers);
  ui().sceneWidget->selectObjects({11});
  window->saveStateInHistory();
  ASSERT_TRUE(kvr::test::waitFor([this] { return !viewer().refreshPending(); }));
  const std::size_t states = document.history().size();
  const glm::dmat4 before = world().sampleComponents[0].objectSample.getTransform();
  QSignalSpy changes(&document, &ProjectDocument::changed);
  SceneRenders frames(viewer().sceneRenderer());

  glm::ivec2 hand = pixelOf({-0.003, 0.0, 0.0});
  send(vtkCommand::MouseMoveEvent, hand, false, true);
  send(vtkCommand::MiddleButtonPressEvent, hand, false, true);
  for (int i = 0; i < 5; ++i) send(vtkCommand::MouseMoveEvent, hand += glm::ivec2(3, 1), false, true);
  EXPECT_EQ(changes.count(), 0) << "the moves wait for the next frame";
  ASSERT_TRUE(kvr::test::waitFor([&] { return changes.count() == 1 && frames.count() >= 1; }));
  kvr::test::settle(3 * ProjectDocument::kStateDelayMs);  // the hand keeps still, the button down
  EXPECT_EQ(document.history().size(), states) << "no state in the middle of a drag";
  send(vtkCommand::MouseMoveEvent, hand += glm::ivec2(3, 1), false, true);
  send(vtkCommand::MiddleButtonReleaseEvent, hand, false, true);
  EXPECT_EQ(changes.count(), 2) << "the last move before the release ends the drag";
  ASSERT_TRUE(kvr::test::waitFor([&] { return document.history().size() == states + 1; }));
  kvr::test::settle(ProjectDocument::kStateDelayMs);
  EXPECT_EQ(document.history().size(), states + 1) << "one state";
  EXPECT_LE(changes.count(), frames.count());
  const glm::dmat4 moved = world().sampleComponents[0].objectSample.getTransform();
  EXPECT_FALSE(near(moved, before, 1e-9)) << "the part moved";
  EXPECT_TRUE(near(document.history().back().world().sampleComponents[0].objectSample.getTransform(), moved, 1e-12));
  EXPECT_TRUE(near(actorMatrix(0), moved, 1e-6)) << "the view shows where it went";

  // One undo takes the whole drag back, and one redo makes it again.
  window->undo();
  EXPECT_TRUE(near(world().sampleComponents[0].objectSample.getTransform(), before, 1e-12)) << "undone";
  EXPECT_TRUE(near(actorMatrix(0), before, 1e-6)) << "the view shows the part where it was";
  window->redo();
  EXPECT_TRUE(near(world().sampleComponents[0].objectSample.getTransform(), moved, 1e-12)) << "redone";
}

TEST_F(WindowViewer, RunsDisableTheSceneEditorUntilTheyFinish) {
  ui().sceneWidget->setEnabled(true);
  emit ui().projectionTab->processing();
  EXPECT_FALSE(ui().sceneWidget->isEnabled());
  emit ui().projectionTab->finished();
  EXPECT_TRUE(ui().sceneWidget->isEnabled());
  emit ui().reconstructionTab->processing();
  EXPECT_FALSE(ui().sceneWidget->isEnabled());
  emit ui().reconstructionTab->finished();
  EXPECT_TRUE(ui().sceneWidget->isEnabled());
}

TEST_F(WindowViewer, ComputedProjectionsRefreshTheReconstructionTab) {
  world().volumeSize_z = 37;
  emit ui().projectionTab->projectionsComputed();
  auto* slider = ui().reconstructionTab->findChild<QSlider*>("volumeSliceIdSlider");
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->maximum(), 36) << "the tab read the set-up again";
}

TEST_F(WindowViewer, FilteredFluxIsCachedAndReachesTheSpectrumTab) {
  emit ui().projectionTab->filteredFluxChanged(1234.5);
  EXPECT_EQ(world().cachedFilteredFlux, 1234.5);
  // The connection by signature is there (disconnecting finds it).
  EXPECT_TRUE(QObject::disconnect(ui().projectionTab, SIGNAL(filteredFluxChanged(double)), ui().spectrumTab,
                                  SLOT(setFilteredFlux(double))));
}

TEST_F(WindowViewer, RadiographsReachTheScreenOnlyInTheModesThatShowThere) {
  showOnTab(ui().viewer3dTab);
  MemoryImagePtr image = allocateMemoryImage(ImageDataType::Float32, 4, 2, 1);
  world().renderMode = World::flat;
  emit ui().projectionTab->newProjection(image);
  EXPECT_FALSE(viewer().refreshPending());
  EXPECT_EQ(viewer().screenActor()->GetTexture(), nullptr);

  world().renderMode = World::attenuation;
  emit ui().projectionTab->newProjection(image);
  ASSERT_TRUE(kvr::test::waitFor([this] { return !viewer().refreshPending(); }));
  vtkTexture* texture = viewer().screenActor()->GetTexture();
  ASSERT_NE(texture, nullptr);
  world().renderMode = World::MCS_total;
  emit ui().projectionTab->displayRange(0.0, 2.0);
  EXPECT_FALSE(viewer().refreshPending()) << "contrast of another mode";
  world().renderMode = World::proj;
  emit ui().projectionTab->displayRange(0.0, 2.0);
  ASSERT_TRUE(kvr::test::waitFor([this] { return !viewer().refreshPending(); }));
  EXPECT_NE(viewer().screenActor()->GetTexture(), texture) << "a new contrast, a new texture";
}

// A run brings one radiograph and one contrast per image; a view on another
// tab draws none of them, and draws the newest once it shows.
TEST_F(WindowViewer, RadiographsOfARunAreNotDrawnWhileTheViewIsHidden) {
  updateViewerObjects();
  showOnTab(ui().projectionTab);
  const std::vector<vtkActor*> actors = meshActors();
  SceneRenders renders(viewer().sceneRenderer());
  world().renderMode = World::proj;
  constexpr int kImages = 20;
  playRunImages(kImages, 5);
  kvr::test::settle(2 * Viewer3D_V2::kRefreshIntervalMs);
  EXPECT_EQ(renders.count(), 0) << "a hidden view drew radiographs";
  EXPECT_EQ(screenImageWidth(), 0) << "a hidden view made textures of radiographs";

  ui().tabWidget->setCurrentWidget(ui().viewer3dTab);
  ASSERT_TRUE(kvr::test::waitFor([&] { return renders.count() > 0 && !viewer().refreshPending(); }));
  kvr::test::settle(2 * Viewer3D_V2::kRefreshIntervalMs);
  EXPECT_LE(renders.count(), 3) << "showing the view draws it once, not once per image";
  EXPECT_EQ(screenImageWidth(), kImages) << "the newest radiograph is on the screen";
  EXPECT_EQ(meshActors(), actors) << "the mesh actors stay as they were";
}

// On a shown view the radiographs of a run are drawn a few times a second,
// the newest one last, whatever their pace.
TEST_F(WindowViewer, RadiographsOfARunAreDrawnAFewTimesASecondOnAShownView) {
  updateViewerObjects();
  showOnTab(ui().viewer3dTab);
  const std::vector<vtkActor*> actors = meshActors();
  SceneRenders renders(viewer().sceneRenderer());
  world().renderMode = World::proj;
  QElapsedTimer clock;
  clock.start();
  constexpr int kImages = 60;
  playRunImages(kImages, 10);
  ASSERT_TRUE(kvr::test::waitFor([this] { return !viewer().refreshPending(); }));
  const qint64 elapsed = clock.elapsed();
  EXPECT_GE(renders.count(), 1);
  EXPECT_LE(renders.count(), elapsed / Viewer3D_V2::kRefreshIntervalMs + 2)
      << "drawn " << renders.count() << " times in " << elapsed << " ms";
  EXPECT_EQ(screenImageWidth(), kImages);
  EXPECT_EQ(meshActors(), actors);
}

// An edit of the first part, made through the window's document.
void changeFirstPart(MainWindow& window, const std::function<void(ObjectSample&)>& edit) {
  MainWindowProbe::document(window).change([&edit](World& w) { edit(w.sampleComponents[0].objectSample); });
}

// Every edit the view follows, and a selection: a view on another tab draws
// none of them (a frame of a large mesh takes a second in software
// rendering, and the reconstruction tab selects a tree item whenever it
// shows); once it shows, it draws what they changed.
TEST_F(WindowViewer, EditsAndSelectionsAreNotDrawnWhileTheViewIsHidden) {
  const std::vector<std::pair<const char*, std::function<void(MainWindow&)>>> edits = {
      {"scene geometry", [](MainWindow& w) { w.updateViewer3D_sceneGeometry(); }},
      {"objects", [](MainWindow& w) { w.updateViewer3D_objects(); }},
      {"colours", [](MainWindow& w) { changeFirstPart(w, [](ObjectSample& o) { o.color.g = 0.5f; }); }},
      {"display modes", [](MainWindow& w) { changeFirstPart(w, [](ObjectSample& o) { o.displayMode = 1; }); }},
      {"transformations", [](MainWindow& w) { changeFirstPart(w, [](ObjectSample& o) { o.translation.x = 0.001; }); }},
      {"background", [](MainWindow& w) { w.setBackgroundColors(Qt::red, Qt::blue); }},
      {"preview angle", [](MainWindow&) { WorldAccessor::notifyPreviewAngleChanged(30.0); }},
      {"selection in the tree",
       [](MainWindow& w) { emit MainWindowProbe::ui(w).sceneWidget->objectSelectionChanged({12}); }},
  };
  world().autoPreview = false;  // the angle's state change would ask a preview of no project
  updateViewerObjects();
  showOnTab(ui().projectionTab);
  for (const auto& [name, edit] : edits) {
    SCOPED_TRACE(name);
    ui().tabWidget->setCurrentWidget(ui().projectionTab);
    kvr::test::deliverPostedEvents();
    SceneRenders renders(viewer().sceneRenderer());
    edit(*window);
    kvr::test::settle(2 * Viewer3D_V2::kRefreshIntervalMs);
    EXPECT_EQ(renders.count(), 0) << "a hidden view drew";
    ui().tabWidget->setCurrentWidget(ui().viewer3dTab);
    EXPECT_TRUE(kvr::test::waitFor([&] { return renders.count() > 0 && !viewer().refreshPending(); }))
        << "the view never drew once it showed";
  }
}

TEST_F(WindowViewer, ReconstructionTabSelectsTheTreesReconstructionItem) {
  QTreeWidget* tree = ui().sceneWidget->sceneTreeWidget;
  tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (const char* name : {"Source", "Detector", "Reconstruction", "Sample"}) new QTreeWidgetItem(tree, {name});
  tree->topLevelItem(0)->setSelected(true);
  ui().tabWidget->setTabEnabled(4, true);
  ui().tabWidget->setCurrentWidget(ui().reconstructionTab);
  ASSERT_EQ(tree->selectedItems().size(), 1);
  EXPECT_EQ(tree->selectedItems()[0]->text(0), "Reconstruction");
}

TEST_F(WindowViewer, ToolBarAboveTheViewSetsViewsAndTheViewHasItsHelp) {
  Viewer3dHeaderWidget* header = MainWindowProbe::viewer3dHeader(*window);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(ui().viewer3dTab->layout()->menuBar(), header);
  EXPECT_TRUE(viewer().toolTip().contains("Mouse allows to handle movements of the view"));
  emit header->onSetPredefinedView(PredefinedView::XY);
  const double* direction = viewer().sceneRenderer()->GetActiveCamera()->GetDirectionOfProjection();
  EXPECT_EQ(glm::make_vec3(direction), glm::dvec3(0.0, 0.0, -1.0));
}

TEST_F(WindowViewer, SettingsDialogAppliesColoursLiveAndSizesOnOk) {
  Viewer3dHeaderWidget* header = MainWindowProbe::viewer3dHeader(*window);
  kvr::test::FakeDialogs dialogs;
  dialogs.answerDialog([](QDialog& dialog) {
    emit static_cast<Viewer3dSettingsWidget&>(dialog).backgroundColorModified(Qt::red, Qt::blue);
    dialog.findChild<QLineEdit*>("lineWidthLineEdit")->setText("3");
    dialog.findChild<QLineEdit*>("pointSizeLineEdit")->setText("5");
    dialog.findChild<QPushButton*>("okButton")->click();
  });
  emit header->onViewer3dSettings();
  EXPECT_EQ(viewer().backgroundColorTop(), QColor(Qt::red));
  EXPECT_EQ(viewer().backgroundColorBottom(), QColor(Qt::blue));
  EXPECT_EQ(shellSettings().value("backgroundColorTop").toUInt(), QColor(Qt::red).rgba());
  EXPECT_EQ(viewer().lineWidth(), 3.0f);
  EXPECT_EQ(viewer().pointSize(), 5.0f);

  dialogs.answerDialog([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>("lineWidthLineEdit")->setText("7");
    dialog.findChild<QPushButton*>("cancelButton")->click();
  });
  emit header->onViewer3dSettings();
  EXPECT_EQ(viewer().lineWidth(), 3.0f) << "cancelled";
}

using WindowBackground = kvr::test::MainWindowTest;

TEST_F(WindowBackground, DefaultsStoredColoursAndATopAlone) {
  {
    const auto window = makeWindow();
    EXPECT_EQ(MainWindowProbe::ui(*window).viewer3dWidget->backgroundColorTop(), QColor(186, 186, 232, 255));
    EXPECT_EQ(MainWindowProbe::ui(*window).viewer3dWidget->backgroundColorBottom(), QColor(69, 69, 86, 255));
    window->setBackgroundColors(QColor(10, 20, 30, 40), QColor(50, 60, 70, 80));
  }
  {
    const auto window = makeWindow();
    EXPECT_EQ(MainWindowProbe::ui(*window).viewer3dWidget->backgroundColorTop(), QColor(10, 20, 30, 40));
    EXPECT_EQ(MainWindowProbe::ui(*window).viewer3dWidget->backgroundColorBottom(), QColor(50, 60, 70, 80));
  }
  shellSettings().remove("backgroundColorBottom");
  const auto window = makeWindow();
  EXPECT_EQ(MainWindowProbe::ui(*window).viewer3dWidget->backgroundColorTop(), QColor(10, 20, 30, 40));
  EXPECT_EQ(MainWindowProbe::ui(*window).viewer3dWidget->backgroundColorBottom(), QColor(69, 69, 86, 255));
}

TEST_F(WindowBackground, WithoutOpenGlTheViewGetsNothingAndEditingGoesOn) {
  const openglcheck::ScopedContextCheck noOpenGl([](QOpenGLContext&) { return false; });
  const auto window = makeWindow();
  Ui::MainWindow& ui = MainWindowProbe::ui(*window);
  EXPECT_FALSE(MainWindowProbe::viewer3dAvailable(*window));
  EXPECT_EQ(MainWindowProbe::viewer3dHeader(*window), nullptr);
  EXPECT_EQ(ui.viewer3dTab->layout()->menuBar(), nullptr);
  EXPECT_EQ(ui.viewer3dWidget->toolTip(), "");

  World& world = MainWindowProbe::world(*window);
  buildSample(world);
  world.previewAngle = 90.0f;
  window->updateViewer3D_objects();
  MainWindowProbe::document(*window).change([](World& w) { w.sampleComponents[0].objectSample.color.r = 0.5f; });
  emit ui.sceneWidget->objectSelectionChanged({11});
  window->updateViewer3D_sceneGeometry();
  window->resetViewer3D();
  EXPECT_TRUE(ui.viewer3dWidget->objects().empty());
  EXPECT_EQ(ui.viewer3dWidget->sampleStageTransformation(), glm::mat4(1.0f));
  EXPECT_EQ(MainWindowProbe::selectedObjects(*window), (std::vector<std::uint64_t>{11}));

  QSignalSpy changes(&MainWindowProbe::document(*window), &ProjectDocument::changed);
  const glm::dmat4 before = world.sampleComponents[0].objectSample.getTransform();
  window->transformSelectedObjects(glm::translate(glm::dmat4(1.0), glm::dvec3(1.0, 0.0, 0.0)));
  EXPECT_EQ(world.sampleComponents[0].objectSample.getTransform(), before);
  EXPECT_EQ(changes.count(), 0);

  window->setBackgroundColors(Qt::white, Qt::black);
  EXPECT_EQ(ui.viewer3dWidget->backgroundColorTop(), QColor(Qt::white)) << "the one operation that still works";
}

}  // namespace

namespace {

// A projections folder whose first radiograph is a named pipe: whoever opens
// it to read its header waits until the doorman below lets a writer by.
class WindowProjectionFiles : public kvr::test::MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (IsSkipped()) return;
    window = makeWindow();
    World& world = MainWindowProbe::world(*window);
    world.projectLoaded = true;
    world.projectDirectory = dir.path().string();
    world.projectionsDirectory = dir.file("projections");
    world.n = 1;
    world.Nrefs = world.Ndarks = 0;
    boost::filesystem::create_directories(world.projectionsDirectory);
    ASSERT_EQ(mkfifo((world.projectionsDirectory + "/proj_0000.tif").c_str(), 0600), 0);
  }
  void TearDown() override {
    stop = true;
    if (doorman.joinable()) doorman.join();
    window.reset();
  }
  // After delayMs, and from then on, each reader of the pipe gets an empty file.
  void openThePipeAfter(int delayMs) {
    const std::string pipe = MainWindowProbe::world(*window).projectionsDirectory + "/proj_0000.tif";
    doorman = std::thread([this, pipe, delayMs] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      while (!stop) {
        const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }

  kvr::test::TempDir dir;
  std::unique_ptr<MainWindow> window;
  std::atomic<bool> stop{false};
  std::thread doorman;
};

// The views ask after every change; reading a folder of thousands of headers
// (or a slow drive) must not hold the window.
TEST_F(WindowProjectionFiles, TheTabsAskWithoutReadingTheFolderOnTheGuiThread) {
  openThePipeAfter(4000);
  Ui::MainWindow& ui = MainWindowProbe::ui(*window);
  QElapsedTimer clock;
  clock.start();
  ui.reconstructionTab->refresh();
  ui.projectionTab->panel()->updateFromFiles();
  EXPECT_LT(clock.elapsed(), 2000) << "the GUI thread waited for an image header";
  auto* slice = ui.reconstructionTab->findChild<QPushButton*>("startSliceReconstructionButton");
  ASSERT_NE(slice, nullptr);
  EXPECT_FALSE(slice->isEnabled());
  // Once listed, the unreadable radiograph makes no complete series.
  QSignalSpy listed(WorldAccessor::instance(), &WorldAccessor::onProjectionFilesListed);
  ASSERT_TRUE(kvr::test::waitFor([&] { return listed.count() > 0; }));
  EXPECT_FALSE(slice->isEnabled());
  EXPECT_FALSE(ui.projectionTab->isShowingSimulation());
}

}  // namespace
