#pragma once
// What a reconstruction run needs from a World: its folders, the lists of
// projection, reference and dark images found in the projections folder, one
// matrix per projection from voxel indices to detector pixels, the volume,
// filter and phase-retrieval settings; turned into a configured engine whose
// cancel and progress go through the caller's RunControl.
//
// The phase retrieval filters the radiographs on the detector grid, so it
// takes the propagation distance of the detector plane, the very distance the
// renderer propagates over (detectorPlanePropagationDistance), and not d1.

#include "common/image/ImageFileUtils.h"
#include "common/image/MadeFrom.h"
#include "common/core/RunControl.h"
#include "runs/ProjectionSeries.h"
#include "runs/SeriesRecord.h"
#include "runs/SeriesText.h"

#include <glm/mat4x4.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class Reconstruction;
class World;

namespace runs {

// A set-up that cannot start: the text is meant for the user as it stands;
// the reason lets a program word it in the user's language.
class ReconstructionSetupError : public std::runtime_error {
public:
  enum class Reason {
    OutputFolder,
    NoProjectionsFolder,
    EmptyFolder,    // no run has written a radiograph, reference or dark image there
    NoReferences,
    NoDarks,
    NoProjections,
    FolderInUse,    // another process writes the projections folder
    NotOneSeries,   // its images are not one run's whole series
    UnvouchedImages,  // one run's whole series, and images its record does not list
    CountMismatch,  // as many radiographs as the set-up has projections, or none
    OtherSetUp,     // computed from another set-up, which differs in what the reconstruction reads
  };
  ReconstructionSetupError(Reason reason, const std::string& text, std::string path = {}, std::string detail = {},
                           SeriesState series = {})
      : std::runtime_error(text),
        reason_(reason),
        path_(std::move(path)),
        detail_(std::move(detail)),
        series_(std::move(series)) {}
  // OtherSetUp: what differs.
  ReconstructionSetupError(const std::string& text, std::string path, ReconstructionMismatch mismatch)
      : ReconstructionSetupError(Reason::OtherSetUp, text, std::move(path)) {
    mismatch_ = mismatch;
  }
  Reason reason() const { return reason_; }
  // The folder concerned.
  const std::string& path() const { return path_; }
  // What the folder holds, for a program's own wording: CountMismatch, the
  // number of radiographs found; FolderInUse and NotOneSeries, the series'
  // state in English (seriesStateText of series()); UnvouchedImages, the
  // first few of those images' names and how many others ("proj_0004.tif,
  // proj_0005.tif and 3 others").
  const std::string& detail() const { return detail_; }
  // NotOneSeries and UnvouchedImages: why, and what to do that will work
  // (noSeriesText, or a program's own wording of it).
  ReconstructionSetupError(const std::string& text, NoSeries why)
      : ReconstructionSetupError(why.besideWholeSeries ? Reason::UnvouchedImages : Reason::NotOneSeries, text,
                                 why.folder, why.besideWholeSeries ? why.unlistedNames : seriesStateText(why.state),
                                 why.state) {
    noSeries_ = std::move(why);
  }
  // OtherSetUp: what differs between the two set-ups; Nothing otherwise.
  ReconstructionMismatch mismatch() const { return mismatch_; }
  const NoSeries& noSeries() const { return noSeries_; }
  // FolderInUse, NotOneSeries and UnvouchedImages: the folder's state.
  const SeriesState& series() const { return series_; }

private:
  Reason reason_;
  std::string path_;
  std::string detail_;
  SeriesState series_;
  ReconstructionMismatch mismatch_ = ReconstructionMismatch::Nothing;
  NoSeries noSeries_;
};

// Why the folder `folder`, read as `read`, holds no series a reconstruction
// of `world` may start on, when it holds none: a series no record of one
// whole run stands for, or one beside images its record does not list.
std::optional<NoSeries> noSeriesOf(const SeriesFolder& read, const World& world, const std::string& folder);

// Said of a series without a record, after its description.
inline constexpr char kUnrecordedSeries[] = "no record of the run that wrote them";

struct ReconstructionImages {
  ImageFileList projections;
  ImageFileList references;
  ImageFileList darks;
  // Whether the projections are the merged images with scatter, and a text
  // for the user saying which series they are (projectionSeries), or that no
  // record tells it. Whether they were computed from the set-up shown is not
  // part of it: the set-up shown changes, and whoever labels a result says
  // it of the set-up shown then.
  bool withScatter = false;
  std::string series;
  // The series as projectionSeries chose it, for the viewer.
  ProjectionSeries offered;
  // Whether they are one run's whole series (seriesCheck).
  SeriesState state;
};

// The projections the folder offers (projectionSeries: the merged images
// with scatter when the scatter simulation is on and the merge is whole,
// else the radiographs' ".tif" images), and its reference and dark ".tif"
// images, all as seriesImageName reads their names, each list sorted; other
// files are left out.
ReconstructionImages listReconstructionImages(const std::string& folder, bool scatterEnabled = false);

// The series a reconstruction is made from, as its record holds it: the
// projections, reference and dark images as they are now.
kvr::MadeFrom reconstructionSources(const ReconstructionImages& images);

class ReconstructionSetup {
public:
  // Keeps a copy of the World.
  explicit ReconstructionSetup(const World& world);
  ~ReconstructionSetup();

  // The reconstruction and projections folders, below the project folder
  // when relative.
  std::string outputFolder() const;
  std::string projectionsFolder() const;
  // "<output folder>/rec" for the volume (sliceId -1), "<output
  // folder>/slice_<id>" for one slice.
  std::string outputPrefix(int sliceId) const;

  // M_i = T(rotationAxis, 0, 0) P_i R_i A S T(c): voxel (x, y, z, 1) to
  // homogeneous detector pixels of projection i, P_i and R_i the World's
  // projection and scene matrices, A the exchange of the second and third
  // axes (slices perpendicular to the rotation axis), S the voxel size and c
  // the shift that puts the volume's centre, moved by volumePos, at the origin;
  // a slice id other than -1 moves it to that slice of the full volume.
  std::vector<glm::mat4> matrices(int sliceId) const;

  // Detector-plane propagation distance for the phase retrieval, m.
  double propagationDistance() const;
  // Wavelength of the mean detected energy, m.
  double waveLength() const;

  // Creates the output folder and lists the images of the projections
  // folder. ReconstructionSetupError with the user's text when the output
  // folder cannot be made, the projections folder is missing, another
  // process writes it, its images are not one run's whole series (a series
  // without a record, from before records existed, is taken by its names),
  // it was computed from another set-up that differs in what the
  // reconstruction reads (reconstructionMismatch), a list is empty or the
  // radiographs are not one per projection of the set-up; other exceptions
  // when the folder cannot be read. A series without a record is said so in
  // `series` and the log; one of another set-up that differs in the sample
  // alone, in the log. A whole series beside images its record does not
  // list is refused naming them, and saying to delete them.
  ReconstructionImages prepare() const;
  // The same judgement of what a listing of the projections folder read
  // off the window's thread (its series' record, `read`, and its images,
  // `listed`, refreshed by the listing), by the set-up's digests kept with
  // its state: reads no record and no image, only the folders' status, and
  // takes no digest, so that the window may ask it.
  ReconstructionImages prepare(const SeriesFolder& read, ReconstructionImages listed,
                               const setup::SetUpDigests& digests) const;
  // prepare, then the engine configured for the run, with the series it is
  // given (reconstructionSources, with the series' description as setting
  // "series"), which the result's record keeps.
  // ReconstructionSetupError with the user's text when the output folder
  // cannot be made, the projections folder is missing or a list is empty;
  // other exceptions when the first projection or the spectrum fails.
  struct Built {
    std::shared_ptr<Reconstruction> engine;
    kvr::MadeFrom sources;
  };
  Built assemble(int sliceId, RunControl& control) const;
  // assemble's engine alone.
  std::shared_ptr<Reconstruction> build(int sliceId, RunControl& control) const {
    return assemble(sliceId, control).engine;
  }
  // build, then the preprocessing and the back-projection, holding the
  // projections folder's lock throughout (a console run started meanwhile
  // is refused instead of deleting what is being read; the mean images are
  // written there). Returns the result's raw file, or an empty text when the
  // run was cancelled before its result took its name: the file there
  // before, and its record, then stay as they were. The result's record
  // (kvr::recordPathOf) names the series it was made from
  // (reconstructionOrigin reads it); it replaces the old one only once the
  // new result stands there.
  //
  // Before its first write the run looks at every name it writes: a regular
  // file there that no record of this project vouches for (no record beside
  // it, or one that does not list that very file; at a record's name, no
  // record of this project) is the user's. Without `ask` the run does not
  // start then (RunRefused, naming the files by their ends and their
  // folders, every byte kept); with it, `ask` is given those files, and the
  // run writes over them only on its yes (true); on no it ends as
  // cancelled, nothing written. Each write is then held to what the look
  // found at its name.
  using ReplaceQuestion = std::function<bool(const std::vector<std::string>& files)>;
  std::string run(int sliceId, RunControl& control, const ReplaceQuestion& ask = {}) const;

  // What prepare checks first: the output folder created, the projections
  // folder there (ReconstructionSetupError otherwise). Reads no file.
  void checkFolders() const;

private:
  ReconstructionImages judge(const SeriesFolder& read, ReconstructionImages images,
                             const setup::SetUpDigests& digests) const;

  std::unique_ptr<World> world_;
};

}  // namespace runs
