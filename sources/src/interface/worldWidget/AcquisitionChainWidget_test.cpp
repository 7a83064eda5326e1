// The geometry and acquisition page: its fields, what each edit writes to the
// World and tells the bus, the large-image warning, the guard, the coupled
// distances, the pixel sizes, refreshing and the drawing.

#include "interface/worldWidget/AcquisitionChainWidget.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <tuple>

#include "interface/testing/EventWait.h"
#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/EditorTestSupport.h"
#include "runs/SeriesRecord.h"
#include "runs/SeriesTestSupport_test.h"

namespace {

using kvr::test::kCountChange;
using kvr::test::kRadiographChange;

using kvr::test::field;
using kvr::test::typeInto;

// What the label shows (a null pixmap when none).
QPixmap shownPixmap(const QLabel& label) { return label.pixmap(Qt::ReturnByValue); }

// The page keeps its own kHighest in an unnamed namespace, so the tests need this copy. The two
// must stay equal: the field table and the parallel-beam edits compare maxima against it exactly.
constexpr double kHighest = std::numeric_limits<double>::max();
// Queued answers are matched with this title, so it has to be the source text confirmLargeImage
// passes to tr(), as shown with no translator installed.
const QString kLargeTitle = "Large memory allocation";

enum Beam { Cone, Parallel };

// Source types that make the page treat the beam as cone or parallel.
void setBeam(World& world, Beam beam) { world.source.type = beam == Cone ? 1 : 0; }

// The World values the page shows, with the texts of the fields that have units.
struct Values {
  // The cases fill this aggregate by position, and neighbours of one type can be swapped without a
  // compiler error. Keep the member order and the initialiser lists in step.
  std::int32_t width, height;
  double d0, d1, startingAngle, angleRange;
  std::int32_t n, Nrefs, Ndarks;
  double exposureTime;
  std::int32_t accumulation;
  bool averageAccumulation;
  // Written out by hand, not computed, so that rounding, prefix and unit are checked as well. The
  // total and the frame rate have no World member; their texts follow from d0 + d1 and 1 /
  // exposureTime.
  QString d0Text, d1Text, totalText, exposureText, frameRateText;

  // Assigning one tuple of references to another copies member by member, so both lists must name
  // the members in the same order. The beam is not part of it: a test that needs a given one calls
  // setBeam as well.
  void writeTo(World& w) const {
    std::tie(w.width, w.height, w.d0, w.d1, w.startingAngle, w.angleRange) =
        std::tie(width, height, d0, d1, startingAngle, angleRange);
    std::tie(w.n, w.Nrefs, w.Ndarks, w.exposureTime, w.accumulation, w.averageAccumulation) =
        std::tie(n, Nrefs, Ndarks, exposureTime, accumulation, averageAccumulation);
  }
};

// The base fixture supplies the World, the recorded bus and the scripted dialogs. The accessors
// are public because the check functions in the edit table call them from outside the class.
class AcquisitionPage : public kvr::test::EditorPageTest {
public:
  // Looks the field up by its object name in the form, on the page build() made. Before build()
  // the page pointer is null and must not be dereferenced.
  SpinBox& spin(const char* name) { return field<SpinBox>(*page, name); }
  QString text(const char* name) { return field<QLineEdit>(*page, name).text(); }

  // Fields with a prefixed unit are compared by their text, as they show fewer digits than the
  // World may hold; plain numbers and angles are compared by value.
  void expectShows(const Values& v) {
    EXPECT_EQ(spin("widthSpinBox").value(), v.width);
    EXPECT_EQ(spin("heightSpinBox").value(), v.height);
    EXPECT_EQ(spin("sourceSampleDistanceSpinBox").text(), v.d0Text);
    EXPECT_EQ(spin("sampleDetectorDistanceSpinBox").text(), v.d1Text);
    EXPECT_EQ(spin("sourceDetectorDistanceSpinBox").text(), v.totalText);
    EXPECT_EQ(spin("startAngleSpinBox").value(), v.startingAngle);
    EXPECT_EQ(spin("angleRangeSpinBox").value(), v.angleRange);
    EXPECT_EQ(spin("numberProjectionsSpinBox").value(), v.n);
    EXPECT_EQ(spin("numberReferencesSpinBox").value(), v.Nrefs);
    EXPECT_EQ(spin("numberDarksSpinBox").value(), v.Ndarks);
    EXPECT_EQ(spin("exposureSpinBox").text(), v.exposureText);
    EXPECT_EQ(spin("frameRateSpinBox").text(), v.frameRateText);
    EXPECT_EQ(spin("accumulationSpinBox").value(), v.accumulation);
    EXPECT_EQ(field<QCheckBox>(*page, "averageAccumulationCheckBox").isChecked(), v.averageAccumulation);
  }

protected:
  // Null until build(), so that a test can prepare the World before the constructor reads it. The
  // page keeps a bare pointer to the World; as a member of the derived class it is destroyed
  // before the base fixture's members.
  std::unique_ptr<AcquisitionChainWidget> page;

  AcquisitionChainWidget& build() {
    page = std::make_unique<AcquisitionChainWidget>(&world);
    return *page;
  }
};

// --- Field set-up ---------------------------------------------------------

struct SetUpCase {
  // Serves both as the object name to look up and as the name of the generated test, so it must be
  // unique in the suite and made of letters, digits and underscores.
  const char* field;
  kvr::test::FieldLook look;
};

// GoogleTest finds this overload by argument lookup and uses it in its reports; without one it
// would print the bytes of the struct.
void PrintTo(const SetUpCase& c, std::ostream* out) { *out << c.field; }

class FieldSetUp : public AcquisitionPage, public ::testing::WithParamInterface<SetUpCase> {};

// The parallel beam keeps the two partial distances free of an upper limit, so their rows can
// expect kHighest. In a cone beam the maximum would depend on the total.
TEST_P(FieldSetUp, ModeUnitRangePrecisionAndStep) {
  setBeam(world, Parallel);
  build();
  kvr::test::expectFieldLook(spin(GetParam().field), GetParam().look);
}

const QString kDegree = QString(QChar(0x00B0));
// The largest 32-bit signed integer, which a double holds exactly. The count fields stop here
// because the World stores counts in 32 bits.
constexpr double kInt32Max = 2147483647.0;

// Where setUpFields gives a precision, the fifth number is three more: 2 gives 5, and the 0 of the
// references field gives 3. The total's minimum is the double just above the World's d0 of 0.3, a
// limit that is set in a parallel beam too. The exposure and frame rate minima are the smallest
// normal double.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldSetUp,
    ::testing::Values(SetUpCase{"widthSpinBox", {5, "", 8, 8192, 5, false}},
                      SetUpCase{"heightSpinBox", {5, "", 8, 8192, 5, false}},
                      // Parallel beam: the distances have no common total.
                      SetUpCase{"sourceSampleDistanceSpinBox", {3, "m", 1e-20, kHighest, 5, true}},
                      SetUpCase{"sampleDetectorDistanceSpinBox", {3, "m", 1e-20, kHighest, 5, true}},
                      SetUpCase{"sourceDetectorDistanceSpinBox", {3, "m", std::nextafter(0.3, 1.0), kHighest, 5, true}},
                      SetUpCase{"startAngleSpinBox", {0, kDegree, 0, 360, 5, false}},
                      SetUpCase{"angleRangeSpinBox", {0, kDegree, 0, kHighest, 5, false}},
                      SetUpCase{"numberProjectionsSpinBox", {5, "", 2, kInt32Max, 5, false}},
                      SetUpCase{"numberReferencesSpinBox", {0, "", 2, kInt32Max, 3, false}},
                      SetUpCase{"numberDarksSpinBox", {5, "", 2, kInt32Max, 5, false}},
                      SetUpCase{"exposureSpinBox", {4, "s", 2.2250738585072014e-308, kHighest, 5, true}},
                      SetUpCase{"frameRateSpinBox", {4, "Hz", 2.2250738585072014e-308, kHighest, 5, true}},
                      SetUpCase{"accumulationSpinBox", {5, "", 1, kInt32Max, 5, false}}),
    [](const auto& info) { return std::string(info.param.field); });

TEST_F(AcquisitionPage, AccumulationFieldStepsByOneAndAlignsLeft) {
  build();
  EXPECT_EQ(spin("accumulationSpinBox").singleStep(), 1);
  EXPECT_EQ(spin("accumulationSpinBox").alignment(), Qt::AlignLeft | Qt::AlignVCenter);
}

// The World starts with 0.3 m on either side of the sample, so the total is 0.6 m and each part
// may go up to the nearest double below it.
TEST_F(AcquisitionPage, ConeBeamBoundsEachDistanceBelowTheTotal) {
  setBeam(world, Cone);
  build();
  EXPECT_EQ(spin("sourceSampleDistanceSpinBox").maximum(), std::nextafter(0.6, 0.0));
  EXPECT_EQ(spin("sampleDetectorDistanceSpinBox").maximum(), std::nextafter(0.6, 0.0));
  // Guards against a margin too small to count: 0.6 - 1e-20 rounds back to 0.6, and a part could
  // then take up the whole total.
  EXPECT_LT(spin("sourceSampleDistanceSpinBox").maximum(), 0.6) << "the margin exists in double";
  EXPECT_TRUE(spin("sourceDetectorDistanceSpinBox").isEnabled());
}

struct BeamCase {
  const char* name;
  int sourceType;
  // Decides only for source type 4. Type 0 is parallel and the other types listed are cone beams
  // whatever the coupling.
  bool directCoupling;
  bool parallel;
};

void PrintTo(const BeamCase& c, std::ostream* out) { *out << c.name; }

class BeamKind : public AcquisitionPage, public ::testing::WithParamInterface<BeamCase> {};

// Checks the static rule and the field's state separately, since applyDistanceLimits has to apply
// the rule when the page is built.
TEST_P(BeamKind, ParallelBeamDisablesTheTotal) {
  world.source.type = GetParam().sourceType;
  world.detector.lens.directCoupling = GetParam().directCoupling;
  EXPECT_EQ(AcquisitionChainWidget::isParallelBeam(world), GetParam().parallel);
  build();
  EXPECT_EQ(spin("sourceDetectorDistanceSpinBox").isEnabled(), !GetParam().parallel);
}

INSTANTIATE_TEST_SUITE_P(Sources, BeamKind,
                         ::testing::Values(BeamCase{"SpectrumFile", 0, true, true},
                                           BeamCase{"ReflectionTube", 1, false, false},
                                           BeamCase{"ReflectionTube2", 2, true, false},
                                           BeamCase{"TransmissionTube", 3, false, false},
                                           BeamCase{"MonochromaticWithLens", 4, false, true},
                                           BeamCase{"MonochromaticFlatPanel", 4, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Filling the page -------------------------------------------------------

TEST_F(AcquisitionPage, FillsEveryFieldFromTheWorldAndWritesNothingBack) {
  // d0 has more digits than its field shows.
  const Values values{640, 480, 0.123456789, 0.5, 12.5, 180, 720, 20, 10, 0.02, 3, true,
                      "12.346 cm", "50 cm", "62.346 cm", "20 ms", "50 Hz"};
  // Has to come before build(), because the constructor fills the fields. The total of 0.623456789
  // m is then shown as 62.346 cm, and an exposure of 0.02 s as 50 Hz.
  values.writeTo(world);
  build();
  expectShows(values);
  // Without blocked signals, a fill could pass for an edit and store the rounded 0.12346 in place
  // of the full value.
  EXPECT_EQ(world.d0, 0.123456789) << "filling the page wrote the shown value back";
  EXPECT_TRUE(bus.emitted().isEmpty()) << bus.emitted().join(", ").toStdString();
}

// The fixture's own page stays unbuilt here; the helper is given the page's type, the World and
// the name that the page's log member carries.
TEST_F(AcquisitionPage, LogsItsCreationAndDestruction) {
  kvr::test::expectPageLog<AcquisitionChainWidget>(world, "Acquisition chain widget");
}

// --- One edit of each field -------------------------------------------------

struct EditCase {
  const char* name;
  Beam beam;
  const char* field;
  const char* typed;
  // Gets the fixture as well as the World, because an edit may also change what other fields show
  // and the limits they have. Cases that need only the World take the second argument as auto&.
  std::function<void(const World&, AcquisitionPage&)> check;
  // The complete list of signals expected on the bus, in order.
  QStringList changesTold;
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class FieldEdit : public AcquisitionPage, public ::testing::WithParamInterface<EditCase> {};

// Every case starts from 0.3 m and 0.3 m, which the expected numbers in the table build on: typing
// 0.4 leaves 0.2 in a cone beam and 0.3 in a parallel one. The World is set before build() so that
// the limits fit these distances.
TEST_P(FieldEdit, WritesTheWorldAndNotifiesOnce) {
  const EditCase& c = GetParam();
  world.d0 = 0.3;
  world.d1 = 0.3;
  world.n = 300;
  world.Nrefs = 30;
  setBeam(world, c.beam);
  build();
  typeInto(spin(c.field), c.typed);
  c.check(world, *this);
  // Compares the whole list, so a second notification fails the test just as a missing one does. A
  // coupled field that was refilled without blocking its signals would show up here.
  EXPECT_EQ(bus.emitted(), c.changesTold);
  // No radiographs are stored in these cases and the images stay small, so neither the guard nor
  // the memory warning has a reason to ask.
  EXPECT_TRUE(dialogs.asked().empty()) << dialogs.askedTitles().join(", ").toStdString();
}

// Cone beam: the total stays. Parallel beam: the other distance stays.
INSTANTIATE_TEST_SUITE_P(
    Edits, FieldEdit,
    ::testing::Values(
        EditCase{"Width", Cone, "widthSpinBox", "16", [](const World& w, auto&) { EXPECT_EQ(w.width, 16); },
                 kRadiographChange},
        EditCase{"Height", Cone, "heightSpinBox", "12.9", [](const World& w, auto&) { EXPECT_EQ(w.height, 12); },
                 kRadiographChange},
        EditCase{"ConeSourceSample", Cone, "sourceSampleDistanceSpinBox", "0.4",
                 [](const World& w, AcquisitionPage& p) {
                   // The typed distance is stored as typed, hence the exact comparison. The other
                   // one is calculated as 0.3 + 0.3 - 0.4, and here only needs to be 0.2 to within
                   // a few units in the last place.
                   EXPECT_EQ(w.d0, 0.4);
                   EXPECT_DOUBLE_EQ(w.d1, 0.2);
                   EXPECT_EQ(p.spin("sampleDetectorDistanceSpinBox").text(), "20 cm");
                   EXPECT_EQ(p.spin("sourceDetectorDistanceSpinBox").text(), "60 cm");
                   // The total has not moved, so both upper limits stay where they were.
                   EXPECT_EQ(p.spin("sourceSampleDistanceSpinBox").maximum(), std::nextafter(0.6, 0.0));
                   EXPECT_EQ(p.spin("sampleDetectorDistanceSpinBox").maximum(), std::nextafter(0.6, 0.0));
                 },
                 kRadiographChange},
        EditCase{"ParallelSourceSample", Parallel, "sourceSampleDistanceSpinBox", "0.4",
                 [](const World& w, AcquisitionPage& p) {
                   EXPECT_EQ(w.d0, 0.4);
                   EXPECT_EQ(w.d1, 0.3);
                   // The disabled field still shows the sum, 0.4 + 0.3, even though nobody can
                   // type into it.
                   EXPECT_EQ(p.spin("sourceDetectorDistanceSpinBox").text(), "70 cm");
                   EXPECT_EQ(p.spin("sampleDetectorDistanceSpinBox").maximum(), kHighest);
                 },
                 kRadiographChange},
        EditCase{"ConeSampleDetector", Cone, "sampleDetectorDistanceSpinBox", "100 mm",
                 [](const World& w, AcquisitionPage& p) {
                   EXPECT_EQ(w.d1, 0.1);
                   // The sample-detector distance gave up 0.2 m, which the source-sample distance
                   // takes on: 0.3 + 0.3 - 0.1.
                   EXPECT_DOUBLE_EQ(w.d0, 0.5);
                   EXPECT_EQ(p.spin("sourceSampleDistanceSpinBox").text(), "50 cm");
                 },
                 kRadiographChange},
        EditCase{"ParallelSampleDetector", Parallel, "sampleDetectorDistanceSpinBox", "100 mm",
                 [](const World& w, AcquisitionPage& p) {
                   EXPECT_EQ(w.d0, 0.3);
                   EXPECT_EQ(w.d1, 0.1);
                   EXPECT_EQ(p.spin("sourceDetectorDistanceSpinBox").text(), "40 cm");
                 },
                 kRadiographChange},
        EditCase{"SourceDetectorMovesTheDetector", Cone, "sourceDetectorDistanceSpinBox", "1 m",
                 [](const World& w, AcquisitionPage& p) {
                   EXPECT_EQ(w.d0, 0.3);
                   // The sample keeps its place at 0.3 m, so the whole change goes to the detector
                   // side: 1 - 0.3.
                   EXPECT_DOUBLE_EQ(w.d1, 0.7);
                   EXPECT_EQ(p.spin("sampleDetectorDistanceSpinBox").text(), "70 cm");
                   // The upper limit of the parts follows the new total of 1 m, while the total's
                   // lower limit stays just above d0, which did not change.
                   EXPECT_EQ(p.spin("sampleDetectorDistanceSpinBox").maximum(), std::nextafter(1.0, 0.0));
                   EXPECT_EQ(p.spin("sourceDetectorDistanceSpinBox").minimum(), std::nextafter(0.3, 1.0));
                 },
                 kRadiographChange},
        EditCase{"StartAngle", Cone, "startAngleSpinBox", "45",
                 [](const World& w, auto&) { EXPECT_EQ(w.startingAngle, 45); }, kCountChange},
        EditCase{"AngleRange", Cone, "angleRangeSpinBox", "180.5",
                 [](const World& w, auto&) { EXPECT_EQ(w.angleRange, 180.5); }, kRadiographChange},
        EditCase{"ProjectionsTruncated", Cone, "numberProjectionsSpinBox", "2.7",
                 [](const World& w, auto&) { EXPECT_EQ(w.n, 2); }, kCountChange},
        EditCase{"FlatsTruncated", Cone, "numberReferencesSpinBox", "3.7",
                 [](const World& w, AcquisitionPage& p) {
                   // The fraction is cut off, not rounded: rounding 3.7 would give 4.
                   EXPECT_EQ(w.Nrefs, 3);
                   EXPECT_EQ(p.spin("numberReferencesSpinBox").value(), 3) << "the field shows what is stored";
                 },
                 kCountChange},
        EditCase{"Darks", Cone, "numberDarksSpinBox", "5", [](const World& w, auto&) { EXPECT_EQ(w.Ndarks, 5); },
                 kCountChange},
        EditCase{"ExposureTime", Cone, "exposureSpinBox", "20 ms",
                 [](const World& w, AcquisitionPage& p) {
                   // Either field stores an exposure time, and the partner shows its inverse: 20
                   // ms makes 50 Hz, and 10 Hz makes 100 ms.
                   EXPECT_DOUBLE_EQ(w.exposureTime, 0.02);
                   EXPECT_EQ(p.spin("frameRateSpinBox").text(), "50 Hz");
                 },
                 kRadiographChange},
        EditCase{"FrameRate", Cone, "frameRateSpinBox", "10",
                 [](const World& w, AcquisitionPage& p) {
                   EXPECT_DOUBLE_EQ(w.exposureTime, 0.1);
                   EXPECT_EQ(p.spin("exposureSpinBox").text(), "100 ms");
                 },
                 kRadiographChange},
        EditCase{"Accumulation", Cone, "accumulationSpinBox", "4",
                 [](const World& w, auto&) { EXPECT_EQ(w.accumulation, 4); }, kRadiographChange}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AcquisitionPage, AverageCheckBoxWritesItsState) {
  build();
  field<QCheckBox>(*page, "averageAccumulationCheckBox").click();
  EXPECT_TRUE(world.averageAccumulation);
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

// Each of the two values is shown or stored as the inverse of the other, so a zero in either would
// make the other infinite. The positive minimum of both fields keeps zero from reaching
// editExposureTime.
TEST_F(AcquisitionPage, AnExposureOrFrameRateOfZeroIsRefused) {
  build();
  for (const char* name : {"exposureSpinBox", "frameRateSpinBox"}) {
    typeInto(spin(name), "0");
    EXPECT_GT(spin(name).minimum(), 0.0) << name;
  }
  EXPECT_EQ(world.exposureTime, 1.0);
  EXPECT_TRUE(bus.emitted().isEmpty()) << bus.emitted().join(", ").toStdString();
}

// --- Distances stay positive --------------------------------------------------

// Each refusal says which bound the distance must stay short of, the total
// itself named, not "greater than the authorized maximum of 60 cm" for 60 cm.
TEST_F(AcquisitionPage, NoDistanceReachesTheTotalInAConeBeam) {
  // The cases share one page and one World. Each expects the distances of 0.3 m and 0.3 m, so it
  // relies on the cases before it having been refused.
  setBeam(world, Cone);
  build();
  const struct {
    const char* field;
    const char* typed;
    const char* message;
  } cases[] = {
      {"sourceSampleDistanceSpinBox", "0.6", "'0.6' (60 cm) must be smaller than 60 cm"},
      {"sampleDetectorDistanceSpinBox", "60 cm", "'60 cm' must be smaller than 60 cm"},
      {"sampleDetectorDistanceSpinBox", "1 m", "'1 m' must be smaller than 60 cm"},
      {"sourceDetectorDistanceSpinBox", "0.3", "'0.3' (30 cm) must be greater than 30 cm"},
      {"sourceDetectorDistanceSpinBox", "20 cm", "'20 cm' must be greater than 30 cm"},
      {"exposureSpinBox", "0", "'0' (0 s) must be greater than 0 s"},
  };
  for (const auto& c : cases) {
    // A fresh spy for each case, so that the count covers one typing only. The count is asserted
    // before the message is read, since indexing an empty spy is not allowed.
    QSignalSpy messages(&spin(c.field), &SpinBox::showErrorTooltip);
    typeInto(spin(c.field), c.typed);
    ASSERT_EQ(messages.count(), 1) << c.typed;
    // The message quotes the text as typed and adds the value in brackets when no unit was given:
    // '0.6' (60 cm), but plain '60 cm'. It names the total itself, although the field's maximum is
    // the double just below it.
    EXPECT_EQ(messages[0][0].toString().toStdString(), c.message);
  }
  EXPECT_EQ(world.d0, 0.3);
  EXPECT_EQ(world.d1, 0.3);
  EXPECT_TRUE(bus.emitted().isEmpty()) << bus.emitted().join(", ").toStdString();
}

TEST_F(AcquisitionPage, TheLargestAcceptedDistanceLeavesTheOtherPositive) {
  setBeam(world, Cone);
  build();
  SpinBox& sourceSample = spin("sourceSampleDistanceSpinBox");
  // Where a held arrow key ends.
  sourceSample.stepBy(1000000);
  // The steps end at the maximum, one double below 0.6. That leaves the other distance about 1e-16
  // m, tiny but still above zero.
  EXPECT_EQ(world.d0, sourceSample.maximum());
  EXPECT_GT(world.d1, 0.0);
  EXPECT_LT(world.d0, 0.6);
  SpinBox& total = spin("sourceDetectorDistanceSpinBox");
  total.stepBy(-1000000);
  // With d0 one double below 0.6, the lowest total allowed is 0.6 itself, so stepping down cannot
  // bring the detector onto the sample. The sum is taken in binary here, and must still round to
  // that minimum.
  EXPECT_EQ(world.d0 + world.d1, total.minimum());
  EXPECT_GT(world.d1, 0.0);
}

TEST_F(AcquisitionPage, LimitsFollowAWorldChangedBehindThePage) {
  setBeam(world, Cone);
  build();
  // Written straight to the World, past WorldAccessor, so the page knows nothing of it until
  // updateUI is called.
  world.d1 = 0.1;  // as an undo does
  page->updateUI(&world);
  EXPECT_EQ(spin("sourceSampleDistanceSpinBox").maximum(), std::nextafter(0.4, 0.0));
  // The earlier limit, just below 0.6, would have let 0.5 through and left d1 at 0.4 - 0.5, a
  // negative distance. The new limit lies just below 0.4.
  typeInto(spin("sourceSampleDistanceSpinBox"), "0.5");
  EXPECT_EQ(world.d0, 0.3);
  EXPECT_EQ(world.d1, 0.1) << "a source-sample distance beyond the total was accepted";
  // Now the lower limit has to follow: the 0.1 typed next lies below the former minimum of 0.3 but
  // above the new d0.
  world.d0 = 0.05;
  page->updateUI(&world);
  typeInto(spin("sourceDetectorDistanceSpinBox"), "0.1");
  EXPECT_DOUBLE_EQ(world.d1, 0.05);
}

// --- Distances typed back ------------------------------------------------------

// A series recorded at d0 = 0.1 m and d1 = 0.2 m; one distance typed away
// since. Typing the distance the page showed gives both back to the last bit
// (in binary, 15 cm then 10 cm gave d1 = 0.20000000000000004): nothing is
// asked, nothing deleted, and the series is current again.
struct TypedBackCase {
  const char* name;
  const char* field;
  const char* away;
  // Also the text the field must show before the first edit, which the test checks before it types
  // anything.
  const char* back;
};

void PrintTo(const TypedBackCase& c, std::ostream* out) { *out << c.name; }

class DistanceTypedBack : public AcquisitionPage, public ::testing::WithParamInterface<TypedBackCase> {};

TEST_P(DistanceTypedBack, GivesBothDistancesBackAndTheSeriesIsCurrent) {
  setBeam(world, Cone);
  world.d0 = 0.1;
  world.d1 = 0.2;
  // A copy taken before any edit. It gives the distances to return to, and it is the set-up the
  // series is recorded with.
  const World series = world;
  build();
  SpinBox& distance = spin(GetParam().field);
  const QString shown = distance.text();
  EXPECT_EQ(shown, GetParam().back);
  typeInto(distance, GetParam().away);
  // Makes sure the first edit was accepted. Had it been refused, the distances would match at the
  // end without anything having been typed back.
  ASSERT_FALSE(world.d0 == series.d0 && world.d1 == series.d1) << "the distance was not typed away";
  // The series comes once the edit's clean-up has ended: it is the one kept.
  settleFiles();
  // Recorded with the copy, not with the World as it is now, so the files belong to the original
  // distances and the check below must first report another set-up.
  runs::test::fakeRun(series, world.projectionsDirectory, 1.0f, runs::SeriesEnd::Whole);
  document.projectionFiles().reread();
  // The reread may not be finished when the call returns, so the test waits for the listing before
  // it goes on.
  ASSERT_TRUE(QTest::qWaitFor([&] { return document.projectionFiles().listingFor(world) != nullptr; },
                              kvr::test::kPatientMs));
  ASSERT_TRUE(runs::seriesCheck(world.projectionsDirectory, world).otherSetUp);

  typeInto(distance, shown);
  settleFiles();
  // Exact comparisons on purpose. For the source-detector case, d1 comes from 0.3 - 0.1, which is
  // 0.19999999999999998 in binary; worked out on decimal digits it is 0.2, and the series matches
  // the World again.
  EXPECT_EQ(world.d0, 0.1);
  EXPECT_EQ(world.d1, 0.2);
  EXPECT_EQ(spin("sourceDetectorDistanceSpinBox").text(), "30 cm");
  EXPECT_TRUE(dialogs.asked().empty()) << dialogs.askedTitles().join(", ").toStdString();
  // Checked after settleFiles, so that a deletion started by the edit would have taken effect by
  // now.
  EXPECT_TRUE(world.hasProjectionFiles());
  EXPECT_FALSE(runs::seriesCheck(world.projectionsDirectory, world).otherSetUp);
}

// In the sample-detector case, 25 cm moves d0 to 5 cm, and 20 cm brings it back to 0.05 + 0.25 -
// 0.2 = 0.1. The last case goes close to the 30 cm total: 299 mm leaves the other distance 1 mm,
// from which it must still return exactly.
INSTANTIATE_TEST_SUITE_P(
    Fields, DistanceTypedBack,
    ::testing::Values(TypedBackCase{"sourceSample", "sourceSampleDistanceSpinBox", "15 cm", "10 cm"},
                      TypedBackCase{"sampleDetector", "sampleDetectorDistanceSpinBox", "25 cm", "20 cm"},
                      TypedBackCase{"sourceDetector", "sourceDetectorDistanceSpinBox", "40 cm", "30 cm"},
                      TypedBackCase{"sourceSampleFarAway", "sourceSampleDistanceSpinBox", "299 mm", "10 cm"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Large images ---------------------------------------------------------------

TEST_F(AcquisitionPage, A2048SquareImageAsksNothing) {
  // With this height, a width of 2048 gives 4194304 pixels, exactly the limit. The limit itself is
  // still accepted without a question.
  world.height = 2048;
  build();
  typeInto(spin("widthSpinBox"), "2048");
  EXPECT_EQ(world.width, 2048);
  EXPECT_TRUE(dialogs.asked().empty());
}

struct LargeCase {
  const char* name;
  const char* edited;
  const char* typed;
  QMessageBox::StandardButton answer;
};

void PrintTo(const LargeCase& c, std::ostream* out) { *out << c.name; }

class LargeImage : public AcquisitionPage, public ::testing::WithParamInterface<LargeCase> {};

// Starts at the limit, so one more row or column is enough: 2049 x 2048 is 4196352 pixels, above
// 4194304.
TEST_P(LargeImage, WarnsBeforeTheChangeAndCancelRestores) {
  const LargeCase& c = GetParam();
  world.width = 2048;
  world.height = 2048;
  build();
  // Queued before the typing, because the box opens and is answered while typeInto is still
  // running.
  dialogs.answerMessageBox(c.answer, kLargeTitle);
  typeInto(spin(c.edited), c.typed);

  // One question only: no radiographs are stored, so the guard adds none of its own. The assertion
  // also protects the access to the first entry below.
  ASSERT_EQ(dialogs.asked().size(), 1u);
  // Before the double colon, dialogs means the namespace; before a dot, it means the fixture's
  // member of the same name.
  const dialogs::MessageBoxRequest& box = dialogs.asked()[0].messageBox;
  EXPECT_EQ(box.icon, QMessageBox::Warning);
  EXPECT_EQ(box.text,
            "You are about to run a simulation that will use a large amount of memory.\n"
            "Do you really want to continue?");
  EXPECT_EQ(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.defaultButton, QMessageBox::Cancel);
  EXPECT_EQ(box.parent, page.get());

  const bool ok = c.answer == QMessageBox::Ok;
  // The names are C strings, so one side is made a std::string to compare the characters and not
  // the pointers.
  const std::int32_t& edited = std::string(c.edited) == "widthSpinBox" ? world.width : world.height;
  EXPECT_EQ(edited, ok ? 2049 : 2048);
  // After Cancel the field must go back to the World's 2048 and not keep the typed number;
  // editImageSize refills it whichever way the question was answered.
  EXPECT_EQ(spin(c.edited).value(), ok ? 2049 : 2048);
  EXPECT_EQ(bus.emitted(), ok ? kRadiographChange : QStringList());
}

INSTANTIATE_TEST_SUITE_P(Answers, LargeImage,
                         ::testing::Values(LargeCase{"WidthCancel", "widthSpinBox", "2049", QMessageBox::Cancel},
                                           LargeCase{"WidthOk", "widthSpinBox", "2049", QMessageBox::Ok},
                                           LargeCase{"HeightCancel", "heightSpinBox", "2049.5", QMessageBox::Cancel},
                                           LargeCase{"HeightOk", "heightSpinBox", "2049", QMessageBox::Ok}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The guard -------------------------------------------------------------------

struct RefusalCase {
  const char* field;
  const char* typed;
  // Returns a double for counts and distances alike, which is exact for any 32-bit count. The
  // total and the frame rate are not stored in the World, so their cases read d1 and exposureTime,
  // the values those fields write.
  std::function<double(const World&)> stored;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.field; }

class RefusedGuard : public AcquisitionPage, public ::testing::WithParamInterface<RefusalCase> {};

// The stored radiographs make WorldAccessor ask before a change, and the queued Cancel refuses it.
// The value and the text are noted before the typing; afterwards both must be the same, since the
// page refills the field from the unchanged World.
TEST_P(RefusedGuard, RestoresTheFieldAndSendsNothing) {
  const RefusalCase& c = GetParam();
  setBeam(world, Cone);
  writeStoredRadiographs();
  build();
  const double before = c.stored(world);
  const QString shown = spin(c.field).text();
  dialogs.answerMessageBox(QMessageBox::Cancel, kvr::test::kProjectionsGuardTitle);
  typeInto(spin(c.field), c.typed);
  EXPECT_EQ(c.stored(world), before);
  EXPECT_EQ(spin(c.field).text(), shown);
  EXPECT_TRUE(bus.emitted().isEmpty()) << bus.emitted().join(", ").toStdString();
}

// Each typed value has to differ from the stored one and lie within the field's limits. Otherwise
// the edit would end before the guard, and the test would pass without having tried it.
INSTANTIATE_TEST_SUITE_P(
    Fields, RefusedGuard,
    ::testing::Values(RefusalCase{"widthSpinBox", "16", [](const World& w) { return double(w.width); }},
                      RefusalCase{"heightSpinBox", "16", [](const World& w) { return double(w.height); }},
                      RefusalCase{"sourceSampleDistanceSpinBox", "0.1", [](const World& w) { return w.d0; }},
                      RefusalCase{"sampleDetectorDistanceSpinBox", "0.1", [](const World& w) { return w.d1; }},
                      RefusalCase{"sourceDetectorDistanceSpinBox", "2", [](const World& w) { return w.d1; }},
                      RefusalCase{"startAngleSpinBox", "90", [](const World& w) { return w.startingAngle; }},
                      RefusalCase{"angleRangeSpinBox", "90", [](const World& w) { return w.angleRange; }},
                      RefusalCase{"numberProjectionsSpinBox", "7", [](const World& w) { return double(w.n); }},
                      RefusalCase{"numberReferencesSpinBox", "7", [](const World& w) { return double(w.Nrefs); }},
                      RefusalCase{"numberDarksSpinBox", "7", [](const World& w) { return double(w.Ndarks); }},
                      RefusalCase{"exposureSpinBox", "2 s", [](const World& w) { return w.exposureTime; }},
                      RefusalCase{"frameRateSpinBox", "10 Hz", [](const World& w) { return w.exposureTime; }},
                      RefusalCase{"accumulationSpinBox", "3", [](const World& w) { return double(w.accumulation); }}),
    [](const auto& info) { return std::string(info.param.field); });

TEST_F(AcquisitionPage, RefusedFrameRatePutsBothFieldsBackAndKeepsTheExposure) {
  writeStoredRadiographs();
  build();
  dialogs.answerMessageBox(QMessageBox::Cancel, kvr::test::kProjectionsGuardTitle);
  // Accepted, this would have stored 1 / 10 = 0.1 s. After the refusal, editExposureTime fills
  // both fields from the World, which still holds 1 s.
  typeInto(spin("frameRateSpinBox"), "10");
  EXPECT_EQ(world.exposureTime, 1.0);
  EXPECT_EQ(spin("exposureSpinBox").text(), "1 s");
  EXPECT_EQ(spin("frameRateSpinBox").text(), "1 Hz");
  EXPECT_TRUE(bus.emitted().isEmpty());
}

TEST_F(AcquisitionPage, AcceptedFrameRateAsksOnceAndNotifiesOnce) {
  writeStoredRadiographs();
  build();
  dialogs.answerMessageBox(QMessageBox::Ok, kvr::test::kProjectionsGuardTitle);
  typeInto(spin("frameRateSpinBox"), "4 Hz");
  // 1 / 4 is exact in binary, so a strict comparison is fine here.
  EXPECT_EQ(world.exposureTime, 0.25);
  EXPECT_EQ(spin("exposureSpinBox").text(), "250 ms");
  // The exposure field is refilled during the same edit. If that refill counted as an edit, the
  // guard would ask a second time and the bus would report a second change.
  EXPECT_EQ(dialogs.asked().size(), 1u);
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

TEST_F(AcquisitionPage, RefusedCheckBoxGoesBack) {
  writeStoredRadiographs();
  build();
  dialogs.answerMessageBox(QMessageBox::Cancel, kvr::test::kProjectionsGuardTitle);
  QCheckBox& average = field<QCheckBox>(*page, "averageAccumulationCheckBox");
  // Qt flips the box before it signals the click, so a refusal has to flip it back; leaving the
  // World alone is not enough.
  average.click();
  EXPECT_FALSE(world.averageAccumulation);
  EXPECT_FALSE(average.isChecked());
  EXPECT_TRUE(bus.emitted().isEmpty());
}

TEST_F(AcquisitionPage, AcceptedGuardLetsTheEditThrough) {
  writeStoredRadiographs();
  build();
  dialogs.answerMessageBox(QMessageBox::Ok, kvr::test::kProjectionsGuardTitle);
  typeInto(spin("numberProjectionsSpinBox"), "360");
  EXPECT_EQ(world.n, 360);
  EXPECT_EQ(bus.emitted(), kCountChange);
}

// --- Pixel sizes -------------------------------------------------------------------

struct PixelCase {
  const char* name;
  // In metres, before the lens. With direct coupling the magnification is ignored; the flat panel
  // case sets it to 10 and still expects 6.5 µm.
  double sensorPixel;
  bool directCoupling;
  double magnification;
  double d0;
  double d1;
  QString scintillatorText;
  QString objectText;
};

void PrintTo(const PixelCase& c, std::ostream* out) { *out << c.name; }

class PixelSizes : public AcquisitionPage, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(PixelSizes, ShownWithSIPrefixAndMetre) {
  const PixelCase& c = GetParam();
  world.detector.screen.pixelSize_X = c.sensorPixel;
  world.detector.screen.pixelSize_Y = 1;  // only x counts
  world.detector.lens.directCoupling = c.directCoupling;
  world.detector.lens.magnification = c.magnification;
  world.d0 = c.d0;
  world.d1 = c.d1;
  build();
  EXPECT_EQ(text("pixelSizeScintillatorLineEdit"), c.scintillatorText);
  EXPECT_EQ(text("pixelSizeObjectLineEdit"), c.objectText);
  // The pixel size is derived, so its field only displays it.
  EXPECT_FALSE(field<QLineEdit>(*page, "pixelSizeObjectLineEdit").isEnabled());
}

// The lens case divides 6.5 µm by 10, giving 650 nm at the scintillator, then scales by d0 / (d0 +
// d1) = 0.1 / 0.4, giving 162.5 nm at the object. The large sensor pixel goes from 100 µm to 25 µm
// with 0.2 / 0.8.
INSTANTIATE_TEST_SUITE_P(
    Detectors, PixelSizes,
    ::testing::Values(PixelCase{"FlatPanel", 6.5e-6, true, 10, 0.3, 0.3, "6.5 µm", "3.25 µm"},
                      PixelCase{"LensOfTen", 6.5e-6, false, 10, 0.1, 0.3, "650 nm", "162.5 nm"},
                      PixelCase{"CentiPrefix", 0.25, true, 1, 0.3, 0.3, "25 cm", "12.5 cm"},
                      PixelCase{"LargeSensorPixel", 1e-4, true, 1, 0.2, 0.6, "100 µm", "25 µm"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AcquisitionPage, PixelSizeAtTheAxisFollowsTheDistances) {
  world.detector.screen.pixelSize_X = 6.5e-6;
  world.detector.lens.directCoupling = true;
  setBeam(world, Cone);
  build();
  typeInto(spin("sourceSampleDistanceSpinBox"), "0.15");
  // The cone beam keeps the total at 0.6 m, so the size is 6.5 µm x 0.15 / 0.6. Had d1 stayed at
  // 0.3, the divisor would be 0.45. The scintillator's pixel size does not depend on the
  // distances.
  EXPECT_EQ(text("pixelSizeObjectLineEdit"), "1.625 µm");
  EXPECT_EQ(text("pixelSizeScintillatorLineEdit"), "6.5 µm");
}

// --- Refreshing ---------------------------------------------------------------------

TEST_F(AcquisitionPage, UpdateUIRefillsTheFieldsAndTheBeamsState) {
  setBeam(world, Cone);
  world.detector.screen.pixelSize_X = 6.5e-6;
  world.detector.lens.directCoupling = true;
  build();
  const Values values{100, 50, 0.2, 0.8, 30, 90, 45, 4, 6, 0.5, 2, true, "20 cm", "80 cm", "1 m", "500 ms", "2 Hz"};
  // The new d1 of 0.8 m lies above the former maximum, just below 0.6 m. updateUI therefore has to
  // move the limits before it fills the distances, or the field would clamp the value.
  values.writeTo(world);
  setBeam(world, Parallel);
  world.detector.screen.pixelSize_X = 1e-3;
  page->updateUI(&world);
  expectShows(values);

  EXPECT_FALSE(spin("sourceDetectorDistanceSpinBox").isEnabled()) << "a parallel beam has no total to type";
  // The pixel sizes of the restored sensor pixel and distances.
  EXPECT_EQ(text("pixelSizeScintillatorLineEdit"), "1 mm");
  // 1 mm x 0.2 / (0.2 + 0.8).
  EXPECT_EQ(text("pixelSizeObjectLineEdit"), "200 µm");
  EXPECT_TRUE(bus.emitted().isEmpty());
  EXPECT_EQ(world.d0, 0.2);
}

// --- Drawing and language -------------------------------------------------------------

TEST_F(AcquisitionPage, DrawingFollowsThePageWidth) {
  build();
  page->resize(560, 626);
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  const QLabel& drawing = field<QLabel>(*page, "illustration");
  const QGroupBox& box = field<QGroupBox>(*page, "distancesGroupBox");
  // Repeats the sum in paintEvent, 10 being its kDrawingMargin. The page's full width stands in
  // for the visible width, which is the same while the whole page is on show. As a function it can
  // be asked again after each resize.
  const auto expectedWidth = [&] {
    const QMargins a = box.contentsMargins();
    const QMargins b = box.layout()->contentsMargins();
    return page->width() - a.left() - a.right() - b.left() - b.right() - 10;
  };
  // The drawing is scaled in paintEvent, so the new pixmap appears only once the event loop has
  // painted the page.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownPixmap(drawing).width() == expectedWidth(); }));
  const int wideHeight = shownPixmap(drawing).height();
  // 125.79 mm by 49.11 mm.
  EXPECT_NEAR(double(wideHeight) / shownPixmap(drawing).width(), 49.11 / 125.79, 0.01);
  // Both limits are set to the height of the pixmap, so the layout can neither stretch nor squeeze
  // the label.
  EXPECT_EQ(drawing.minimumHeight(), wideHeight);
  EXPECT_EQ(drawing.maximumHeight(), wideHeight);

  page->resize(380, 700);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownPixmap(drawing).width() == expectedWidth(); }))
      << shownPixmap(drawing).width() << " instead of " << expectedWidth();
  EXPECT_LT(shownPixmap(drawing).height(), wideHeight);
  // The height limits must shrink along with the drawing; otherwise the label would keep the space
  // of the larger one.
  EXPECT_EQ(drawing.maximumHeight(), shownPixmap(drawing).height());
}


TEST_F(AcquisitionPage, ALanguageChangeTranslatesTheFormAndKeepsTheDrawing) {
  build();
  page->show();
  const QLabel& drawing = field<QLabel>(*page, "illustration");
  // The first paint must have produced the drawing, or there would be nothing for the language
  // change to lose.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shownPixmap(drawing).isNull(); }));
  kvr::test::BracketTranslator translator("AcquisitionChainForm");
  const QGroupBox& distances = field<QGroupBox>(*page, "distancesGroupBox");
  QCoreApplication::installTranslator(&translator);
  // The application posts the change to its windows.
  EXPECT_TRUE(QTest::qWaitFor([&] { return distances.title() == "[Distances]"; })) << distances.title().toStdString();
  EXPECT_EQ(field<QLabel>(*page, "exposureLabel").text(), "[Exposure time:]");
  // A QLabel that is given a text drops its pixmap, so changeEvent sets the scaled drawing again
  // after retranslateUi. No repaint would do it, as paintEvent returns early while the width is
  // unchanged.
  EXPECT_TRUE(!shownPixmap(drawing).isNull());
  // Removing the translator posts another language change, which must bring the source texts back.
  QCoreApplication::removeTranslator(&translator);
  EXPECT_TRUE(QTest::qWaitFor([&] { return distances.title() == "Distances"; })) << distances.title().toStdString();
}

}  // namespace
