#include "interface/document/Staleness.h"

#include "world/ResultFiles.h"
#include "world/SetUpLooks.h"

#include <algorithm>

namespace document {

namespace {

// Whether a result matches a set-up, before and after the change.
struct Match {
  bool now = false;
  bool after = false;
  bool goes() const { return now && !after; }
};

// The series: its record's set-up against the World now, and the set-up
// after matches it while the radiographs' physics stays (the digest is of
// that physics). Before the folder is listed, or with none there, the
// difference decides. Images no record vouches for (of an earlier version,
// copied in by hand) are never removed: no edit asks about them. A folder
// that holds no whole series (an interrupted run, images of two runs,
// another program writing) matches no set-up: no edit deletes it, the next
// run's question names it.
Match seriesMatch(const StoredNow& stored, const StateDifference& d) {
  using Kind = SeriesState::Kind;
  const Kind kind = stored.series ? stored.series->state.kind : Kind::Empty;
  switch (kind) {
    case Kind::Whole: {
      const bool now = stored.computedFromNow.value_or(false);
      return {now, now && !d.radiographs};
    }
    case Kind::Empty:
      return {true, !d.radiographs};
    case Kind::Unrecorded:
    case Kind::NotOneRun:
    case Kind::BeingWritten:
      break;
  }
  return {};
}

// The volumes: made from the series, and with the settings their records
// hold when every one of them holds them; else the difference of the
// settings decides.
Match volumesMatch(const StoredNow& stored, const Match& series, bool mergeGoes, const World& now,
                   const World& after, const StateDifference& d) {
  const std::vector<runs::VolumeFile>* volumes = stored.volumes;
  const bool recorded = volumes && !volumes->empty() &&
                        std::all_of(volumes->begin(), volumes->end(),
                                    [](const runs::VolumeFile& v) { return !v.madeWith.empty(); });
  if (!recorded) return {series.now, series.after && !d.reconstruction && !d.reconstructionGeometry && !mergeGoes};
  const std::string settingsNow = setup::reconstructionDigest(now);
  const bool matchNow = std::any_of(volumes->begin(), volumes->end(),
                                    [&](const runs::VolumeFile& v) { return v.madeWith == settingsNow; });
  const bool sameSettings = setup::reconstructionDigest(after) == settingsNow;
  return {series.now && matchNow, series.after && !mergeGoes && matchNow && sameSettings};
}

}  // namespace

Staleness staleAfter(const StoredNow& stored, const World& now, const World& after,
                     const StateDifference& d) {
  const Match series = seriesMatch(stored, d);
  // Made from the series, with settings of their own that no record keeps.
  const Match merge{series.now && !stored.mergeOfOtherRadiographs, series.after && !d.scatter};
  Staleness s;
  s.series = series.goes();
  s.merge = !s.series && stored.scatter && merge.goes();
  // What was reconstructed from a merged series goes with it.
  const Match volumes = volumesMatch(stored, series, s.merge, now, after, d);
  const Match stacks{series.now, series.after && !d.reconstruction && !s.merge};
  s.reconstructions = volumes.goes();
  s.preprocessing = stacks.goes();
  s.asked.radiographs = s.series && stored.radiographs;
  s.asked.scatter = s.merge;
  // Volumes no record vouches for (of an earlier version, copied in) stay
  // whatever changes: the question does not name what is kept.
  const bool anyRemovable = !stored.volumes || std::any_of(stored.volumes->begin(), stored.volumes->end(),
                                                           [](const runs::VolumeFile& v) { return v.recorded; });
  s.asked.reconstructions = s.reconstructions && stored.reconstructions && anyRemovable;
  return s;
}

WorldAccessor::StoredResults storedResults(const Removes& removes, WorldAccessor::Guarded guarded) {
  WorldAccessor::StoredResults found;
  // Reconstructions are made from the radiographs (with scatter or not):
  // whatever makes those stale makes them stale too.
  found.reconstructions = removes(ResultKind::Reconstructions);
  switch (guarded) {
    case WorldAccessor::Guarded::Radiographs:
      found.radiographs = removes(ResultKind::Projections);
      break;
    case WorldAccessor::Guarded::Scatter:
      found.scatter = removes(ResultKind::Scatter);
      // Without a merged series the reconstructions came from the radiographs
      // without scatter, which stay right.
      found.reconstructions = found.reconstructions && found.scatter;
      break;
    case WorldAccessor::Guarded::Reconstructions:
      break;
  }
  return found;
}

Removes removesByName(const World& world) {
  return [&world](ResultKind kind) { return holdsStoredResults(resultFolder(world, kind), kind); };
}

}  // namespace document
