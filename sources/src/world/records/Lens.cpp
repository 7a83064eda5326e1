/*
 * Keeps a lens's aperture in its two forms, stores its fields as JSON and compares and hashes it.
 * The setters keep both aperture values in step, while reading takes each as stored. One field
 * table serves reading and writing, so both use the same keys.
 */
#include "Lens.h"

#include "RecordHash.h"
#include "RecordJson.h"

using namespace recordjson;

double Lens::getFnumber() const { return 1.0 / (2.0 * numericalAperture); }

void Lens::setFnumber(double F) {
  Fnumber = F;
  numericalAperture = 1.0 / (2.0 * F);
}

void Lens::setNumericalAperture(double aperture) {
  numericalAperture = aperture;
  Fnumber = 0.0;
}

namespace {

// Both aperture values are taken as stored, even when they disagree: the file
// is the user's and is shown as it was saved.
const Field<Lens> kFields[] = {
    {"name", &Lens::name},
    {"numericalAperture", &Lens::numericalAperture},
    {"Fnumber", &Lens::Fnumber},
    {"magnification", &Lens::magnification},
    {"transmission", &Lens::transmission},
    {"directCoupling", &Lens::directCoupling},
};

}  // namespace

bool Lens::read(const QJsonObject& json) {
  readFields(json, *this, kFields);
  return true;
}

void Lens::write(QJsonObject& json) const { writeFields(json, *this, kFields); }

bool Lens::operator==(const Lens& other) const {
  return name == other.name && numericalAperture == other.numericalAperture &&
         magnification == other.magnification && transmission == other.transmission &&
         directCoupling == other.directCoupling;
}

// Leaves out Fnumber as operator== does, so that equal lenses hash alike; a field added to one
// belongs in the other.
std::uint64_t Lens::hash() const {
  using namespace recordhash;
  std::uint64_t h = ofString(name);
  h = combine(h, ofDouble(numericalAperture));
  h = combine(h, ofDouble(magnification));
  h = combine(h, ofDouble(transmission));
  return combine(h, ofBool(directCoupling));
}
