#pragma once
// The scene editor in the left panel of the main window: the tree of the
// set-up above the properties pane of its selection, in a splitter. It turns
// the tree's selection into the page of the selected item (or a deletion page
// for several objects), announces the selected sample objects to the 3-D
// view, follows the 3-D view's selection, and carries out the requests of the
// tree and of the pane on the main window's World.

#include <QString>
#include <QStringList>
#include <QWidget>

class QProgressBar;
class QTimer;

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "interface/bus/MetaTypes.h"
#include "interface/worldWidget/SelectionPairs.h"
#include "interface/document/SetupSpectrum.h"
#include "interface/worldWidget/SceneTreeWidget.h"

class QEvent;
class QSettings;
class ObjectSample;
class World;
class SceneElementPropertiesWidget;

namespace Ui {
class SceneForm;
}

// The sample objects of a World, by place or by uuid: what the editor's
// changes reach in the World they are given.
namespace scene {
bool placeOf(const World& world, uint64_t uuid, SelectionPair& place);
// Null when no object has the uuid.
ObjectSample* objectWithUuid(World& world, uint64_t uuid);
ObjectSample& objectAt(World& world, const SelectionPair& place);
const ObjectSample& objectAt(const World& world, const SelectionPair& place);
void removeObject(World& world, const SelectionPair& place);
}  // namespace scene

class SceneWidget : public QWidget {
  Q_OBJECT

public:
  explicit SceneWidget(QWidget* parent = nullptr);
  ~SceneWidget() override;

  // The World this editor works on, owned by the project document, which outlives
  // the editor. Throws std::runtime_error on a second call and keeps the first.
  void setWorld(const World* world);
  // Where the source page reads the set-up's spectrum.
  void setSpectrumReader(SetupSpectrumReader reader);

  // Rebuilds the tree from the World (after new, open, undo and redo, and in
  // a new language); with no project open the tree stays empty.
  void updateTree();
  // No project open: neither tree items nor a page of the project closed.
  void clearTree();
  // Refreshes the shown page from the World (after undo and redo).
  void updateProperties();
  // After the World was replaced by another state of the same project (undo,
  // redo): the tree is built again with the items that were selected
  // selected again where they still exist, and the page shows the new values.
  void followWorld();
  // After undo or redo changed these parts alone: their items take their
  // names and eye icons from the World (showParts), and the page shows the
  // new values.
  void followParts(const SelectionPairs& places);
  void showParts(const SelectionPairs& places);
  // The pane only: the tree stays usable during runs.
  void setPropertiesEnabled(bool enabled);
  // Selects the objects of these uuids in the tree (selection of the 3-D view).
  void selectObjects(std::vector<uint64_t> selection);
  // The pose rows of a shown component page follow the 3-D view's moves.
  void updateTransformation();
  // A shown source page says again whether the set-up's spectrum computes.
  void followSpectrum();

  // Give an existing component or subcomponent these mesh files: each gets
  // its key in the project (copied into the data folder when the settings ask
  // for it), is registered and attached, then one background read starts for
  // the object, also when nothing was attached.
  void addMeshesToComponent(size_t component, const std::vector<boost::filesystem::path>& paths);
  void addMeshesToSubComponent(size_t component, size_t subComponent,
                               const std::vector<boost::filesystem::path>& paths);

  // The tree, for the main window's tab switch.
  SceneTreeWidget* sceneTreeWidget = nullptr;

signals:
  void objectSelectionChanged(std::vector<uint64_t> selection);
  void objectRenamed();
  // A read of mesh files handed to the object of that uuid ended, the object
  // still there: the meshes read are there to draw and for a preview.
  void meshesRead(uint64_t object);

public slots:
  void onTreeSelectionChanged();

  // Requests of the tree and of the pane on the sample's components.
  virtual void addSphereComponent();
  virtual void addCrackComponent();
  virtual void addCylinderComponent();
  virtual void addCubeComponent();
  virtual void addMeshComponent();
  virtual void addSphereSubComponent(size_t component);
  virtual void addCrackSubComponent(size_t component);
  virtual void addCylinderSubComponent(size_t component);
  virtual void addCubeSubComponent(size_t component);
  virtual void addMeshSubComponent(size_t component);
  virtual void addMeshesToExistingComponent(size_t component);
  virtual void addMeshesToExistingSubComponent(size_t component, size_t subComponent);
  virtual void deleteObjects(std::vector<std::pair<size_t, int> > selection);
  virtual void renameObject(size_t component, int subComponent, QString name);
  virtual void hideAllButThis(size_t component, int subComponent);
  virtual void toggleVisibility(size_t component, int subComponent);
  virtual void centerComponent(size_t component);
  virtual void centerSubComponent(size_t component, size_t subComponent);

protected:
  void changeEvent(QEvent* event) override;
  // The pane's contents laid out again: the pane takes their width.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Hand-overs of mesh files whose copies or reads have not yet ended.
  int meshReadsRunning() const { return meshReadsRunning_; }

  const World* world = nullptr;
  std::unique_ptr<Ui::SceneForm> ui;

private:
  struct MeshRead;
  struct MeshCopy;

  // New objects: a default name, the World's change, then the meshes handed
  // over and the page shown; false when the World did not take the object.
  bool addComponent(const std::vector<boost::filesystem::path>& paths, int type);
  void addSubComponent(size_t component, const std::vector<boost::filesystem::path>& paths, int type);
  void addBuiltInComponent(int type);
  void addBuiltInSubComponent(size_t component, int type);
  // The file dialog; empty when cancelled.
  std::vector<boost::filesystem::path> chooseMeshFiles(const QString& title);

  // Works out the files' keys (with copying on, on a thread of its own: the
  // copies and comparisons read whole files), then attaches them to the
  // object, starts its read and names the keys it held already. The object
  // is found again by its uuid: it may be gone by then. Meanwhile the object
  // counts as loading.
  void handOverMeshes(const ObjectSample& object, const std::vector<boost::filesystem::path>& paths, bool newObject);
  void attachMeshes(const std::shared_ptr<MeshRead>& read, const std::vector<boost::filesystem::path>& keys);
  void warnMeshesAlreadyThere(const QStringList& keys);
  // The copies under way, on the bar below the pane.
  void showCopyProgress();
  void startMeshRead(const ObjectSample& object, const std::shared_ptr<MeshRead>& read);
  void endMeshRead(const std::shared_ptr<MeshRead>& read);

  // Where the object of this uuid is now, if it still exists.
  bool findObject(uint64_t uuid, SelectionPair& place) const;
  const ObjectSample& objectAt(const SelectionPair& place) const;
  void selectInTree(const SelectionPair& place);
  bool validPlace(size_t component, int subComponent) const;

  static QSettings programSettings();
  // The pane is never narrower than the page it shows: no control of a page
  // stands beyond its edge, in any language; the window's splitter widens
  // the scene editor to it.
  void fitPaneWidth();

  int meshReadsRunning_ = 0;
  std::vector<std::shared_ptr<MeshCopy>> meshCopies_;
  QProgressBar* meshCopyBar_ = nullptr;
  QTimer* meshCopyTimer_ = nullptr;

  void connectTree();
  void connectPane();
  void restoreSplitter();
  void selectionToPage(std::vector<uint64_t>& uuids);
  // Whether the component or subcomponent an item names is in the World (other items always are).
  bool namesWorldPart(const SceneTreeWidgetItem& item) const;
};
