// The table of the World's scalar keys: every key survives a write and a read,
// each is read by its rule, and no scalar key of the project file escapes it.

#include "WorldKeys.h"

#include "common/testsupport/TempDir.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>

namespace {

using worldkeys::Key;
using worldkeys::Read;

// Where a table entry points, in a World or its detector.
template <class M>
auto& memberOf(World& w, M member) {
  if constexpr (std::is_same_v<M, worldkeys::Truncated>)
    return w.*member.member;
  else if constexpr (std::is_same_v<M, double Detector::*> || std::is_same_v<M, std::string Detector::*>)
    return w.detector.*member;
  else
    return w.*member;
}

// A value no default holds, different for every key (index i), exact in the
// type's JSON form (whole numbers and binary fractions), and positive, so that
// the corrections of a read (no scan without images) leave it alone.
template <class T>
T distinctValue(int i, const T& current) {
  if constexpr (std::is_same_v<T, bool>)
    return !current;
  else if constexpr (std::is_same_v<T, std::string>)
    return "text " + std::to_string(i);
  else if constexpr (std::is_same_v<T, std::int64_t>)
    return 5000000000000LL + i;  // beyond 32 bits
  else if constexpr (std::is_same_v<T, std::uint32_t>)
    return 4000000000u + static_cast<std::uint32_t>(i);  // beyond the signed range
  else if constexpr (std::is_integral_v<T>)
    return static_cast<T>(1000 + i);
  else
    return static_cast<T>(1234.5 + i);
}

template <class T>
bool isZero(const T& value) {
  if constexpr (std::is_same_v<T, std::string>)
    return value.empty();
  else
    return value == T{};
}

class WorldKeys : public ::testing::Test {
protected:
  kvr::test::TempDir dir;
  World fresh() const {
    World w;
    w.setPaths("", dir.path().string());
    return w;
  }
  // A World whose every scalar holds its distinct value.
  World distinctWorld() const {
    World w = fresh();
    int i = 0;
    for (const Key& key : worldkeys::scalarKeys()) {
      std::visit(
          [&](auto member) {
            auto& field = memberOf(w, member);
            field = distinctValue(i, field);
          },
          key.member);
      ++i;
    }
    return w;
  }
};

TEST_F(WorldKeys, EveryKeySurvivesAWriteAndARead) {
  const World original = distinctWorld();
  QJsonObject json;
  original.write(json);
  World back = fresh();
  back.read(json);
  for (const Key& key : worldkeys::scalarKeys()) {
    SCOPED_TRACE(key.key);
    EXPECT_TRUE(json.contains(key.key));
    std::visit([&](auto member) { EXPECT_EQ(memberOf(back, member), memberOf(const_cast<World&>(original), member)); },
               key.member);
  }
  // And writes them back as they were.
  QJsonObject again;
  back.write(again);
  for (const Key& key : worldkeys::scalarKeys()) EXPECT_EQ(again.value(key.key), json.value(key.key)) << key.key;
}

TEST_F(WorldKeys, EachKeyIsReadByItsRuleWhenAbsent) {
  World written = distinctWorld();
  QJsonObject full;
  written.write(full);
  for (const Key& key : worldkeys::scalarKeys()) {
    SCOPED_TRACE(key.key);
    QJsonObject json = full;
    json.remove(key.key);
    if (key.rule == Read::withVolume) json.remove("volumeSize_x");
    World read = distinctWorld();
    read.read(json);
    std::visit(
        [&](auto member) {
          const auto& value = memberOf(read, member);
          if (key.rule == Read::always)
            EXPECT_TRUE(isZero(value));
          else
            EXPECT_EQ(value, memberOf(written, member));  // left alone
        },
        key.member);
  }
}

TEST_F(WorldKeys, KeysAreUniqueAndNoScalarOfTheFileEscapesTheTable) {
  std::set<std::string> table;
  for (const Key& key : worldkeys::scalarKeys()) EXPECT_TRUE(table.insert(key.key).second) << key.key;
  // Written with the records they belong to.
  const std::set<std::string> records{"projectionsDirectory", "reconstructionDirectory", "source", "filters",
                                      "sampleComponents", "scintillatorName", "scintillator", "lensName", "lens",
                                      "screenName", "screen", "mtf"};
  QJsonObject json;
  fresh().write(json);
  for (const QString& key : json.keys())
    EXPECT_TRUE(table.count(key.toStdString()) + records.count(key.toStdString()) == 1) << key.toStdString();
  EXPECT_EQ(json.size(), static_cast<int>(table.size() + records.size()));
}

// Files of earlier versions spell the keys so; a renamed key would lose the value.
TEST(WorldKeyNames, AreThoseOfTheProjectFiles) {
  const std::set<std::string> files{
      "d0", "d1", "startingAngle", "angleRange", "renderAlgorithm", "lockSourceToScint", "thickness", "detectorName",
      "components", "componentsStrategy", "n", "Nrefs", "Ndarks", "exposureTime", "accumulation",
      "averageAccumulation", "width", "height", "disableNoise", "autoPreview", "previewAngle", "disablePhaseSim",
      "saveImageComponentsSeparately", "volumeSize_x", "volumeSize_y", "volumeSize_z", "voxelSize_x", "voxelSize_y",
      "voxelSize_z", "volumePos_x", "volumePos_y", "volumePos_z", "autoGeomConfig", "minTransmission",
      "apodizationStart", "deltaOverBeta", "doRampFilter", "doPaganin", "rotationAxis", "scatterSimulationEnabled",
      "monteCarlo.Nparticles", "monteCarlo.NdrawnPhotons", "monteCarlo.savePhaseSpace", "monteCarlo.seed",
      "monteCarlo.scatterBlur", "monteCarlo.autoScatterBlur", "monteCarlo.scaling", "monteCarlo.autoScaling",
      "monteCarlo.maxScatter"};
  std::set<std::string> table;
  for (const Key& key : worldkeys::scalarKeys()) table.insert(key.key);
  EXPECT_EQ(table, files);
}

}  // namespace
