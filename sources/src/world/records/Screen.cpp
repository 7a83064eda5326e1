/*
 * Moves a camera sensor record to and from JSON and gives it equality and a hash. A single field
 * table serves reading and writing, with extra steps around it for keys of older files. Equality
 * and the hash cover the same members as the table, but list them separately.
 */
#include "Screen.h"

#include "RecordHash.h"
#include "RecordJson.h"

using namespace recordjson;

namespace {

const Field<Screen> kFields[] = {
    {"name", &Screen::name},
    {"pixelSize_X", &Screen::pixelSize_X},
    {"pixelSize_Y", &Screen::pixelSize_Y},
    {"darkCountOffset", &Screen::darkCountOffset},
    {"darkElectronPerSeconds", &Screen::darkElectronPerSeconds},
    {"readoutDeviation", &Screen::readoutDeviation},
    {"countsPerElectron", &Screen::countsPerElectron},
    {"quantumEfficiency", &Screen::quantumEfficiency},
    {"maxCount", &Screen::maxCount},
    {"encodingBits", &Screen::encodingBits},
    {"effectivePixelSurface", &Screen::effectivePixelSurface},
};

}  // namespace

// Older files hold one square "pixelSize" and "countPerElectron"; they are
// read first so that the newer keys win when both are present.
bool Screen::read(const QJsonObject& json) {
  if (json.contains("pixelSize")) {
    convert(json.value("pixelSize"), "pixelSize", pixelSize_X);
    // The old key describes a square pixel, so the one value fills both axes.
    pixelSize_Y = pixelSize_X;
  }
  if (json.contains("countPerElectron")) convert(json.value("countPerElectron"), "countPerElectron", countsPerElectron);
  // Running last lets a newer key override: a file with pixelSize 1e-4 and pixelSize_Y 2e-4, but
  // no pixelSize_X, ends up 1e-4 by 2e-4.
  readFields(json, *this, kFields);
  return true;
}

// "pixelSize" is still written for older versions, which read only that key.
void Screen::write(QJsonObject& json) const {
  writeFields(json, *this, kFields);
  // Only the X pitch fits the old key, so a 1e-4 by 2e-4 pixel looks square, 1e-4 wide, to a
  // reader of that key alone.
  json["pixelSize"] = pixelSize_X;
}

bool Screen::operator==(const Screen& other) const {
  return name == other.name && pixelSize_X == other.pixelSize_X && pixelSize_Y == other.pixelSize_Y &&
         darkCountOffset == other.darkCountOffset && darkElectronPerSeconds == other.darkElectronPerSeconds &&
         readoutDeviation == other.readoutDeviation && encodingBits == other.encodingBits &&
         maxCount == other.maxCount && countsPerElectron == other.countsPerElectron &&
         quantumEfficiency == other.quantumEfficiency && effectivePixelSurface == other.effectivePixelSurface;
}

std::uint64_t Screen::hash() const {
  using namespace recordhash;
  // The name takes part here, as it does in operator==.
  std::uint64_t h = ofString(name);
  for (double v : {pixelSize_X, pixelSize_Y, darkCountOffset, darkElectronPerSeconds, readoutDeviation}) {
    h = combine(h, ofDouble(v));
  }
  h = combine(h, ofInt32(encodingBits));
  for (double v : {countsPerElectron, quantumEfficiency, maxCount, effectivePixelSurface}) {
    h = combine(h, ofDouble(v));
  }
  return h;
}
