// Formulas, weighted optical values and the JSON forms of materials.

#include "CompositeMaterial.h"
#include "ElementConstants.h"
#include "common/core/Log.h"
#include "MaterialTestSupport_test.h"

#include <QJsonArray>
#include <xraylib.h>

#include <cmath>

namespace {

using elements::test::LoadedTable;

// A formula with the atom counts it must yield. The test turns the counts into mass fractions with
// fractionsOf, so the cases need no atomic weights, and the map's byte order of symbols is also
// the order expected of the composition.
struct FormulaCase {
  std::string formula;
  std::map<std::string, double> counts;  // empty: not a material
  bool parserWarns;                      // characters outside the element pattern
};

// GoogleTest finds this overload by argument-dependent lookup and names a failing case by its
// formula; the quotes make a trailing blank or an empty formula visible.
void PrintTo(const FormulaCase& c, std::ostream* os) { *os << '"' << c.formula << '"'; }

class Formula : public LoadedTable, public ::testing::WithParamInterface<FormulaCase> {};

// Runs both outcomes through one body: an empty counts map selects the refusal checks and returns
// early, any other map is compared with the composition entry by entry.
TEST_P(Formula, GivesTheCompositionInSymbolOrderOrIsRefused) {
  const auto& c = GetParam();
  CompositeMaterial material(false);
  // Carbon goes in first so that a refusal can be seen to keep the earlier composition; on a fresh
  // material, "unchanged" and "emptied" would look the same.
  ASSERT_TRUE(material.setFormula("C"));
  kvr::log::CaptureSink capture;
  const bool ok = material.setFormula(c.formula);
  // The name follows the formula even when it is refused, so name and composition can disagree on
  // a material that is not valid.
  EXPECT_EQ(material.name, c.formula);
  EXPECT_EQ(material.isValid(), ok);
  const auto composition = material.getComposition();
  if (c.counts.empty()) {
    EXPECT_FALSE(ok);
    EXPECT_TRUE(capture.contains("Invalid formula " + c.formula));
    // Comparing for equality catches a missing warning as well as an unexpected one: "Fe1.2.3"
    // must give it, "H0" must be refused without it.
    EXPECT_EQ(capture.contains("can't parse element formula: " + c.formula), c.parserWarns);
    ASSERT_EQ(composition.size(), 1u);  // unchanged
    EXPECT_EQ(composition[0].first->name, "C");
    return;
  }
  ASSERT_TRUE(ok);
  const auto expected = fractionsOf(c.counts);
  // The loop below advances an iterator over the expected map in step with the composition, so
  // unequal sizes have to stop the test here, before it could run past the end.
  ASSERT_EQ(composition.size(), expected.size());
  auto it = expected.begin();
  for (const auto& [element, fraction] : composition) {
    EXPECT_EQ(element->name, it->first);
    EXPECT_TRUE(std::abs(fraction - it->second) < 1e-12) << element->name << " " << fraction;
    ++it;
  }
}

// Letter case separates cobalt "Co" from carbon and oxygen "CO", and repeated symbols add up, so
// "HOH" holds two H. A count may start or end with a point (".5" is 0.5, "5." is 5) but not be a
// point alone. Brackets, a zero count or a trailing blank refuse the whole formula.
INSTANTIATE_TEST_SUITE_P(
    Table, Formula,
    ::testing::Values(FormulaCase{"H2O", {{"H", 2}, {"O", 1}}, false}, FormulaCase{"HOH", {{"H", 2}, {"O", 1}}, false},
                      FormulaCase{"NaCl", {{"Cl", 1}, {"Na", 1}}, false}, FormulaCase{"Co", {{"Co", 1}}, false},
                      FormulaCase{"CO", {{"C", 1}, {"O", 1}}, false}, FormulaCase{"Hf", {{"Hf", 1}}, false},
                      FormulaCase{"Fe2.5Cr", {{"Cr", 1}, {"Fe", 2.5}}, false},
                      FormulaCase{"Fe.5Cr5.", {{"Cr", 5}, {"Fe", 0.5}}, false},
                      FormulaCase{"Fe.", {}, false}, FormulaCase{"Fe1.2.3", {}, true},
                      FormulaCase{"Ca(OH)2", {}, true}, FormulaCase{"h2o", {}, true}, FormulaCase{"H2O ", {}, true},
                      FormulaCase{"", {}, false}, FormulaCase{"H0", {}, false}, FormulaCase{"Uub2", {}, false}));

// Counts each finite whose masses' sum is not: the fractions would be their
// masses over infinity, 0 or NaN. Refused, the composition unchanged.
TEST_F(LoadedTable, AFormulaWhoseMassOverflowsIsRefused) {
  // Each count fits a double, whose largest value is about 1.8e308. At about 0.238 kg per mole a
  // term weighs some 2.4e307, so eight terms come to about 1.9e308 and overflow.
  const std::string term = "U1" + std::string(308, '0');  // 1e308 atoms of uranium
  std::string formula;
  for (int i = 0; i < 8; ++i) formula += term;
  CompositeMaterial material(false);
  ASSERT_TRUE(material.setFormula("C"));
  kvr::log::CaptureSink capture;
  EXPECT_FALSE(material.setFormula(formula));
  EXPECT_FALSE(material.isValid());
  EXPECT_TRUE(capture.contains("chemical formula whose mass is no finite number: "));
  const auto composition = material.getComposition();
  ASSERT_EQ(composition.size(), 1u);
  EXPECT_EQ(composition[0].first->name, "C");
  // Two such terms weigh less than the largest double: uranium alone.
  ASSERT_TRUE(material.setFormula(term + term));
  // The two counts alone would add up to 2e308, which is infinite as a double, so this holds only
  // while the terms are weighed before they are added. The repeated symbol stays one component,
  // whose mass divided by itself is exactly 1.
  EXPECT_EQ(material.getMassFractions(), std::vector<double>{1.0});
}

// A file pasted where a formula belongs: megabytes of symbols, then a
// character of none. Read in one pass, refused, and quoted by its ends only.
TEST_F(LoadedTable, AFormulaOfMegabytesIsRefusedQuotingItsStart) {
  const std::string formula = std::string(10'000'000, 'H') + "?";
  CompositeMaterial material(false);
  kvr::log::CaptureSink capture;
  EXPECT_FALSE(material.setFormula(formula));
  // The quote keeps the first 60 and the last 40 characters, here 39 H and the question mark, so
  // the offending end stays visible.
  EXPECT_TRUE(capture.contains("can't parse element formula: " + std::string(60, 'H') + "..." +
                               std::string(39, 'H') + "?"));
  // Covers the other messages of the refusal too. The quote takes 60 + 3 + 40 = 103 characters,
  // which leaves room for the wording around it.
  for (const auto& record : capture.records()) EXPECT_LT(record.message.size(), 200u) << record.message.substr(0, 80);
}

TEST_F(LoadedTable, MaterialWithoutFormulaIsHydrogenNamedValidAndEmpty) {
  CompositeMaterial material(true);
  EXPECT_EQ(material.name, "H");
  EXPECT_TRUE(material.isValid());
  EXPECT_TRUE(material.isUserDefinition());
  EXPECT_FALSE(material.isBuiltin());
  // The name "H" is only a label: no element was added, so the weighted sums run over nothing and
  // give 0 instead of hydrogen's values.
  EXPECT_EQ(material.getMassAttenuation(1e-10), 0.0);
  EXPECT_EQ(material.getAtomicWeight(), 0.0);
}

struct AttenuationCase {
  const char* formula;
  double keV;
};

class MaterialAttenuation : public LoadedTable, public ::testing::WithParamInterface<AttenuationCase> {};

// μ/ρ, δ/ρ and β/ρ are mass-fraction weighted sums of the elements' values; the
// total also agrees with xraylib's own compound cross section.
TEST_P(MaterialAttenuation, IsTheMassWeightedSumOfItsElements) {
  const auto& c = GetParam();
  CompositeMaterial material(false);
  ASSERT_TRUE(material.setFormula(c.formula));
  const double wavelength = elements::wavelengthFromKeV(c.keV);
  // The sums are rebuilt here from the table by atomic number, while Element asks it by symbol, so
  // the two ways of looking up must agree as well.
  double mu = 0, delta = 0, beta = 0;
  const auto composition = material.getComposition();
  const auto atoms = material.getAtomicNumbers();
  const auto fractions = material.getMassFractions();
  ASSERT_EQ(atoms.size(), composition.size());
  for (size_t i = 0; i < atoms.size(); ++i) {
    const auto d = table.spectrum(atoms[i], wavelength);
    mu += fractions[i] * d.total;
    delta += fractions[i] * d.deltaOverDensity;
    beta += fractions[i] * d.betaOverDensity;
  }
  // Dividing by the expected value makes the tolerance relative, which suits three quantities of
  // very different size.
  EXPECT_TRUE(std::abs(material.getMassAttenuation(wavelength) / mu - 1) < 1e-12);
  EXPECT_TRUE(std::abs(material.getDeltaOverDensity(wavelength) / delta - 1) < 1e-12);
  EXPECT_TRUE(std::abs(material.getBetaOverDensity(wavelength) / beta - 1) < 1e-12);
  // The factor 10 below converts units: 1 m2/kg is 1e4 cm2 per 1e3 g, or 10 cm2/g. The tolerance
  // is 1 % because xraylib brings its own tables. It returns 0 on an error, and the ratio is then
  // infinite and fails the check.
  const double reference = CS_Total_CP(c.formula, c.keV, nullptr);  // cm2/g
  EXPECT_TRUE(std::abs(material.getMassAttenuation(wavelength) * 10.0 / reference - 1) < 0.01)
      << material.getMassAttenuation(wavelength) * 10.0 << " vs " << reference;
}

INSTANTIATE_TEST_SUITE_P(WaterAndBoneMineral, MaterialAttenuation,
                         ::testing::Values(AttenuationCase{"H2O", 20}, AttenuationCase{"H2O", 60},
                                           AttenuationCase{"Ca10P6O26H2", 20}, AttenuationCase{"Ca10P6O26H2", 60}));

TEST_F(LoadedTable, JsonRoundTripCarriesNamesFlagAndCompositionNotDensity) {
  CompositeMaterial original(true);
  original.friendlyName = "Salt";
  // Set only so that its absence from the document, and the -1 of the copy, show that density is
  // not carried.
  original.setDensity(2160);
  ASSERT_TRUE(original.setFormula("NaCl"));
  QJsonObject json;
  original.write(json);
  EXPECT_EQ(json["type"].toString(), "composed");
  EXPECT_EQ(json["composition"].toArray().size(), 2);
  EXPECT_FALSE(json.contains("density"));

  // Built with the opposite flag, so that a true flag afterwards can only come from the document.
  CompositeMaterial copy(false);
  copy.read(json);
  EXPECT_EQ(copy.name, "NaCl");
  EXPECT_EQ(copy.friendlyName, "Salt");
  EXPECT_TRUE(copy.isUserDefinition());
  EXPECT_EQ(copy.getMassFractions(), original.getMassFractions());
  EXPECT_EQ(copy.getAtomicNumbers(), original.getAtomicNumbers());
  EXPECT_EQ(copy.getDensity(), -1.0);
  EXPECT_EQ(copy.hash(), original.hash());

  // The same two components come in again without being merged by symbol, 2 + 2 = 4, so a caller
  // wanting a replacement has to clear the composition first.
  copy.read(json);  // reading appends
  EXPECT_EQ(copy.getComposition().size(), 4u);
}

// An element and the composite made of that element alone are the same
// material to anyone holding them as Material; each refuses the other's document.
TEST_F(LoadedTable, ElementAndOneElementCompositeAgreeThroughTheMaterialInterface) {
  // Density is given to the composite by hand, since it does not derive one from its elements.
  auto composite = std::make_shared<CompositeMaterial>(false);
  ASSERT_TRUE(composite->setFormula("Cu"));
  composite->setDensity(8960);
  const std::vector<std::shared_ptr<Material>> both{std::make_shared<Element>("Cu"), composite};
  for (double lambda : {1e-11, 5e-11}) {
    EXPECT_NEAR(both[1]->getMassAttenuation(lambda), both[0]->getMassAttenuation(lambda),
                1e-12 * both[0]->getMassAttenuation(lambda));
    EXPECT_NEAR(both[1]->getDeltaOverDensity(lambda), both[0]->getDeltaOverDensity(lambda),
                1e-12 * both[0]->getDeltaOverDensity(lambda));
    EXPECT_NEAR(both[1]->getBetaOverDensity(lambda), both[0]->getBetaOverDensity(lambda),
                1e-12 * both[0]->getBetaOverDensity(lambda));
  }
  EXPECT_DOUBLE_EQ(both[1]->getAtomicWeight(), both[0]->getAtomicWeight());
  EXPECT_NEAR(both[0]->getDensity(), 8960, 50);  // the pure element's, from the table
  EXPECT_EQ(both[1]->getDensity(), 8960);
  for (const auto& material : both) EXPECT_EQ(material->name, "Cu");

  QJsonObject elementJson, compositeJson;
  both[0]->write(elementJson);
  both[1]->write(compositeJson);
  EXPECT_THROW(both[0]->read(compositeJson), std::invalid_argument);
  EXPECT_THROW(both[1]->read(elementJson), std::invalid_argument);
}

TEST_F(LoadedTable, JsonReadDefaultsAndRefusals) {
  CompositeMaterial material(true);
  const QJsonArray iron{QJsonObject{{"name", "Fe"}, {"massFraction", 1}}};
  // The document leaves out friendlyName and bUserDefinition: the first falls back to the name,
  // the second to false, even though this material was built with true.
  material.read(QJsonObject{{"type", "composed"}, {"name", "Fe"}, {"composition", iron}});
  EXPECT_EQ(material.friendlyName, "Fe");
  EXPECT_FALSE(material.isUserDefinition());

  kvr::log::CaptureSink capture;
  EXPECT_THROW(material.read(QJsonObject{{"type", "atom"}, {"name", "Cu"}}), std::invalid_argument);
  EXPECT_TRUE(capture.contains("Can't read json, type==composed expected , instead type=\"atom\""));
  EXPECT_EQ(material.name, "Fe");
  // A composition refused at its last entry leaves the material as it was.
  const QJsonArray lastUnknown{QJsonObject{{"name", "Cu"}, {"massFraction", 1}},
                               QJsonObject{{"name", "Xx"}, {"massFraction", 1}}};
  EXPECT_THROW(material.read(QJsonObject{{"type", "composed"}, {"name", "CuXx"}, {"composition", lastUnknown}}),
               std::invalid_argument);
  EXPECT_EQ(material.name, "Fe");
  // Copper, the valid first entry of the refused list, must not remain beside iron (26), so
  // entries may not be appended before all have been checked.
  EXPECT_EQ(material.getAtomicNumbers(), std::vector<int>{26});

  Element element("H");
  EXPECT_THROW(element.read(QJsonObject{{"type", "composed"}}), std::invalid_argument);
  try {
    element.read(QJsonObject{{"type", "atom"}, {"name", "Xx"}});
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Can't read json, atom name is not founded");
  }
  // The element that has just refused two documents is used again, and its number and density
  // follow the new symbol.
  element.read(QJsonObject{{"type", "atom"}, {"name", "Fe"}});
  EXPECT_EQ(element.getAtomicNumber(), 26);
  EXPECT_TRUE(std::abs(element.getDensity() - table.density(26)) < 1e-9);
}

// The formula texts "H2O" and "HOH" leave different names on the two materials but equal
// compositions, so equal hashes show that the name does not count. The friendly name does, down to
// its letter case.
TEST_F(LoadedTable, HashFollowsFriendlyNameAndCompositionNotFormulaText) {
  CompositeMaterial a(false), b(false);
  a.friendlyName = b.friendlyName = "Water";
  ASSERT_TRUE(a.setFormula("H2O"));
  ASSERT_TRUE(b.setFormula("HOH"));
  EXPECT_EQ(a.hash(), b.hash());
  b.friendlyName = "water";
  EXPECT_NE(a.hash(), b.hash());
  EXPECT_NE(Element("Co").hash(), Element("C").hash());
}

}  // namespace
