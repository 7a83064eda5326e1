// The scene tree: its items, icons and columns after a rebuild, the collapsed
// items it keeps, the naming path, the Delete key, clicks on the eye and
// delete columns, context menus built from the selection, and the selection
// coming from the 3-D view.

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <memory>
#include <vector>

#include "common/core/Log.h"
#include "interface/testing/EventWait.h"
#include "interface/worldWidget/PropertiesPaneTestSupport_test.h"
#include "interface/worldWidget/SceneTreeWidget.h"

namespace {

using Item = SceneTreeWidgetItem;
using K = SceneItemKind;

// Icons are compared by pixels, because QIcon has no equality operator. Both sides are rendered at
// the same fixed size, so two icons loaded separately from one path still match.
QImage drawn(const QIcon& icon) { return icon.pixmap(24, 24).toImage(); }
bool showsIcon(const QTreeWidgetItem& item, int column, const char* path) {
  return drawn(item.icon(column)) == drawn(QIcon(path));
}

// What the tree asks for, as "name(arguments)".
class TreeSignals {
public:
  // The connections hang on the tree, not on this recorder, and their lambdas hold `this`. The
  // recorder must therefore stay alive for as long as the tree can emit.
  explicit TreeSignals(SceneTreeWidget& tree) {
    using T = SceneTreeWidget;
    // The inner lambda takes `name` by value: the parameter ends when `note` returns, while the
    // connection lives on with the tree.
    auto note = [this, &tree](void (T::*signal)(), const QString& name) {
      QObject::connect(&tree, signal, &tree, [this, name] { emitted << name + "()"; });
    };
    auto noteIndex = [this, &tree](void (T::*signal)(size_t), const QString& name) {
      QObject::connect(&tree, signal, &tree, [this, name](size_t c) { emitted << QString("%1(%2)").arg(name).arg(c); });
    };
    // The second number is the subcomponent, or -1 when the request is for the component itself: a
    // click on the eye of component 0 is noted as "visibleModeChange(0, -1)".
    auto notePair = [this, &tree](void (T::*signal)(size_t, int), const QString& name) {
      QObject::connect(&tree, signal, &tree,
                       [this, name](size_t c, int s) { emitted << QString("%1(%2, %3)").arg(name).arg(c).arg(s); });
    };
    // One emission gives one entry, with its pairs in the order received: (4, -1) and (2, -1)
    // become "onDelete((4, -1), (2, -1))". A deletion split over two signals would show as two
    // entries and fail the comparison.
    QObject::connect(&tree, &T::onDelete, &tree, [this](SelectionPairs pairs) {
      QStringList shown;
      for (const SelectionPair& pair : pairs) shown << QString("(%1, %2)").arg(pair.first).arg(pair.second);
      emitted << "onDelete(" + shown.join(", ") + ")";
    });
    noteIndex(&T::centerComponent, "centerComponent");
    note(&T::onAddSphereComponent, "onAddSphereComponent");
    note(&T::onAddCylinderComponent, "onAddCylinderComponent");
    note(&T::onAddCubeComponent, "onAddCubeComponent");
    note(&T::onAddCrackComponent, "onAddCrackComponent");
    note(&T::onAddMeshComponent, "onAddMeshComponent");
    noteIndex(&T::onAddMeshSubComponent, "onAddMeshSubComponent");
    noteIndex(&T::onAddSphereSubComponent, "onAddSphereSubComponent");
    noteIndex(&T::onAddCylinderSubComponent, "onAddCylinderSubComponent");
    noteIndex(&T::onAddCubeSubComponent, "onAddCubeSubComponent");
    noteIndex(&T::onAddCrackSubComponent, "onAddCrackSubComponent");
    notePair(&T::visibleModeChange, "visibleModeChange");
    notePair(&T::hideAllButThis, "hideAllButThis");
    QObject::connect(&tree, &T::reNameObject, &tree, [this](size_t c, int s, QString name) {
      emitted << QString("reNameObject(%1, %2, %3)").arg(c).arg(s).arg(name);
    });
  }
  // Grows in the order of emission until a test clears it. Tests compare the whole list, so an
  // extra or misplaced request fails as surely as an absent one.
  QStringList emitted;
};

// Holds a tree built from the base class's `world`. A test that changes `world` must call
// updateTree before the tree shows it, and the rebuild replaces the items, so item pointers taken
// earlier must not be used after it.
class SceneTree : public kvr::test::SceneWorldTest {
protected:
  // Both members exist before this body runs, so `heard` is already listening during the first
  // build, and a request emitted by the build itself would turn up in the tests' lists.
  SceneTree() {
    // As the scene editor's form sets the view up.
    tree.setColumnCount(3);
    // Several tests select two or more items at once, which needs a mode that allows more than
    // one.
    tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree.setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    tree.updateTree(&world);
  }

  // Returns the first match in depth-first order. A miss records a failure but does not stop the
  // test, so the caller then holds a null pointer.
  QTreeWidgetItem* byPath(const QString& path) {
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
      if (pathOf(*it) == path) return *it;
    ADD_FAILURE() << "no item " << path.toStdString();
    return nullptr;
  }
  // Built from the texts as drawn, from the top item down: the first subcomponent of component 1
  // gives "Sample/Component_1/Component_1#0". Renaming an item therefore changes its own path and
  // that of everything under it.
  static QString pathOf(const QTreeWidgetItem* item) {
    return item->parent() ? pathOf(item->parent()) + "/" + item->text(0) : item->text(0);
  }
  // Every item's path, "+" after an expanded one.
  QStringList outline() {
    QStringList lines;
    // The expanded state is a flag of the item, whether or not it has children, so leaves such as
    // "Sample/Component_0" carry the "+" too.
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) lines << pathOf(*it) + ((*it)->isExpanded() ? "+" : "");
    return lines;
  }
  // Items are selected one by one in the order given, and the deletion tests expect their pairs in
  // that same order, so the order of `items` matters.
  void select(const std::vector<QTreeWidgetItem*>& items) {
    tree.clearSelection();
    for (QTreeWidgetItem* item : items) item->setSelected(true);
  }
  // Looked up again at each call, so it stays right after a rebuild; null when the tree has no
  // such component.
  QTreeWidgetItem* component(size_t c) { return tree.findComponentItem(c); }
  QTreeWidgetItem* sub(size_t c, size_t s) { return tree.findSubComponentItem(c, s); }
  void pressDelete() { QTest::keyClick(&tree, Qt::Key_Delete); }
  // The entries of the context menu the tree opens for its selection, and
  // closes at once; empty when none opens.
  QStringList contextMenu(const QString& choose = {}) {
    QStringList entries;
    // Queued before the menu opens, because the look has to run from the event loop while the menu
    // is up. It writes to `entries` by reference, so it must also have run before this function
    // returns.
    QTimer::singleShot(0, [&entries, choose] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* action : menu->actions()) {
        entries << action->text();
        // Entries of a submenu follow their parent, indented by two spaces, as in "Add a
        // subcomponent" and then "  Mesh".
        if (action->menu())
          for (QAction* inner : action->menu()->actions()) entries << "  " + inner->text();
      }
      // A second pass, so the list is complete before an action can change anything. It goes
      // through the top level only: an entry of a submenu cannot be chosen this way.
      for (QAction* action : menu->actions())
        if (action->text() == choose) action->trigger();
      // Triggering an action from code does not close the popup, so it is closed here whether or
      // not an entry was chosen.
      menu->close();
    });
    tree.showContextMenu(QPoint(5, 5));
    // Without a menu the queued look has not run yet; it does before this returns.
    kvr::test::deliverPostedEvents();
    return entries;
  }

  // Must stay declared before `heard`, whose initializer connects to this tree; members are
  // constructed in order of declaration.
  SceneTreeWidget tree;
  TreeSignals heard{tree};
};

// Depth-first, as the iterator walks the tree. It also records the world the other tests count on:
// components 0 to 5, with subcomponents 0 to 3 under component 1 alone. Indices such as component
// 7 or subcomponent (1, 7) are therefore missing ones.
const QStringList kFirstBuild{
    "Acquisition Setup+",
    "Acquisition Setup/Source+",
    "Acquisition Setup/Detector+",
    "Acquisition Setup/Detector/Scintillator+",
    "Acquisition Setup/Detector/Sensor+",
    "Acquisition Setup/Detector/Lens+",
    "Acquisition Setup/Detector/PSF+",
    "Sample+",
    "Sample/Component_0+",
    "Sample/Component_1+",
    "Sample/Component_1/Component_1#0+",
    "Sample/Component_1/Component_1#1+",
    "Sample/Component_1/Component_1#2+",
    "Sample/Component_1/Component_1#3+",
    "Sample/Component_2+",
    "Sample/Component_3+",
    "Sample/Component_4+",
    "Sample/Component_5+",
    "Reconstruction+",
    "Scatter Simulation (beta)+",
};

TEST_F(SceneTree, FirstBuildShowsTheWholeOutlineExpandedWithNothingSelected) {
  EXPECT_EQ(outline(), kFirstBuild);
  EXPECT_TRUE(tree.selectedItems().isEmpty());
  EXPECT_EQ(tree.iconSize(), QSize(24, 24));
  EXPECT_EQ(tree.header()->sectionResizeMode(0), QHeaderView::Stretch);
  EXPECT_EQ(tree.header()->sectionResizeMode(1), QHeaderView::ResizeToContents);
  EXPECT_EQ(tree.header()->sectionResizeMode(2), QHeaderView::ResizeToContents);
  struct Fixed {
    const char* path;
    Item::Kind kind;
    const char* icon;
  };
  for (const Fixed& f : {Fixed{"Acquisition Setup", K::AcquisitionSetup, ":/commonDark/acquisition_chain.svg"},
                         Fixed{"Acquisition Setup/Source", K::Source, ":/commonDark/XRay_source.svg"},
                         Fixed{"Acquisition Setup/Detector", K::Detector, ":/commonDark/camera.svg"},
                         Fixed{"Acquisition Setup/Detector/Scintillator", K::Scintillator,
                               ":/commonDark/scintillator.svg"},
                         Fixed{"Acquisition Setup/Detector/Sensor", K::Sensor, ":/commonDark/sensor.svg"},
                         Fixed{"Acquisition Setup/Detector/Lens", K::Lens, ":/commonDark/lens.svg"},
                         Fixed{"Acquisition Setup/Detector/PSF", K::PSF, ":/commonDark/PSF.svg"},
                         Fixed{"Sample", K::Sample, ":/commonDark/samples.svg"},
                         Fixed{"Reconstruction", K::Reconstruction, ":/commonDark/reconstruction.svg"},
                         Fixed{"Scatter Simulation (beta)", K::ScatterSimulation, ":/commonDark/MonteCarlo.svg"}}) {
    SCOPED_TRACE(f.path);
    // The cast also checks the item's class: the tree has to hold SceneTreeWidgetItem objects,
    // since `kind` and the indices exist only there.
    auto* item = dynamic_cast<Item*>(byPath(f.path));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, f.kind);
    EXPECT_TRUE(showsIcon(*item, 0, f.icon));
    // Fixed items have no name in the World to change and no object to hide, hence no edit flag
    // and no eye icon.
    EXPECT_FALSE(item->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(item->icon(1).isNull());
  }
  auto* part = dynamic_cast<Item*>(sub(1, 2));
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->kind, K::SubComponent);
  EXPECT_EQ(part->componentId, 1u);
  EXPECT_EQ(part->subComponentId, 2u);
  EXPECT_TRUE(part->flags() & Qt::ItemIsEditable);
  EXPECT_EQ(part->toolTip(1), "Show/Hide the object in the 3D view");
  EXPECT_TRUE(showsIcon(*part, 2, ":/commonDark/delete.svg"));
}

TEST_F(SceneTree, AnEmptySampleSitsBetweenTheSetUpAndTheReconstruction) {
  World empty;
  // The fixture has already filled the tree from `world`, so this also checks that a rebuild
  // removes the earlier components instead of adding to them.
  tree.updateTree(&empty);
  ASSERT_EQ(tree.topLevelItemCount(), 4);
  EXPECT_EQ(tree.topLevelItem(0)->text(0), "Acquisition Setup");
  EXPECT_EQ(tree.topLevelItem(1)->text(0), "Sample");
  EXPECT_EQ(tree.topLevelItem(1)->childCount(), 0);
  EXPECT_EQ(tree.topLevelItem(2)->text(0), "Reconstruction");
  EXPECT_EQ(tree.findComponentItem(0), nullptr);
}

TEST_F(SceneTree, CollapsedItemsStayCollapsedWhileTheirPathLasts) {
  byPath("Acquisition Setup/Detector")->setExpanded(false);
  component(1)->setExpanded(false);
  // Selected only to show that the rebuild leaves nothing selected.
  component(0)->setSelected(true);
  // push_back may take an element of its own vector, even when it has to reallocate. The copy
  // starts with the name of component 5 and gets its own on the next line.
  world.sampleComponents.push_back(world.sampleComponents[5]);
  world.sampleComponents.back().name = "Added";
  // Component 1 was collapsed as "Sample/Component_1" and comes back as "Sample/Renamed". That
  // path is not among the collapsed ones, so the item opens, while the Detector keeps its path and
  // stays closed.
  world.sampleComponents[1].name = "Renamed";
  tree.updateTree(&world);
  EXPECT_FALSE(byPath("Acquisition Setup/Detector")->isExpanded());
  EXPECT_TRUE(byPath("Sample/Renamed")->isExpanded()) << "its path changed";
  EXPECT_TRUE(byPath("Sample/Added")->isExpanded());
  EXPECT_TRUE(tree.selectedItems().isEmpty());
}

TEST_F(SceneTree, ObjectsShowTheIconOfTheirTypeAndOfTheirVisibility) {
  const struct {
    int type;
    const char* icon;
  } cases[] = {{0, ":/commonDark/sphere.svg"},   {1, ":/commonDark/wedge.svg"}, {2, ":/commonDark/mesh.svg"},
               {3, ":/commonDark/cylinder.svg"}, {4, ":/commonDark/cube.svg"},  {9, ":/commonDark/mesh.svg"}};
  // Component i takes the type of case i. The last case, type 9, has no icon of its own and falls
  // back to the mesh icon.
  for (size_t i = 0; i < 6; ++i) world.sampleComponents[i].sampleComponentType = cases[i].type;
  // A subcomponent's icon follows its own type, not its parent's: component 1 becomes type 1 and
  // shows the wedge, while this part shows the cube.
  world.sampleComponents[1].sampleSubComponents[3].sampleSubComponentType = 4;
  world.getObjectSample(2).visible = false;
  world.getSubObjectSample(1, 1).visible = false;
  tree.updateTree(&world);
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(cases[i].type);
    EXPECT_TRUE(showsIcon(*component(i), 0, cases[i].icon));
  }
  EXPECT_TRUE(showsIcon(*sub(1, 3), 0, ":/commonDark/cube.svg"));
  EXPECT_TRUE(showsIcon(*component(0), 1, ":/commonDark/eye.svg"));
  EXPECT_TRUE(showsIcon(*component(2), 1, ":/commonDark/no_eye.svg"));
  EXPECT_TRUE(showsIcon(*sub(1, 1), 1, ":/commonDark/no_eye.svg"));
  // These calls change single icons without a rebuild; -1 addresses the component itself.
  // Component 7 does not exist, and asking for it must do no harm.
  tree.setVisibleIcon(2, -1, true);
  tree.setVisibleIcon(1, 0, false);
  tree.setVisibleIcon(7, -1, false);
  EXPECT_TRUE(showsIcon(*component(2), 1, ":/commonDark/eye.svg"));
  EXPECT_TRUE(showsIcon(*sub(1, 0), 1, ":/commonDark/no_eye.svg"));
}

TEST_F(SceneTree, ANameEditAsksForTheRenameOnlyForANewTextAndShowsTheOldOneMeanwhile) {
  // Committing the text unchanged is no rename, so closing the editor without typing sends nothing
  // to the scene editor.
  sub(1, 2)->setData(0, Qt::EditRole, "Component_1#2");
  EXPECT_TRUE(heard.emitted.isEmpty());
  sub(1, 2)->setData(0, Qt::EditRole, "Lid");
  // The comparison is case-sensitive: "component_4" differs from "Component_4" and counts as a new
  // name.
  component(4)->setData(0, Qt::EditRole, "component_4");
  EXPECT_EQ(heard.emitted, (QStringList{"reNameObject(1, 2, Lid)", "reNameObject(4, -1, component_4)"}));
  EXPECT_EQ(sub(1, 2)->text(0), "Component_1#2");
  EXPECT_EQ(component(4)->text(0), "Component_4");
  // Fixed items and other roles store as usual.
  byPath("Sample")->setData(0, Qt::EditRole, "Echantillon");
  // The item is found under its new text only because a fixed item, having no rename callback,
  // stores the edit itself.
  EXPECT_EQ(byPath("Echantillon")->text(0), "Echantillon");
}

// The editor holds 32767 characters: a longer name was cut there, and Return
// renamed the part to the cut name. It is shown by its ends, read-only, and
// handed back as nothing.
TEST_F(SceneTree, ANameLongerThanTheEditorIsNeverRenamedToItsCut) {
  // 40000 characters exceed the editor's 32767, so the editor cannot hold this name whole.
  world.sampleComponents[3].name = std::string(40000, 'n');
  tree.updateTree(&world);
  tree.show();
  QTreeWidgetItem* item = component(3);
  tree.setCurrentItem(item, 0);
  tree.editItem(item, 0);
  auto* editor = tree.viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isReadOnly());
  // 103 is the length of a name shown by its ends: 60 leading characters, three dots and 40
  // trailing ones.
  EXPECT_LE(editor->text().size(), 103);
  QTest::keyClick(editor, Qt::Key_Return);
  // The commit comes after the key press. Without this the list would be checked too early and be
  // empty whatever the delegate did.
  QCoreApplication::processEvents();
  EXPECT_TRUE(heard.emitted.isEmpty()) << heard.emitted.join(", ").toStdString();
}

// The tree draws what its display role holds: a part's name by its ends (a
// name of megabytes shaped whole held the window for minutes), while the
// editor and the rename get the whole name.
TEST_F(SceneTree, NamesAreDrawnByTheirEndsAndEditedWhole) {
  struct Case {
    const char* what;
    std::string name;
    QString drawn;
  };
  // 12 << 20 is 12,582,912 characters between the two marks. The drawn form keeps 60 in front,
  // "Head" and 56 more, and 40 at the end, 36 and "Tail".
  const std::string megabytes = "Head" + std::string(12 << 20, 'n') + "Tail";
  // The limit lies between the second and third cases: 100 characters are drawn whole, while at
  // 101 the single "c" in the middle gives way to three dots. A line break is drawn as a space,
  // but the name to edit keeps it.
  const Case cases[] = {
      {"short", "Lid", "Lid"},
      {"100 characters", std::string(100, 'a'), QString(100, 'a')},
      {"101 characters", std::string(60, 'b') + "c" + std::string(40, 'd'), QString(60, 'b') + "..." + QString(40, 'd')},
      {"12 MB", megabytes, "Head" + QString(56, 'n') + "..." + QString(36, 'n') + "Tail"},
      {"two lines", "Lid\nBase", "Lid Base"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.sampleComponents[3].name = c.name;
    world.sampleComponents[1].sampleSubComponents[2].name = c.name;
    tree.updateTree(&world);
    for (QTreeWidgetItem* item : {component(3), sub(1, 2)}) {
      EXPECT_EQ(item->text(0), c.drawn);
      EXPECT_EQ(item->data(0, Qt::DisplayRole).toString(), c.drawn);
      EXPECT_EQ(item->data(0, Qt::EditRole).toString().toStdString(), c.name);
    }
    // showObject renames an item in place, without a rebuild, and must keep the same split between
    // drawn and whole name.
    tree.showObject(4, -1, QString::fromStdString(c.name), true);
    EXPECT_EQ(component(4)->text(0), c.drawn);
    EXPECT_EQ(component(4)->data(0, Qt::EditRole).toString().toStdString(), c.name);
    // The old name an edit is compared with is the whole one.
    component(3)->setData(0, Qt::EditRole, QString::fromStdString(c.name));
    EXPECT_TRUE(heard.emitted.isEmpty()) << heard.emitted.join(", ").toStdString();
  }
}

TEST_F(SceneTree, TheNameEditorOpensOnTheNameColumnOnly) {
  tree.show();
  QTreeWidgetItem* item = component(3);
  tree.setCurrentItem(item, 0);
  tree.editItem(item, 0);
  auto* editor = tree.viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("Base");
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the view commits after the key
  EXPECT_EQ(heard.emitted, QStringList{"reNameObject(3, -1, Base)"});
  // A view opens no editor when the delegate returns null, which is what keeps the icon columns
  // from being edited.
  EXPECT_EQ(tree.itemDelegateForColumn(1)->createEditor(tree.viewport(), {}, {}), nullptr);
  EXPECT_EQ(tree.itemDelegateForColumn(2)->createEditor(tree.viewport(), {}, {}), nullptr);
}

TEST_F(SceneTree, TheDeleteKeyAsksForTheDeletionOfComponentsOrOfSubcomponentsOfOneComponent) {
  struct Case {
    const char* name;
    // A function rather than a list of items, so the items are looked up when the case runs.
    std::function<std::vector<QTreeWidgetItem*>()> selection;
    QStringList expected;
  };
  // Mixed selections are refused whichever kind was selected first, so both orders are listed.
  // Accepted ones give a single signal holding all the pairs.
  const std::vector<Case> cases = {
      {"source", [this] { return std::vector<QTreeWidgetItem*>{byPath("Acquisition Setup/Source")}; }, {}},
      {"component and its subcomponent", [this] { return std::vector<QTreeWidgetItem*>{component(1), sub(1, 0)}; },
       {}},
      {"subcomponent first, then a component", [this] { return std::vector<QTreeWidgetItem*>{sub(1, 0), component(3)}; },
       {}},
      {"nothing", [] { return std::vector<QTreeWidgetItem*>{}; }, {}},
      {"two components", [this] { return std::vector<QTreeWidgetItem*>{component(4), component(2)}; },
       {"onDelete((4, -1), (2, -1))"}},
      {"one subcomponent", [this] { return std::vector<QTreeWidgetItem*>{sub(1, 3)}; }, {"onDelete((1, 3))"}},
      {"two subcomponents", [this] { return std::vector<QTreeWidgetItem*>{sub(1, 3), sub(1, 1)}; },
       {"onDelete((1, 3), (1, 1))"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    select(c.selection());
    // Each case is judged on its own signals; without this, a refused selection would be compared
    // with the requests of earlier cases.
    heard.emitted.clear();
    pressDelete();
    EXPECT_EQ(heard.emitted, c.expected);
  }
}

TEST_F(SceneTree, SubcomponentsOfTwoComponentsAreNotDeletedTogether) {
  // Component 3 gets copies of the four subcomponents, so that sub(3, 1) exists and two different
  // parents can be selected.
  world.sampleComponents[3].sampleSubComponents = world.sampleComponents[1].sampleSubComponents;
  tree.updateTree(&world);
  select({sub(1, 0), sub(3, 1)});
  pressDelete();
  EXPECT_TRUE(heard.emitted.isEmpty());
  // The menu follows the same rule as the key: a selection that cannot be deleted together gets no
  // menu.
  EXPECT_TRUE(contextMenu().isEmpty());
}

TEST_F(SceneTree, ClicksOnTheEyeAndOnTheDeleteColumnAskForTheirObject) {
  // The view's own signal is emitted in place of a mouse click, which tests the connection to
  // onItemClicked without depending on where the columns lie.
  emit tree.itemClicked(sub(1, 2), 1);
  EXPECT_TRUE(showsIcon(*sub(1, 2), 1, ":/commonDark/eye.svg")) << "until the editor says so";
  emit tree.itemClicked(component(0), 1);
  emit tree.itemClicked(component(5), 2);
  emit tree.itemClicked(sub(1, 0), 2);
  emit tree.itemClicked(component(5), 0);
  emit tree.itemClicked(byPath("Sample"), 1);
  emit tree.itemClicked(byPath("Sample"), 2);
  // Seven clicks give four requests: the name column asks for nothing, and neither do the icon
  // columns of a fixed item.
  EXPECT_EQ(heard.emitted, (QStringList{"visibleModeChange(1, 2)", "visibleModeChange(0, -1)", "onDelete((5, -1))",
                                        "onDelete((1, 0))"}));
}

TEST_F(SceneTree, ContextMenusFollowTheSelection) {
  select({byPath("Acquisition Setup/Detector")});
  EXPECT_TRUE(contextMenu().isEmpty());
  select({});
  EXPECT_TRUE(contextMenu().isEmpty());

  select({byPath("Sample")});
  // The wedge entry emits the signal named for a crack, as the expected list at the end shows; the
  // two words stand for the same shape here.
  EXPECT_EQ(contextMenu("Add a wedge"),
            (QStringList{"Add a sphere", "Add a cylinder", "Add a cube", "Add a wedge", "Add a mesh"}));
  select({component(2)});
  EXPECT_EQ(contextMenu("Center component"),
            (QStringList{"Hide all but this", "Center component", "Delete component", "Add a subcomponent", "  Mesh",
                         "  Sphere", "  Cylinder", "  Cube", "  Wedge"}));
  select({sub(1, 3)});
  EXPECT_EQ(contextMenu("Hide all but this"), (QStringList{"Hide all but this", "Delete subcomponent"}));
  select({component(5), component(0)});
  EXPECT_EQ(contextMenu("Delete components"), QStringList{"Delete components"});
  select({sub(1, 2), sub(1, 0)});
  EXPECT_EQ(contextMenu("Delete subcomponents"), QStringList{"Delete subcomponents"});
  // A component together with a fixed item gets no menu, although each of them has one when
  // selected alone.
  select({component(5), byPath("Sample")});
  EXPECT_TRUE(contextMenu().isEmpty());
  EXPECT_EQ(heard.emitted, (QStringList{"onAddCrackComponent()", "centerComponent(2)", "hideAllButThis(1, 3)",
                                        "onDelete((5, -1), (0, -1))", "onDelete((1, 2), (1, 0))"}));
}

TEST_F(SceneTree, TheSubcomponentSubmenuAsksForEachShape) {
  select({component(4)});
  // contextMenu() triggers entries of the top level only, so this test queues its own look and
  // triggers each entry of the submenu. The signals must come in the order of the entries, all for
  // component 4.
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* action : menu->actions())
      if (action->menu())
        for (QAction* inner : action->menu()->actions()) inner->trigger();
    menu->close();
  });
  tree.showContextMenu(QPoint(5, 5));
  EXPECT_EQ(heard.emitted, (QStringList{"onAddMeshSubComponent(4)", "onAddSphereSubComponent(4)",
                                        "onAddCylinderSubComponent(4)", "onAddCubeSubComponent(4)",
                                        "onAddCrackSubComponent(4)"}));
}

TEST_F(SceneTree, SelectionFromPairsExpandsWhatItSelectsAndWarnsOfMissingItems) {
  component(1)->setExpanded(false);
  byPath("Sample")->setExpanded(false);
  select({component(3)});
  // An empty list leaves component 3 selected, even though its parent is collapsed.
  tree.selectObjects({});
  EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem*>{component(3)});

  kvr::log::CaptureSink log;
  // The missing component 9 sits between two valid pairs, which shows that it is skipped and does
  // not end the loop. The new selection replaces component 3.
  tree.selectObjects({{1, 0}, {9, -1}, {4, -1}});
  EXPECT_EQ(tree.selectedItems(), (QList<QTreeWidgetItem*>{sub(1, 0), component(4)}));
  EXPECT_TRUE(component(1)->isExpanded());
  EXPECT_TRUE(byPath("Sample")->isExpanded());
  size_t warnings = 0;
  for (const auto& record : log.records())
    if (record.severity == kvr::log::Severity::warning) {
      ++warnings;
      EXPECT_EQ(record.message, "The scene tree has no item for component 9 (sub-component -1); it is not selected.");
    }
  // One warning for the one missing pair; the empty list and the pairs that were found add none to
  // the log.
  EXPECT_EQ(warnings, 1u);
}

TEST_F(SceneTree, SelectingOneObjectExpandsItsParents) {
  byPath("Sample")->setExpanded(false);
  component(1)->setExpanded(false);
  tree.selectSubComponent(1, 3);
  EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem*>{sub(1, 3)});
  EXPECT_TRUE(component(1)->isExpanded());
  EXPECT_TRUE(byPath("Sample")->isExpanded());
  tree.selectSubComponent(1, 7);
  tree.selectComponent(8);
  EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem*>{sub(1, 3)}) << "missing items change nothing";
  // Collapsed again, because the subcomponent selection has already opened it and the next check
  // would otherwise prove nothing about selectComponent.
  byPath("Sample")->setExpanded(false);
  tree.selectComponent(5);
  EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem*>{component(5)});
  EXPECT_TRUE(byPath("Sample")->isExpanded());
}

// A part picked in the 3-D view, or added, is scrolled into the tree's
// view, however far down it lies.
TEST_F(SceneTree, APickedPartIsScrolledIntoView) {
  tree.resize(300, 90);  // a few rows: the last components lie below
  tree.show();
  // Item rectangles are only meaningful once the window is shown and laid out.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  // The whole row has to lie inside the viewport; a row cut by its edge does not count as in view.
  const auto inView = [this](QTreeWidgetItem* item) {
    const QRect rect = tree.visualItemRect(item);
    return rect.isValid() && tree.viewport()->rect().contains(rect);
  };
  const struct {
    const char* name;
    std::function<void()> pick;
    std::function<QTreeWidgetItem*()> picked;
  } cases[] = {
      {"from the view", [this] { tree.selectObjects({{5, -1}}); }, [this] { return component(5); }},
      {"a sub-component from the view", [this] { tree.selectObjects({{1, 3}, {0, -1}}); },
       [this] { return sub(1, 3); }},
      {"a component", [this] { tree.selectComponent(4); }, [this] { return component(4); }},
      {"a sub-component", [this] { tree.selectSubComponent(1, 2); }, [this] { return sub(1, 2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree.scrollToTop();
    // The item must start out of view, or the check after the pick would pass without any
    // scrolling.
    ASSERT_FALSE(inView(c.picked()));
    c.pick();
    EXPECT_TRUE(inView(c.picked()));
  }
}

TEST_F(SceneTree, LogsItsCreationAndDestruction) {
  // Set before the widget is made, so that messages of debug severity are let through to the sink.
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink log;
  // A tree of its own, because the fixture's was created before the sink existed and is destroyed
  // after the sink is gone.
  auto other = std::make_unique<SceneTreeWidget>();
  EXPECT_TRUE(log.contains("Scene tree widget created"));
  other.reset();
  EXPECT_TRUE(log.contains("Scene tree widget destroyed"));
}

}  // namespace
