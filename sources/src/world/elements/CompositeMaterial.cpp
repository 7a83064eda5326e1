#include "CompositeMaterial.h"

#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "world/records/RecordHash.h"

#include <QJsonArray>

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

bool CompositeMaterial::setFormula(const std::string& formula) {
  name = formula;
  if (friendlyName.empty()) friendlyName = formula;
  valid = false;
  std::map<std::string, double> fractions;
  try {
    fractions = parseChemicalFormula(formula);
  } catch (const std::exception&) {
    fractions.clear();
  }
  if (fractions.empty()) {
    KVR_LOG(warning) << "Invalid formula " << kvr::excerpt(formula);
    return false;
  }
  composition.clear();
  for (const auto& [symbol, fraction] : fractions) composition.emplace_back(std::make_shared<Element>(symbol), fraction);
  valid = true;
  return true;
}

void CompositeMaterial::addElement(std::shared_ptr<Element> element, double massFraction) {
  composition.emplace_back(std::move(element), massFraction);
}

void CompositeMaterial::normalize() {
  double sum = 0;
  for (const auto& component : composition) sum += component.second;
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

void CompositeMaterial::read(const QJsonObject& json) {
  const QString type = json["type"].toString();
  if (type != "composed")
    KVR_THROW(std::invalid_argument,
              "Can't read json, type==composed expected , instead type=\"" + kvr::excerpt(type.toStdString()) + "\"");
  name = json["name"].toString().toStdString();
  friendlyName = json.contains("friendlyName") ? json["friendlyName"].toString().toStdString() : name;
  bUserDefinition = json.contains("bUserDefinition") && json["bUserDefinition"].toBool(false);
  for (const auto& entry : json["composition"].toArray()) {
    const QJsonObject component = entry.toObject();
    composition.emplace_back(std::make_shared<Element>(component["name"].toString().toStdString()),
                             component["massFraction"].toDouble(0.0));
  }
}

std::size_t CompositeMaterial::hash() const {
  std::uint64_t h = recordhash::ofString(friendlyName);
  for (const auto& [element, fraction] : composition) {
    h = recordhash::combine(h, recordhash::ofDouble(fraction));
    h = recordhash::combine(h, element->hash());
  }
  return h;
}
