/*
 * Holds a material as a list of elements with mass fractions, fills that list from a formula or a
 * JSON document, and answers physical questions by summing over it. setFormula takes the fractions
 * from the formula parser, while read checks the whole document before it changes the material;
 * write produces the same layout that read expects. The order of the list matters: atomic numbers
 * and mass fractions correspond by index, and the hash depends on it. Fractions are used as
 * stored, and normalize is the step that scales them to a sum of 1.
 */
#include "CompositeMaterial.h"

#include "PeriodicTable.h"
#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "world/records/RecordHash.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <string_view>

// The sum is not divided by the total of the fractions, so it is a mean only when they add up to
// 1. Fractions 0.98 and 0.02 with element values 10 and 20 give 9.8 + 0.4 = 10.2; an empty
// composition gives 0.
template <class F>
double CompositeMaterial::weightedSum(F valueOfElement) const {
  double sum = 0;
  for (const auto& [element, fraction] : composition) sum += fraction * valueOfElement(*element);
  return sum;
}

std::vector<int> CompositeMaterial::getAtomicNumbers() const {
  std::vector<int> numbers;
  for (const auto& component : composition) numbers.push_back(component.first->getAtomicNumber());
  return numbers;
}

std::vector<double> CompositeMaterial::getMassFractions() const {
  std::vector<double> fractions;
  for (const auto& component : composition) fractions.push_back(component.second);
  return fractions;
}

// Weighted by mass, not by atom count: water, about 0.112 H and 0.888 O, gives 0.112 * 1 + 0.888 *
// 16 = 14.3, not the 18 of the molecule.
double CompositeMaterial::getAtomicWeight() const {
  return weightedSum([](const Element& e) { return e.getAtomicWeight(); });
}

double CompositeMaterial::getDeltaOverDensity(double wavelength) const {
  return weightedSum([wavelength](const Element& e) { return e.getDeltaOverDensity(wavelength); });
}

double CompositeMaterial::getBetaOverDensity(double wavelength) const {
  return weightedSum([wavelength](const Element& e) { return e.getBetaOverDensity(wavelength); });
}

double CompositeMaterial::getMassAttenuation(double wavelength) const {
  return weightedSum([wavelength](const Element& e) { return e.getMassAttenuation(wavelength); });
}

double CompositeMaterial::massFractionSum() const {
  double sum = 0;
  for (const auto& component : composition) sum += component.second;
  return sum;
}

bool CompositeMaterial::setFormula(const std::string& formula, FormulaFaults faults) {
  name = formula;
  // A friendly name already set survives, so a second call changes the formula but not the label.
  if (friendlyName.empty()) friendlyName = formula;
  // Cleared before the parse, so that both ways of failing, an exception and an empty result,
  // leave the material invalid.
  valid = false;
  std::map<std::string, double> fractions;
  try {
    fractions = parseChemicalFormula(formula, faults);
  } catch (const std::exception&) {
    fractions.clear();
  }
  if (fractions.empty()) {
    if (faults == FormulaFaults::Logged) KVR_LOG(warning) << "Invalid formula " << kvr::excerpt(formula);
    return false;
  }
  // The old elements go only once the new formula has parsed. The map is sorted by symbol, so H2O
  // and OH2 list their elements in the same order.
  composition.clear();
  for (const auto& [symbol, fraction] : fractions) composition.emplace_back(std::make_shared<Element>(symbol), fraction);
  valid = true;
  whyInvalid_.clear();
  return true;
}

void CompositeMaterial::addElement(std::shared_ptr<Element> element, double massFraction) {
  composition.emplace_back(std::move(element), massFraction);
}

// The total is taken before any fraction changes: 2 and 6 become 0.25 and 0.75. It must not be 0
// when there are components; an empty list is left alone.
void CompositeMaterial::normalize() {
  const double sum = massFractionSum();
  for (auto& component : composition) component.second /= sum;
}

void CompositeMaterial::write(QJsonObject& json) const {
  json["type"] = "composed";
  json["name"] = QString::fromStdString(name);
  json["friendlyName"] = QString::fromStdString(friendlyName);
  json["bUserDefinition"] = bUserDefinition;
  QJsonArray array;
  for (const auto& [element, fraction] : composition)
    array.append(QJsonObject{{"name", QString::fromStdString(element->name)}, {"massFraction", fraction}});
  json["composition"] = array;
}

namespace {

// "entry 3 of its composition, {"name": "Xx", "massFraction": 1}, ".
std::string entryText(int index, const QJsonValue& entry) {
  // A JSON document needs an array or object at its top, so the entry is wrapped in an array and
  // the two brackets are cut off again: [7] is three bytes, of which the middle one is kept.
  const QByteArray json = QJsonDocument(QJsonArray{entry}).toJson(QJsonDocument::Compact);
  return "entry " + std::to_string(index + 1) + " of its composition, " +
         kvr::excerpt(std::string_view(json.constData() + 1, std::size_t(json.size()) - 2)) + ", ";
}

[[noreturn]] void refuseComposition(const std::string& why) { KVR_THROW_SILENT(std::invalid_argument, why); }

// Every entry an element of the table with a mass fraction, and some mass
// among them; checked whole before a component is made, so that a document of
// millions of entries that are no components costs no more than its text.
void checkComposition(const QJsonValue& value) {
  if (!value.isArray()) refuseComposition("it has no \"composition\" array of elements with their mass fractions");
  const QJsonArray entries = value.toArray();
  if (entries.isEmpty()) refuseComposition("its composition holds no element");
  const PeriodicTable& table = PeriodicTable::getInstance(true);
  double mass = 0;
  for (int i = 0; i < entries.size(); ++i) {
    const QJsonValue entry = entries.at(i);
    // An entry that is no object converts to an empty one, so the look-ups below are harmless and
    // the type test refuses it.
    const QJsonObject component = entry.toObject();
    const QJsonValue symbol = component.value(QLatin1String("name"));
    const QJsonValue fraction = component.value(QLatin1String("massFraction"));
    if (!entry.isObject() || !symbol.isString() || !fraction.isDouble())
      refuseComposition(entryText(i, entry) + "is not an element's \"name\" with its \"massFraction\"");
    if (table.getAtomicNumber(symbol.toString().toStdString()) <= 0)
      refuseComposition(entryText(i, entry) + "names no element of the table");
    const double f = fraction.toDouble();
    // A single 0 is accepted here; the total decides whether there is any matter.
    if (!std::isfinite(f) || f < 0)
      refuseComposition(entryText(i, entry) + "has a mass fraction that is not a finite number, 0 or more");
    mass += f;
  }
  // No fraction is negative, so none can cancel another and a total of 0 means that each one is 0.
  if (!(mass > 0)) refuseComposition("the mass fractions of its composition are all 0: it holds no matter");
  // Each fraction finite does not make their sum so (1e308 + 1e308): every
  // weighted sum of the material would be infinite, and its images NaN.
  if (!std::isfinite(mass))
    refuseComposition("the sum of the mass fractions of its composition is not a finite number");
}

}  // namespace

void CompositeMaterial::read(const QJsonObject& json) {
  const QString type = json["type"].toString();
  if (type != "composed")
    KVR_THROW(std::invalid_argument,
              "Can't read json, type==composed expected , instead type=\"" + kvr::excerpt(type.toStdString()) + "\"");
  const QJsonValue entries = json["composition"];
  // Runs before the first member is assigned, so a refused document leaves the material as it was.
  checkComposition(entries);
  name = json["name"].toString().toStdString();
  friendlyName = json.contains("friendlyName") ? json["friendlyName"].toString().toStdString() : name;
  bUserDefinition = json.contains("bUserDefinition") && json["bUserDefinition"].toBool(false);
  const QJsonArray components = entries.toArray();
  // Components are appended to those already held, in document order, hence the room for both.
  composition.reserve(composition.size() + std::size_t(components.size()));
  for (int i = 0; i < components.size(); ++i) {
    const QJsonObject component = components.at(i).toObject();
    composition.emplace_back(std::make_shared<Element>(component.value(QLatin1String("name")).toString().toStdString()),
                             component.value(QLatin1String("massFraction")).toDouble());
  }
}

// Neither the formula name nor the validity enters the hash; the same elements in another order
// generally hash differently.
std::size_t CompositeMaterial::hash() const {
  std::uint64_t h = recordhash::ofString(friendlyName);
  for (const auto& [element, fraction] : composition) {
    h = recordhash::combine(h, recordhash::ofDouble(fraction));
    h = recordhash::combine(h, element->hash());
  }
  return h;
}
