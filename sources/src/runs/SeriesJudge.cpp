/*
 * Tells whether a whole series, already read from its folder, still matches a World. Two private
 * routes share the work: one looks for the first difference and writes it into a copy of the
 * state, the other asks only about what a reconstruction reads. Both compare digests kept in the
 * record with the World's, and the first also compares the status of the mesh files. The public
 * overloads differ in who supplies the digests: the caller, or a fresh computation here.
 */
#include "runs/SeriesJudge.h"

#include "runs/RunFiles.h"
#include "runs/SeriesRecorder.h"
#include "world/SetUpLooks.h"
#include "world/World.h"

#include <boost/filesystem/path.hpp>

#include <vector>

namespace fs = boost::filesystem;

namespace runs {

namespace {

// The World's set-up digest as the record's version takes it: records of
// earlier versions hold the poses as written.
const std::string& seriesDigestFor(const SeriesFolder& read, const setup::SetUpDigests& digests) {
  return read.posesAsPlaced ? digests.series : digests.seriesAsWritten;
}

// How the World differs from the set-up the whole series was computed from:
// the one answer to "does it match?". Reads the mesh files' status alone:
// their content, where a digest has to tell (a copied project), was read
// with the folder.
struct Difference {
  SeriesState::Differs what = SeriesState::Differs::Nothing;
  std::string text, mesh;
};

Difference differenceFrom(const SeriesFolder& read, const World& world, const setup::SetUpDigests& digests) {
  using Differs = SeriesState::Differs;
  // The first difference found is the one told; digests come before meshes, so file status is read
  // only when both digests agree.
  if (read.setUp != seriesDigestFor(read, digests))
    return Difference{Differs::SetUp, "computed from another set-up than the one shown", {}};
  if (read.matrices != digests.matrices)
    return Difference{Differs::Matrices, "computed with other projection or transformation matrices", {}};
  const std::vector<kvr::FileIdentity>& then = read.meshes;
  const std::vector<fs::path> now = meshFiles(world);
  // Meshes are paired by position below, so equal counts are needed first, and their order
  // matters.
  if (then.size() != now.size()) return Difference{Differs::Meshes, "computed from other meshes", {}};
  for (std::size_t i = 0; i < now.size(); ++i) {
    const kvr::FileIdentity present = kvr::FileIdentity::of(now[i]);
    // An entry that is not present stands for a mesh that was not the recorded one, and must not
    // match a file now gone. In a copied project whose mesh has a new time, `present` differs from
    // `then[i]` but equals `meshesFound[i]`, and passes.
    const bool found = i < read.meshesFound.size() && read.meshesFound[i].present;
    if (present == then[i] || (found && present == read.meshesFound[i])) continue;
    const std::string mesh = now[i].filename().string();
    return Difference{Differs::Meshes,
                      "computed from another mesh: " + mesh + (present.present ? " has changed" : " is gone"), mesh};
  }
  return Difference{};
}

SeriesState judged(const SeriesFolder& folder, const World& world, const setup::SetUpDigests& digests) {
  SeriesState state = folder.state;
  if (state.kind != SeriesState::Kind::Whole) return state;
  const Difference difference = differenceFrom(folder, world, digests);
  if (difference.what == SeriesState::Differs::Nothing) return state;
  state.differs = difference.what;
  state.setUpChange = difference.text;
  state.mesh = difference.mesh;
  // Set for a difference of any sort, matrices and meshes included.
  state.otherSetUp = true;
  return state;
}

ReconstructionMismatch mismatch(const SeriesFolder& folder, const World& world, const setup::SetUpDigests& digests) {
  using Mismatch = ReconstructionMismatch;
  if (folder.state.kind != SeriesState::Kind::Whole) return Mismatch::Nothing;
  // Asked before the set-up digest, whose equality would end the comparison with the matrices
  // unexamined.
  if (folder.matrices != digests.matrices) return Mismatch::Matrices;
  if (folder.setUp == seriesDigestFor(folder, digests)) return Mismatch::Nothing;
  if (folder.geometry.empty() || folder.beam.empty()) return Mismatch::Unknown;
  if (folder.geometry != digests.geometry) return Mismatch::Geometry;
  // With equal geometry but another beam, the answer is Nothing without `doPaganin` and Beam with
  // it.
  if (!world.doPaganin) return Mismatch::Nothing;
  return digests.beam != folder.beam ? Mismatch::Beam : Mismatch::Nothing;
}

}  // namespace

// Only a whole series is told by the World's digests.
SeriesState judgeSeries(const SeriesFolder& folder, const World& world) {
  // Returning here spares taking digests that `judged` would not use.
  if (folder.state.kind != SeriesState::Kind::Whole) return folder.state;
  return judged(folder, world, setup::digestsOf(world));
}

bool computedFrom(const SeriesFolder& folder, const World& world) {
  return folder.state.kind == SeriesState::Kind::Whole && computedFrom(folder, world, setup::digestsOf(world));
}

ReconstructionMismatch reconstructionMismatch(const SeriesFolder& folder, const World& world) {
  if (folder.state.kind != SeriesState::Kind::Whole) return ReconstructionMismatch::Nothing;
  return mismatch(folder, world, setup::digestsOf(world));
}

// `digests` must be those of this same `world`, whose mesh list is read directly.
SeriesState judgeSeries(const SeriesFolder& folder, const World& world, const setup::SetUpDigests& digests) {
  return judged(folder, world, digests);
}

bool computedFrom(const SeriesFolder& folder, const World& world, const setup::SetUpDigests& digests) {
  const SeriesState state = judged(folder, world, digests);
  // `judged` leaves `differs` untouched for a folder that is not whole, so the kind is tested too.
  return state.kind == SeriesState::Kind::Whole && state.differs == SeriesState::Differs::Nothing;
}

ReconstructionMismatch reconstructionMismatch(const SeriesFolder& folder, const World& world,
                                              const setup::SetUpDigests& digests) {
  return mismatch(folder, world, digests);
}

SeriesState seriesCheck(const std::string& folder, const World& world) {
  const SeriesFolder read = readSeriesFolder(folder);
  // Judging uses the reading in memory, so the rewritten record does not alter this answer.
  refreshCopiedSeries(read);
  return judgeSeries(read, world);
}

}  // namespace runs
