/*
 * Moves the scalar settings of a World, and of its detector, to and from a flat JSON object,
 * driven by one table. An entry pairs a JSON key with a pointer to a member and a rule for when to
 * read it. Writing visits every entry and ignores the rule; reading applies the rule first, then
 * picks a conversion by the member's type. Since both directions walk the same table, an entry
 * added there is both saved and loaded.
 */
#include "WorldKeys.h"

#include "world/records/RecordJson.h"

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <cmath>
#include <limits>

namespace worldkeys {

namespace {

using recordjson::readWhole;

// Any number truncated toward zero; 0 where the int32 cannot hold it.
std::int32_t truncatedInt32(const QJsonValue& v, const char* key) {
  // Truncation comes before the range test, so 2147483647.9 becomes 2147483647 and still fits,
  // while 2147483648 does not.
  const double d = std::trunc(recordjson::readNumber(v, key));
  // Both limits are exact as doubles, and NaN fails the comparisons. The test must precede the
  // cast below, which is undefined for a value out of range.
  const bool fits = d >= std::numeric_limits<std::int32_t>::min() && d <= std::numeric_limits<std::int32_t>::max();
  // The "0" given here has to match the fallback returned on the next line.
  recordjson::noteConversion(v, key, fits, QObject::tr("a number from -2147483648 to 2147483647"), "0");
  return fits ? static_cast<std::int32_t>(d) : 0;
}

// The result goes out through a reference so that the member's type selects the overload. There is
// none for float: readScalars handles that type itself, and a float cannot bind to double&.
void convert(const QJsonValue& v, const char* key, double& member) { member = recordjson::readNumber(v, key); }
void convert(const QJsonValue& v, const char* key, bool& member) { member = recordjson::readBool(v, key); }
void convert(const QJsonValue& v, const char* key, std::string& member) { member = recordjson::readText(v, key); }
void convert(const QJsonValue& v, const char* key, std::int32_t& member) { member = recordjson::readInt32(v, key); }
// 64-bit counts and the unsigned seed are kept at their full range.
void convert(const QJsonValue& v, const char* key, std::int64_t& member) {
  member = readWhole(v, key, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}
void convert(const QJsonValue& v, const char* key, std::uint32_t& member) {
  // The bounds are those of the target type, so a value within them, such as 4294967295, survives
  // the narrowing cast unchanged.
  member = static_cast<std::uint32_t>(readWhole(v, key, 0, std::numeric_limits<std::uint32_t>::max()));
}

// Floats are written as the double they hold; the seed as a 64-bit number.
QJsonValue toJson(double v) { return QJsonValue(v); }
QJsonValue toJson(float v) { return QJsonValue(static_cast<double>(v)); }
QJsonValue toJson(bool v) { return QJsonValue(v); }
QJsonValue toJson(const std::string& text) { return QJsonValue(QString::fromStdString(text)); }
QJsonValue toJson(std::int32_t v) { return QJsonValue(v); }
QJsonValue toJson(std::int64_t v) { return QJsonValue(static_cast<qint64>(v)); }
// Going through int would turn 4294967295 into -1, and without a cast the QJsonValue constructor
// would be ambiguous.
QJsonValue toJson(std::uint32_t v) { return QJsonValue(static_cast<qint64>(v)); }

// The member a table entry names, in the World or in its detector.
template <class T>
T& at(World& world, T World::*member) {
  return world.*member;
}
template <class T>
T& at(World& world, T Detector::*member) {
  // The class in the pointer's type selects this overload, so callers treat detector settings and
  // World settings alike.
  return world.detector.*member;
}
template <class T>
const T& at(const World& world, T World::*member) {
  return world.*member;
}
template <class T>
const T& at(const World& world, T Detector::*member) {
  return world.detector.*member;
}

bool shouldRead(const QJsonObject& json, const Key& key) {
  switch (key.rule) {
    case Read::always:
      return true;
    case Read::ifPresent:
      return json.contains(QLatin1String(key.key));
    // One key decides for the whole volume group: without volumeSize_x, size, voxel and position
    // members all stay untouched; with it, all are read, even those whose own key is missing.
    case Read::withVolume:
      return json.contains(QLatin1String("volumeSize_x"));
  }
  return false;
}

}  // namespace

const std::vector<Key>& scalarKeys() {
  using R = Read;
  // Built once, on the first call, and shared by reader and writer. The dot in "monteCarlo.seed"
  // is part of a flat key, not a nested object. Truncated marks a member whose fraction is dropped
  // on reading, so 2.7 loads as 2.
  static const std::vector<Key> keys{
      {"d0", &World::d0, R::always},
      {"d1", &World::d1, R::always},
      {"startingAngle", &World::startingAngle, R::always},
      {"angleRange", &World::angleRange, R::ifPresent},
      {"renderAlgorithm", &World::renderAlgorithm, R::ifPresent},
      {"lockSourceToScint", &World::lockSourceToScint, R::always},
      {"thickness", &Detector::thickness, R::always},
      {"detectorName", &Detector::name, R::ifPresent},
      {"components", Truncated{&World::components}, R::always},
      {"componentsStrategy", &World::componentsStrategy, R::always},
      {"n", &World::n, R::ifPresent},
      {"Nrefs", &World::Nrefs, R::ifPresent},
      {"Ndarks", &World::Ndarks, R::ifPresent},
      {"exposureTime", &World::exposureTime, R::ifPresent},
      {"accumulation", &World::accumulation, R::ifPresent},
      {"averageAccumulation", &World::averageAccumulation, R::ifPresent},
      {"width", &World::width, R::ifPresent},
      {"height", &World::height, R::ifPresent},
      {"disableNoise", &World::disableNoise, R::always},
      {"autoPreview", &World::autoPreview, R::always},
      {"previewAngle", &World::previewAngle, R::ifPresent},
      {"disablePhaseSim", &World::disablePhaseSim, R::ifPresent},
      {"saveImageComponentsSeparately", &World::saveImageComponentsSeparately, R::ifPresent},
      {"volumeSize_x", &World::volumeSize_x, R::withVolume},
      {"volumeSize_y", &World::volumeSize_y, R::withVolume},
      {"volumeSize_z", &World::volumeSize_z, R::withVolume},
      {"voxelSize_x", &World::voxelSize_x, R::withVolume},
      {"voxelSize_y", &World::voxelSize_y, R::withVolume},
      {"voxelSize_z", &World::voxelSize_z, R::withVolume},
      {"volumePos_x", &World::volumePos_x, R::withVolume},
      {"volumePos_y", &World::volumePos_y, R::withVolume},
      {"volumePos_z", &World::volumePos_z, R::withVolume},
      {"autoGeomConfig", &World::autoGeomConfig, R::always},
      {"minTransmission", &World::minTransmission, R::ifPresent},
      {"apodizationStart", &World::apodizationStart, R::always},
      {"deltaOverBeta", &World::deltaOverBeta, R::always},
      {"doRampFilter", &World::doRampFilter, R::ifPresent},
      {"doPaganin", &World::doPaganin, R::ifPresent},
      {"rotationAxis", &World::rotationAxis, R::ifPresent},
      {"scatterSimulationEnabled", &World::scatterSimulationEnabled, R::ifPresent},
      {"monteCarlo.Nparticles", &World::Nparticles, R::ifPresent},
      {"monteCarlo.NdrawnPhotons", &World::NdrawnPhotons, R::ifPresent},
      {"monteCarlo.savePhaseSpace", &World::savePhaseSpace, R::ifPresent},
      {"monteCarlo.seed", &World::seed, R::ifPresent},
      {"monteCarlo.scatterBlur", &World::scatterBlur, R::ifPresent},
      {"monteCarlo.autoScatterBlur", &World::autoScatterBlur, R::ifPresent},
      {"monteCarlo.scaling", &World::scaling, R::ifPresent},
      {"monteCarlo.autoScaling", &World::autoScaling, R::ifPresent},
      {"monteCarlo.maxScatter", &World::maxScatter, R::ifPresent},
  };
  return keys;
}

void writeScalars(QJsonObject& json, const World& world) {
  // Keys already in the object that the table does not name are kept; those it names are
  // overwritten.
  for (const Key& key : scalarKeys()) {
    json[QLatin1String(key.key)] = std::visit(
        [&](auto member) {
          // Truncated is a wrapper, not a member pointer, so at() has no overload for it. The test
          // must stay constexpr for the other branch to be discarded.
          if constexpr (std::is_same_v<decltype(member), Truncated>)
            return toJson(world.*member.member);
          else
            return toJson(at(world, member));
        },
        key.member);
  }
}

void readScalars(const QJsonObject& json, World& world) {
  for (const Key& key : scalarKeys()) {
    // A skipped entry leaves the member as the caller set it, so defaults must be in place before
    // this call.
    if (!shouldRead(json, key)) continue;
    // For a missing key under Read::always this is an undefined value, which still goes to the
    // conversion.
    const QJsonValue v = json.value(QLatin1String(key.key));
    std::visit(
        [&](auto member) {
          // The wrapper is tested first because the float test calls at(), which cannot take it.
          // That test needs the decay, as at() yields float& rather than float.
          if constexpr (std::is_same_v<decltype(member), Truncated>) {
            world.*member.member = truncatedInt32(v, key.key);
          } else if constexpr (std::is_same_v<std::decay_t<decltype(at(world, member))>, float>) {
            // A number beyond a float's range is refused, naming its key.
            at(world, member) = recordjson::toFloat(v, "In the project file", key.key);
          } else {
            convert(v, key.key, at(world, member));
          }
        },
        key.member);
  }
}

}  // namespace worldkeys
