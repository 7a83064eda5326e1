// The scene editor: the page and the announced objects for each tree
// selection, the selection coming from the 3-D view, the routing of the
// tree's and the pane's requests to the editor's operations, the splitter
// kept across starts, the World given once and the language change.

#include <QCoreApplication>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "common/core/ApplicationConstants.h"
#include "common/core/Log.h"
#include "interface/testing/Screenshot.h"
#include "interface/widgets/DialogSeam.h"
#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/EditorTestSupport.h"
#include "interface/worldWidget/PropertiesPaneTestSupport_test.h"
#include "interface/worldWidget/ComponentWidget.h"
#include "interface/worldWidget/SceneWidget.h"

namespace {

using Kind = SceneElementPropertiesWidget::PageKind;
using Uuids = std::vector<uint64_t>;

// The editor with its operations written down as "name(arguments)" instead of
// carried out; a rename may be answered as the editor will: a box, then a
// rebuild of the tree.
class RecordingSceneWidget : public SceneWidget {
public:
  // Calls in the order they arrive; tests compare the whole list, so a missing, doubled or
  // misplaced call shows.
  QStringList operations;
  std::function<void()> onRename;

  SceneTreeWidget& tree() { return kvr::test::field<SceneTreeWidget>(*this, "sceneTreeWidget"); }
  SceneElementPropertiesWidget& pane() {
    return kvr::test::field<SceneElementPropertiesWidget>(*this, "sceneElementPropertiesWidget");
  }
  QSplitter& splitter() { return kvr::test::field<QSplitter>(*this, "splitter"); }

  // The base class connects pointers to its virtual slots, so signals of the tree and of the pane
  // end in these overrides without any connection made here.
  void addSphereComponent() override { operations << "addSphereComponent()"; }
  void addCrackComponent() override { operations << "addCrackComponent()"; }
  void addCylinderComponent() override { operations << "addCylinderComponent()"; }
  void addCubeComponent() override { operations << "addCubeComponent()"; }
  void addMeshComponent() override { operations << "addMeshComponent()"; }
  void addSphereSubComponent(size_t c) override { note("addSphereSubComponent", c); }
  void addCrackSubComponent(size_t c) override { note("addCrackSubComponent", c); }
  void addCylinderSubComponent(size_t c) override { note("addCylinderSubComponent", c); }
  void addCubeSubComponent(size_t c) override { note("addCubeSubComponent", c); }
  void addMeshSubComponent(size_t c) override { note("addMeshSubComponent", c); }
  void addMeshesToExistingComponent(size_t c) override { note("addMeshesToExistingComponent", c); }
  void addMeshesToExistingSubComponent(size_t c, size_t s) override {
    operations << QString("addMeshesToExistingSubComponent(%1, %2)").arg(c).arg(s);
  }
  void deleteObjects(std::vector<std::pair<size_t, int> > selection) override {
    QStringList shown;
    // The second number is -1 for a component itself, so component 2 reads as deleteObjects((2,
    // -1)) and two subcomponents as deleteObjects((1, 0), (1, 2)).
    for (const SelectionPair& pair : selection) shown << QString("(%1, %2)").arg(pair.first).arg(pair.second);
    operations << "deleteObjects(" + shown.join(", ") + ")";
  }
  void renameObject(size_t c, int s, QString name) override {
    operations << QString("renameObject(%1, %2, %3)").arg(c).arg(s).arg(name);
    // Called after the entry is written, so the rename is on record even if the callback rebuilds
    // the tree. It is empty unless a test sets it.
    if (onRename) onRename();
  }
  void hideAllButThis(size_t c, int s) override { operations << QString("hideAllButThis(%1, %2)").arg(c).arg(s); }
  void toggleVisibility(size_t c, int s) override {
    operations << QString("toggleVisibility(%1, %2)").arg(c).arg(s);
  }
  void centerComponent(size_t c) override { note("centerComponent", c); }
  void centerSubComponent(size_t c, size_t s) override {
    operations << QString("centerSubComponent(%1, %2)").arg(c).arg(s);
  }

private:
  void note(const char* name, size_t c) { operations << QString("%1(%2)").arg(name).arg(c); }
};

// Fixture with a recording editor on the base fixture's World, its tree filled. What the editor
// announces is collected in announced, while the requests it receives are collected in its
// operations.
class SceneEditor : public kvr::test::SceneWorldTest {
public:
  SceneEditor() {
    editor = std::make_unique<RecordingSceneWidget>();
    editor->setWorld(&world);
    editor->updateTree();
    // Connected after the tree is filled, so announced starts with what the test itself causes.
    QObject::connect(editor.get(), &SceneWidget::objectSelectionChanged, editor.get(),
                     [this](std::vector<uint64_t> selection) { announced.push_back(selection); });
  }
  // The lambda above writes to announced, which is declared after editor and would be destroyed
  // before it. Resetting here lets the editor go while the list still exists.
  ~SceneEditor() override { editor.reset(); }

  SceneTreeWidget& tree() { return editor->tree(); }
  SceneElementPropertiesWidget& pane() { return editor->pane(); }
  QTreeWidgetItem* fixed(const QString& text) {
    // Searches all levels of the tree for the exact text, so it depends on the language in use;
    // null when no item has it.
    const auto found = tree().findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }
  void select(const std::vector<QTreeWidgetItem*>& items) {
    // Clearing and then selecting one item at a time gives one selection change per step.
    // Selecting components 5 and 0 after another item announces {}, {1005} and {1005, 1000}, which
    // is why many tests look at the last entry.
    tree().clearSelection();
    for (QTreeWidgetItem* item : items) item->setSelected(true);
  }
  // Delivers what was posted to the event loop, such as the queued delete and rename calls.
  static void runQueuedCalls() { QCoreApplication::processEvents(); }

  std::unique_ptr<RecordingSceneWidget> editor;
  std::vector<Uuids> announced;
};

class SceneEditorSelection : public SceneEditor {
public:
  std::vector<QTreeWidgetItem*> items(std::initializer_list<std::pair<int, int>> pairs) {
    std::vector<QTreeWidgetItem*> found;
    // A negative second number asks for the component's own item. The pointers hold until the next
    // rebuild of the tree.
    for (auto [c, s] : pairs) found.push_back(s < 0 ? tree().findComponentItem(c) : tree().findSubComponentItem(c, s));
    return found;
  }
};

struct SelectionCase {
  const char* name;
  // A function, so the items are looked up when the case runs.
  std::function<std::vector<QTreeWidgetItem*>(SceneEditorSelection&)> items;
  Kind kind;
  // Compared only when the pane has a page.
  bool enabled;
  // Can differ from announced: the Sample page holds all components, while the editor's last
  // announcement for it is empty.
  Uuids paneSelection;
  Uuids announced;  // last selection the editor announced
  // An empty list means that the tool bar is expected to be hidden.
  QStringList toolBar;
};


TEST_F(SceneEditorSelection, EachSelectionShowsItsPageAndAnnouncesItsObjects) {
  // Component 3's meshes are still being read.
  auto mesh = triangleMesh({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  // One mesh not yet loaded is enough to make component 3 count as being read, which disables its
  // page.
  mesh->loaded = false;
  world.getObjectSample(3).meshes.emplace("part.stl", mesh);
  // Gives a second component subcomponents, needed for the selection across two parents.
  world.sampleComponents[4].sampleSubComponents = world.sampleComponents[1].sampleSubComponents;
  // The copies carry the uuids of component 1's subcomponents, so the one selected below gets its
  // own.
  world.getSubObjectSample(4, 0).uuid = 4000;
  editor->updateTree();
  const Uuids all{1000, 1001, 1002, 1003, 1004, 1005};
  const std::vector<SelectionCase> cases = {
      {"none", [](SceneEditorSelection&) { return std::vector<QTreeWidgetItem*>{}; }, Kind::None, true, {}, {}, {}},
      {"lens", [](SceneEditorSelection& e) { return std::vector<QTreeWidgetItem*>{e.fixed("Lens")}; }, Kind::Lens, true, {}, {},
       {}},
      {"sample", [](SceneEditorSelection& e) { return std::vector<QTreeWidgetItem*>{e.fixed("Sample")}; }, Kind::Sample, true,
       all, {},
       {"Add new mesh component", "Add new sphere component", "Add new cylinder component", "Add new cube component",
        "Add new wedge component"}},
      {"component being read", [](SceneEditorSelection& e) { return e.items({{3, -1}}); },
       Kind::Component, false, {1003}, {1003}, {}},
      {"loaded component", [](SceneEditorSelection& e) { return e.items({{2, -1}}); },
       Kind::Component, true, {1002}, {1002}, {}},
      {"subcomponent", [](SceneEditorSelection& e) { return e.items({{1, 2}}); },
       Kind::SubComponent, true, {2002}, {2002}, {}},
      {"two components",
       [](SceneEditorSelection& e) { return e.items({{5, -1}, {0, -1}}); }, Kind::None,
       true, {1005, 1000}, {1005, 1000}, {"Delete components"}},
      {"two subcomponents",
       [](SceneEditorSelection& e) { return e.items({{1, 3}, {1, 0}}); }, Kind::None, true,
       {2003, 2000}, {2003, 2000}, {"Delete subcomponents"}},
      {"component and its subcomponent",
       [](SceneEditorSelection& e) { return e.items({{1, -1}, {1, 0}}); }, Kind::None, true,
       {}, {}, {}},
      {"subcomponents of two components",
       [](SceneEditorSelection& e) { return e.items({{1, 1}, {4, 0}}); }, Kind::None, true,
       {}, {}, {}},
      {"subcomponent and component",
       [](SceneEditorSelection& e) { return e.items({{1, 1}, {0, -1}}); }, Kind::None, true,
       {}, {}, {}},
      {"source and component",
       [](SceneEditorSelection& e) {
         // Source comes first and is neither a component nor a subcomponent, so with two items
         // selected no deletion page is considered.
         return std::vector<QTreeWidgetItem*>{e.fixed("Source"), e.tree().findComponentItem(0)};
       },
       Kind::None, true, {}, {}, {}},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts a page up before each case, so that an expected empty pane is a real change. It also
    // makes the "none" case announce something: clearing an already empty selection would send no
    // signal.
    select({fixed("Reconstruction")});
    announced.clear();
    select(c.items(*this));
    EXPECT_EQ(pane().pageKind(), c.kind);
    // Selections with kind None have no page to ask.
    if (pane().page()) {
      EXPECT_EQ(pane().page()->isEnabled(), c.enabled);
    }
    EXPECT_EQ(pane().selection(), c.paneSelection);
    ASSERT_FALSE(announced.empty());
    // Earlier entries belong to the steps of building up the selection; the last one is for the
    // complete selection.
    EXPECT_EQ(announced.back(), c.announced);
    // isHidden tells whether the bar was hidden itself. isVisible would be false throughout, since
    // the editor is not shown in this test.
    EXPECT_EQ(pane().toolBar()->isHidden(), c.toolBar.isEmpty());
    if (!c.toolBar.isEmpty()) {
      QStringList texts;
      // The order of the actions is checked along with their texts.
      for (const QAction* action : pane().toolBar()->actions()) texts << action->text();
      EXPECT_EQ(texts, c.toolBar);
    }
  }
}

// The World was replaced (a new project, a failed open) before the tree was
// rebuilt: its items name components that are gone.
TEST_F(SceneEditorSelection, ItemsOfComponentsNoLongerInTheWorldShowNoPage) {
  const struct {
    const char* name;
    std::initializer_list<std::pair<int, int>> items;
  } cases[] = {
      {"component", {{5, -1}}},
      {"subcomponent", {{1, 2}}},
      {"two components", {{0, -1}, {4, -1}}},
      {"two subcomponents", {{1, 0}, {1, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Kept to restore the World after the case; the tree is not rebuilt in this test, so its items
    // fit the full World again.
    World full = world;
    const std::vector<QTreeWidgetItem*> stale = items(c.items);
    // Leaves component 0 without subcomponents. Component 5 and the subcomponents of component 1
    // are then gone; in the case of components 0 and 4 the first still exists, yet the second is
    // enough to drop both.
    world.sampleComponents.resize(1);
    world.sampleComponents[0].sampleSubComponents.clear();
    announced.clear();
    select(stale);
    EXPECT_EQ(pane().pageKind(), Kind::None);
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back(), Uuids{});
    // Moves the selection off the stale items before the World is put back, and gives the next
    // case a page to replace.
    select({fixed("Reconstruction")});
    world = full;
  }
}

// Undo and redo: the tree shows the restored names and keeps the user's place.
TEST_F(SceneEditorSelection, FollowingTheWorldKeepsTheSelectedItemsThatStillExist) {
  const struct {
    const char* name;
    std::function<std::vector<QTreeWidgetItem*>(SceneEditorSelection&)> items;
    Kind kind;
    Uuids announced;
  } cases[] = {
      {"source", [](SceneEditorSelection& e) { return std::vector<QTreeWidgetItem*>{e.fixed("Source")}; },
       Kind::Source, {}},
      {"component", [](SceneEditorSelection& e) { return e.items({{0, -1}}); }, Kind::Component, {1000}},
      {"component gone", [](SceneEditorSelection& e) { return e.items({{5, -1}}); }, Kind::None, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const World full = world;
    select(c.items(*this));
    // Components 0 and 1 stay, 2 to 5 go: the selected component 0 is found again, component 5 is
    // not.
    world.sampleComponents.resize(2);
    world.sampleComponents[0].name = "restored";
    // Drops the announcements of the selection made above, so the last entry comes from
    // followWorld.
    announced.clear();
    editor->followWorld();
    EXPECT_EQ(tree().findComponentItem(0)->text(0), "restored");
    EXPECT_EQ(pane().pageKind(), c.kind);
    // followWorld announces even when no object is left selected; for Source and for the lost
    // component the list is empty.
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back(), c.announced);
    world = full;
    // The next case looks its items up in the tree, and component 5 has an item again only after
    // this rebuild.
    editor->updateTree();
  }
}

TEST_F(SceneEditor, TheSampleItemAnnouncesEveryComponentThenNothing) {
  select({fixed("Sample")});
  // Two announcements for one selection: the page sends all the components through the pane's
  // signal while it is being set up, then the editor sends its own list, empty because Sample is
  // not a component.
  EXPECT_EQ(announced, (std::vector<Uuids>{{1000, 1001, 1002, 1003, 1004, 1005}, {}}));
}

TEST_F(SceneEditor, TheReconstructionAndScatterItemsShowTheirSettingsPages) {
  select({fixed("Reconstruction")});
  EXPECT_EQ(pane().pageKind(), Kind::Reconstruction);
  select({fixed("Scatter Simulation (beta)")});
  EXPECT_EQ(pane().pageKind(), Kind::ScatterSimulation);
  // Checked by class name, which needs no header of that widget here.
  EXPECT_STREQ(pane().page()->metaObject()->className(), "MonteCarloWidget");
}

TEST_F(SceneEditor, SelectionFromTheViewSelectsTheTreeItemsInWorldOrder) {
  // Folded on purpose, to see that selecting a subcomponent opens its parent.
  tree().findComponentItem(1)->setExpanded(false);
  // The uuid 2000 belongs to subcomponent 0 of component 1, so the tree is asked for (1, 0).
  editor->selectObjects({2000});
  EXPECT_EQ(tree().selectedItems(), QList<QTreeWidgetItem*>{tree().findSubComponentItem(1, 0)});
  EXPECT_TRUE(tree().findComponentItem(1)->isExpanded());
  EXPECT_EQ(pane().pageKind(), Kind::SubComponent);
  EXPECT_EQ(announced.back(), Uuids{2000});

  // Asked for in reverse, answered in World order, because the pairs are collected by walking the
  // components.
  editor->selectObjects({1004, 1002});
  EXPECT_EQ(pane().selection(), (Uuids{1002, 1004}));
  // Neither uuid is found, so the tree gets an empty list of pairs and leaves its selection alone.
  editor->selectObjects({77, 78});
  EXPECT_EQ(pane().selection(), (Uuids{1002, 1004})) << "unknown uuids keep the selection";
}

TEST_F(SceneEditor, TreeRequestsReachTheOperations) {
  SceneTreeWidget& t = tree();
  emit t.centerComponent(3);
  emit t.onAddMeshComponent();
  emit t.onAddSphereComponent();
  emit t.onAddCylinderComponent();
  emit t.onAddCubeComponent();
  emit t.onAddCrackComponent();
  emit t.onAddMeshSubComponent(1);
  emit t.onAddSphereSubComponent(2);
  emit t.onAddCylinderSubComponent(3);
  emit t.onAddCubeSubComponent(4);
  emit t.onAddCrackSubComponent(5);
  emit t.visibleModeChange(1, 2);
  emit t.hideAllButThis(0, -1);
  // No event loop has run up to here, so these requests arrived inside their emits, in the order
  // sent.
  EXPECT_EQ(editor->operations,
            (QStringList{"centerComponent(3)", "addMeshComponent()", "addSphereComponent()", "addCylinderComponent()",
                         "addCubeComponent()", "addCrackComponent()", "addMeshSubComponent(1)",
                         "addSphereSubComponent(2)", "addCylinderSubComponent(3)", "addCubeSubComponent(4)",
                         "addCrackSubComponent(5)", "toggleVisibility(1, 2)", "hideAllButThis(0, -1)"}));
  // Emptied so that the next checks see the queued requests alone.
  editor->operations.clear();
  // These rebuild the tree: they wait until the view is done with the item.
  emit t.onDelete({{1, 0}, {1, 2}});
  emit t.reNameObject(1, -1, "Body");
  // Both calls are still waiting in the event loop; they run in the order they were emitted.
  EXPECT_TRUE(editor->operations.isEmpty());
  runQueuedCalls();
  EXPECT_EQ(editor->operations, (QStringList{"deleteObjects((1, 0), (1, 2))", "renameObject(1, -1, Body)"}));
}

TEST_F(SceneEditor, PaneRequestsReachTheOperations) {
  SceneElementPropertiesWidget& p = pane();
  emit p.centerComponent(2);
  emit p.centerSubComponent(1, 3);
  // Not an operation: it is passed on as the editor's own signal, so it appears in announced and
  // not in the list of operations.
  emit p.objectSelectionChanged({5, 6});
  // Takes its place in the list without the event loop running, unlike a delete from the tree.
  emit p.onDelete({{2, -1}});
  emit p.onAddMeshComponent();
  emit p.onAddSphereComponent();
  emit p.onAddCylinderComponent();
  emit p.onAddCubeComponent();
  emit p.onAddCrackComponent();
  emit p.onAddSphereSubComponent(0);
  emit p.onAddCylinderSubComponent(1);
  emit p.onAddCubeSubComponent(2);
  emit p.onAddCrackSubComponent(3);
  emit p.onAddMeshSubComponent(4);
  emit p.onAddMeshesToComponent(5);
  emit p.onAddMeshesToSubComponent(1, 2);
  EXPECT_EQ(editor->operations,
            (QStringList{"centerComponent(2)", "centerSubComponent(1, 3)", "deleteObjects((2, -1))",
                         "addMeshComponent()", "addSphereComponent()", "addCylinderComponent()", "addCubeComponent()",
                         "addCrackComponent()", "addSphereSubComponent(0)", "addCylinderSubComponent(1)",
                         "addCubeSubComponent(2)", "addCrackSubComponent(3)", "addMeshSubComponent(4)",
                         "addMeshesToExistingComponent(5)", "addMeshesToExistingSubComponent(1, 2)"}));
  // Exactly one announcement: none of the other requests changes the selection.
  EXPECT_EQ(announced, std::vector<Uuids>{Uuids({5, 6})});
}

// A click on the delete column, then the editor rebuilding the tree: the
// clicked item must outlive the view's handling of the click.
TEST_F(SceneEditor, ADeleteClickIsCarriedOutAfterTheClick) {
  QTreeWidgetItem* item = tree().findComponentItem(2);
  // Emits the view's signal with the column number instead of moving a mouse; the tree turns it
  // into its delete request.
  emit tree().itemClicked(item, 2);
  EXPECT_TRUE(editor->operations.isEmpty());
  runQueuedCalls();
  EXPECT_EQ(editor->operations, QStringList{"deleteObjects((2, -1))"});
}

// The editor refuses the name with a box and rebuilds the tree; the item
// being edited is gone by then, and nothing may touch it.
TEST_F(SceneEditor, ARefusedRenameRebuildsTheTreeAfterTheEditorClosed) {
  // The answer has to be ready before the box opens, since the box comes up inside the queued
  // rename.
  dialogs.answerMessageBox(QMessageBox::Ok, "Rename");
  // Changes nothing in the World, so the rebuilt tree shows the old name again.
  editor->onRename = [this] {
    dialogs::warning(editor.get(), "Rename", "Another object has that name.", QMessageBox::Ok, QMessageBox::Ok);
    editor->updateTree();
  };
  editor->show();
  QTreeWidgetItem* item = tree().findSubComponentItem(1, 1);
  tree().setCurrentItem(item, 0);
  tree().editItem(item, 0);
  // The view places the line edit of an item being edited inside its viewport.
  auto* edit = tree().viewport()->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  edit->setText("Component_1#0");
  // Return does not commit at once: the commit is posted, and the rename request it leads to is
  // queued in turn, hence the two rounds of the event loop below.
  QTest::keyClick(edit, Qt::Key_Return);
  runQueuedCalls();  // the view commits the name
  EXPECT_TRUE(editor->operations.isEmpty()) << "not from inside the commit";
  runQueuedCalls();
  EXPECT_EQ(editor->operations, QStringList{"renameObject(1, 1, Component_1#0)"});
  // Looked up again, because the rebuild deleted the item held in the local pointer.
  ASSERT_NE(tree().findSubComponentItem(1, 1), nullptr);
  EXPECT_EQ(tree().findSubComponentItem(1, 1)->text(0), "Component_1#1");
}

TEST_F(SceneEditor, PropertiesAreDisabledAloneAndRefreshedOnRequest) {
  editor->setPropertiesEnabled(false);
  EXPECT_FALSE(pane().isEnabled());
  // The tree stays enabled because the call reaches the pane alone, not the whole editor.
  EXPECT_TRUE(tree().isEnabled());
  editor->setPropertiesEnabled(true);

  select({tree().findComponentItem(2)});
  // The World is changed behind the page's back, so the page shows the old values until it is told
  // to refresh.
  world.getObjectSample(2).translation.x = 0.005;
  world.getObjectSample(2).density = 3000;
  auto& density = kvr::test::field<SpinBox>(*pane().page(), "densitySpinBox");
  // The value shown before any refresh, to compare with after the pose alone has been updated.
  const double before = density.value();
  editor->updateTransformation();
  EXPECT_EQ(density.value(), before) << "a move in the 3-D view refreshes the pose only";
  editor->updateProperties();
  // The box shows the World's density divided by a thousand: 3000 reads as 3.
  EXPECT_DOUBLE_EQ(density.value(), 3);
}

TEST_F(SceneEditor, ASecondWorldIsRefusedAndTheFirstKept) {
  World other;
  // The second World is a local that ends with the test, whereas the fixture's World outlives the
  // editor.
  EXPECT_THROW(editor->setWorld(&other), std::runtime_error);
  // Rebuilt so that the count below is read from the World the editor holds now: the six
  // components of the fixture.
  editor->updateTree();
  EXPECT_EQ(tree().topLevelItem(1)->childCount(), 6);
}

// A change of language names the tree's items anew where they stand: the
// folds and the selection stay, and the selected part's page is shown again,
// built in the new language.
TEST_F(SceneEditor, ALanguageChangeNamesTheTreeInPlaceAndKeepsThePage) {
  // Folded before the change, because a tree built anew could lose this state without the texts
  // showing it.
  tree().topLevelItem(0)->setExpanded(false);
  select({tree().findComponentItem(2)});
  ASSERT_NE(pane().findChild<ComponentWidget*>(), nullptr);
  // Puts brackets around the texts of the named context, so a translated text can be told from the
  // original.
  kvr::test::BracketTranslator translator("SceneTreeWidget");
  QCoreApplication::installTranslator(&translator);
  // The application posts the LanguageChange event to its top-level widgets, so the editor learns
  // of it when events are processed.
  QCoreApplication::processEvents();
  EXPECT_EQ(tree().topLevelItem(0)->text(0), "[Acquisition Setup]");
  EXPECT_FALSE(tree().topLevelItem(0)->isExpanded()) << "the folds stay";
  EXPECT_EQ(tree().findComponentItem(2)->toolTip(1), "[Show/Hide the object in the 3D view]");
  EXPECT_EQ(tree().selectedItems(), QList<QTreeWidgetItem*>{tree().findComponentItem(2)});
  // Finds a component page of whatever age: the editor builds it again on a language change and
  // does not keep the old widget.
  EXPECT_NE(pane().findChild<ComponentWidget*>(), nullptr) << "the page stays";
  // A second language change, back to the plain texts. It also takes the translator out before the
  // local object ends.
  QCoreApplication::removeTranslator(&translator);
  QCoreApplication::processEvents();
  EXPECT_EQ(tree().topLevelItem(0)->text(0), "Acquisition Setup");
  EXPECT_EQ(tree().topLevelItem(1)->childCount(), 6);
}

// A closed project's World keeps its set-up: the tree lists none of it, in
// any language.
TEST_F(SceneEditor, WithoutAProjectTheTreeStaysEmptyInEveryLanguage) {
  world.projectLoaded = false;
  // With no project loaded this goes to clearTree, although the World still holds its six
  // components.
  editor->updateTree();
  EXPECT_EQ(tree().topLevelItemCount(), 0);
  kvr::test::BracketTranslator translator("SceneTreeWidget");
  QCoreApplication::installTranslator(&translator);
  // The language change names the tree's items anew but must not fill it; without a project the
  // editor does not build a page either.
  QCoreApplication::processEvents();
  EXPECT_EQ(tree().topLevelItemCount(), 0);
  QCoreApplication::removeTranslator(&translator);
  QCoreApplication::processEvents();
  EXPECT_EQ(tree().topLevelItemCount(), 0);
}

// The pose table takes the size of its cells when its page is placed, before
// the page is shown: the page's layout must make room for it, in the
// program's style too (taller header and rows), so that the buttons below do
// not cover its last row and the pane scrolls instead of squeezing the page.
TEST_F(SceneEditor, TheBodyPagesMakeRoomForTheWholePoseTable) {
  // The items are fetched through functions, so each round asks the tree for them afresh.
  const std::vector<std::pair<const char*, std::function<QTreeWidgetItem*()>>> bodies = {
      {"component", [this] { return tree().findComponentItem(2); }},
      {"subcomponent", [this] { return tree().findSubComponentItem(1, 2); }},
  };
  // The plain style goes first, because a style sheet set on the application stays for the rounds
  // that follow.
  for (const bool programStyle : {false, true}) {
    if (programStyle) {
      ASSERT_TRUE(kvr::test::useProgramStyleSheet());
    }
    for (const auto& [name, item] : bodies) {
      SCOPED_TRACE(std::string(name) + (programStyle ? " in the program's style" : ""));
      editor->resize(480, 700);
      editor->show();
      // Passing through another page makes the body page be set up anew, with the editor already
      // shown and the current style in force.
      select({fixed("Reconstruction")});
      select({item()});
      // Lets the pending layout requests run, so the geometry read below is final.
      QCoreApplication::processEvents();
      QWidget& page = *pane().page();
      auto& table = kvr::test::field<QTableWidget>(page, "transformationTable");
      auto& center = kvr::test::field<QPushButton>(page, "centerButton");
      // A page lower than its own minimum would mean that it was squeezed instead of scrolled.
      EXPECT_GE(page.height(), page.minimumSizeHint().height());
      EXPECT_EQ(table.height(), table.minimumHeight());
      // The button's top edge is translated into the page's coordinates before it is compared with
      // the table's bottom.
      EXPECT_LT(table.geometry().bottom(), center.mapTo(&page, QPoint()).y()) << "the buttons cover the table";
      editor->hide();
    }
  }
  // The style sheet belongs to the whole application and would carry over into later tests.
  qApp->setStyleSheet(QString());
}

// Opens the settings under the same two names as the editor, so the tests see what it stores.
class SceneEditorSplitter : public SceneEditor {
protected:
  static QSettings settings() {
    return QSettings(QString::fromStdString(ORGANIZATION_NAME), QString::fromStdString(APPLICATION_NAME));
  }
};

TEST_F(SceneEditorSplitter, FirstStartSplitsInHalvesAndTheNextStartRestoresTheSplit) {
  // The destructor writes the splitter's state, so the fixture's editor has to go before the key
  // is removed; the other way round the key would be back.
  editor.reset();
  settings().remove("sceneSplitter");
  // Built without a World, which the splitter does not need.
  editor = std::make_unique<RecordingSceneWidget>();
  const QList<int> sizes = editor->splitter().sizes();
  ASSERT_EQ(sizes.size(), 2);
  EXPECT_EQ(sizes[0], sizes[1]);
  // Rules out two equal sizes of zero, which would pass the comparison above.
  EXPECT_GT(sizes[0], 0);

  editor->splitter().setSizes({150, 450});
  // The saved state is compared, not the sizes: the splitter scales 150 and 450 to its real
  // height, so the numbers themselves need not come back.
  const QByteArray state = editor->splitter().saveState();
  // Destroying the editor is what stores the state; the next constructor reads it.
  editor.reset();
  EXPECT_EQ(settings().value("sceneSplitter").toByteArray(), state);
  editor = std::make_unique<RecordingSceneWidget>();
  EXPECT_EQ(editor->splitter().saveState(), state);
}

TEST_F(SceneEditor, LogsItsCreation) {
  // The message is logged at debug level by the constructor, so the level and the sink must both
  // be in place before the second editor is made.
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink log;
  RecordingSceneWidget other;
  EXPECT_TRUE(log.contains("Scene widget created"));
}

}  // namespace
