#pragma once
// Which projection images a projections folder offers to the viewer and to
// the reconstruction: the analytical projections "proj_NNNN.tif" (as
// seriesImageName reads it), or,
// after a full run with the scatter simulation, the merged images that add
// the scatter to them ("proj_%04d<W>x<H>x1.raw", written by ScatterMerge).
//
// The merged series is chosen only when the scatter simulation is on, the
// merge is whole (one merged file for every projection, each of W x H float32
// samples, W and H those of the first projection) and its record says it was
// made from the projections in the folder now (another run may have replaced
// them since). Otherwise the projections without scatter are offered, never a
// mix of both.

#include "common/image/ImageFileUtils.h"
#include "common/image/MadeFrom.h"
#include "runs/ProjectFolders.h"

#include <string>
#include <vector>

class World;

namespace runs {

struct ReconstructionImages;

struct ProjectionSeries {
  bool withScatter = false;
  // Whether the scatter simulation was on when the folder was looked at.
  bool scatterEnabled = false;
  // Why the merged series is taken or not.
  enum class Merge {
    Off,               // the scatter simulation is off, or there are no projections
    Taken,             // whole and made from the projections there now
    Incomplete,        // merged files missing or of another size
    OtherRadiographs,  // its record names other radiographs than those there now
    NotTaken,          // its record is missing, unreadable or names other files
  };
  Merge merge = Merge::Off;
  // The projections, in the order of their numbers; the merged ".raw"
  // entries carry their size and the first projection's calibration.
  ImageFileList projections;
  // Merged files present and of the right size, out of the projections.
  std::size_t mergedFound = 0;
  // Why a whole merge is not taken ("made from other radiographs: ..."):
  // its record does not match the folder now. Empty otherwise.
  std::string staleMerge;
  // Taken: the Monte Carlo settings its record says the scatter was
  // computed with (kMonteCarloSetting, as the scatter images' record gave
  // it); empty when the record, of an earlier version, does not say.
  std::string monteCarlo;

  // For the user and the log: which series, and why the one without scatter
  // when the scatter simulation is on.
  std::string description() const;
};

// The choice described above. Reads the first projection's header, only
// when the scatter simulation is on; throws when the folder cannot be read.
ProjectionSeries projectionSeries(const std::string& folder, bool scatterEnabled);

// Whether the merged images a series offers (withScatter) were made with a
// World's Monte Carlo settings, as a whole series is judged by its set-up
// (SeriesJudge.h). Of scalar values alone: the window's thread may ask.
enum class ScatterSettings {
  Same,    // the World's, or no merged images offered
  Other,   // other settings (photons, scatter orders...) than the World's
  Untold,  // a record of an earlier version, which does not say: it vouches for none
};
ScatterSettings scatterSettingsOf(const ProjectionSeries& series, const World& world);

// What a reconstruction (a volume or a slice) says of the series it was made
// from, by the record written beside it (ReconstructionSetup::run).
struct SeriesOrigin {
  // Whether it was made from the series the projections folder offers now.
  bool current = false;
  // The series it was made from, as projectionSeries described it then; empty
  // when that is not known (no record, an unreadable one).
  std::string series;
  // Why it is not current, for the user and the log.
  std::string reason;
  // Its record names images none of which lie in this project's
  // projections folder (madeFromAnotherProjects): another project's result
  // in a folder the two share.
  bool anotherProjects = false;
};

// Whether the reconstruction `file` was made from the series that
// `projectionsFolder` offers now (the merged series or the projections
// without scatter, as projectionSeries chooses, with the reference and dark
// images). Never throws: a folder that cannot be read gives not current.
SeriesOrigin reconstructionOrigin(const std::string& file, const std::string& projectionsFolder, bool scatterEnabled);
// The same against images listed already (listReconstructionImages).
SeriesOrigin reconstructionOrigin(const std::string& file, const ReconstructionImages& images);

// The setting of a volume's record that holds setup::reconstructionDigest of
// the set-up it was reconstructed with.
inline constexpr const char* kReconstructionSetting = "reconstruction";
// The one that holds setup::reconstructionSettings: the same settings by name.
inline constexpr const char* kReconstructionSettingsByName = "reconstructionSettings";

// A volume or slice of a reconstruction folder as it was found: the file's
// identity, and the settings its record says it was reconstructed with
// (empty: the record says nothing of them, or there is none).
struct VolumeFile {
  kvr::FileIdentity file;
  std::string madeWith;
  // A record of this project vouches for it (listed with records): one whose
  // inputs are all images of the project's projections folder, there now and
  // the very files it read (OwnRecord::EveryInputHereUnchanged). The removal of stale
  // results takes only the files such a record vouches for: a volume of
  // another project in a folder the two share is not this project's.
  bool recorded = false;
  // Its record names images none of which lie in the project's projections
  // folder (madeFromAnotherProjects): another project's, whatever its name.
  bool anotherProjects = false;
  // The record's file as it was when listed (absent or not): a record
  // written or replaced since makes the listing another than the folder's.
  kvr::FileIdentity record;
};

// Whether a record is another project's: it names input images and none of
// them lies in this project's `projections` folder, each name told from where
// the record really is (a record in a folder two projects share, read
// through either's link, names its own project's images). Whether the images
// are still there does not matter: a record of this project whose series is
// gone is still this project's. A record naming no input tells nothing, and
// is not another project's.
bool madeFromAnotherProjects(const kvr::MadeFrom& made, const ProjectFolder& projections);

// The volumes and slices directly in `folder`, in the order of their names,
// with only what the file system says of the files: cheap enough to be asked
// at the moment of a change.
std::vector<VolumeFile> listVolumes(const std::string& folder);
// The same with what their records say, told against the project's
// projections folder `projections` (any thread; a record is read as
// readRecord reads it).
std::vector<VolumeFile> listVolumesWithRecords(const std::string& folder, const std::string& projections);

// Whether the volumes listed with their records (`listed`) are still the
// files there (`now`, listed without records): the same identities, the
// volumes' and their records'.
bool sameVolumes(const std::vector<VolumeFile>& listed, const std::vector<VolumeFile>& now);

// The image of a merged file "<...>proj_NNNN<W>x<H>x1.raw": H from the name,
// W from the file's size, which the name must end with; the calibration is
// that of its projection ("<...>proj_NNNN.tif") when that file is there.
// std::invalid_argument when the name and the size do not agree or the file
// cannot be read.
MemoryImagePtr readMergedProjection(const std::string& path);

}  // namespace runs
