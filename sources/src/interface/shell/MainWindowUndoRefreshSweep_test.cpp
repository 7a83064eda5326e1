// After an undo or a redo the page on show is refreshed in place from the
// restored set-up. Whatever the edit and whatever the page, it must then show
// exactly what the same page built anew shows: every field, list, toggle,
// slider, colour swatch and label, control by control. Each edit is made as the
// user makes it; then every page in turn is shown, the edit undone and redone,
// and the page compared after each step with one built anew.

#include "interface/shell/ProjectWindowTestSupport_test.h"

#include "interface/document/StateDifference.h"
#include "interface/shell/AdvancedSettingsDialog.h"
#include "interface/testing/ControlStates.h"
#include "interface/worldWidget/SceneElementPropertiesWidget.h"
#include "interface/worldWidget/SceneTreeWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using kvr::test::ControlStates;
using kvr::test::FakeDialogs;
using Kind = SceneItemKind;

// A page of the properties pane, by the kind and place of its tree item (a
// rename changes the item's text).
struct Page {
  const char* name;
  Kind kind;
  size_t component = SceneTreeWidgetItem::kNoIndex;
  size_t subComponent = SceneTreeWidgetItem::kNoIndex;
};

const Page kPages[] = {
    {"acquisition", Kind::AcquisitionSetup},
    {"source", Kind::Source},
    {"detector", Kind::Detector},
    {"scintillator", Kind::Scintillator},
    {"sensor", Kind::Sensor},
    {"lens", Kind::Lens},
    {"PSF", Kind::PSF},
    {"component", Kind::Component, 0},
    {"sub-component", Kind::SubComponent, 0, 0},
    {"reconstruction", Kind::Reconstruction},
    {"scatter simulation", Kind::ScatterSimulation},
};

// The two hold the same project, what the 3-D view alone shows included.
bool same(const World& a, const World& b) { return document::differenceBetween(a, b).none(); }

// The box each state of a set-up whose figures cannot be computed brings: the
// test elements stop at calcium.
const QString kFiguresFailed = "Could not refresh the simulation!";

class UndoRefreshSweep : public kvr::test::ProjectWindowTest {
protected:
  // The bodies are seen through a translucent colour, as a wireframe; the
  // part's scales differ, the detector blurs as a Lorentzian MTF.
  void SetUp() override {
    ProjectWindowTest::SetUp();
    if (IsSkipped()) return;
    writeCubeWithPart([](World& w) {
      ObjectSample& cube = w.sampleComponents[0].objectSample;
      cube.color = glm::vec4(0.2f, 0.6f, 0.8f, 0.42f);
      cube.displayMode = 1;
      w.sampleComponents[0].sampleSubComponents[0].objectSample.scale = glm::dvec3(0.001, 0.006, 0.001);
      w.detector.mtf.setModel(MTF::Lorentzian, {2.0});
    });
    openProject(file);
    ASSERT_EQ(world().sampleComponents.size(), 1u);
    showActive();
  }

public:
  using ProjectWindowTest::cell;
  using ProjectWindowTest::focusOn;
  using ProjectWindowTest::pageChild;
  using ProjectWindowTest::renameCurrentItem;
  using ProjectWindowTest::typeValue;

  Ui::MainWindow& ui() { return MainWindowProbe::ui(*window); }
  SceneElementPropertiesWidget& pane() { return *ui().sceneWidget->findChild<SceneElementPropertiesWidget*>(); }
  void show(const Page& page) {
    selectItem(
        [&page](const QTreeWidgetItem& item) {
          const auto* scene = dynamic_cast<const SceneTreeWidgetItem*>(&item);
          return scene && scene->kind == page.kind && scene->componentId == page.component &&
                 scene->subComponentId == page.subComponent;
        },
        page.name);
  }
  void typeInto(const char* name, const QString& text) { typeValue(pageChild<SpinBox>(name), text); }
  void choose(const char* list, int index) {
    auto* box = pageChild<QComboBox>(list);
    ASSERT_NE(box, nullptr) << list;
    ASSERT_LT(index, box->count()) << list;
    box->setCurrentIndex(index);
    emit box->activated(index);
  }
  void click(const char* button) {
    auto* control = pageChild<QAbstractButton>(button);
    ASSERT_NE(control, nullptr) << button;
    QTest::mouseClick(control, Qt::LeftButton);
  }

  // The page on show against the same page built anew from the World as it is now.
  void expectAsBuiltAnew(const Page& page, const char* step) {
    ASSERT_NE(pane().page(), nullptr) << page.name << " shows no page";
    const ControlStates refreshed = kvr::test::controlStates(*pane().page());
    const World shown = world();
    ui().sceneWidget->sceneTreeWidget->clearSelection();
    kvr::test::deliverPostedEvents();
    show(page);
    ASSERT_TRUE(same(world(), shown)) << "building the " << page.name << " page changed the set-up";
    const ControlStates anew = kvr::test::controlStates(*pane().page());
    EXPECT_EQ(kvr::test::differences(refreshed, anew, "refreshed", "built anew").toStdString(), "")
        << "the " << page.name << " page " << step;
  }
};

struct Edit {
  const char* name;
  // The page the edit is made on; null for the menus' dialogs.
  const Page* page;
  // As the user makes the edit.
  std::function<void(UndoRefreshSweep&)> make;
  // The edited set-up's figures cannot be computed: the edit and each redo
  // bring a box saying so.
  bool figuresFail = false;
};

// The step, with the box it brings answered when it brings one: once the
// set-up's spectrum, computed off the window's thread, is known.
void stepTo(const ProjectDocument& document, bool figuresFail, const std::function<void()>& step) {
  FakeDialogs fake;
  if (figuresFail) fake.answerMessageBox(QMessageBox::Ok, kFiguresFailed);
  step();
  EXPECT_TRUE(kvr::test::waitFor([&] { return !document.spectrumPending(); })) << "the spectrum never came";
  kvr::test::deliverPostedEvents();
}

void PrintTo(const Edit& edit, std::ostream* os) { *os << edit.name; }

const Page& pageNamed(const char* name) {
  for (const Page& page : kPages)
    if (QString(page.name) == name) return page;
  throw std::invalid_argument(name);
}

const Edit kEdits[] = {
    {"scene tree, a rename", &pageNamed("component"),
     [](UndoRefreshSweep& t) { t.renameCurrentItem("box"); }},
    {"component, a translation", &pageNamed("component"),
     [](UndoRefreshSweep& t) { UndoRefreshSweep::typeValue(t.cell(0, 0), "3"); }},
    {"component, a material", &pageNamed("component"), [](UndoRefreshSweep& t) { t.choose("friendlyNameComboBox", 1); }},
    {"component, the opacity", &pageNamed("component"),
     [](UndoRefreshSweep& t) { t.pageChild<QSlider>("transparencySlider")->setValue(0); }},
    {"component, the colour", &pageNamed("component"),
     [](UndoRefreshSweep& t) {
       FakeDialogs fake;
       fake.answerColour(QColor(200, 40, 10, 255));
       t.click("colorButton");
     }},
    {"component, the display mode", &pageNamed("component"), [](UndoRefreshSweep& t) { t.choose("renderingComboBox", 2); }},
    {"component, scales unlinked and one typed", &pageNamed("component"),
     [](UndoRefreshSweep& t) {
       t.click("lockScaleButton");
       UndoRefreshSweep::typeValue(t.cell(2, 1), "3");
     }},
    {"sub-component, Unlink to parent", &pageNamed("sub-component"),
     [](UndoRefreshSweep& t) { t.click("linkTransfo2Parent"); }},
    {"sub-component, scales linked", &pageNamed("sub-component"), [](UndoRefreshSweep& t) { t.click("lockScaleButton"); }},
    {"source, the energy", &pageNamed("source"), [](UndoRefreshSweep& t) { t.typeInto("energySpinBox", "30 keV"); }},
    {"source, the sampling", &pageNamed("source"), [](UndoRefreshSweep& t) { t.choose("spectrumSamplesComboBox", 0); }},
    {"acquisition, the number of projections", &pageNamed("acquisition"),
     [](UndoRefreshSweep& t) { t.typeInto("numberProjectionsSpinBox", "36"); }},
    {"acquisition, the source-sample distance", &pageNamed("acquisition"),
     [](UndoRefreshSweep& t) { t.typeInto("sourceSampleDistanceSpinBox", "30 cm"); }},
    {"detector, an assembly", &pageNamed("detector"), [](UndoRefreshSweep& t) { t.choose("typeComboBox", 0); }, true},
    {"scintillator, the thickness", &pageNamed("scintillator"),
     [](UndoRefreshSweep& t) { t.typeInto("thicknessSpinBox", "300 µm"); }},
    {"scintillator, a formula that does not parse", &pageNamed("scintillator"),
     [](UndoRefreshSweep& t) {
       auto* formula = t.pageChild<QLineEdit>("compositionLineEdit");
       UndoRefreshSweep::focusOn(formula);
       QTest::keyClicks(formula, "q");
     },
     true},
    {"sensor, the pixel size", &pageNamed("sensor"), [](UndoRefreshSweep& t) { t.typeInto("pixelSizeXSpinBox", "50 µm"); }},
    {"lens, the transmission", &pageNamed("lens"), [](UndoRefreshSweep& t) { t.typeInto("transmissionSpinBox", "30"); }},
    {"lens, a flat panel", &pageNamed("lens"), [](UndoRefreshSweep& t) { t.click("DirectCouplingCheckBox"); }},
    {"PSF, the model", &pageNamed("PSF"), [](UndoRefreshSweep& t) { t.choose("modelComboBox", MTF::Gaussian); }},
    {"reconstruction, the apodization", &pageNamed("reconstruction"),
     [](UndoRefreshSweep& t) { t.typeInto("apodizationSpinBox", "70"); }},
    {"scatter simulation, the photons", &pageNamed("scatter simulation"),
     [](UndoRefreshSweep& t) { t.typeInto("NparticlesSpinBox", "2000"); }},
    {"advanced settings, no noise", nullptr,
     [](UndoRefreshSweep& t) {
       FakeDialogs fake;
       fake.answerDialog([](QDialog& dialog) {
         dialog.findChild<QCheckBox*>("disableNoiseCheckBox")->click();
         dialog.reject();
       });
       t.ui().actionAdvancedSettings->trigger();
     }},
};

class EveryEdit : public UndoRefreshSweep, public ::testing::WithParamInterface<Edit> {};

// The page the edit was made on comes first, as the edit left it.
TEST_P(EveryEdit, LeavesEveryPageAsIfBuiltAnewAfterUndoAndRedo) {
  const Edit& edit = GetParam();
  if (edit.page) show(*edit.page);
  const World before = world();
  const ProjectDocument& document = MainWindowProbe::document(*window);
  stepTo(document, edit.figuresFail, [this, &edit] { edit.make(*this); });
  if (HasFatalFailure()) return;
  const World edited = world();
  ASSERT_FALSE(same(edited, before)) << "the edit never reached the World";

  std::vector<const Page*> pages;
  if (edit.page) pages.push_back(edit.page);
  for (const Page& page : kPages)
    if (&page != edit.page) pages.push_back(&page);
  for (const Page* page : pages) {
    if (pane().pageKind() != page->kind) show(*page);
    stepTo(document, false, [this] { window->undo(); });
    ASSERT_TRUE(same(world(), before)) << "one undo does not take the edit back";
    expectAsBuiltAnew(*page, "after the undo");
    stepTo(document, edit.figuresFail, [this] { window->redo(); });
    ASSERT_TRUE(same(world(), edited)) << "the redo does not bring the edit back";
    expectAsBuiltAnew(*page, "after the redo");
  }
}

INSTANTIATE_TEST_SUITE_P(Edits, EveryEdit, ::testing::ValuesIn(kEdits));

}  // namespace
