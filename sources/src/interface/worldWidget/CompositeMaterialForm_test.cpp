// The composite-material dialog: which names the new form takes, the colours
// and tooltips of the edit form's formula, and densities in and out.

#include "interface/worldWidget/CompositeMaterialForm.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/ComponentTestSupport_test.h"
#include "interface/worldWidget/MaterialRules.h"
#include "world/elements/PeriodicTable.h"

namespace {

using kvr::test::field;

// Uses the page fixture for its loaded catalogue, which the forms consult when they check names
// and formulas; these tests build no component page.
class MaterialDialog : public kvr::test::ComponentPageTest {
protected:
  static QPushButton& ok(CompositeMaterialForm& form) {
    return *field<QDialogButtonBox>(form, "buttonBox").button(QDialogButtonBox::Ok);
  }
  static QLineEdit& edit(CompositeMaterialForm& form, const char* name) { return field<QLineEdit>(form, name); }
};

struct NameCase {
  const char* name;
  bool accepted;
};

// The quotes keep the empty name visible in a failure message.
void PrintTo(const NameCase& c, std::ostream* out) { *out << '"' << c.name << '"'; }

class NewMaterialName : public MaterialDialog, public ::testing::WithParamInterface<NameCase> {};

// Formula and density are locked in this form, so the name alone decides whether OK is enabled.
TEST_P(NewMaterialName, OkOnlyForANameTheCatalogueFileCanTake) {
  CompositeMaterialForm form("H2O", 1000);
  typeText(edit(form, "friendlyNameEdit"), GetParam().name);
  EXPECT_EQ(ok(form).isEnabled(), GetParam().accepted);
}

// Water is already in the catalogue, and Wate shows that only a whole name counts as taken. The
// separator and the two line-break characters each have a case, so dropping any one of those
// checks fails a test.
INSTANTIATE_TEST_SUITE_P(Names, NewMaterialName,
                         ::testing::Values(NameCase{"", false}, NameCase{"Water", false}, NameCase{"a;b", false},
                                           NameCase{"a\nb", false}, NameCase{"a\rb", false},
                                           NameCase{"My water", true}, NameCase{"Wate", true}));

// Covers the state before any typing, then the values handed back: 1000 kg/m3 appears as 1 in the
// field and must return as exactly 1000.
TEST_F(MaterialDialog, NewFormStartsWithoutANameAndFixedValues) {
  CompositeMaterialForm form("H2O", 1000);
  EXPECT_EQ(form.windowTitle(), "Composite Material");
  EXPECT_FALSE(ok(form).isEnabled()) << "an empty name cannot be stored";
  EXPECT_FALSE(edit(form, "compositionEdit").isEnabled());
  const SpinBox& density = field<SpinBox>(form, "densitySpinBox");
  EXPECT_FALSE(density.isEnabled());
  EXPECT_EQ(density.value(), 1);
  EXPECT_EQ(density.unit(), QString("g/cm") + QChar(0x00B3));
  EXPECT_EQ(form.density(), 1000);
  EXPECT_EQ(form.formula(), "H2O");
  typeText(edit(form, "friendlyNameEdit"), "My water");
  EXPECT_EQ(form.name(), "My water");
}

struct FormulaCase {
  const char* formula;
  // Held by reference, so it has to name an object that outlives the case, not a temporary.
  const QString& style;
  bool ok;
  const char* tooltip;
};

void PrintTo(const FormulaCase& c, std::ostream* out) { *out << c.formula; }

class EditedFormula : public MaterialDialog, public ::testing::WithParamInterface<FormulaCase> {};

TEST_P(EditedFormula, ColoursTheFieldAndGatesOk) {
  CompositeMaterialForm form("Mine", "H2O", 1500);
  QLineEdit& formula = edit(form, "compositionEdit");
  // Typing is needed here, since the check of the starting formula sets no tooltip.
  typeText(formula, GetParam().formula);
  EXPECT_EQ(formula.styleSheet(), GetParam().style);
  EXPECT_EQ(ok(form).isEnabled(), GetParam().ok);
  EXPECT_EQ(formula.toolTip(), GetParam().tooltip);
}

// One case for each way through the check: an element symbol, a valid formula, a formula with the
// unknown symbol Q, and a word that is no formula. Fe and Iron are both refused, but with
// different colours and tooltips.
INSTANTIATE_TEST_SUITE_P(
    Formulas, EditedFormula,
    ::testing::Values(
        FormulaCase{"Fe", material::kElementFormulaStyle, false,
                    "Can't add basic chemical element to custom composite material list"},
        FormulaCase{"H2O", material::kValidFormulaStyle, true, ""},
        FormulaCase{"H2Q", material::kInvalidFormulaStyle, false, "Invalid composite material formula"},
        FormulaCase{"Iron", material::kInvalidFormulaStyle, false, "Invalid composite material formula"}));

// Nothing is typed in this test, so colour and OK state come from the constructor's own check. The
// density makes the round trip from 1500 to 1.5 and back.
TEST_F(MaterialDialog, EditFormKeepsTheNameAndShowsItsStartingFormula) {
  CompositeMaterialForm valid("Mine", "H2O", 1500);
  EXPECT_FALSE(edit(valid, "friendlyNameEdit").isEnabled());
  EXPECT_EQ(valid.name(), "Mine");
  EXPECT_EQ(edit(valid, "compositionEdit").styleSheet(), material::kValidFormulaStyle);
  EXPECT_TRUE(ok(valid).isEnabled());
  EXPECT_EQ(field<SpinBox>(valid, "densitySpinBox").value(), 1.5);
  EXPECT_EQ(valid.density(), 1500);

  // An entry whose stored formula is invalid still opens, with OK disabled until the formula is
  // corrected.
  CompositeMaterialForm invalid("Mine", "H2Q", 1500);
  EXPECT_EQ(edit(invalid, "compositionEdit").styleSheet(), material::kInvalidFormulaStyle);
  EXPECT_FALSE(ok(invalid).isEnabled());
}

TEST_F(MaterialDialog, EditFormRefusesDensitiesOfZeroAndBelow) {
  CompositeMaterialForm form("Mine", "H2O", 1500);
  SpinBox& density = field<SpinBox>(form, "densitySpinBox");
  // For double, min() is the smallest positive normal value and not the most negative one, so the
  // range begins just above 0.
  kvr::test::expectFieldLook(density, {0, "", std::numeric_limits<double>::min(), std::numeric_limits<double>::max(), 5,
                                       false});
  // Both texts lie below the range, and the density must stay at the 1500 the form was given.
  for (const char* refused : {"0", "-2"}) {
    kvr::test::typeInto(density, refused);
    EXPECT_EQ(form.density(), 1500) << refused;
  }
  // An accepted value shows that the field still takes input after the refusals: 2.5 x 1000 =
  // 2500.
  kvr::test::typeInto(density, "2.5");
  EXPECT_EQ(form.density(), 2500);
  // Its digits, not 1.001 x 1000 in binary (1000.9999999999999).
  kvr::test::typeInto(density, "1.001");
  EXPECT_EQ(form.density(), 1001);
}

}  // namespace
