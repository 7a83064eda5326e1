/*
 * Sets up what the pane's tests run on: a World with a known set of components, a pane that shows
 * it, and a recorder that turns the pane's signals into text. The base fixture's constructor loads
 * the catalogues and fills the World, then the derived one creates the pane on that World. The
 * recorder is connected last and must stay alive as long as the pane can still emit, which the
 * order of destruction takes care of.
 */
#include "interface/worldWidget/PropertiesPaneTestSupport_test.h"

#include <QAction>
#include <QToolBar>

#include "interface/worldWidget/CatalogueTestSupport.h"

namespace kvr::test {

// Component i gets uuid 1000 + i and part j gets 2000 + j, so the ranges 1000 to 1005 and 2000 to
// 2003 never meet and a uuid in a selection tells which object it is.
void addSixComponents(World& world) {
  for (size_t i = 0; i < 6; ++i) {
    SampleComponent component;
    component.name = defaultComponentName(i);
    component.objectSample.uuid = 1000 + i;
    world.sampleComponents.push_back(component);
  }
  // Taken after the last push_back, since growing the list may move its elements. Index 1 is the
  // second new component only if the World had none before.
  SampleComponent& second = world.sampleComponents[1];
  for (size_t j = 0; j < 4; ++j) {
    SampleSubComponent part;
    part.name = defaultSubComponentName(second.name, j);
    part.objectSample.uuid = 2000 + j;
    second.sampleSubComponents.push_back(part);
  }
}

// The lambdas capture this recorder but are tied to the pane as context object, so they are
// disconnected when the pane dies, not when the recorder does.
PaneSignals::PaneSignals(SceneElementPropertiesWidget& pane) {
  using Pane = SceneElementPropertiesWidget;
  auto note = [this, &pane](void (Pane::*signal)(), const QString& name) {
    QObject::connect(&pane, signal, &pane, [this, name] { emitted << name + "()"; });
  };
  auto noteIndex = [this, &pane](void (Pane::*signal)(size_t), const QString& name) {
    QObject::connect(&pane, signal, &pane, [this, name](size_t c) { emitted << QString("%1(%2)").arg(name).arg(c); });
  };
  auto notePair = [this, &pane](void (Pane::*signal)(size_t, size_t), const QString& name) {
    QObject::connect(&pane, signal, &pane,
                     [this, name](size_t c, size_t s) { emitted << QString("%1(%2, %3)").arg(name).arg(c).arg(s); });
  };
  noteIndex(&Pane::centerComponent, "centerComponent");
  notePair(&Pane::centerSubComponent, "centerSubComponent");
  // Selections go to a list of their own, so their order relative to the other signals is not
  // kept.
  QObject::connect(&pane, &Pane::objectSelectionChanged, &pane,
                   [this](std::vector<uint64_t> selection) { selections.push_back(selection); });
  // Pairs (1, 0) and (1, 3) become "onDelete((1, 0), (1, 3))"; an empty list becomes "onDelete()".
  QObject::connect(&pane, &Pane::onDelete, &pane, [this](SelectionPairs pairs) {
    QStringList shown;
    for (const SelectionPair& pair : pairs) shown << QString("(%1, %2)").arg(pair.first).arg(pair.second);
    emitted << "onDelete(" + shown.join(", ") + ")";
  });
  note(&Pane::onAddMeshComponent, "onAddMeshComponent");
  note(&Pane::onAddSphereComponent, "onAddSphereComponent");
  note(&Pane::onAddCylinderComponent, "onAddCylinderComponent");
  note(&Pane::onAddCubeComponent, "onAddCubeComponent");
  note(&Pane::onAddCrackComponent, "onAddCrackComponent");
  noteIndex(&Pane::onAddSphereSubComponent, "onAddSphereSubComponent");
  noteIndex(&Pane::onAddCylinderSubComponent, "onAddCylinderSubComponent");
  noteIndex(&Pane::onAddCubeSubComponent, "onAddCubeSubComponent");
  noteIndex(&Pane::onAddCrackSubComponent, "onAddCrackSubComponent");
  noteIndex(&Pane::onAddMeshSubComponent, "onAddMeshSubComponent");
  noteIndex(&Pane::onAddMeshesToComponent, "onAddMeshesToComponent");
  notePair(&Pane::onAddMeshesToSubComponent, "onAddMeshesToSubComponent");
}

SceneWorldTest::SceneWorldTest() {
  loadTestCatalogues(users.path());
  world.resourcesDirectory = PELORIX_RESOURCES_DIR;
  addSixComponents(world);
}

PropertiesPaneTest::PropertiesPaneTest() {
  pane = std::make_unique<SceneElementPropertiesWidget>();
  pane->setWorld(&world);
  // Connected after setWorld, so anything emitted while the pane takes its World is not in the
  // lists a test starts with.
  heard = std::make_unique<PaneSignals>(*pane);
}

// Members are destroyed in reverse order, which would take the recorder first; a signal from the
// pane's own destruction would then write into a dead object.
PropertiesPaneTest::~PropertiesPaneTest() { pane.reset(); }

QStringList PropertiesPaneTest::actionTexts() const {
  QStringList texts;
  // A separator is an action too and adds its text, normally an empty string, to the list.
  for (const QAction* action : pane->toolBar()->actions()) texts << action->text();
  return texts;
}

}  // namespace kvr::test
