// The transformation table, the scale link, the size row and the mesh table
// of the component page, and the page's way of finding its component when the
// World's component list changes under it.

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <functional>
#include <cmath>
#include <limits>

#include "common/mesh/Mesh.h"
#include "interface/document/StateDifference.h"
#include "interface/testing/EventWait.h"
#include "interface/document/ProjectDocument.h"
#include "interface/widgets/AxisColours.h"
#include "interface/widgets/SpinBox.h"
#include "interface/widgets/SpinBoxText.h"
#include "interface/worldWidget/ComponentTestSupport_test.h"
#include "interface/worldWidget/MeshTable.h"
#include "interface/worldWidget/TransformationTable.h"
#include "runs/SeriesRecord.h"
#include "runs/SeriesTestSupport_test.h"

namespace {

using kvr::test::kRadiographChange;

using kvr::test::field;
using kvr::test::kRadiansPerDegree;
using kvr::test::kScaleOfTwo;
using kvr::test::LinkCase;
using kvr::test::typeInto;


// Drives the component page through its own widgets and checks the stored component, the cells
// shown, and the signals and bus changes sent out. A test usually prepares the model, builds the
// page on it and then types or clicks; a model changed after that is shown again through
// updateUI(). Where stored radiographs exist, a real change is asked about first, so the answer is
// set before the edit. Translations are stored in metres, rotations in radians, and a scale shown
// as 1 is stored as 0.001.
class ComponentTables : public kvr::test::ComponentPageTest {
protected:
  ComponentTables() { addComponent(); }

  QTableWidget& table() { return field<QTableWidget>(*page, "transformationTable"); }
  QTableWidget& meshes() { return field<QTableWidget>(*page, "meshFilesTableWidget"); }
  // Rows 0 to 2 are translation, rotation and scale. A cell without a spin box throws, which fails
  // the test with a message instead of dereferencing null; with linked scales this is the case for
  // columns 1 and 2 of the scale row.
  SpinBox& cell(int row, int column) {
    auto* editor = qobject_cast<SpinBox*>(table().cellWidget(row, column));
    if (!editor) throw std::runtime_error("no editor in that cell");
    return *editor;
  }
  // The size row holds plain table items, not editors, so cell() cannot read it.
  QString sizeText(int column) { return table().item(3, column)->text(); }
  // Writes straight into the model, past the page and its guard, so it is called before build().
  // The path is the key under which the mesh is stored.
  void addMesh(const char* path, std::shared_ptr<Mesh> mesh, std::size_t index = 0) {
    world.sampleComponents.at(index).objectSample.meshes.emplace(path, std::move(mesh));
  }
};

// --- Link state -----------------------------------------------------------------

class ScaleLink : public ComponentTables, public ::testing::WithParamInterface<LinkCase> {
protected:
  // Linked scales are one editor in column 0 spanning three columns; unlinked ones have an editor
  // per axis. The button's check mark, its text, the span and the editors must agree, or a typed
  // value would go to other axes than the page suggests. A stored 0.002 must show as 2.
  void expectLinkOfTheFactors() {
    const bool linked = GetParam().linked;
    EXPECT_EQ(button("lockScaleButton").isChecked(), linked);
    EXPECT_EQ(button("lockScaleButton").text(), linked ? "Unlink scales" : "Link scales");
    EXPECT_EQ(table().columnSpan(2, 0), linked ? 3 : 1);
    EXPECT_EQ(table().cellWidget(2, 1) != nullptr, !linked);
    EXPECT_EQ(cell(2, 0).value(), GetParam().scale.x * 1000);
    if (!linked) EXPECT_EQ(cell(2, 1).value(), GetParam().scale.y * 1000);
  }
};

TEST_P(ScaleLink, FollowsTheFactorsAtConstruction) {
  object().scale = GetParam().scale;
  build();
  expectLinkOfTheFactors();
}

// An undo or a redo restores factors the page did not link or unlink: the
// refreshed page links them as a page built on them does.
TEST_P(ScaleLink, FollowsTheFactorsAfterARefresh) {
  // Starts in the opposite link state, so the refresh has to switch it: a linked case begins with
  // unequal factors and an unlinked one with equal factors. With the same state before and after,
  // a refresh that ignored the link would pass.
  object().scale = GetParam().linked ? glm::dvec3(0.001, 0.006, 0.001) : glm::dvec3(0.001);
  build();
  object().scale = GetParam().scale;
  page->updateUI();
  expectLinkOfTheFactors();
  // Showing restored factors is not an edit, so the refresh must not announce a change.
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// The first case differs by 0.05 percent and still counts as linked, while 10 percent does not.
// The third case differs in z alone, so comparing just x and y would not be enough.
INSTANTIATE_TEST_SUITE_P(Factors, ScaleLink,
                         ::testing::Values(LinkCase{{0.001, 0.0010005, 0.001}, true},
                                           LinkCase{{0.001, 0.0011, 0.001}, false},
                                           LinkCase{{0.001, 0.001, 0.0011}, false},
                                           LinkCase{{0.002, 0.002, 0.002}, true}));

// --- Axis headers ------------------------------------------------------------------

// X, Y and Z are written in the colours of the 3-D view's arrows: the pixel
// of each header's text farthest from the header's ground has its axis's hue.
TEST_F(ComponentTables, TheAxisHeadersAreDrawnInTheColoursOfTheTriad) {
  build();
  page->resize(page->sizeHint());
  QHeaderView& header = *table().horizontalHeader();
  const QImage image = header.grab().toImage();
  ASSERT_FALSE(image.isNull());
  // A pixel next to the corner is taken as the background, away from the header text.
  const QColor ground = image.pixelColor(1, 1);
  const auto distance = [](const QColor& a, const QColor& b) {
    // Sum of the three channel differences, from 0 for equal colours to 765 between black and
    // white.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
  };
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    const int left = header.sectionViewportPosition(axis);
    QColor text = ground;
    // The section is clipped to the grabbed image, since pixels outside it cannot be read. The
    // search starts from the background colour at distance 0, so a header without text stays there
    // and fails the check for 150 below.
    for (int x = std::max(left, 0); x < std::min(left + header.sectionSize(axis), image.width()); ++x)
      for (int y = 0; y < image.height(); ++y)
        if (distance(image.pixelColor(x, y), ground) > distance(text, ground)) text = image.pixelColor(x, y);
    const QColor expected = axiscolours::of(axis);
    EXPECT_GT(distance(text, ground), 150) << "no text drawn";
    // Hue is an angle, so the shorter way round counts: 355 against 5 differs by 350, and 360 -
    // 350 gives the real 10. Comparing hue rather than the exact colour leaves room for smoothed
    // glyph edges blended with the background.
    const int hues = std::abs(text.hslHue() - expected.hslHue());
    EXPECT_LT(std::min(hues, 360 - hues), 20) << text.name().toStdString() << " for " << expected.name().toStdString();
  }
}

// --- Cell edits --------------------------------------------------------------------

TEST_F(ComponentTables, EachRowHasItsEditors) {
  // Unequal factors keep the scales unlinked; linked ones would leave no editor in columns 1 and 2
  // for the loop below.
  object().scale = glm::dvec3(0.001, 0.0011, 0.001);
  build();
  constexpr double kLowest = std::numeric_limits<double>::lowest();
  constexpr double kHighest = std::numeric_limits<double>::max();
  for (int column = 0; column < 3; ++column) {
    kvr::test::expectFieldLook(cell(0, column), {spinbox::kPrefixWithCenti, "m", kLowest, kHighest, 6, false});
    kvr::test::expectFieldLook(cell(1, column), {spinbox::kFixed, QString(QChar(0x00B0)), kLowest, kHighest, 6, false});
    EXPECT_EQ(cell(1, column).singleStep(), 1);
    // Unlike the two rows above, a scale has a positive lower bound, so neither zero nor a
    // negative factor fits its range.
    kvr::test::expectFieldLook(cell(2, column), {spinbox::kShorter, "", 1e-20, kHighest, 6, true});
    EXPECT_EQ(cell(2, column).alignment(), Qt::AlignCenter);
  }
  for (int column = 0; column < 3; ++column) {
    const QTableWidgetItem* size = table().item(3, column);
    // The sizes follow from the meshes and the scale, so the row can be neither edited nor
    // entered.
    EXPECT_FALSE(size->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(size->flags() & Qt::ItemIsEnabled);
  }
  EXPECT_EQ(table().verticalHeaderItem(0)->text(), "Translation");
  EXPECT_EQ(table().verticalHeaderItem(3)->text(), "Size");
}

// The remainder keeps the sign of what was typed: 370 gives 10, and -370 gives -10 rather than
// 350. The cell shows degrees while the model gets radians.
TEST_F(ComponentTables, RotationIsReducedModulo360KeepingItsSign) {
  build();
  typeInto(cell(1, 0), "370");
  EXPECT_EQ(cell(1, 0).value(), 10);
  EXPECT_DOUBLE_EQ(object().rotation.x, 10 * kRadiansPerDegree);
  typeInto(cell(1, 2), "-370");
  EXPECT_EQ(cell(1, 2).value(), -10);
  EXPECT_DOUBLE_EQ(object().rotation.z, -10 * kRadiansPerDegree);
  // The bus record covers both edits, so the sum of two stands for one change per edit.
  EXPECT_EQ(bus.emitted(), kRadiographChange + kRadiographChange);
}

TEST_F(ComponentTables, TranslationIsStoredInMetres) {
  build();
  // The spy needs an existing page, hence its place after build(); it counts just what the edit
  // below sends.
  QSignalSpy changes(page.get(), &ComponentWidget::transformationChange);
  typeInto(cell(0, 1), "5 mm");
  EXPECT_DOUBLE_EQ(object().translation.y, 0.005);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

// Typing 2 over the default 1 doubles the component, so a body bound to it must double its
// distance, 0.001 to 0.002, and its own scale. The component's factors are compared exactly, the
// carried values with a tolerance because they come out of a calculation.
TEST_F(ComponentTables, LinkedScaleSetsTheThreeFactorsAndCarriesABoundSubcomponent) {
  SampleSubComponent bound;
  bound.objectSample.translation = glm::dvec3(0.001, 0, 0);
  world.sampleComponents[0].sampleSubComponents.push_back(bound);
  build();
  QSignalSpy changes(page.get(), &ComponentWidget::transformationChange);
  typeInto(cell(2, 0), "2");
  EXPECT_EQ(object().scale, glm::dvec3(kScaleOfTwo));
  const ObjectSample& sub = world.sampleComponents[0].sampleSubComponents[0].objectSample;
  EXPECT_NEAR(sub.translation.x, 0.002, 1e-9) << "the bound body keeps its place relative to the component";
  EXPECT_NEAR(sub.scale.x, 2 * ObjectSample::defaultScale, 1e-9);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

// On the project's document, with a sphere bound to the component as the
// example has it: unlinking and linking the scales again, or typing a whole
// turn, places every body where it was. Nothing is asked, nothing marked,
// nothing deleted, and the bound sphere keeps its very values.
TEST_F(ComponentTables, RelinkingTheScalesOrAWholeTurnChangesNothingStored) {
  object().scale = glm::dvec3(0.002);
  object().translation = glm::dvec3(0.0003, -0.0007, 0.0011);
  object().rotation = glm::dvec3(0.1, 40 * kRadiansPerDegree, -0.3);
  SampleSubComponent sphere;
  sphere.bin2parent = true;
  sphere.objectSample.scale = glm::dvec3(0.002);
  sphere.objectSample.translation = glm::dvec3(0.0005, 0.0001, -0.0002);
  sphere.objectSample.rotation = glm::dvec3(0.2, 0, 0.4);
  world.sampleComponents[0].sampleSubComponents.push_back(sphere);
  // With radiographs on disk, a change wrongly taken for real would ask a question or delete
  // files, and so be noticed below.
  writeStoredRadiographs();
  // The state is recorded and the modified mark cleared before the page acts, so that a mark found
  // later can come from the clicks and the typing alone.
  document.recordState();
  document.setModified(false);
  page = std::make_unique<ComponentWidget>(&document.world(), 0);
  // A full copy, since the document's World is the very object the page edits.
  const World before = document.world();

  // The first click unlinks and the second links again. The three factors are equal at 0.002, so
  // linking has nothing to even out.
  button("lockScaleButton").click();
  button("lockScaleButton").click();
  EXPECT_TRUE(button("lockScaleButton").isChecked());
  // 400 - 360 is 40, the angle the component already has about y, so the stored radians must stay
  // as they are.
  typeInto(cell(1, 1), "400");
  // Removal of files may still be running after the edit; without this wait the check that they
  // exist could pass too early.
  ASSERT_TRUE(document.waitForRemovals(5000));

  EXPECT_TRUE(dialogs.asked().empty()) << dialogs.askedTitles().join(", ").toStdString();
  EXPECT_FALSE(document.isModified());
  EXPECT_TRUE(document.world().hasProjectionFiles());
  const ObjectSample& bound = document.world().sampleComponents[0].sampleSubComponents[0].objectSample;
  // Exact comparison on purpose: carrying the sphere along through a calculation and back could
  // change the last digits, which would count as a different set-up.
  EXPECT_EQ(bound.scale, sphere.objectSample.scale);
  EXPECT_EQ(bound.translation, sphere.objectSample.translation);
  EXPECT_EQ(bound.rotation, sphere.objectSample.rotation);
  EXPECT_TRUE(document::differenceBetween(before, document.world()).none());
}

// A series recorded from the example's sphere with a rod bound to it; the
// pages show the sphere turned or scaled since. Typing the value the series
// had gives its set-up back to the last digit: nothing is asked, nothing is
// deleted, and the series is current again (a scale of 10 is the file's 0.01,
// not 10 x a single-precision 0.001; a turn of 30 degrees and back leaves the
// bound rod's 0.002).
struct TypedBackCase {
  const char* name;
  // The change made to the component after the series was recorded; row, column and back then say
  // which cell is typed into and with what text to undo it.
  std::function<void(SampleComponent&)> since;
  int row, column;
  const char* back;
};

// GoogleTest finds this overload by its name and prints the case's name instead of the raw bytes
// of the struct.
void PrintTo(const TypedBackCase& c, std::ostream* out) { *out << c.name; }

class TypedBack : public ComponentTables, public ::testing::WithParamInterface<TypedBackCase> {};

TEST_P(TypedBack, MakesTheSeriesCurrentAgain) {
  object().scale = glm::dvec3(0.01);
  object().translation = glm::dvec3(0.001, 0.0, 0.0);
  SampleSubComponent rod;
  rod.bin2parent = true;
  rod.objectSample.scale = glm::dvec3(0.002, 0.002, 0.012);
  rod.objectSample.translation = glm::dvec3(0.0015, -0.0005, 0.0003);
  world.sampleComponents[0].sampleSubComponents.push_back(rod);
  // A copy of the set-up as recorded, kept as the reference for the comparisons at the end.
  const World series = world;
  runs::test::fakeRun(series, world.projectionsDirectory, 1.0f, runs::SeriesEnd::Whole);
  // Changes the model directly and not through the page, so no question is asked yet and the
  // series is left in place.
  GetParam().since(document.world().sampleComponents[0]);
  document.recordState();
  document.setModified(false);
  document.projectionFiles().present(document.world());
  // The listing of the files arrives later, so the event loop runs until it is there or the time
  // is up. The page is built after that, with the listing at hand.
  ASSERT_TRUE(QTest::qWaitFor([&] { return document.projectionFiles().listingFor(document.world()) != nullptr; },
                              kvr::test::kPatientMs));
  // The series must first count as belonging to another set-up, otherwise the same check at the
  // end would prove nothing.
  ASSERT_TRUE(runs::seriesCheck(world.projectionsDirectory, document.world()).otherSetUp);
  page = std::make_unique<ComponentWidget>(&document.world(), 0);

  typeInto(cell(GetParam().row, GetParam().column), GetParam().back);
  ASSERT_TRUE(document.waitForRemovals(kvr::test::kPatientMs));

  EXPECT_TRUE(dialogs.asked().empty()) << dialogs.askedTitles().join(", ").toStdString();
  EXPECT_TRUE(document.world().hasProjectionFiles());
  const SampleComponent& sphere = document.world().sampleComponents[0];
  // Equality to the last bit is needed here and in the lines below, for the rod as well as the
  // sphere.
  EXPECT_EQ(sphere.objectSample.scale, series.sampleComponents[0].objectSample.scale);
  EXPECT_EQ(sphere.objectSample.rotation, series.sampleComponents[0].objectSample.rotation);
  EXPECT_EQ(sphere.sampleSubComponents[0].objectSample.scale, rod.objectSample.scale);
  EXPECT_EQ(sphere.sampleSubComponents[0].objectSample.translation, rod.objectSample.translation);
  EXPECT_EQ(sphere.sampleSubComponents[0].objectSample.rotation, rod.objectSample.rotation);
  EXPECT_FALSE(runs::seriesCheck(world.projectionsDirectory, document.world()).otherSetUp);
}

// In the first case row 1 column 0 takes the x rotation from 30 degrees back to 0; in the second
// the scale goes from 0.02, shown as 20, back to 10. The last argument names the instances, so the
// names may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TypedBack,
    ::testing::Values(
        TypedBackCase{"turnedBack", [](SampleComponent& c) { c.setRotationX(30 * kRadiansPerDegree); }, 1, 0, "0"},
        TypedBackCase{"scaledBack", [](SampleComponent& c) { c.setScale(0.02); }, 2, 0, "10"}),
    [](const auto& info) { return std::string(info.param.name); });

// Linked once, then an undo gives back factors that differ: an axis typed
// then changes that axis alone, not the two others with it.
TEST_F(ComponentTables, AnAxisTypedAfterAnUndoChangesThatAxisAlone) {
  // Built with equal factors, the page starts linked. Column 2 has an editor of its own only after
  // updateUI() has seen the unequal factors, and a link state kept from before would write 0.003
  // to all three axes.
  build();
  object().scale = glm::dvec3(0.001, 0.006, 0.001);
  page->updateUI();
  typeInto(cell(2, 2), "3");
  EXPECT_EQ(object().scale, glm::dvec3(0.001, 0.006, 0.003));
}

TEST_F(ComponentTables, UnlinkedScaleSetsOneAxis) {
  object().scale = glm::dvec3(0.001, 0.0011, 0.001);
  build();
  typeInto(cell(2, 2), "2");
  EXPECT_EQ(object().scale, glm::dvec3(0.001, 0.0011, kScaleOfTwo));
}

TEST_F(ComponentTables, RefusedGuardShowsTheModelAgain) {
  writeStoredRadiographs();
  build();
  // The question comes up while the edit is being handled, so its answer has to be ready
  // beforehand.
  answerGuard(QMessageBox::Cancel);
  typeInto(cell(0, 0), "7 mm");
  EXPECT_EQ(object().translation.x, 0);
  // The cell must drop the typed 7 mm too, or the page would show a value the model does not hold.
  EXPECT_EQ(cell(0, 0).value(), 0);
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// --- Linking and unlinking -------------------------------------------------------------

TEST_F(ComponentTables, UnlinkingWritesAndAsksNothing) {
  // Radiographs are stored so that a needless question would show up in the dialogs asked.
  writeStoredRadiographs();
  build();
  QSignalSpy changes(page.get(), &ComponentWidget::transformationChange);
  button("lockScaleButton").click();
  EXPECT_FALSE(button("lockScaleButton").isChecked());
  EXPECT_EQ(button("lockScaleButton").text(), "Link scales");
  EXPECT_EQ(table().columnSpan(2, 0), 1);
  // Columns 1 and 2 get editors of their own, filled from the unchanged factors: 0.001 shows as 1.
  for (int column = 0; column < 3; ++column) EXPECT_EQ(cell(2, column).value(), 1) << column;
  EXPECT_EQ(object().scale, glm::dvec3(ObjectSample::defaultScale));
  EXPECT_EQ(changes.count(), 0);
  EXPECT_TRUE(bus.emitted().isEmpty());
  EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(ComponentTables, LinkingAsksOnceAndMakesTheFactorsEqual) {
  object().scale = glm::dvec3(0.001, 0.0011, 0.0012);
  writeStoredRadiographs();
  build();
  QSignalSpy changes(page.get(), &ComponentWidget::transformationChange);
  answerGuard(QMessageBox::Ok);
  button("lockScaleButton").click();
  EXPECT_EQ(dialogs.asked().size(), 1u);
  // The x factor is the one kept; y and z, 0.0011 and 0.0012 before, take its value.
  EXPECT_EQ(object().scale, glm::dvec3(0.001));
  EXPECT_EQ(table().columnSpan(2, 0), 3);
  EXPECT_EQ(table().cellWidget(2, 1), nullptr);
  EXPECT_EQ(button("lockScaleButton").text(), "Unlink scales");
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

TEST_F(ComponentTables, RefusedLinkLeavesTheFactorsAndTheButton) {
  object().scale = glm::dvec3(0.001, 0.0011, 0.0012);
  writeStoredRadiographs();
  build();
  answerGuard(QMessageBox::Cancel);
  button("lockScaleButton").click();
  // A click toggles a checkable button by itself, so after a refusal the page has to set it back
  // to unchecked.
  EXPECT_FALSE(button("lockScaleButton").isChecked());
  EXPECT_EQ(object().scale, glm::dvec3(0.001, 0.0011, 0.0012));
  EXPECT_NE(table().cellWidget(2, 2), nullptr);
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// --- Size row ------------------------------------------------------------------------------

TEST_F(ComponentTables, SizeRowShowsTheExtentsAndSetsTheTranslationStep) {
  object().scale = glm::dvec3(0.001);
  // The corners are in the file's units: 12.5 times the scale 0.001 is 0.0125 m, shown as 12.5 mm.
  // The triangle is flat, so its z extent is a plain zero.
  addMesh("plate.stl", triangleMesh({0, 0, 0}, {12.5f, 0, 0}, {0, 3, 0}));
  build();
  EXPECT_EQ(sizeText(0), "12.5 mm");
  EXPECT_EQ(sizeText(1), "3 mm");
  EXPECT_EQ(sizeText(2), "0 m");
  // The largest extent sets one step for all three axes: a hundredth of 0.0125 is 1.25e-4, whose
  // nearest power of ten is 1e-4.
  for (int column = 0; column < 3; ++column) EXPECT_DOUBLE_EQ(cell(0, column).singleStep(), 1e-4);
}

struct StepCase {
  double dx, dy, dz, step;
};

class TranslationStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(TranslationStep, IsTheNearestPowerOfTenOfAHundredthOfTheLargestExtent) {
  const StepCase c = GetParam();
  EXPECT_DOUBLE_EQ(TransformationTable::translationStep(c.dx, c.dy, c.dz), c.step);
}

// Nearest is meant on the logarithmic scale: 0.03162 / 100 has a logarithm of about -3.50004, just
// on the side of -4, hence 1e-4. Extents of zero have no finite logarithm and must still give a
// small positive step.
INSTANTIATE_TEST_SUITE_P(Extents, TranslationStep,
                         ::testing::Values(StepCase{0.0125, 0.003, 0, 1e-4}, StepCase{0, 0, 0, 1e-22},
                                           StepCase{0.5, 2.0, 1.0, 1e-2}, StepCase{0, 0.03162, 0, 1e-4}));

TEST_F(ComponentTables, MeshesStillLoadingGiveAnEmptySizeAndTheLoader) {
  // An empty Mesh stands for one whose triangles have not arrived yet.
  addMesh("coming.stl", std::make_shared<Mesh>());
  build();
  for (int column = 0; column < 3; ++column) EXPECT_EQ(sizeText(column), "0 m");
  // A mesh without points has no extent to derive a step from, yet the spin box needs a finite
  // step above zero to move at all.
  EXPECT_TRUE(std::isfinite(cell(0, 0).singleStep()));
  EXPECT_GT(cell(0, 0).singleStep(), 0);
  ASSERT_EQ(meshes().rowCount(), 1);
  // While loading, column 0 holds a label in the place where a loaded mesh has its remove button.
  EXPECT_NE(qobject_cast<QLabel*>(meshes().cellWidget(0, 0)), nullptr);
}

// --- Mesh table -----------------------------------------------------------------------------

TEST_F(ComponentTables, MeshRowsShowCountsFileNameAndRemoveButton) {
  // Added as b, then a, so the rows below show that the table goes by path and not by order of
  // insertion.
  addMesh("/data/parts/b.stl", triangleMesh({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  addMesh("/data/parts/a.stl", triangleMesh({0, 0, 0}, {2, 0, 0}, {0, 2, 0}));
  build();
  ASSERT_EQ(meshes().rowCount(), 2);
  EXPECT_EQ(meshes().item(0, 3)->text(), "a.stl");
  // The cell shows the bare file name; the full path stays available in the tool tip.
  EXPECT_EQ(meshes().item(0, 3)->toolTip(), "/data/parts/a.stl");
  EXPECT_EQ(meshes().item(1, 3)->text(), "b.stl");
  EXPECT_EQ(meshes().item(0, 1)->text(), "1");
  EXPECT_EQ(meshes().item(0, 2)->text(), "3");
  auto* remove = qobject_cast<QPushButton*>(meshes().cellWidget(0, 0));
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->toolTip(), "Remove mesh");
  EXPECT_EQ(meshes().styleSheet(), MeshTable::kHeaderStyle);
  EXPECT_EQ(meshes().minimumHeight(), meshes().maximumHeight());
}

TEST_F(ComponentTables, RemovingAMeshTellsTheSceneAndTheBusOnce) {
  addMesh("/data/a.stl", triangleMesh({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  build();
  QSignalSpy objects(page.get(), &ComponentWidget::objectsChange);
  // No radiographs are stored here, so the removal goes ahead without a question. The button is
  // part of the row being removed, so its pointer is not kept for later use.
  qobject_cast<QPushButton*>(meshes().cellWidget(0, 0))->click();
  EXPECT_TRUE(object().meshes.empty());
  EXPECT_EQ(meshes().rowCount(), 0);
  EXPECT_EQ(objects.count(), 1);
  EXPECT_EQ(bus.emitted(), kRadiographChange);
  // The error style comes in front of the header style, and the order matters because the two
  // strings are compared as one.
  EXPECT_EQ(meshes().styleSheet(), MeshTable::kErrorStyle + MeshTable::kHeaderStyle) << "a component without mesh";
}

TEST_F(ComponentTables, RefusedMeshRemovalKeepsTheMesh) {
  addMesh("/data/a.stl", triangleMesh({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  writeStoredRadiographs();
  build();
  answerGuard(QMessageBox::Cancel);
  // The guard must be asked before the mesh is erased; a refusal then leaves the model, the row
  // and the bus untouched.
  qobject_cast<QPushButton*>(meshes().cellWidget(0, 0))->click();
  EXPECT_EQ(object().meshes.size(), 1u);
  EXPECT_EQ(meshes().rowCount(), 1);
  EXPECT_TRUE(bus.emitted().isEmpty());
}

TEST_F(ComponentTables, AShapeComponentHasNoMeshSection) {
  // The type is set before build(), so the page is created for a sphere from the start.
  world.sampleComponents[0].sampleComponentType = int32_t(SampleComponentType::sphere);
  build();
  EXPECT_FALSE(shows("meshesLabel"));
  EXPECT_FALSE(shows("addMeshButton"));
  EXPECT_FALSE(shows("meshFilesTableWidget"));
}

// --- The component list changing under the page ---------------------------------------------------

TEST_F(ComponentTables, FollowsTheComponentIntoAReplacedList) {
  addComponent();
  build(1);
  // What undo does: a new list, in new memory.
  std::vector<SampleComponent> restored = world.sampleComponents;
  // Growing the capacity moves the copied elements, and the move below hands that memory to the
  // World. A pointer or reference to a component taken at construction would then dangle, so the
  // page has to look its component up again.
  restored.reserve(16);
  world.sampleComponents = std::move(restored);
  typeInto(cell(0, 0), "3 mm");
  EXPECT_DOUBLE_EQ(world.sampleComponents[1].objectSample.translation.x, 0.003);
  // The edit must reach the second component, the one the page was built for, and leave the first
  // alone.
  EXPECT_EQ(world.sampleComponents[0].objectSample.translation.x, 0);
  EXPECT_TRUE(page->isEnabled());
}

TEST_F(ComponentTables, AComponentGoneFromTheListDisablesThePage) {
  addComponent();
  build(1);
  // Removes the very component the page shows. The edit that follows must find that out, write
  // nothing, and not fall back on the component that is left.
  world.sampleComponents.pop_back();
  typeInto(cell(0, 0), "3 mm");
  EXPECT_FALSE(page->isEnabled());
  EXPECT_TRUE(bus.emitted().isEmpty());
  // A refresh must also cope with the missing component, and still leave the remaining one as it
  // was.
  page->updateUI();
  EXPECT_EQ(world.sampleComponents[0].objectSample.translation.x, 0);
}

}  // namespace
