/*
 * Checks the byte hashes of RecordHash.h against known values, then the hash() of the records
 * built on them. Two rules are tested from both sides: records that compare equal must hash alike,
 * and changing a hashed member must change the hash. The reverse does not hold, since a record may
 * compare a member that it leaves out of its hash.
 */
#include "Lens.h"
#include "RecordHash.h"
#include "Scintillator.h"
#include "Screen.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Published FNV-1a 64-bit test vectors.
TEST(RecordHash, Fnv1aKnownValues) {
  EXPECT_EQ(recordhash::ofString(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(recordhash::ofString("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(recordhash::ofString("foobar"), 0x85944171f73967e8ULL);
  // The bytes of a double, least significant first.
  const unsigned char one[8] = {0, 0, 0, 0, 0, 0, 0xf0, 0x3f};
  // 1.0 is 0x3FF0000000000000, so its two non-zero bytes, f0 and 3f, come last.
  EXPECT_EQ(recordhash::ofDouble(1.0), recordhash::fnv1a(one, 8));
  EXPECT_EQ(recordhash::ofDouble(-0.0), recordhash::ofDouble(0.0));
}

TEST(RecordHash, ScintillatorHashCoversMaterialNotName) {
  Scintillator a, b;
  b.name = "other";
  // The name takes part in the comparison but not in the hash, so equal hashes do not prove equal
  // records.
  EXPECT_NE(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  b.formula = "Gd2O2S";
  EXPECT_NE(a.hash(), b.hash());
}

// Every hashed member must change the hash; the order of members matters.
TEST(RecordHash, EachHashedMemberChangesTheHash) {
  // Each change is applied to a fresh copy of the default, so one edit cannot hide another. A new
  // value must differ from the member's default, or the hashes would be equal and the test would
  // fail.
  const Lens lens;
  const std::vector<std::function<void(Lens&)>> lensChanges = {
      [](Lens& l) { l.name = "x"; }, [](Lens& l) { l.numericalAperture = 0.3; },
      [](Lens& l) { l.magnification = 2.0; }, [](Lens& l) { l.transmission = 0.9; },
      [](Lens& l) { l.directCoupling = false; }};
  for (std::size_t i = 0; i < lensChanges.size(); ++i) {
    Lens changed = lens;
    lensChanges[i](changed);
    EXPECT_NE(changed.hash(), lens.hash()) << "lens member " << i;
  }
  const Screen screen;
  const std::vector<std::function<void(Screen&)>> screenChanges = {
      [](Screen& s) { s.pixelSize_X = 1.0; },         [](Screen& s) { s.pixelSize_Y = 1.0; },
      [](Screen& s) { s.darkCountOffset = 1.0; },     [](Screen& s) { s.darkElectronPerSeconds = 1.0; },
      [](Screen& s) { s.readoutDeviation = 1.0; },    [](Screen& s) { s.encodingBits = 16; },
      [](Screen& s) { s.countsPerElectron = 1.0; },   [](Screen& s) { s.quantumEfficiency = 1.0; },
      [](Screen& s) { s.maxCount = 1.0; },            [](Screen& s) { s.effectivePixelSurface = 0.5; }};
  for (std::size_t i = 0; i < screenChanges.size(); ++i) {
    Screen changed = screen;
    screenChanges[i](changed);
    EXPECT_NE(changed.hash(), screen.hash()) << "screen member " << i;
  }
  // The same number is put into two different members. A combination that ignored order could give
  // both records one hash.
  Screen swapped;
  swapped.pixelSize_X = 2e-4;
  Screen swappedBack;
  swappedBack.pixelSize_Y = 2e-4;
  EXPECT_NE(swapped.hash(), swappedBack.hash());
}

TEST(RecordHash, EqualRecordsHashAlike) {
  Lens a, b;
  b.Fnumber = 2.8;  // not compared, not hashed
  EXPECT_EQ(a.hash(), b.hash());
  a.transmission = 0.0;
  b.transmission = -0.0;
  EXPECT_EQ(a.hash(), b.hash());
}

}  // namespace
