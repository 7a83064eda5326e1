#pragma once
// The lower half of the scene editor: the page of the item selected in the
// scene tree, one at a time. The Sample item and multi-selections get a tool
// bar of actions instead of a page. Each page change announces the uuids of
// the objects the page is about; the component and subcomponent pages'
// requests come out as the pane's signals with the page's indices, for the
// scene editor to carry out.
//
// The pane keeps the custom sensor, scintillator and lens records for the
// whole run of the program, so that a custom entry made on one of those pages
// is still there when the user comes back to it. They are not saved.

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "interface/bus/MetaTypes.h"
#include "interface/worldWidget/EditorPage.h"
#include "interface/worldWidget/SceneItemKind.h"
#include "interface/worldWidget/SelectionPairs.h"
#include "interface/document/SetupSpectrum.h"
#include "interface/worldWidget/SourceKinds.h"
#include "world/records/Lens.h"
#include "world/records/Scintillator.h"
#include "world/records/Screen.h"

class QToolBar;
class QVBoxLayout;
class World;

class SceneElementPropertiesWidget : public QWidget {
  Q_OBJECT

public:
  // The kind of the scene tree item whose page is held (None without one);
  // names the class of the page.
  using PageKind = SceneItemKind;

  explicit SceneElementPropertiesWidget(QWidget* parent = nullptr);
  ~SceneElementPropertiesWidget() override;

  // The World every page edits, owned by the project document. Throws
  // std::runtime_error on a second call and keeps the first World.
  void setWorld(const World* world);
  // Where the source page reads the set-up's spectrum (the project document).
  void setSpectrumReader(SetupSpectrumReader reader) { spectrumReader_ = std::move(reader); }

  void clearPage();
  void showAcquisitionChainPage();
  void showSourcePage();
  void showDetectorPage();
  void showScintillatorPage();
  void showSensorPage();
  void showLensPage();
  void showPsfPage();
  void showSamplePage();
  // `enabled` false while the object's meshes are still being read.
  void showComponentPage(size_t component, bool enabled);
  void showSubComponentPage(size_t component, size_t subComponent, bool enabled);
  void showReconstructionPage();
  void showScatterSimulationPage();
  void showComponentsDeletionPage(const std::vector<size_t>& components);
  void showSubComponentsDeletionPage(size_t component, const std::vector<size_t>& subComponents);

  // The shown page from the World (after undo and redo).
  void updateUI();
  // The pose rows of a shown component or subcomponent page (after the 3-D view moved objects).
  void updateTransformation();
  // A shown source page says again whether the set-up's spectrum computes.
  void followSpectrum();

  PageKind pageKind() const { return kind_; }
  // The page held, null for none.
  QWidget* page() const;
  QToolBar* toolBar() const { return toolBar_; }
  const std::vector<uint64_t>& selection() const { return selection_; }
  const Screen& customSensor() const { return customSensor_; }
  const ::Scintillator& customScintillator() const { return customScintillator_; }
  const ::Lens& customLens() const { return customLens_; }

signals:
  void centerComponent(size_t componentId);
  void centerSubComponent(size_t componentId, size_t subComponentId);
  void objectSelectionChanged(std::vector<uint64_t> selection);
  void onDelete(std::vector<std::pair<size_t, int> > selection);
  void onAddMeshComponent();
  void onAddSphereComponent();
  void onAddCylinderComponent();
  void onAddCubeComponent();
  void onAddCrackComponent();
  void onAddSphereSubComponent(size_t componentId);
  void onAddCylinderSubComponent(size_t componentId);
  void onAddCubeSubComponent(size_t componentId);
  void onAddCrackSubComponent(size_t componentId);
  void onAddMeshSubComponent(size_t componentId);
  void onAddMeshesToComponent(size_t componentId);
  void onAddMeshesToSubComponent(size_t componentId, size_t subComponentId);

private:
  // Announces the selection, fills and shows the tool bar (or hides it when
  // there is nothing to fill) and takes the old page away; the caller then
  // builds the new page, if any.
  void beginPage(std::vector<uint64_t> selection, const std::function<void(QToolBar&)>& fillToolBar = {});
  void removePage();
  // Adds the page built with the pane as parent and records its kind.
  void placePage(QWidget* page, PageKind kind);
  void showDeletionPage(const QString& text, const SelectionPairs& pairs, std::vector<uint64_t> selection);
  void relayComponentPage(QWidget* page, size_t component);
  void relaySubComponentPage(QWidget* page, size_t component, size_t subComponent);

  editor::PageLog log_{"Scene element properties widget"};
  const World* world_ = nullptr;
  SetupSpectrumReader spectrumReader_;
  QVBoxLayout* layout_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  PageKind kind_ = PageKind::None;
  std::vector<uint64_t> selection_;
  Screen customSensor_;
  ::Scintillator customScintillator_;
  ::Lens customLens_;
  // The lens a ticked "Flat panel" replaced, until it is unticked.
  std::optional<::Lens> lensBeforeFlatPanel_;
  // The anode each tube had when the source left it, for a switch back.
  sourcepage::AnodesHad anodesHad_;
};
