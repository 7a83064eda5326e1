#pragma once
// The World's scalar members in the project file, described once as a table of
// (key, member, rule), like the records' (RecordJson.h). World::write and
// World::read both go through it, so a key is never spelt differently on the
// two sides. What the table does not hold is written and read with the records
// it belongs to: the output folders, the source, filters and sample, and the
// detector chain with its names.

#include "World.h"

#include <QJsonObject>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace worldkeys {

enum class Read {
  always,      // converted even when absent, to 0, false or an empty text
  ifPresent,   // an absent key leaves the member alone
  withVolume,  // converted, as "always", only when the document holds "volumeSize_x"
};

// A 32-bit member read from any number truncated toward zero (0 where an
// int32 cannot hold it), where the other 32-bit members take whole numbers only.
struct Truncated {
  std::int32_t World::*member;
};

using Member = std::variant<double World::*, float World::*, std::int32_t World::*, Truncated, std::int64_t World::*,
                            std::uint32_t World::*, bool World::*, std::string World::*, double Detector::*,
                            std::string Detector::*>;

struct Key {
  const char* key;
  Member member;
  Read rule;
};

// In the order of the project file's sections: geometry, detector, acquisition,
// reconstruction, Monte Carlo.
const std::vector<Key>& scalarKeys();

void writeScalars(QJsonObject& json, const World& world);
// Conversions never fail: a value of the wrong JSON type, or a whole-number
// key holding a fraction or a number out of its range, reads as 0 (false, an
// empty text), so that files of older versions still load; each is noted in
// the reading thread's recordjson::ConversionReport.
void readScalars(const QJsonObject& json, World& world);

}  // namespace worldkeys
