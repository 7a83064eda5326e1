// The scene editor's operations on the sample's components: new objects from
// the built-in shapes or chosen mesh files, more files for an existing
// object, deletion, renaming, visibility in the 3-D view and centring.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <functional>

#include "common/core/Log.h"
#include "common/mesh/MeshManager.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/DialogSeam.h"
#include "interface/widgets/WidgetHelpers.h"
#include "interface/worldWidget/ComponentNames.h"
#include "interface/worldWidget/SceneElementPropertiesWidget.h"
#include "interface/worldWidget/SceneWidget.h"
#include "ui_SceneForm.h"
#include "world/World.h"
#include "world/elements/PeriodicTable.h"

namespace fs = boost::filesystem;

namespace {

// Settings key of the folder that chooseMeshFiles stores after a choice and starts from at the
// next one. The tests spell the same string out, so both have to change together.
const char* const kPreviousMeshFolderKey = "previousMeshDirectory";

// The built-in shapes of the resources folder, beside the programs' folder
// as installed, or one level further up in a build tree.
QString resourcesMeshFolder() {
  const QString programs = QCoreApplication::applicationDirPath();
  const QString installed = programs + "/../resources";
  // The installed folder wins when it exists, otherwise the build tree's path is returned without
  // a test of its own. With programs in /a/b/bin, the first candidate is /a/b/resources and the
  // second /a/resources; the meshes subfolder is appended to either.
  return (QDir(installed).exists() ? installed : programs + "/../../resources") + "/meshes";
}

}  // namespace

// Tells whether a pair of indices names something in the sample at this moment. A negative
// subComponent stands for the component itself, so a component with four subcomponents accepts -1
// to 3 and refuses 4.
bool SceneWidget::validPlace(size_t component, int subComponent) const {
  // Has to come first, since the next test indexes the vector with component.
  if (component >= world->sampleComponents.size()) return false;
  return subComponent < 0 ||
         static_cast<size_t>(subComponent) < world->sampleComponents[component].sampleSubComponents.size();
}

// A place is good only until objects are added or erased, while the uuid stays with its object.
// Code that resumes after such a change looks the place up again by uuid.
bool SceneWidget::findObject(uint64_t uuid, SelectionPair& place) const { return scene::placeOf(*world, uuid, place); }

// Does no range check: a place that is not known to be current goes through validPlace or
// findObject first.
const ObjectSample& SceneWidget::objectAt(const SelectionPair& place) const { return scene::objectAt(*world, place); }

void SceneWidget::selectInTree(const SelectionPair& place) {
  if (place.second < 0)
    ui->sceneTreeWidget->selectComponent(place.first);
  else
    ui->sceneTreeWidget->selectSubComponent(place.first, static_cast<size_t>(place.second));
}

namespace scene {

// Searches linearly, each component before its own subcomponents, and stops at the first match. On
// false, place is left as the caller passed it, so its content means nothing then.
bool placeOf(const World& world, uint64_t uuid, SelectionPair& place) {
  for (size_t i = 0; i < world.sampleComponents.size(); ++i) {
    const SampleComponent& component = world.sampleComponents[i];
    if (component.objectSample.uuid == uuid) {
      place = {i, -1};
      return true;
    }
    for (size_t j = 0; j < component.sampleSubComponents.size(); ++j) {
      if (component.sampleSubComponents[j].objectSample.uuid == uuid) {
        place = {i, static_cast<int>(j)};
        return true;
      }
    }
  }
  return false;
}

// The pointer leads into the World's own vectors: adding or erasing components or subcomponents
// can leave it dangling, so it is for immediate use. An unknown uuid gives nullptr.
ObjectSample* objectWithUuid(World& world, uint64_t uuid) {
  SelectionPair place;
  return placeOf(world, uuid, place) ? &objectAt(world, place) : nullptr;
}

// Precondition: the place exists, as neither index is checked. The reference goes stale like any
// reference into a vector when elements are added or erased.
ObjectSample& objectAt(World& world, const SelectionPair& place) {
  SampleComponent& component = world.sampleComponents[place.first];
  if (place.second < 0) return component.objectSample;
  return component.sampleSubComponents[static_cast<size_t>(place.second)].objectSample;
}

const ObjectSample& objectAt(const World& world, const SelectionPair& place) {
  // Casting const away keeps the index logic in one overload. The other overload only looks the
  // object up, and the result is const again on return, so a const World is not written to through
  // here.
  return objectAt(const_cast<World&>(world), place);
}

// Erases without checking the place, and everything behind it moves down by one: after {1, -1},
// the former component 2 is component 1. A caller with several places must therefore go from the
// back, as deleteObjects does.
void removeObject(World& world, const SelectionPair& place) {
  std::vector<SampleComponent>& components = world.sampleComponents;
  if (place.second < 0) {
    // The subcomponents are held inside the component and go with it.
    components.erase(components.begin() + static_cast<std::ptrdiff_t>(place.first));
    return;
  }
  std::vector<SampleSubComponent>& parts = components[place.first].sampleSubComponents;
  parts.erase(parts.begin() + place.second);
}

}  // namespace scene

// --- New objects ------------------------------------------------------------------------

bool SceneWidget::addComponent(const std::vector<fs::path>& paths, int type) {
  // The component is built complete with name and type before it enters the World, and its files
  // follow only once the change has been applied. False means that nothing was added and no file
  // was handed over, which lets addMeshComponent end its loop.
  SampleComponent component;
  component.name = nextComponentName(world->sampleComponents);
  component.sampleComponentType = type;
  if (WorldAccessor::change(*world, [&component](World& w) { w.sampleComponents.push_back(component); }) !=
      WorldAccessor::Applied::Done)
    return false;
  // The World holds a copy of the local component, so the stored one is fetched by index; having
  // just been pushed, it is the last.
  const size_t index = world->sampleComponents.size() - 1;
  handOverMeshes(world->sampleComponents[index].objectSample, paths, true);
  // The page opens without waiting for the files, which may still be on their way into the
  // project.
  ui->sceneElementPropertiesWidget->showComponentPage(index, true);
  return true;
}

void SceneWidget::addSubComponent(size_t component, const std::vector<fs::path>& paths, int type) {
  // Checked before the component is indexed for the name below.
  if (!validPlace(component, -1)) return;
  SampleSubComponent part;
  part.name = nextSubComponentName(world->sampleComponents[component]);
  part.sampleSubComponentType = type;
  // Bound to its component: centring the component then moves this part along with it.
  part.bin2parent = true;
  // Air-like until the user chooses: nitrogen at its tabulated density, in millimetres.
  ObjectSample& object = part.objectSample;
  object.setMaterialFormula("N");
  const PeriodicTable& table = PeriodicTable::getInstance(true);
  // The table is asked by atomic number, so the symbol is translated first: "N" gives 7, and the
  // density of element 7 is used.
  object.setDensity(table.density(table.getAtomicNumber("N")));
  // One factor for all three axes: a file coordinate of 5 becomes 0.005.
  object.scale = glm::dvec3(0.001);
  if (WorldAccessor::change(*world, [component, &part](World& w) {
        w.sampleComponents[component].sampleSubComponents.push_back(part);
      }) != WorldAccessor::Applied::Done)
    return;
  // Taken after the push, so that it sees the new part as the last of the vector; the local part
  // is only the source of the copy.
  const SampleComponent& parent = world->sampleComponents[component];
  const size_t index = parent.sampleSubComponents.size() - 1;
  handOverMeshes(parent.sampleSubComponents[index].objectSample, paths, true);
  // The tree is brought up to date first, so that it knows the new part by the time it is to be
  // selected.
  updateTree();
  ui->sceneTreeWidget->selectSubComponent(component, index);
}

void SceneWidget::addBuiltInComponent(int type) {
  // The type decides both the file and the stored component type. From here on a built-in shape
  // takes the same way as a chosen file.
  addComponent({MeshManager::getInstance().getBuiltInMeshDirectory() / builtInMeshFileName(type)}, type);
}

void SceneWidget::addBuiltInSubComponent(size_t component, int type) {
  addSubComponent(component, {MeshManager::getInstance().getBuiltInMeshDirectory() / builtInMeshFileName(type)},
                  type);
}

// The enumerators travel as plain ints; the tests expect 0 for the sphere, 1 for the crack, 3 for
// the cylinder and 4 for the cube.
void SceneWidget::addSphereComponent() { addBuiltInComponent(int(SampleComponentType::sphere)); }
void SceneWidget::addCrackComponent() { addBuiltInComponent(int(SampleComponentType::crack)); }
void SceneWidget::addCylinderComponent() { addBuiltInComponent(int(SampleComponentType::cylinder)); }
void SceneWidget::addCubeComponent() { addBuiltInComponent(int(SampleComponentType::cube)); }
void SceneWidget::addSphereSubComponent(size_t c) { addBuiltInSubComponent(c, int(SampleComponentType::sphere)); }
void SceneWidget::addCrackSubComponent(size_t c) { addBuiltInSubComponent(c, int(SampleComponentType::crack)); }
void SceneWidget::addCylinderSubComponent(size_t c) { addBuiltInSubComponent(c, int(SampleComponentType::cylinder)); }
void SceneWidget::addCubeSubComponent(size_t c) { addBuiltInSubComponent(c, int(SampleComponentType::cube)); }

// --- Chosen mesh files -----------------------------------------------------------------

// The filter offers what the mesh reader reads: STL files, in the two
// spellings it accepts.
std::vector<fs::path> SceneWidget::chooseMeshFiles(const QString& title) {
  QSettings settings = programSettings();
  QString start = settings.value(kPreviousMeshFolderKey).toString();
  // Nothing is stored before the first choice, so the dialog then opens on the built-in shapes.
  if (start.isEmpty()) start = resourcesMeshFolder();
  const QStringList files = dialogs::getOpenFileNames(nullptr, title, start, "(*.stl *.STL)");
  // Cancelling returns before the setting is written, so the remembered folder stays. Callers take
  // the empty list as "do nothing".
  if (files.isEmpty()) return {};
  // With several files, the folder of the first one is what is remembered.
  settings.setValue(kPreviousMeshFolderKey, QFileInfo(files.front()).absolutePath());
  std::vector<fs::path> paths;
  for (const QString& file : files) paths.emplace_back(file.toStdString());
  return paths;
}

void SceneWidget::addMeshComponent() {
  const std::vector<fs::path> files = chooseMeshFiles(tr("Select mesh file(s) associated to created component(s)"));
  if (files.empty()) return;
  const int type = int(SampleComponentType::userMeshes);
  // A single file short-circuits the question. For several, No is the default button and gives one
  // component per file, while Yes puts all files on one component.
  const bool merge = files.size() == 1 ||
                     dialogs::question(this, tr("Multiple files selected"),
                                       tr("Do you want to merge the selected meshes into a single component?"),
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  if (merge) {
    addComponent(files, type);
  } else {
    // Each file is a change of its own. The first one not applied ends the loop, so the user is
    // not asked again for the remaining files; components added before it stay.
    for (const fs::path& file : files)
      if (!addComponent({file}, type)) break;
  }
  updateTree();
  // The test for empty matters because size() - 1 is unsigned and would wrap round to a huge
  // index.
  if (!world->sampleComponents.empty()) ui->sceneTreeWidget->selectComponent(world->sampleComponents.size() - 1);
}

void SceneWidget::addMeshSubComponent(size_t component) {
  if (!validPlace(component, -1)) return;
  const std::vector<fs::path> files = chooseMeshFiles(tr("Select mesh file(s) associated to created subcomponent"));
  // Tested a second time because the dialog ran in between, with events being processed, and the
  // sample may have changed by then.
  if (files.empty() || !validPlace(component, -1)) return;
  addSubComponent(component, files, int(SampleComponentType::userMeshes));
}

void SceneWidget::addMeshesToExistingComponent(size_t component) {
  if (!validPlace(component, -1)) return;
  const std::vector<fs::path> files = chooseMeshFiles(tr("Select mesh file(s) associated to existing component"));
  // No new object here: the files go to a component that exists, and a cancelled dialog leaves it
  // untouched.
  if (!files.empty()) addMeshesToComponent(component, files);
}

void SceneWidget::addMeshesToExistingSubComponent(size_t component, size_t subComponent) {
  // The cast is needed since validPlace takes a signed index, in which negative values mean the
  // component itself.
  if (!validPlace(component, static_cast<int>(subComponent))) return;
  const std::vector<fs::path> files = chooseMeshFiles(tr("Select mesh file(s) associated to created subcomponent"));
  if (!files.empty()) addMeshesToSubComponent(component, subComponent, files);
}

// --- Deleting, renaming, showing, centring ----------------------------------------------

void SceneWidget::deleteObjects(std::vector<std::pair<size_t, int> > selection) {
  dialogs::MessageBoxRequest box;
  box.icon = QMessageBox::Warning;
  box.text = tr("The selected items will be deleted.");
  box.informativeText = tr("Do you want to delete them?");
  box.buttons = QMessageBox::Ok | QMessageBox::Cancel;
  box.defaultButton = QMessageBox::Cancel;
  // Whatever is not Ok counts as a refusal, closing the box included, and Cancel is the default
  // button.
  if (dialogs::messageBox(box).button != QMessageBox::Ok) return;
  // From the back: subcomponents before their component, higher indices
  // before lower ones, so each removal leaves the places still to go valid.
  // A pair named twice is removed once.
  std::sort(selection.begin(), selection.end(), std::greater<SelectionPair>());
  // unique drops only neighbours that are equal, so it relies on the sort. For {1,-1}, {1,1},
  // {3,-1}, {3,-1} the sorted order is {3,-1}, {3,-1}, {1,1}, {1,-1}, and one {3,-1} goes. The -1
  // of a component sorts behind its subcomponents.
  selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
  // Filtered before the first removal, as removeObject checks nothing, and after the box has
  // closed, against the sample as it then is.
  selection.erase(std::remove_if(selection.begin(), selection.end(),
                                 [this](const SelectionPair& place) { return !validPlace(place.first, place.second); }),
                  selection.end());
  // All removals form one change, so a selection of many objects is accepted or declined as a
  // whole.
  if (WorldAccessor::change(*world, [&selection](World& w) {
        for (const SelectionPair& place : selection) scene::removeObject(w, place);
      }) != WorldAccessor::Applied::Done)
    return;
  // The page may belong to an object that is gone, or to an index that now names another one.
  ui->sceneElementPropertiesWidget->clearPage();
  updateTree();
}

void SceneWidget::renameObject(size_t component, int subComponent, QString name) {
  if (validPlace(component, subComponent)) {
    const std::string newName = name.toStdString();
    const SampleComponent& parent = world->sampleComponents[component];
    if (subComponent < 0) {
      // Component names are unique across the sample, whereas subcomponent names are compared
      // within their parent alone.
      if (world->hasComponent(newName)) {
        dialogs::warning(this, tr("Can't rename sample component"),
                         tr("Can't rename sample component, another sample component with same name %1 already exists")
                             .arg(shownName(name)));
      } else if (WorldAccessor::change(*world, [component, &newName](World& w) {
                   // setName instead of a plain assignment, because default subcomponent names
                   // follow: renaming Bone to Skull turns Bone#0 into Skull#0 and leaves Bone#x.
                   w.sampleComponents[component].setName(newName);
                 }) == WorldAccessor::Applied::Done) {
        emit objectRenamed();
      }
    } else if (parent.hasSubComponent(newName)) {
      dialogs::warning(this, tr("Can't rename subcomponent"),
                       tr("Can't rename subcomponent, another subcomponent with same name %1 already exists")
                           .arg(shownName(name)));
    } else if (WorldAccessor::change(*world, [component, subComponent, &newName](World& w) {
                 w.sampleComponents[component].sampleSubComponents[static_cast<size_t>(subComponent)].name = newName;
               }) == WorldAccessor::Applied::Done) {
      emit objectRenamed();
    }
  }
  // Last, so a refused name goes back to the old one in the tree.
  updateTree();
}

// Sets every flag in the sample, not just those that differ. A place that matches nothing
// therefore hides everything.
void SceneWidget::hideAllButThis(size_t component, int subComponent) {
  WorldAccessor::change(*world, [component, subComponent](World& w) {
    for (size_t i = 0; i < w.sampleComponents.size(); ++i) {
      SampleComponent& current = w.sampleComponents[i];
      // Showing a subcomponent hides the component it belongs to: for (1, 2) only 1.2 stays
      // visible, for (1, -1) only component 1 without its parts.
      current.objectSample.visible = i == component && subComponent < 0;
      for (size_t j = 0; j < current.sampleSubComponents.size(); ++j)
        current.sampleSubComponents[j].objectSample.visible =
            i == component && subComponent >= 0 && j == static_cast<size_t>(subComponent);
    }
  });
  // The icons are set from the flags as the World now holds them, so they agree with it whether or
  // not the change was applied.
  for (size_t i = 0; i < world->sampleComponents.size(); ++i) {
    const SampleComponent& current = world->sampleComponents[i];
    ui->sceneTreeWidget->setVisibleIcon(i, -1, current.objectSample.visible);
    for (size_t j = 0; j < current.sampleSubComponents.size(); ++j)
      ui->sceneTreeWidget->setVisibleIcon(i, static_cast<int>(j), current.sampleSubComponents[j].objectSample.visible);
  }
}

void SceneWidget::toggleVisibility(size_t component, int subComponent) {
  if (!validPlace(component, subComponent)) return;
  const SelectionPair place{component, subComponent};
  WorldAccessor::change(*world, [&place](World& w) {
    ObjectSample& object = scene::objectAt(w, place);
    object.visible = !object.visible;
  });
  // Reads the flag back instead of negating a remembered value, so the icon follows the World even
  // if the change was not applied.
  ui->sceneTreeWidget->setVisibleIcon(component, subComponent, objectAt(place).visible);
}

void SceneWidget::centerComponent(size_t component) {
  if (!validPlace(component, -1)) return;
  // Moves the component together with the subcomponents bound to it; those with bin2parent off
  // stay where they are.
  if (WorldAccessor::change(*world, [component](World& w) { w.sampleComponents[component].centerOnOrigin(); }) !=
      WorldAccessor::Applied::Done)
    return;
  // Only the position has changed, so the page stays open and just its transformation is
  // refreshed.
  ui->sceneElementPropertiesWidget->updateTransformation();
}

void SceneWidget::centerSubComponent(size_t component, size_t subComponent) {
  if (!validPlace(component, static_cast<int>(subComponent))) return;
  if (WorldAccessor::change(*world, [component, subComponent](World& w) {
        // Uses the part's own box and moves the part alone; its component keeps its translation.
        w.sampleComponents[component].sampleSubComponents[subComponent].centerOnOrigin();
      }) != WorldAccessor::Applied::Done)
    return;
  ui->sceneElementPropertiesWidget->updateTransformation();
}
