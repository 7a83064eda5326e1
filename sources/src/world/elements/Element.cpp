/*
 * Answers each question about an element by looking its symbol up in the shared PeriodicTable at
 * the time of the call. The symbol is the only state used, so reading another document changes
 * every later answer, the hash included.
 */
#include "Element.h"

#include "common/core/Errors.h"
#include "PeriodicTable.h"
#include "world/records/RecordHash.h"

namespace {

const PeriodicTable& table() { return PeriodicTable::getInstance(true); }

}  // namespace

int Element::getAtomicNumber() const { return table().getAtomicNumber(name); }

double Element::getAtomicWeight() const { return table().weight(getAtomicNumber()); }

double Element::getDeltaOverDensity(double wavelength) const {
  return table().spectrum(name, wavelength).deltaOverDensity;
}

double Element::getBetaOverDensity(double wavelength) const {
  return table().spectrum(name, wavelength).betaOverDensity;
}

double Element::getMassAttenuation(double wavelength) const { return table().spectrum(name, wavelength).total; }

void Element::write(QJsonObject& json) const {
  json["type"] = "atom";
  json["name"] = QString::fromStdString(name);
}

void Element::read(const QJsonObject& json) {
  // A missing type reads as an empty string and is refused as well, before the name is touched.
  if (json["type"].toString() != "atom") KVR_THROW(std::invalid_argument, "Can't read json, type==atom expected");
  name = json["name"].toString().toStdString();
  if (table().getAtomicNumber(name) == -1)
    KVR_THROW(std::invalid_argument, "Can't read json, atom name is not founded");
}

std::size_t Element::hash() const { return recordhash::ofString(name); }

double Element::getDensity() const {
  // Catches the -1 of an unknown symbol, so the table is asked for a density only with a number it
  // gave itself.
  const int z = getAtomicNumber();
  return z < 0 ? -1.0 : table().density(z);
}
