/*
 * Loads, saves, compares and hashes a scintillator record. One table of JSON keys and member
 * pointers drives both read and write, while equality and the hash name their members by hand, so
 * a new field has to be added in each of those places.
 */
#include "Scintillator.h"

#include "RecordHash.h"
#include "RecordJson.h"

using namespace recordjson;

namespace {

const Field<Scintillator> kFields[] = {
    {"name", &Scintillator::name},
    {"formula", &Scintillator::formula},
    {"density", &Scintillator::density},
    {"gain", &Scintillator::gain},
    {"refractiveIndex", &Scintillator::refractiveIndex},
};

}  // namespace

bool Scintillator::read(const QJsonObject& json) {
  readFields(json, *this, kFields);
  return true;
}

void Scintillator::write(QJsonObject& json) const { writeFields(json, *this, kFields); }

bool Scintillator::operator==(const Scintillator& other) const {
  return name == other.name && formula == other.formula && density == other.density && gain == other.gain &&
         refractiveIndex == other.refractiveIndex;
}

std::uint64_t Scintillator::hash() const {
  using namespace recordhash;
  // Records that differ only in name are unequal yet share a hash.
  std::uint64_t h = ofString(formula);
  h = combine(h, ofDouble(density));
  h = combine(h, ofDouble(gain));
  return combine(h, ofDouble(refractiveIndex));
}
