/*
 * Loads and saves an X-ray source record through a field table and keeps tube current, voltage and
 * power in step. Reading fills the members directly, without the setters, so current and power
 * stay as the file gives them.
 */
#include "Source.h"

#include "RecordJson.h"

using namespace recordjson;

namespace {

// Keys older projects always carried are read unconditionally; the later ones
// only when present so that a missing key keeps its default.
const Field<Source> kFields[] = {
    {"name", &Source::name, Rule::always},
    {"gap", &Source::gap, Rule::always},
    {"multiplier", &Source::multiplier, Rule::always},
    {"power", &Source::power},
    {"dim_x", &Source::dim_x, Rule::always},
    {"dim_y", &Source::dim_y, Rule::always},
    {"pos_x", &Source::pos_x},
    {"pos_y", &Source::pos_y},
    {"type", &Source::type, Rule::always},
    {"voltage", &Source::voltage},
    {"relativeVoltageRipple", &Source::relativeVoltageRipple},
    {"anodeCompound", &Source::anodeCompound},
    {"anodeAngle", &Source::anodeAngle},
    {"anodeThickness", &Source::anodeThickness},
    {"energy", &Source::energy},
    {"sigmaEnergy", &Source::sigmaEnergy},
};

}  // namespace

bool Source::read(const QJsonObject& json) {
  readFields(json, *this, kFields);
  return true;
}

void Source::write(QJsonObject& json) const { writeFields(json, *this, kFields); }

// multiplier is in microamperes.
void Source::setVoltage(double volts) {
  voltage = volts;
  // The factor 1e6 turns amperes into microamperes: 100 W held at 50000 V gives 2000, and at
  // 100000 V gives 1000.
  if (holdsPower()) multiplier = power * 1e6 / voltage;
}

void Source::setPower(double watts) {
  power = watts;
  multiplier = power * 1e6 / voltage;
}

void Source::holdPower(bool hold) {
  if (hold) {
    power = multiplier * 1e-6 * voltage;
  } else if (holdsPower()) {
    multiplier = power * 1e6 / voltage;
    // Cleared only after the current is computed from it; the reverse order would give a negative
    // current.
    power = -1;
  }
}
