#pragma once
// The judge of a projections folder's series against a World: whether the
// whole series there was computed from the World's set-up, and what of a
// reconstruction's inputs differs when it was not. Reads the folder through
// SeriesFolder.h; what a digest of the set-up tells is taken off the
// window's thread.

#include "runs/SeriesFolder.h"
#include "world/SeriesState.h"
#include "world/SetUpLooks.h"

#include <optional>
#include <string>

class World;

namespace runs {

// The folder's state told against the World the user sees: whether a whole
// series was computed from another set-up. Reads the mesh files' status and
// nothing else: a mesh is the recorded one when its status is the recorded
// or the found one. Takes the set-up's digests: see the overload with the
// digests kept for the window's thread.
SeriesState judgeSeries(const SeriesFolder& folder, const World& world);

// Whether the folder holds a whole series computed from the World's set-up:
// judgeSeries finds no difference.
bool computedFrom(const SeriesFolder& folder, const World& world);

// Why a whole series may not be reconstructed with the World's set-up: what
// differs between the set-up it was computed from and the World's among what
// a reconstruction reads. A series that differs in the sample alone (the
// meshes, the materials, the poses), or in the source without the phase
// retrieval, is reconstructed as the World places it: Nothing.
enum class ReconstructionMismatch {
  Nothing,
  Matrices,  // the projection or transformation matrices
  Geometry,  // distances, angles, the detector's size or pixel size
  Beam,      // the source, filters or detector, which the phase retrieval's wavelength comes from
  Unknown,   // another set-up, and a record of an earlier version that does not tell what differs
};
ReconstructionMismatch reconstructionMismatch(const SeriesFolder& folder, const World& world);

// The three answers above from the World's digests kept with its state
// (setup::digestsOf, taken off the window's thread when the state was
// made): these take none, for the window's thread.
SeriesState judgeSeries(const SeriesFolder& folder, const World& world, const setup::SetUpDigests& digests);
bool computedFrom(const SeriesFolder& folder, const World& world, const setup::SetUpDigests& digests);
ReconstructionMismatch reconstructionMismatch(const SeriesFolder& folder, const World& world,
                                              const setup::SetUpDigests& digests);

// judgeSeries(readSeriesFolder(folder), world), a copy's record refreshed on
// the way. Never throws: a folder that cannot be read is NotOneRun, saying why.
SeriesState seriesCheck(const std::string& folder, const World& world);

}  // namespace runs
