#pragma once
// A view tested without a document keeps a listing of the projections folder
// of its own, read off the window's thread: its tests wait for it.

#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include "interface/testing/EventWait.h"
#include "interface/document/ProjectionFiles.h"
#include "world/World.h"

namespace listing::test {

// The listing `owner` keeps of the World's projections folder is in (and has
// been followed: its signal is delivered on this thread as it comes).
inline ::testing::AssertionResult ownListingIn(const QObject& owner, const World& world) {
  ProjectionFileState* listing = owner.findChild<ProjectionFileState*>();
  if (!listing) return ::testing::AssertionFailure() << "no listing of its own";
  // A listing of no document's takes the set-up's digests as it is asked.
  if (!QTest::qWaitFor([&] { return listing->series(world).has_value(); }, kvr::test::kPatientMs))
    return ::testing::AssertionFailure() << "the projections folder is still being listed";
  return ::testing::AssertionSuccess();
}

}  // namespace listing::test
