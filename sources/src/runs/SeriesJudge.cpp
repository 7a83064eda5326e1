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

// Where the World's digests come from: taken now, or only those taken
// before (the window's thread: none then, and no answer yet).
enum class Digests { Take, KnownOnly };

// The World's set-up digest as the record's version takes it: records of
// earlier versions hold the poses as written.
std::optional<std::string> seriesDigestFor(const SeriesFolder& read, const World& world, Digests digests) {
  if (digests == Digests::KnownOnly)
    return read.posesAsPlaced ? setup::knownSeriesDigest(world) : setup::knownSeriesDigestOfPosesAsWritten(world);
  return read.posesAsPlaced ? setup::seriesDigest(world) : setup::seriesDigestOfPosesAsWritten(world);
}

std::optional<bool> sameSetUp(const SeriesFolder& read, const World& world, Digests digests) {
  const std::optional<std::string> digest = seriesDigestFor(read, world, digests);
  if (!digest) return std::nullopt;
  return read.setUp == *digest;
}

std::optional<std::string> beamDigest(const World& world, Digests digests) {
  return digests == Digests::KnownOnly ? setup::knownBeamDigest(world) : setup::beamDigest(world);
}

// How the World differs from the set-up the whole series was computed from:
// the one answer to "does it match?". Reads the mesh files' status alone:
// their content, where a digest has to tell (a copied project), was read
// with the folder.
struct Difference {
  SeriesState::Differs what = SeriesState::Differs::Nothing;
  std::string text, mesh;
};

// None while the set-up's digest is not known.
std::optional<Difference> differenceFrom(const SeriesFolder& read, const World& world, Digests digests) {
  using Differs = SeriesState::Differs;
  const std::optional<bool> same = sameSetUp(read, world, digests);
  if (!same) return std::nullopt;
  if (!*same) return Difference{Differs::SetUp, "computed from another set-up than the one shown", {}};
  if (read.matrices != matricesDigest(world))
    return Difference{Differs::Matrices, "computed with other projection or transformation matrices", {}};
  const std::vector<kvr::FileIdentity>& then = read.meshes;
  const std::vector<fs::path> now = meshFiles(world);
  if (then.size() != now.size()) return Difference{Differs::Meshes, "computed from other meshes", {}};
  for (std::size_t i = 0; i < now.size(); ++i) {
    const kvr::FileIdentity present = kvr::FileIdentity::of(now[i]);
    const bool found = i < read.meshesFound.size() && read.meshesFound[i].present;
    if (present == then[i] || (found && present == read.meshesFound[i])) continue;
    const std::string mesh = now[i].filename().string();
    return Difference{Differs::Meshes,
                      "computed from another mesh: " + mesh + (present.present ? " has changed" : " is gone"), mesh};
  }
  return Difference{};
}

std::optional<SeriesState> judged(const SeriesFolder& folder, const World& world, Digests digests) {
  SeriesState state = folder.state;
  if (state.kind != SeriesState::Kind::Whole) return state;
  const std::optional<Difference> difference = differenceFrom(folder, world, digests);
  if (!difference) return std::nullopt;
  if (difference->what == SeriesState::Differs::Nothing) return state;
  state.differs = difference->what;
  state.setUpChange = difference->text;
  state.mesh = difference->mesh;
  state.otherSetUp = true;
  return state;
}

std::optional<bool> computedFrom(const SeriesFolder& folder, const World& world, Digests digests) {
  const std::optional<SeriesState> state = judged(folder, world, digests);
  if (!state) return std::nullopt;
  return state->kind == SeriesState::Kind::Whole && state->differs == SeriesState::Differs::Nothing;
}

std::optional<ReconstructionMismatch> mismatch(const SeriesFolder& folder, const World& world, Digests digests) {
  using Mismatch = ReconstructionMismatch;
  if (folder.state.kind != SeriesState::Kind::Whole) return Mismatch::Nothing;
  if (folder.matrices != matricesDigest(world)) return Mismatch::Matrices;
  const std::optional<bool> same = sameSetUp(folder, world, digests);
  if (!same) return std::nullopt;
  if (*same) return Mismatch::Nothing;
  if (folder.geometry.empty() || folder.beam.empty()) return Mismatch::Unknown;
  if (folder.geometry != geometryDigest(world)) return Mismatch::Geometry;
  if (!world.doPaganin) return Mismatch::Nothing;
  const std::optional<std::string> beam = beamDigest(world, digests);
  if (!beam) return std::nullopt;
  return *beam != folder.beam ? Mismatch::Beam : Mismatch::Nothing;
}

}  // namespace

SeriesState judgeSeries(const SeriesFolder& folder, const World& world) {
  return *judged(folder, world, Digests::Take);
}

bool computedFrom(const SeriesFolder& folder, const World& world) {
  return *computedFrom(folder, world, Digests::Take);
}

ReconstructionMismatch reconstructionMismatch(const SeriesFolder& folder, const World& world) {
  return *mismatch(folder, world, Digests::Take);
}

std::optional<SeriesState> judgedByKnownDigests(const SeriesFolder& folder, const World& world) {
  return judged(folder, world, Digests::KnownOnly);
}

std::optional<bool> computedFromByKnownDigests(const SeriesFolder& folder, const World& world) {
  return computedFrom(folder, world, Digests::KnownOnly);
}

std::optional<ReconstructionMismatch> reconstructionMismatchByKnownDigests(const SeriesFolder& folder,
                                                                           const World& world) {
  return mismatch(folder, world, Digests::KnownOnly);
}

void takeDigestsFor(const SeriesFolder& folder, const World& world) {
  judgeSeries(folder, world);
  reconstructionMismatch(folder, world);
}

SeriesState seriesCheck(const std::string& folder, const World& world) {
  const SeriesFolder read = readSeriesFolder(folder);
  refreshCopiedSeries(read);
  return judgeSeries(read, world);
}

}  // namespace runs
