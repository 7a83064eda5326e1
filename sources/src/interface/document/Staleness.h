#pragma once
// What a change of the set-up makes stale, judged by the records of the
// stored results: a result goes only when it matches the set-up now and would
// not match the proposed one. A result already of another set-up (the saved
// file rendered by the console program while the pages were edited) is not
// this change's to delete: it stays, said to be of another set-up, until a
// run replaces it after that run's own question; a change back to its set-up
// makes it match again and asks nothing. Volumes and slices are judged by
// the reconstruction settings their records hold. Images no record vouches
// for (a series of an earlier version) are never removed, so no change asks
// about them. A result whose record says nothing of the part that changed (a
// volume of an earlier version, whose record names its images but not its
// settings; a volume written since the folder was listed) keeps the rule of
// the difference: it goes when that part changes. So do the
// merged series and the preprocessed stacks, whose own settings are not
// judged by their records here.

#include "interface/document/StateDifference.h"
#include "interface/bus/WorldAccessor.h"
#include "runs/ProjectionSeries.h"
#include "runs/SeriesRecord.h"
#include "world/ResultFiles.h"

#include <functional>
#include <optional>
#include <vector>

class World;

namespace document {

// What the folders hold, as the decision reads them.
struct StoredNow {
  // The projections folder's series as its record was read off the window's
  // thread; null while the folder is being listed.
  const runs::SeriesFolder* series = nullptr;
  // Whether that series is a whole one computed from the set-up now, as its
  // digest tells (taken off the window's thread); none while it is being
  // taken. A series not yet told so is taken for one of another set-up: no
  // change removes it meanwhile. Once told, the set-up after matches it as
  // long as the radiographs' physics stays.
  std::optional<bool> computedFromNow;
  // The merged series' record names other radiographs than those there.
  bool mergeOfOtherRadiographs = false;
  // Results a user would miss, there and not going already: by name.
  bool radiographs = false;
  bool scatter = false;  // the merged series and the scatter images
  bool reconstructions = false;
  // The volumes and slices with the settings their records hold, when the
  // listing that read them is known to hold the files there now; null when
  // not known (the difference of the settings decides then).
  const std::vector<runs::VolumeFile>* volumes = nullptr;
};

// The results a change makes stale, by kind of removal; a kind may be stale
// with nothing of it stored (an empty folder: its removal finds nothing).
struct Staleness {
  bool series = false;           // the projections folder's results
  bool merge = false;            // the merged series alone, the radiographs staying
  bool reconstructions = false;  // the volumes and slices
  bool preprocessing = false;    // the mean images and preprocessed stacks
  // What the question names: the stored results that go.
  WorldAccessor::StoredResults asked;
};

// The change from `now` to `after`, which differ by `difference`.
Staleness staleAfter(const StoredNow& stored, const World& now, const World& after,
                     const StateDifference& difference);

// Whether the removal of that kind (Projections, Scatter, Reconstructions)
// would take a result a user would miss.
using Removes = std::function<bool(ResultKind kind)>;

// The results of the kinds a change guarded so makes stale that the removals
// would take: whether a question would name anything at all.
WorldAccessor::StoredResults storedResults(const Removes& removes, WorldAccessor::Guarded guarded);

// What each removal of the World's folders would take, by the folders' names
// alone (holdsStoredResults): for a decision before they are listed, as no
// record is read on the window's thread.
Removes removesByName(const World& world);

}  // namespace document
