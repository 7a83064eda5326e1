// The properties pane: which page each operation shows, what it announces and
// what its tool bar offers; the deletion actions; the relays of the component
// and subcomponent pages with their indices; the custom records kept across
// pages; refreshes after undo and after moves in the 3-D view; and a page
// replaced from inside one of its own signals.

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/core/Log.h"
#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/CameraWidget.h"
#include "interface/worldWidget/CatalogueTestSupport.h"
#include "interface/worldWidget/PropertiesPaneTestSupport_test.h"
#include "interface/worldWidget/SubComponentWidget.h"
#include "world/records/DataBase.h"
#include "world/records/MTF.h"

namespace {

using kvr::test::field;
using Kind = SceneElementPropertiesWidget::PageKind;
using Uuids = std::vector<uint64_t>;

// In the order of the bar, since the tests trigger the actions by position.
const QStringList kSampleActions{"Add new mesh component", "Add new sphere component", "Add new cylinder component",
                                 "Add new cube component", "Add new wedge component"};

// The tests use the inherited world, pane and heard; the last records announced selections in
// `selections` and the pane's other signals as text in `emitted`. They count on six components and
// on component 1 having at least four subcomponents, so a smaller sample would break their
// indices.
class PropertiesPane : public kvr::test::PropertiesPaneTest {
protected:
  // Runs the deferred deletions of replaced pages.
  static void deleteReplacedPages() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  // Empty without a page, which lets the table below say "no page" with an empty class name.
  QString pageClass() const { return pane->page() ? pane->page()->metaObject()->className() : QString(); }
  void trigger(int action) { pane->toolBar()->actions().at(action)->trigger(); }
  // The shown page, disabled, after it sent the four change signals both page
  // kinds share, which the pane does not relay: the project's document tells
  // the changes.
  template <class Page>
  Page* disabledPage() {
    // Null for a page of another class; callers assert on the result before they use it.
    auto* page = qobject_cast<Page*>(pane->page());
    if (!page) return nullptr;
    EXPECT_FALSE(page->isEnabled());
    emit page->transformationChange();
    emit page->colorChange();
    emit page->displayModeChange();
    emit page->objectsChange();
    return page;
  }
};

// One row of the table test: the operation to call and everything the pane must show and announce
// after it.
struct PageCase {
  const char* name;
  std::function<void(SceneElementPropertiesWidget&)> show;
  Kind kind;
  QString pageClass;
  // A function instead of a list, so the uuids are read from the World when they are compared.
  std::function<Uuids(World&)> selection;
  QStringList actions;  // empty: tool bar hidden
};

// For the pages that are about no object and so announce an empty selection.
Uuids none(World&) { return {}; }

// Runs every show operation from the same starting state, the lens page, and checks kind, page
// class, parent, selection, tool bar and the fate of the old page. A new page kind needs a row
// here.
TEST_F(PropertiesPane, EachOperationShowsItsPageAnnouncesItsObjectsAndSetsTheToolBar) {
  const std::vector<PageCase> cases = {
      {"clear", [](auto& p) { p.clearPage(); }, Kind::None, "", none, {}},
      {"acquisition", [](auto& p) { p.showAcquisitionChainPage(); }, Kind::AcquisitionSetup, "AcquisitionChainWidget",
       none, {}},
      {"source", [](auto& p) { p.showSourcePage(); }, Kind::Source, "SourceWidget", none, {}},
      {"detector", [](auto& p) { p.showDetectorPage(); }, Kind::Detector, "DetectorWidget", none, {}},
      {"scintillator", [](auto& p) { p.showScintillatorPage(); }, Kind::Scintillator, "ScintillatorWidget", none, {}},
      {"sensor", [](auto& p) { p.showSensorPage(); }, Kind::Sensor, "CameraWidget", none, {}},
      {"lens", [](auto& p) { p.showLensPage(); }, Kind::Lens, "LensWidget", none, {}},
      {"psf", [](auto& p) { p.showPsfPage(); }, Kind::PSF, "PSFWidget", none, {}},
      {"reconstruction", [](auto& p) { p.showReconstructionPage(); }, Kind::Reconstruction, "ReconstructionTreeWidget",
       none, {}},
      {"scatter simulation", [](auto& p) { p.showScatterSimulationPage(); }, Kind::ScatterSimulation,
       "MonteCarloWidget", none, {}},
      {"sample", [](auto& p) { p.showSamplePage(); }, Kind::Sample, "",
       [](World& w) {
         // All components in World order, which is the order the Sample item announces.
         Uuids all;
         for (size_t i = 0; i < w.sampleComponents.size(); ++i) all.push_back(w.getObjectSample(i).uuid);
         return all;
       },
       kSampleActions},
      {"component", [](auto& p) { p.showComponentPage(3, true); }, Kind::Component, "ComponentWidget",
       [](World& w) { return Uuids{w.getObjectSample(3).uuid}; }, {}},
      {"subcomponent", [](auto& p) { p.showSubComponentPage(1, 2, true); }, Kind::SubComponent, "SubComponentWidget",
       [](World& w) { return Uuids{w.getSubObjectSample(1, 2).uuid}; }, {}},
      {"components deletion", [](auto& p) { p.showComponentsDeletionPage({4, 0}); }, Kind::None, "",
       [](World& w) { return Uuids{w.getObjectSample(4).uuid, w.getObjectSample(0).uuid}; }, {"Delete components"}},
      {"subcomponents deletion", [](auto& p) { p.showSubComponentsDeletionPage(1, {3, 1}); }, Kind::None, "",
       [](World& w) { return Uuids{w.getSubObjectSample(1, 3).uuid, w.getSubObjectSample(1, 1).uuid}; },
       {"Delete subcomponents"}},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // From a page and a tool bar of another kind, so that both must go.
    pane->showComponentPage(5, true);
    pane->showComponentsDeletionPage({2});
    pane->showLensPage();
    // A QPointer turns null when its object is deleted, so it can tell a page that is only hidden
    // from one that is gone.
    QPointer<QWidget> previous = pane->page();
    // Drops what the preparation above announced, so that the count of exactly one selection below
    // belongs to the operation under test.
    heard->clear();
    c.show(*pane);
    EXPECT_EQ(pane->pageKind(), c.kind);
    EXPECT_EQ(pageClass(), c.pageClass);
    if (pane->page()) {
      EXPECT_EQ(pane->page()->parentWidget(), pane.get());
      EXPECT_TRUE(pane->page()->isEnabled());
    }
    // An assertion, because the next line reads the first element.
    ASSERT_EQ(heard->selections.size(), 1u);
    // The order counts too: deleting components {4, 0} announces the uuid of 4 first, not a sorted
    // list.
    EXPECT_EQ(heard->selections[0], c.selection(world));
    EXPECT_EQ(pane->selection(), c.selection(world));
    // isHidden() tells the bar's own state even while the pane itself is not on screen.
    EXPECT_EQ(pane->toolBar()->isHidden(), c.actions.isEmpty());
    if (!c.actions.isEmpty()) {
      EXPECT_EQ(actionTexts(), c.actions);
    }
    // Showing a page may announce a selection but must not send any request.
    EXPECT_TRUE(heard->emitted.isEmpty()) << heard->emitted.join(", ").toStdString();
    ASSERT_FALSE(previous.isNull()) << "the lens page stays until the event loop turns";
    EXPECT_TRUE(previous->isHidden());
    // Deferred deletions do not run by themselves while the test holds control, so they are
    // delivered by hand. The pair of checks around this line shows that the old page goes here and
    // not earlier.
    deleteReplacedPages();
    EXPECT_TRUE(previous.isNull());
  }
}

// No World is set, so this also shows that constructing the pane does not need one.
TEST_F(PropertiesPane, StartsClearWithItsToolBarAsMenuBarAndMarginsOfSix) {
  SceneElementPropertiesWidget fresh;
  EXPECT_EQ(fresh.pageKind(), Kind::None);
  EXPECT_EQ(fresh.page(), nullptr);
  EXPECT_TRUE(fresh.toolBar()->isHidden());
  EXPECT_EQ(fresh.layout()->menuBar(), fresh.toolBar());
  EXPECT_EQ(fresh.layout()->contentsMargins(), QMargins(6, 6, 6, 6));
}

// Pairs each position on the bar with an icon and a signal; the wedge action is the one that sends
// onAddCrackComponent.
TEST_F(PropertiesPane, SampleActionsCarryTheirIconsAndSignals) {
  pane->showSamplePage();
  const char* icons[] = {"mesh", "sphere", "cylinder", "cube", "wedge"};
  const QStringList signalNames{"onAddMeshComponent()", "onAddSphereComponent()", "onAddCylinderComponent()",
                                "onAddCubeComponent()", "onAddCrackComponent()"};
  // Guards the indexing in the loop.
  ASSERT_EQ(pane->toolBar()->actions().size(), 5);
  for (int i = 0; i < 5; ++i) {
    const QIcon expected(QString(":/commonDark/%1.svg").arg(icons[i]));
    // QIcon has no comparison of its own, so both icons are rendered at 16 by 16 pixels and the
    // images compared.
    EXPECT_EQ(pane->toolBar()->actions()[i]->icon().pixmap(16, 16).toImage(), expected.pixmap(16, 16).toImage())
        << icons[i];
    heard->clear();
    trigger(i);
    // Comparing the whole list shows that a trigger sends its signal once and no other with it.
    EXPECT_EQ(heard->emitted, QStringList{signalNames[i]});
  }
}

TEST_F(PropertiesPane, SampleOfAnEmptyWorldAnnouncesNothingAndOffersTheFiveActions) {
  World empty;
  SceneElementPropertiesWidget other;
  other.setWorld(&empty);
  // Has to listen before showSamplePage, as the selection is announced during that call.
  kvr::test::PaneSignals signalsOfOther(other);
  other.showSamplePage();
  // An empty selection is still announced, once; listeners learn from it that nothing is selected
  // any more.
  ASSERT_EQ(signalsOfOther.selections.size(), 1u);
  EXPECT_TRUE(signalsOfOther.selections[0].empty());
  EXPECT_EQ(other.page(), nullptr);
  EXPECT_FALSE(other.toolBar()->isHidden());
  EXPECT_EQ(other.toolBar()->actions().size(), 5);
}

TEST_F(PropertiesPane, DeletionActionsAskForTheirOwnListOfPairs) {
  {
    // Lives only in this block, so the trigger after it would read a dead vector if the action
    // held a reference.
    std::vector<size_t> chosen{2, 5};
    pane->showComponentsDeletionPage(chosen);
  }  // the action keeps its own copy
  trigger(0);
  pane->showSubComponentsDeletionPage(1, {0, 3});
  trigger(0);
  // Whole components carry -1 as their second number. The extra parentheses keep the commas of the
  // list from splitting the macro's arguments.
  EXPECT_EQ(heard->emitted, (QStringList{"onDelete((2, -1), (5, -1))", "onDelete((1, 0), (1, 3))"}));
  const QIcon expected(":/commonDark/delete.svg");
  EXPECT_EQ(pane->toolBar()->actions()[0]->icon().pixmap(16, 16).toImage(), expected.pixmap(16, 16).toImage());
}

// Removing an action from a bar does not delete it. This test watches every action made over
// several page changes, so that they cannot pile up as children of the bar.
TEST_F(PropertiesPane, ToolBarActionsAreDeletedWithTheirPage) {
  // Wraps the actions in QPointers while they are alive; only then can their deletion be seen
  // later.
  const auto shownActions = [this] {
    QList<QPointer<QAction>> actions;
    for (QAction* action : pane->toolBar()->actions()) actions << action;
    return actions;
  };
  QList<QPointer<QAction>> replaced;
  for (int i = 0; i < 3; ++i) {
    pane->showSamplePage();
    replaced += shownActions();
  }
  pane->showComponentsDeletionPage({1});
  replaced += shownActions();
  // Three rounds of five sample actions and one deletion action: 3 * 5 + 1 = 16. A larger number
  // would mean that actions of earlier pages were still on the bar.
  ASSERT_EQ(replaced.size(), 16);
  // A page without actions, so the last deletion action is retired as well.
  pane->showAcquisitionChainPage();
  deleteReplacedPages();
  for (const QPointer<QAction>& action : replaced) EXPECT_TRUE(action.isNull());
  EXPECT_TRUE(pane->toolBar()->actions().isEmpty());

  // An action whose own trigger replaces the page goes once its handler is done.
  pane->showComponentsDeletionPage({1});
  QPointer<QAction> deletion = pane->toolBar()->actions().at(0);
  // A direct connection: showSamplePage runs inside the action's own trigger() and takes that
  // action off the bar.
  QObject::connect(pane.get(), &SceneElementPropertiesWidget::onDelete, pane.get(),
                   [this] { pane->showSamplePage(); });
  deletion->trigger();
  // Still alive right after its handler; an immediate delete in beginPage would have destroyed the
  // action in the middle of its trigger.
  EXPECT_FALSE(deletion.isNull());
  deleteReplacedPages();
  EXPECT_TRUE(deletion.isNull());
  EXPECT_EQ(pane->toolBar()->actions().size(), 5);
}

// A deletion page holds no widget, so both updates find nothing to refresh and must leave the bar
// as it is.
TEST_F(PropertiesPane, UpdateAfterADeletionPageDoesNothingAndKeepsTheToolBar) {
  pane->showComponentsDeletionPage({1});
  heard->clear();
  pane->updateUI();
  pane->updateTransformation();
  EXPECT_EQ(pane->pageKind(), Kind::None);
  EXPECT_FALSE(pane->toolBar()->isHidden());
  EXPECT_TRUE(heard->emitted.isEmpty());
  EXPECT_TRUE(heard->selections.empty());
}

TEST_F(PropertiesPane, UpdateRefreshesTheShownPageFromTheWorld) {
  pane->showSensorPage();
  // Kept to show that updateUI changes the fields of the same widget and does not build a new
  // page.
  QWidget* sensorPage = pane->page();
  world.detector.screen.pixelSize_X = 17e-6;
  pane->updateUI();
  EXPECT_EQ(pane->page(), sensorPage) << "refreshed in place";
  // The World keeps metres and the field shows micrometres: 17e-6 becomes 17.
  EXPECT_DOUBLE_EQ(field<SpinBox>(*pane->page(), "pixelSizeXSpinBox").value(), 17);

  pane->showSubComponentPage(1, 3, true);
  world.getSubObjectSample(1, 3).density = 2500;
  pane->updateUI();
  // The field shows a thousandth of the stored density: 2500 becomes 2.5.
  EXPECT_DOUBLE_EQ(field<SpinBox>(*pane->page(), "densitySpinBox").value(), 2.5);

  pane->showReconstructionPage();
  world.minTransmission = 0.05f;
  pane->updateUI();
  // A fraction shown in percent: 0.05 becomes 5. Compared as float, because 0.05f is not exactly
  // 0.05.
  EXPECT_FLOAT_EQ(field<SpinBox>(*pane->page(), "minTransmissionSpinBox").value(), 5.0);

  pane->showScatterSimulationPage();
  world.seed = 12345;
  pane->updateUI();
  EXPECT_DOUBLE_EQ(field<SpinBox>(*pane->page(), "seedSpinBox").value(), 12345);
  // Covers all four refreshes: filling the fields must not send requests as if the user had acted.
  EXPECT_TRUE(heard->emitted.isEmpty());
}

// A project's value outside its field's range (a file written elsewhere, by
// hand) is shown as it is, marked, and named with its range; the World keeps
// it until the user types another, and a refresh changes nothing either. A
// monochromator's width of hundredths of a percent lies inside.
TEST_F(PropertiesPane, AProjectValueOutsideItsFieldIsShownAsItIsAndKept) {
  // `store` puts the value into the World directly, past the field and its limits, as loading a
  // project would; `stored` reads it back for the check that nothing altered it.
  struct Case {
    const char* field;
    std::function<void(World&)> store;
    std::function<void(SceneElementPropertiesWidget&)> show;
    std::function<double(const World&)> stored;
    const char* shown;
    const char* note;  // empty inside the range
  };
  // The first three lie outside: 400 is above 360, 0.0005 is 0.05 % and so below 0.1 %, and 250 is
  // above 200. The last one lies inside and shows that a very small value is not marked by
  // mistake.
  const Case cases[] = {
      {"startAngleSpinBox", [](World& w) { w.startingAngle = 400; },
       [](SceneElementPropertiesWidget& p) { p.showAcquisitionChainPage(); },
       [](const World& w) { return w.startingAngle; }, "400 \u00B0",
       "400 \u00B0 lies outside 0 \u00B0 to 360 \u00B0"},
      {"pixelEffectiveSurfaceSpinBox", [](World& w) { w.detector.screen.effectivePixelSurface = 0.0005; },
       [](SceneElementPropertiesWidget& p) { p.showSensorPage(); },
       [](const World& w) { return w.detector.screen.effectivePixelSurface; }, "0.05 %", "0.05 % lies outside 0.1 % to 100 %"},
      {"fwhmSpinBox", [](World& w) { w.detector.mtf.setModel(MTF::Gaussian, {250.0}); },
       [](SceneElementPropertiesWidget& p) { p.showPsfPage(); },
       [](const World& w) { return w.detector.mtf.param.at(0); }, "250 pixels", "250 pixels lies outside 0 pixels to 200 pixels"},
      {"sigmaEnergySpinBox",
       [](World& w) {
         w.source.type = 4;
         w.source.energy = 50000;
         // The page shows the full width at half maximum relative to the energy: 8 * 2.3548 /
         // 50000 = 0.0003768, which is 0.03768 %.
         w.source.sigmaEnergy = 8;
       },
       [](SceneElementPropertiesWidget& p) { p.showSourcePage(); },
       [](const World& w) { return w.source.sigmaEnergy; }, "0.03768 %", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    c.store(world);
    // Read before the page is shown, so a change made while the page is being built would be
    // caught too.
    const double before = c.stored(world);
    c.show(*pane);
    SpinBox& shown = field<SpinBox>(*pane->page(), c.field);
    EXPECT_EQ(shown.text(), QString::fromUtf8(c.shown));
    // A non-empty note is what marks a case as outside; the property below has to agree with the
    // spin box's own answer.
    EXPECT_EQ(shown.holdsOutsideValue(), *c.note != '\0');
    EXPECT_EQ(shown.property("outsideRange").toBool(), *c.note != '\0');
    // An empty note is contained in any text, so for the inside case the two flags above decide.
    EXPECT_TRUE(shown.toolTip().contains(QString::fromUtf8(c.note))) << shown.toolTip().toStdString();
    pane->updateUI();
    EXPECT_EQ(field<SpinBox>(*pane->page(), c.field).text(), QString::fromUtf8(c.shown));
    // Compared exactly, not within a tolerance: even a rounding through the field's decimals would
    // count as a change to the project.
    EXPECT_EQ(c.stored(world), before) << "the World changed without an edit";
    EXPECT_TRUE(heard->emitted.isEmpty()) << heard->emitted.join(", ").toStdString();
    pane->clearPage();
  }
}

// The translation cells of the pose table follow the World only when asked.
TEST_F(PropertiesPane, TransformationRefreshReachesOnlyComponentAndSubComponentPages) {
  // Reads the top left cell, the x translation, from whichever page is shown.
  auto shownX = [this] {
    auto& table = field<QTableWidget>(*pane->page(), "transformationTable");
    return qobject_cast<SpinBox*>(table.cellWidget(0, 0))->value();
  };
  pane->showComponentPage(2, true);
  world.getObjectSample(2).translation.x = 0.004;
  // Writing to the World does not reach the page by itself; without this check the next one could
  // pass with no refresh at all.
  EXPECT_EQ(shownX(), 0);
  pane->updateTransformation();
  // Only a change from zero is asked for, which keeps the test free of the unit the table shows.
  EXPECT_NE(shownX(), 0);

  pane->showSubComponentPage(1, 0, true);
  world.getSubObjectSample(1, 0).translation.x = 0.003;
  pane->updateTransformation();
  EXPECT_NE(shownX(), 0);

  // One state without any widget and one page of an unrelated class: neither has pose rows, and
  // both must come through the call unchanged.
  for (auto show : {&SceneElementPropertiesWidget::showSamplePage, &SceneElementPropertiesWidget::showLensPage}) {
    (pane.get()->*show)();
    const Kind kind = pane->pageKind();
    heard->clear();
    pane->updateTransformation();
    EXPECT_EQ(pane->pageKind(), kind);
    EXPECT_TRUE(heard->emitted.isEmpty());
  }
}

TEST_F(PropertiesPane, ComponentPageRelaysWithItsIndexEvenWhenDisabled) {
  pane->showComponentPage(2, false);
  // Also sends the four shared change signals; the exact list at the end shows that none of them
  // was relayed.
  auto* page = disabledPage<ComponentWidget>();
  ASSERT_NE(page, nullptr);
  // The only request here that brings its own index. The others get the 2 from the pane.
  emit page->onAddMeshesToComponent(2);
  emit page->centerComponent();
  emit page->onAddSphereSubComponent();
  emit page->onAddCylinderSubComponent();
  emit page->onAddCubeSubComponent();
  emit page->onAddCrackSubComponent();
  emit page->onAddMeshSubComponent();
  // The pane does not connect these two viewer signals, so they are missing from the expected
  // list.
  emit page->viewer3DMoveSelection();
  emit page->viewer3DMoveScene();
  EXPECT_EQ(heard->emitted,
            (QStringList{"onAddMeshesToComponent(2)", "centerComponent(2)", "onAddSphereSubComponent(2)",
                         "onAddCylinderSubComponent(2)", "onAddCubeSubComponent(2)", "onAddCrackSubComponent(2)",
                         "onAddMeshSubComponent(2)"}));
}

// The mesh request carries its indices already, while the centring one has none and gets both 1
// and 3 from the pane.
TEST_F(PropertiesPane, SubComponentPageRelaysWithBothIndices) {
  pane->showSubComponentPage(1, 3, false);
  auto* page = disabledPage<SubComponentWidget>();
  ASSERT_NE(page, nullptr);
  emit page->onAddMeshesToSubComponent(1, 3);
  emit page->centerSubComponent();
  EXPECT_EQ(heard->emitted, (QStringList{"onAddMeshesToSubComponent(1, 3)", "centerSubComponent(1, 3)"}));
}

TEST_F(PropertiesPane, CustomRecordsStartAtTheirDefaultsWithAnOpticalLens) {
  EXPECT_TRUE(pane->customSensor() == Screen());
  EXPECT_TRUE(pane->customScintillator() == Scintillator());
  Lens expected;
  expected.directCoupling = false;
  EXPECT_TRUE(pane->customLens() == expected);
  // Without this the check above would prove little: were the default false already, the pane's
  // own setting could be dropped unnoticed.
  EXPECT_TRUE(Lens().directCoupling) << "the record's own default differs";
}

TEST_F(PropertiesPane, ACustomSensorOutlivesItsPage) {
  const std::string builtIn = "CCD 6.45um";
  // Starts from a catalogue entry, so that the typed value makes a custom record derived from it.
  world.detector.screen = DataBase<Screen>::getInstance().getElement(builtIn);
  pane->showSensorPage();
  kvr::test::typeInto(field<SpinBox>(*pane->page(), "pixelSizeXSpinBox"), "9 µm");
  pane->showLensPage();
  // Puts the catalogue entry back into the World, so the 9 µm can only come from the record kept
  // by the pane.
  world.detector.screen = DataBase<Screen>::getInstance().getElement(builtIn);
  pane->showSensorPage();
  auto& list = field<QComboBox>(*pane->page(), "typeComboBox");
  // The custom record stands first in the list, under the name of the entry it came from with a
  // star added.
  EXPECT_EQ(list.itemText(0).toStdString(), builtIn + "*");
  // Choosing the entry writes the kept record into the World, which the next line checks.
  kvr::test::choose(list, 0);
  EXPECT_DOUBLE_EQ(world.detector.screen.pixelSize_X, 9e-6);
  EXPECT_DOUBLE_EQ(pane->customSensor().pixelSize_X, 9e-6);
}

TEST_F(PropertiesPane, ASecondWorldIsRefusedAndTheFirstKept) {
  World other;
  // Set up before the call, since the refusal is expected in the log as well as in the exception.
  kvr::log::CaptureSink log;
  EXPECT_THROW(
      {
        try {
          pane->setWorld(&other);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "setWorld should be called only once.");
          // Thrown again so that EXPECT_THROW still sees the exception after its text has been
          // checked.
          throw;
        }
      },
      std::runtime_error);
  EXPECT_TRUE(log.contains("setWorld should be called only once."));
  pane->showSamplePage();
  // Six objects are those of the fixture's World; a newly made one has no components and would
  // give none.
  EXPECT_EQ(pane->selection().size(), 6u);
}

TEST_F(PropertiesPane, LogsItsCreationAndDestruction) {
  // Set before the pane is made, so that messages of debug severity get through to the sink.
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink log;
  // On the heap, so that it can be destroyed while the sink is still listening.
  auto other = std::make_unique<SceneElementPropertiesWidget>();
  EXPECT_TRUE(log.contains("Scene element properties widget created"));
  other.reset();
  EXPECT_TRUE(log.contains("Scene element properties widget destroyed"));
}

// The scene editor answers the component page's request for a sphere by
// adding it and selecting it at once: the page that sent the request is
// replaced while its click is still being handled.
TEST_F(PropertiesPane, APageReplacedFromItsOwnSignalLivesUntilTheEventLoopAndRelaysNoMore) {
  // Plays the scene editor's part. The call is direct, so the component page is replaced before
  // click() below returns.
  QObject::connect(pane.get(), &SceneElementPropertiesWidget::onAddSphereSubComponent, pane.get(),
                   [this](size_t component) { pane->showSubComponentPage(component, 0, true); });
  pane->showComponentPage(1, true);
  QPointer<QWidget> old = pane->page();
  heard->clear();
  field<QPushButton>(*old, "addSphereButton").click();
  EXPECT_EQ(heard->emitted, QStringList{"onAddSphereSubComponent(1)"});
  EXPECT_EQ(pane->pageKind(), Kind::SubComponent);
  EXPECT_EQ(pageClass(), "SubComponentWidget");
  ASSERT_FALSE(old.isNull());
  EXPECT_TRUE(old->isHidden());
  heard->clear();
  emit static_cast<ComponentWidget*>(old.data())->colorChange();
  // This signal was connected when the page was built, so the silence shows that removing the page
  // cut the connection. The colour change above was not relayed in the first place.
  emit static_cast<ComponentWidget*>(old.data())->centerComponent();
  EXPECT_TRUE(heard->emitted.isEmpty()) << heard->emitted.join(", ").toStdString();
  deleteReplacedPages();
  EXPECT_TRUE(old.isNull());
}

TEST_F(PropertiesPane, APageThatCannotBeBuiltLeavesNoPage) {
  pane->showComponentPage(0, true);
  // A model the PSF page cannot be built for: its constructor throws after beginPage has already
  // taken the component page away.
  world.detector.mtf.model = 7;
  EXPECT_THROW(pane->showPsfPage(), std::runtime_error);
  EXPECT_EQ(pane->pageKind(), Kind::None);
  EXPECT_EQ(pane->page(), nullptr);
  // A refresh after the failure must find neither a widget nor a stale kind that would lead to a
  // wrong cast.
  pane->updateUI();
  EXPECT_EQ(pane->pageKind(), Kind::None);
}

}  // namespace
