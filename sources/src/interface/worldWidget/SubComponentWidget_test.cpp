// The subcomponent page: the component form without the add-subcomponent
// row, editing subcomponent (0, 0) of the World in place, its "Link to
// parent" toggle, the mesh request with both indices, and the page's way of
// finding its subcomponent when the World's lists change under it.

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <utility>
#include <vector>

#include "common/mesh/Mesh.h"
#include "interface/document/ProjectDocument.h"
#include "interface/testing/EventWait.h"
#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/ComponentTestSupport_test.h"
#include "interface/worldWidget/MeshTable.h"
#include "interface/worldWidget/SubComponentWidget.h"
#include "world/elements/CompositeMaterial.h"
#include "world/elements/PeriodicTable.h"

namespace {

using kvr::test::kRadiographChange;

using kvr::test::choose;
using kvr::test::field;
using kvr::test::kRadiansPerDegree;
using kvr::test::kScaleOfTwo;
using kvr::test::LinkCase;
using kvr::test::typeInto;


PeriodicTable& table() { return PeriodicTable::getInstance(true); }

// Starts each test with one component holding one mesh subcomponent, at (0, 0). The page is not
// built yet, so a test can first shape the body it will read.
class SubComponentPage : public kvr::test::ComponentPageTest {
protected:
  SubComponentPage() {
    addComponent();
    addSub();
  }
  // The page points into the base fixture's World and has to be destroyed while that World still
  // exists.
  ~SubComponentPage() override { sub.reset(); }

  // The returned reference holds only until the next part is added to the same component, as
  // push_back may move the list.
  SampleSubComponent& addSub(int32_t type = int32_t(SampleComponentType::userMeshes), std::size_t component = 0) {
    std::vector<SampleSubComponent>& parts = world.sampleComponents.at(component).sampleSubComponents;
    SampleSubComponent part;
    // The size before the push is the new part's index: the first part is named with 0, the second
    // with 1.
    part.name = defaultSubComponentName(world.sampleComponents[component].name, parts.size());
    part.sampleSubComponentType = type;
    parts.push_back(part);
    return parts.back();
  }
  SampleSubComponent& part(std::size_t index = 0) { return world.sampleComponents.at(0).sampleSubComponents.at(index); }
  ObjectSample& body(std::size_t index = 0) { return part(index).objectSample; }
  SubComponentWidget& buildSub(std::size_t index = 0) {
    sub = std::make_unique<SubComponentWidget>(&world, 0, index);
    return *sub;
  }

  QPushButton& subButton(const char* name) { return field<QPushButton>(*sub, name); }
  // Most tests do not show the page, so isVisible would be false for every child; isHidden tells
  // whether the child itself was hidden.
  bool subShows(const char* name) { return !field<QWidget>(*sub, name).isHidden(); }
  QTableWidget& transformation() { return field<QTableWidget>(*sub, "transformationTable"); }
  QTableWidget& meshes() { return field<QTableWidget>(*sub, "meshFilesTableWidget"); }
  QComboBox& combo() { return field<QComboBox>(*sub, "friendlyNameComboBox"); }
  QLineEdit& composition() { return field<QLineEdit>(*sub, "compositionEdit"); }
  SpinBox& density() { return field<SpinBox>(*sub, "densitySpinBox"); }
  // Throws when the cell has no SpinBox, as for columns 1 and 2 of the scale row while the scales
  // are linked, so a wrong cell fails the test instead of dereferencing null.
  SpinBox& cell(int row, int column) {
    auto* editor = qobject_cast<SpinBox*>(transformation().cellWidget(row, column));
    if (!editor) throw std::runtime_error("no editor in that cell");
    return *editor;
  }

  std::unique_ptr<SubComponentWidget> sub;
};

// --- Construction -------------------------------------------------------------------

TEST_F(SubComponentPage, HidesTheAddRowAndShowsTheParentLink) {
  part().bin2parent = false;
  buildSub();
  EXPECT_FALSE(subShows("addSubcomponentWidget"));
  EXPECT_TRUE(subShows("linkTransfo2Parent"));
  EXPECT_FALSE(subButton("linkTransfo2Parent").isChecked());
  EXPECT_EQ(subButton("linkTransfo2Parent").text(), "Link to parent");
  // Building the page only reads the World, so nothing may reach the bus.
  EXPECT_TRUE(bus.emitted().isEmpty());
}

class SubScaleLink : public SubComponentPage, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(SubScaleLink, FollowsTheFactorsAtConstruction) {
  body().scale = GetParam().scale;
  buildSub();
  const bool linked = GetParam().linked;
  EXPECT_EQ(subButton("lockScaleButton").isChecked(), linked);
  EXPECT_EQ(subButton("lockScaleButton").text(), linked ? "Unlink scales" : "Link scales");
  // Linked scales share one editor spanning the three columns; free ones have an editor each.
  EXPECT_EQ(transformation().columnSpan(2, 0), linked ? 3 : 1);
}

// The differences are relative to the larger of x and y.
INSTANTIATE_TEST_SUITE_P(Factors, SubScaleLink,
                         ::testing::Values(LinkCase{{0.001, 0.0010009, 0.0010009}, true},
                                           LinkCase{{0.001, 0.0011, 0.001}, false},
                                           LinkCase{{0.001, 0.001, 0.0009}, false},
                                           LinkCase{{0.003, 0.003, 0.003}, true}));

// --- Pose ---------------------------------------------------------------------------------

TEST_F(SubComponentPage, RotationIsReducedModulo360AndStoredInRadians) {
  buildSub();
  QSignalSpy changes(sub.get(), &SubComponentWidget::transformationChange);
  // 400 leaves 40 after whole turns are removed, and the cell is rewritten from the body, so it
  // shows 40 as well. The remainder keeps its sign, which is why -30 below does not become 330.
  typeInto(cell(1, 0), "400");
  EXPECT_EQ(cell(1, 0).value(), 40);
  EXPECT_DOUBLE_EQ(body().rotation.x, 40 * kRadiansPerDegree);
  typeInto(cell(1, 1), "-30");
  EXPECT_EQ(cell(1, 1).value(), -30);
  EXPECT_DOUBLE_EQ(body().rotation.y, -30 * kRadiansPerDegree);
  EXPECT_EQ(changes.count(), 2);
  // One radiograph change for each of the two edits.
  EXPECT_EQ(bus.emitted(), kRadiographChange + kRadiographChange);
  EXPECT_EQ(object().rotation, glm::dvec3(0)) << "the parent stays where it was";
}

TEST_F(SubComponentPage, LinkedScaleSetsTheThreeFactorsOfTheSubcomponentOnly) {
  buildSub();
  // The default factors are equal, so the page starts linked and the single editor in column 0
  // sets all three. The editor shows the factor times 1000: a typed 2 is stored as 0.002.
  typeInto(cell(2, 0), "2");
  EXPECT_EQ(body().scale, glm::dvec3(kScaleOfTwo));
  EXPECT_EQ(object().scale, glm::dvec3(ObjectSample::defaultScale));
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

TEST_F(SubComponentPage, LinkingScalesAsksOnceAndUnlinkingAsksNothing) {
  // Unequal factors make the page start unlinked, so the first click links. The stored radiographs
  // give the guard something to ask about.
  body().scale = glm::dvec3(0.001, 0.0011, 0.0012);
  writeStoredRadiographs();
  buildSub();
  QSignalSpy changes(sub.get(), &SubComponentWidget::transformationChange);
  answerGuard(QMessageBox::Ok);
  subButton("lockScaleButton").click();
  EXPECT_EQ(dialogs.asked().size(), 1u);
  // Linking copies x over y and z: 0.0011 and 0.0012 both become 0.001.
  EXPECT_EQ(body().scale, glm::dvec3(0.001));
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(bus.emitted(), kRadiographChange);

  // Unlinking finds three equal factors and only gives each its own editor, so the counts stay
  // where the first click left them.
  subButton("lockScaleButton").click();
  EXPECT_EQ(dialogs.asked().size(), 1u);
  EXPECT_EQ(body().scale, glm::dvec3(0.001));
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

// The link is held by the project file and changes no result: on the
// project's document, unlinking asks nothing and deletes nothing, marks the
// project modified, and one undo links the body again.
TEST_F(SubComponentPage, LinkToParentIsAChangeOfTheProject) {
  writeStoredRadiographs();
  // The linked state becomes the first entry of the history, the one the undo at the end returns
  // to.
  document.recordState();
  document.setModified(false);
  sub = std::make_unique<SubComponentWidget>(&document.world(), 0, 0);
  // The edit works in place, so this reference sees the link change after the click.
  const SampleSubComponent& linked = document.world().sampleComponents[0].sampleSubComponents[0];
  ASSERT_TRUE(linked.bin2parent);
  EXPECT_EQ(subButton("linkTransfo2Parent").text(), "Unlink to parent");

  subButton("linkTransfo2Parent").click();
  EXPECT_FALSE(linked.bin2parent);
  EXPECT_EQ(subButton("linkTransfo2Parent").text(), "Link to parent");
  EXPECT_TRUE(document.isModified());
  EXPECT_TRUE(dialogs.asked().empty());
  // The stored projections survive, since the link is not an input of the radiographs.
  EXPECT_TRUE(document.world().hasProjectionFiles());
  QJsonObject saved;
  document.world().sampleComponents[0].sampleSubComponents[0].write(saved);
  EXPECT_EQ(saved["bin2parent"], QJsonValue(false));

  document.settleState();
  // The new state may be recorded only once the event loop runs, so the test waits for the second
  // entry before stepping back.
  ASSERT_TRUE(QTest::qWaitFor([&] { return document.history().size() == 2; }, kvr::test::kPatientMs));
  ASSERT_TRUE(document.stepHistory(-1));
  // The part is looked up again because undo may have replaced the lists, leaving the earlier
  // reference dangling.
  EXPECT_TRUE(document.world().sampleComponents[0].sampleSubComponents[0].bin2parent);
  EXPECT_TRUE(dialogs.asked().empty());
}

// --- Mesh table ---------------------------------------------------------------------------

TEST_F(SubComponentPage, AShapeHasNoMeshSection) {
  // The type is set before the page is built, and the sections take it from there.
  part().sampleSubComponentType = int32_t(SampleComponentType::sphere);
  buildSub();
  EXPECT_FALSE(subShows("meshesLabel"));
  EXPECT_FALSE(subShows("addMeshButton"));
  EXPECT_FALSE(subShows("meshFilesTableWidget"));
}

TEST_F(SubComponentPage, AMeshStillLoadingShowsTheLoader) {
  // A Mesh that has read nothing stands for one still loading; its row holds a label where a
  // loaded mesh has its remove button.
  body().meshes.emplace("coming.stl", std::make_shared<Mesh>());
  buildSub();
  ASSERT_EQ(meshes().rowCount(), 1);
  EXPECT_NE(qobject_cast<QLabel*>(meshes().cellWidget(0, 0)), nullptr);
}

TEST_F(SubComponentPage, RemovingTheLastMeshLeavesARedEmptyTable) {
  body().meshes.emplace("/data/a.stl", triangleMesh({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  buildSub();
  EXPECT_EQ(meshes().styleSheet(), MeshTable::kHeaderStyle);
  QSignalSpy objects(sub.get(), &SubComponentWidget::objectsChange);
  auto* remove = qobject_cast<QPushButton*>(meshes().cellWidget(0, 0));
  ASSERT_NE(remove, nullptr);
  // The click removes the row that holds this button, so the pointer is not used afterwards.
  remove->click();
  EXPECT_TRUE(body().meshes.empty());
  EXPECT_EQ(meshes().rowCount(), 0);
  EXPECT_EQ(meshes().styleSheet(), MeshTable::kErrorStyle + MeshTable::kHeaderStyle);
  EXPECT_EQ(objects.count(), 1);
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

TEST_F(SubComponentPage, AddMeshesCarriesBothIndices) {
  // A second component with two parts makes (1, 1) a valid pair other than the fixture's own (0,
  // 0), so a page that sent fixed zeros would fail.
  addComponent();
  addSub(int32_t(SampleComponentType::userMeshes), 1);
  addSub(int32_t(SampleComponentType::userMeshes), 1);
  sub = std::make_unique<SubComponentWidget>(&world, 1, 1);
  std::vector<std::pair<size_t, size_t>> requests;
  QObject::connect(sub.get(), &SubComponentWidget::onAddMeshesToSubComponent,
                   [&requests](size_t component, size_t part) { requests.emplace_back(component, part); });
  field<QPushButton>(*sub, "addMeshButton").click();
  EXPECT_EQ(requests, (std::vector<std::pair<size_t, size_t>>{{1, 1}}));
}

TEST_F(SubComponentPage, CentreButtonAsksForTheSubcomponentsCentring) {
  buildSub();
  QSignalSpy centre(sub.get(), &SubComponentWidget::centerSubComponent);
  subButton("centerButton").click();
  EXPECT_EQ(centre.count(), 1);
}

// --- Material -------------------------------------------------------------------------------

TEST_F(SubComponentPage, AMaterialInNoCatalogueShowsCustom) {
  body().setMaterialFormula("HfNb2");
  body().setDensity(1500);
  // The model's density is a thousand times the figure in the field: 1500 is shown as 1.5.
  buildSub();
  EXPECT_EQ(combo().currentIndex(), 0);
  EXPECT_EQ(combo().currentText(), "<custom>");
  EXPECT_EQ(sub->currentMaterialIndex(), 0);
  EXPECT_EQ(composition().text(), "HfNb2");
  EXPECT_EQ(density().value(), 1.5);
}

TEST_F(SubComponentPage, GetDensityOfAnElementAsksTheGuardAndOfACompoundSaysItIsNotAvailable) {
  body().setMaterialFormula("Fe");
  body().setDensity(1000);
  writeStoredRadiographs();
  buildSub();
  // A refusal must leave both the model and the bus untouched; the same click is then repeated
  // with consent.
  answerGuard(QMessageBox::Cancel);
  subButton("autoDensityPushButton").click();
  EXPECT_EQ(body().getDensity(), 1000);
  EXPECT_TRUE(bus.emitted().isEmpty());
  answerGuard(QMessageBox::Ok);
  subButton("autoDensityPushButton").click();
  // 26 is the atomic number of iron.
  EXPECT_EQ(body().getDensity(), table().density(26));
  EXPECT_EQ(density().value(), table().density(26) / 1000);
  EXPECT_EQ(bus.emitted(), kRadiographChange);

  // The page is not refreshed, so the message below shows that the button reads the formula from
  // the model at the click.
  body().setMaterialFormula("H2O");  // changed behind the page
  dialogs.answerMessageBox(QMessageBox::Ok, "Density not available");
  subButton("autoDensityPushButton").click();
  EXPECT_EQ(dialogs.asked().back().text, "Density not available for compounds.");
  EXPECT_EQ(body().getDensity(), table().density(26));
}

TEST_F(SubComponentPage, RefusedGuardPutsTheDensityBack) {
  body().setMaterialFormula("SiO2");
  body().setDensity(2200);
  writeStoredRadiographs();
  buildSub();
  answerGuard(QMessageBox::Cancel);
  // Accepted, this would store 3000. After the refusal the field is filled from the model again
  // and goes from 3 back to 2.2.
  typeInto(density(), "3");
  EXPECT_EQ(density().value(), 2.2);
  EXPECT_EQ(body().getDensity(), 2200);
  EXPECT_TRUE(bus.emitted().isEmpty());
}

TEST_F(SubComponentPage, ChoosingCustomGivesTheModelTheDensityTheFieldShows) {
  body().setMaterial(table().getCompositeMaterial("Water"));
  buildSub();
  EXPECT_GT(sub->currentMaterialIndex(), 0);
  // Position 0 is "<custom>": the body lets go of the catalogue material but keeps its density, 1
  // in the field and 1000 in the model.
  choose(combo(), 0);
  EXPECT_FALSE(body().hasMaterial());
  EXPECT_EQ(density().value(), 1);
  EXPECT_EQ(body().getDensity(), 1000);
  EXPECT_EQ(sub->currentMaterialIndex(), 0);
}

TEST_F(SubComponentPage, EditedEntryBecomesTheSubcomponentsMaterial) {
  // The entry has to be in the table before the body can take it and before the page fills its
  // combo.
  table().addCompositeMaterial("My resin", "H8C5O2", 1190);
  body().setMaterial(table().getCompositeMaterial("My resin"));
  buildSub();
  EXPECT_TRUE(subShows("editMaterialButton"));
  answerEntryEdit("H2O", "2");
  subButton("editMaterialButton").click();
  // The entry is still found under "My resin", although the name the body reports is now "H2O".
  // The typed density 2 is stored as 2000.
  const auto entry = table().getCompositeMaterial("My resin");
  EXPECT_EQ(body().getMaterial(), entry);
  EXPECT_EQ(body().getMaterialName(), "H2O");
  EXPECT_EQ(body().getDensity(), 2000);
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

// --- 3-D view -------------------------------------------------------------------------------

TEST_F(SubComponentPage, ColourIsChosenUnderTheSubcomponentsTitleWithoutTheBus) {
  buildSub();
  QSignalSpy colour(sub.get(), &SubComponentWidget::colorChange);
  // An alpha of 51 out of 255 is the 0.2 expected in the model.
  dialogs.answerColour(QColor(255, 0, 0, 51));
  subButton("colorButton").click();
  ASSERT_EQ(dialogs.askedTitles(), QStringList({"Select subcomponent color"}));
  EXPECT_FLOAT_EQ(body().color.r, 1.0f);
  EXPECT_FLOAT_EQ(body().color.g, 0.0f);
  EXPECT_FLOAT_EQ(body().color.a, 0.2f);
  // The signal may come more than once for one choice, so only a minimum is checked. The bus stays
  // silent because colour does not affect a radiograph.
  EXPECT_GE(colour.count(), 1);
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// --- The lists changing under the page ------------------------------------------------------

TEST_F(SubComponentPage, FollowsTheSubcomponentIntoAReplacedSample) {
  addSub();
  buildSub(1);
  // What undo does: the whole sample anew, in new memory.
  std::vector<SampleComponent> restored = world.sampleComponents;
  // The copy lives in its own buffers and the move below hands them to the World, so an address
  // kept from before would point at freed memory.
  restored.reserve(16);
  restored[0].sampleSubComponents.reserve(16);
  restored[0].sampleSubComponents[1].objectSample.translation.x = 0.001;
  world.sampleComponents = std::move(restored);
  sub->updateUI();
  EXPECT_EQ(cell(0, 0).value(), 0.001);
  // The edit must land in the new list at index 1: 3 mm is stored as 0.003, and part 0 stays at 0.
  typeInto(cell(0, 0), "3 mm");
  EXPECT_DOUBLE_EQ(body(1).translation.x, 0.003);
  EXPECT_EQ(body(0).translation.x, 0);
  EXPECT_TRUE(sub->isEnabled());
}

TEST_F(SubComponentPage, ASubcomponentGoneDisablesThePage) {
  addSub();
  buildSub(1);
  // Index 1 is now past the end of a list of one.
  world.sampleComponents[0].sampleSubComponents.pop_back();
  // The page is not told of the removal. It finds out when the edit looks for its body, and then
  // disables itself without changing anything.
  typeInto(cell(0, 0), "3 mm");
  EXPECT_FALSE(sub->isEnabled());
  EXPECT_TRUE(bus.emitted().isEmpty());
  // The button is disabled along with its page, so the click does nothing, and the remaining part
  // keeps its link.
  subButton("linkTransfo2Parent").click();
  EXPECT_TRUE(part(0).bin2parent);
}

// --- Language --------------------------------------------------------------------------------

TEST_F(SubComponentPage, ALanguageChangeTranslatesTheFormAndKeepsTheToggleStates) {
  buildSub();
  sub->show();
  // Only texts of the "ComponentForm" context get brackets. The toggles' texts come from other
  // contexts, so they stay plain if the page rewrites them after the form.
  kvr::test::BracketTranslator translator("ComponentForm");
  const QLabel& label = field<QLabel>(*sub, "meshesLabel");
  QCoreApplication::installTranslator(&translator);
  // The language change reaches the page through the event loop, so the label is awaited, not read
  // at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return label.text() == "[Meshes]"; })) << label.text().toStdString();
  EXPECT_EQ(subButton("linkTransfo2Parent").text(), "Unlink to parent") << "still bound to the parent";
  EXPECT_EQ(subButton("lockScaleButton").text(), "Unlink scales");
  // Removing the translator sends a second language change, which brings the plain text back.
  QCoreApplication::removeTranslator(&translator);
  EXPECT_TRUE(QTest::qWaitFor([&] { return label.text() == "Meshes"; }));
}

}  // namespace
