/*
 * Chooses the images that stand for a projections folder: the plain radiographs, or their
 * scatter-merged counterparts when every one is there and the merge's record fits the files. When
 * the merge is not used, the series keeps the reason and description() puts it into words. Volumes
 * are tied back to such images through their records: reconstructionOrigin tells whether a volume
 * still matches them, and the listings collect file identities that sameVolumes compares later.
 * Merged images are raw files without a header, so their sizes travel in the file name and the
 * byte count.
 */
#include "runs/ProjectionSeries.h"

#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "common/core/WholeNumber.h"
#include "common/image/InputKinds.h"
#include "common/image/MadeFrom.h"
#include "runs/ReconstructionSetup.h"
#include "runs/Removal.h"
#include "runs/ScatterMerge.h"
#include "world/ResultFiles.h"
#include "world/SetUpLooks.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <regex>

namespace fs = boost::filesystem;

namespace runs {

namespace {

// "proj_0003.tif" becomes "proj_0003<W>x<H>x1.raw" beside it.
fs::path mergedPath(const fs::path& projection, std::uint64_t width, std::uint64_t height) {
  // The extension is removed first and the sizes are appended as text, because replace_extension
  // would put a dot before them. readMergedProjection takes this same ending apart, so the two
  // must change together.
  fs::path merged = projection;
  merged.replace_extension();
  return merged.string() + std::to_string(width) + "x" + std::to_string(height) + "x1.raw";
}

// The size must match exactly, so a merged file cut short while being written counts as missing.
// Errors count as missing too.
bool hasBytes(const fs::path& path, std::uint64_t bytes) {
  boost::system::error_code error;
  if (!fs::is_regular_file(path, error)) return false;
  const std::uint64_t size = fs::file_size(path, error);
  return !error && size == bytes;
}

}  // namespace

std::string ProjectionSeries::description() const {
  // The same number for either list, since the merged images replace the projections only when
  // there is one for each.
  const std::string count = std::to_string(projections.size());
  if (withScatter) return "Projections with scatter (" + count + " merged images)";
  switch (merge) {
    // "scatter merge made from other radiographs: proj_0003.tif has changed"
    case Merge::OtherRadiographs:
      return "Projections without scatter: scatter merge " + staleMerge;
    case Merge::NotTaken:
      return "Projections without scatter: scatter merge not taken, " + staleMerge;
    case Merge::Incomplete:
      return "Projections without scatter: the scatter merge is incomplete (" + std::to_string(mergedFound) + " of " +
             count + " merged images)";
    // Taken is set together with withScatter, so the return above has already dealt with it.
    case Merge::Off:
    case Merge::Taken:
      break;
  }
  return "Projections without scatter";
}

// Goes from cheap checks to dear ones: names, then file sizes, then the record. Every early return
// leaves the plain radiographs in `projections`, so the caller gets a usable list whatever becomes
// of the merge. A folder that cannot be opened throws, as the directory iterator is used without
// an error code.
ProjectionSeries projectionSeries(const std::string& folder, bool scatterEnabled) {
  ProjectionSeries series;
  series.scatterEnabled = scatterEnabled;
  ImageFileList& primary = series.projections;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const fs::path& path = entry.path();
    const std::optional<SeriesImage> image = seriesImageName(path.filename().string());
    if (image && image->series == SeriesImage::Series::Radiographs && image->tif) primary.addPath(path);
  }
  // A directory is listed in no particular order. The merged list and the inputs given to the
  // record check follow the order set here.
  primary.sort();
  if (!scatterEnabled || primary.size() == 0) return series;
  // Until the merge is found whole and current.
  series.merge = ProjectionSeries::Merge::Incomplete;

  TiffHeader header;
  try {
    // The first projection speaks for the whole series: every merged name and the expected byte
    // count are built from its size.
    header = tiffHeader(primary.paths.front());
  } catch (const std::exception&) {
    // Whoever reads the projections reports the unreadable one.
    return series;
  }
  const int width = static_cast<int>(header.sizeX), height = static_cast<int>(header.sizeY);
  // Must precede the conversions to unsigned, where a negative size would turn into a huge one.
  if (width <= 0 || height <= 0) return series;
  ImageFileList merged;
  merged.raw = {std::uint64_t(width), std::uint64_t(height), header.pixelSizeX, header.pixelSizeY};
  // Widened before multiplying: 40000 x 40000 floats are 6,400,000,000 bytes, more than 32 bits
  // can hold.
  const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * sizeof(float);
  for (const fs::path& path : primary.paths) {
    merged.addPath(mergedPath(path, std::uint64_t(width), std::uint64_t(height)));
    // The path is added even when its file is missing; the list is used only once mergedFound
    // equals the number of projections.
    if (hasBytes(merged.paths.back(), bytes)) ++series.mergedFound;
  }
  if (series.mergedFound != primary.size()) return series;
  // Describes the merge as the files stand now, for comparison with the record written beside it.
  kvr::MadeFrom now;
  now.inputs(kvr::inputs::kRadiographs, primary.paths);
  for (const fs::path& path : merged.paths) now.output(path);
  const kvr::RecordCheck check = kvr::checkRecord(ScatterMerge::recordPath(folder, width, height), now);
  if (!check) {
    series.staleMerge = check.reason;
    // Only a mismatch in the radiographs themselves means the merge came from other images; any
    // other reason is reported as a merge not taken.
    const bool otherRadiographs =
        check.why == kvr::RecordCheck::Why::Inputs && check.inputKind == kvr::inputs::kRadiographs;
    series.merge = otherRadiographs ? ProjectionSeries::Merge::OtherRadiographs : ProjectionSeries::Merge::NotTaken;
    return series;
  }
  series.merge = ProjectionSeries::Merge::Taken;
  series.withScatter = true;
  if (const std::optional<kvr::MadeFrom> record = kvr::readRecord(ScatterMerge::recordPath(folder, width, height)))
    series.monteCarlo = record->settingValue(kMonteCarloSetting).value_or(std::string());
  // Done last, because the primary paths are needed until the record has been checked.
  series.projections = std::move(merged);
  return series;
}

// Without scatter in the images there are no Monte Carlo settings to differ, hence Same. An empty
// digest means the record could not be read or lacks the setting, which is Untold rather than
// Other.
ScatterSettings scatterSettingsOf(const ProjectionSeries& series, const World& world) {
  if (!series.withScatter) return ScatterSettings::Same;
  if (series.monteCarlo.empty()) return ScatterSettings::Untold;
  return series.monteCarlo == setup::monteCarloDigest(world) ? ScatterSettings::Same : ScatterSettings::Other;
}

// Takes the series name and the ownership from the record, then leaves the comparison to the
// overload below. A record that exists but cannot be read does not stop here; the comparison goes
// on to give the reason. Failures to list the projections become a reason instead of an exception.
SeriesOrigin reconstructionOrigin(const std::string& file, const std::string& projectionsFolder, bool scatterEnabled) {
  SeriesOrigin origin;
  const boost::filesystem::path record = kvr::recordPathOf(file);
  if (const std::optional<kvr::MadeFrom> made = kvr::readRecord(record)) {
    origin.series = made->settingValue("series").value_or(std::string());
    try {
      origin.anotherProjects = madeFromAnotherProjects(*made, resolveFolder(projectionsFolder));
    } catch (const std::exception&) {
      // A projections folder whose link leads nowhere: whose it is stays untold.
    }
  } else if (!boost::filesystem::exists(record)) {
    // Whatever the folder holds now, nothing tells what this one came from.
    origin.reason = "no record of what it was made from";
    return origin;
  }
  try {
    const SeriesOrigin checked = reconstructionOrigin(file, listReconstructionImages(projectionsFolder, scatterEnabled));
    // A matching record is not enough: a volume made from another project's images is not current
    // here.
    origin.current = checked.current && !origin.anotherProjects;
    origin.reason = checked.reason;
  } catch (const boost::filesystem::filesystem_error& e) {
    // This handler must stand before the general one, which would catch the same exception. Only
    // the code's message is used, since what() would repeat the paths at full length.
    origin.reason =
        "the projections folder " + kvr::excerpt(projectionsFolder) + " cannot be read: " + e.code().message();
  } catch (const std::exception& e) {
    origin.reason = "the projections cannot be listed: " + kvr::messageForUser(e.what());
  }
  return origin;
}

// Works on images already listed, so several volumes can be checked against one listing. It does
// not look at whose project the images belong to; the overload above adds that.
SeriesOrigin reconstructionOrigin(const std::string& file, const ReconstructionImages& images) {
  SeriesOrigin origin;
  const boost::filesystem::path record = kvr::recordPathOf(file);
  const std::optional<kvr::MadeFrom> made = kvr::readRecord(record);
  if (made) origin.series = made->settingValue("series").value_or(std::string());
  const kvr::RecordCheck check = kvr::checkRecord(record, reconstructionSources(images).output(file));
  origin.current = check.current;
  origin.reason = check.reason;
  return origin;
}

namespace {

// What `record` says of `volume`, when a record stands there that this
// project's projections folder vouches for.
void readVolumeRecord(const fs::path& record, const std::optional<ProjectFolder>& projections, VolumeFile& volume) {
  // Without a readable record the volume keeps its default values.
  const std::optional<kvr::MadeFrom> made = kvr::readRecord(record);
  if (!made) return;
  volume.madeWith = made->settingValue(kReconstructionSetting).value_or(std::string());
  // Without a resolved projections folder both flags are false. They are not opposites: each asks
  // isThisProjectsRecord with a different demand on the inputs.
  volume.recorded = projections && isThisProjectsRecord(*made, *projections, OwnRecord::EveryInputHereUnchanged);
  volume.anotherProjects = projections && madeFromAnotherProjects(*made, *projections);
}

// `projections` has three states: a null pointer means records are not read at all, a pointer to
// an empty optional means they are read but no folder can vouch for them, and a filled one allows
// the ownership checks.
std::vector<VolumeFile> volumesIn(const std::string& folder, const std::optional<ProjectFolder>* projections) {
  std::vector<VolumeFile> volumes;
  boost::system::error_code error;
  // An unnamed or missing folder gives an empty list, not an error.
  if (folder.empty() || !fs::is_directory(folder, error)) return volumes;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    boost::system::error_code type;
    // symlink_status does not follow links, so a link bearing a volume's name is left out.
    if (!isStoredResultName(name, ResultKind::Reconstructions) || !fs::is_regular_file(it->symlink_status(type)))
      continue;
    VolumeFile volume;
    volume.file = kvr::FileIdentity::of(it->path());
    // Before it is read: a record written meanwhile leaves another identity
    // than the folder's, and the listing is not believed.
    const fs::path recordPath = kvr::recordPathOf(it->path().string());
    volume.record = kvr::FileIdentity::of(recordPath);
    if (projections) readVolumeRecord(recordPath, *projections, volume);
    volumes.push_back(std::move(volume));
  }
  // sameVolumes compares position by position, so two listings must come in the same order
  // whatever order the directory gave.
  std::sort(volumes.begin(), volumes.end(),
            [](const VolumeFile& a, const VolumeFile& b) { return a.file.path < b.file.path; });
  return volumes;
}

}  // namespace

// A record that names no inputs says nothing of its origin, so it is not held to be another
// project's.
bool madeFromAnotherProjects(const kvr::MadeFrom& made, const ProjectFolder& projections) {
  return !made.inputList().empty() && !isThisProjectsRecord(made, projections, OwnRecord::SomeInputNamedHere);
}

std::vector<VolumeFile> listVolumes(const std::string& folder) { return volumesIn(folder, nullptr); }

std::vector<VolumeFile> listVolumesWithRecords(const std::string& folder, const std::string& projections) {
  // A projections folder whose link leads nowhere holds none of the images
  // a record could name: no volume is this project's then.
  std::optional<ProjectFolder> resolved;
  try {
    resolved = resolveFolder(projections);
  } catch (const std::exception&) {
  }
  // Passed even when empty, which still has the records read, unlike the null pointer of
  // listVolumes.
  return volumesIn(folder, &resolved);
}

// Compares identities only, not what the records said. Given both ends of each list, std::equal
// also answers false when the lengths differ.
bool sameVolumes(const std::vector<VolumeFile>& listed, const std::vector<VolumeFile>& now) {
  return std::equal(listed.begin(), listed.end(), now.begin(), now.end(),
                    [](const VolumeFile& a, const VolumeFile& b) { return a.file == b.file && a.record == b.record; });
}

// In "proj_0003512x400x1.raw" the image number and the width run together, so the name alone
// cannot tell them apart. The height is read from the name and the width follows from the file
// size: 819200 bytes at height 400 give 819200 / 1600 = 512. The name must then really end in
// "512x400x1.raw", which leaves "proj_0003".
MemoryImagePtr readMergedProjection(const std::string& path) {
  static const std::regex name(".*proj_[0-9]{4,}x([0-9]+)x1\\.raw");
  std::smatch match;
  const std::string file = fs::path(path).filename().string();
  if (!std::regex_match(file, match, name))
    KVR_THROW(std::invalid_argument, "Not the name of a merged projection: " + kvr::excerpt(path));
  // A height beyond any image's rows (2^31) is no merged projection's.
  std::uint32_t height = 0;
  // Refuses both a number too large for 32 bits and one that fits there but exceeds the signed
  // range.
  if (parseWholeNumber(match[1].str(), height) != std::errc() || height > std::uint32_t(std::numeric_limits<std::int32_t>::max()))
    KVR_THROW(std::invalid_argument, "The merged projection " + kvr::excerpt(path) + ": the height " +
                                         kvr::excerpt(match[1].str()) + " its name gives is beyond 2147483647 rows");
  boost::system::error_code error;
  const std::uint64_t bytes = fs::file_size(path, error);
  if (error)
    KVR_THROW(std::invalid_argument,
              "Cannot read the merged projection " + kvr::excerpt(path) + ": " + error.message());
  // The bytes that one unit of width takes up, `height` floats. A height of 0 gives 0 here, and
  // the next line then avoids dividing by it.
  const std::uint64_t row = height * sizeof(float);
  const std::uint64_t width = row == 0 ? 0 : bytes / row;
  const std::string tail = std::to_string(width) + "x" + match[1].str() + "x1.raw";
  // The name check catches a shortened file whose size still divides evenly: 409600 bytes at
  // height 400 give width 256, but the name ends in "512x400x1.raw". The 9 is the length of
  // "proj_" and at least four digits, which must remain before the sizes.
  if (width == 0 || width * row != bytes || file.size() < tail.size() + 9 ||
      file.compare(file.size() - tail.size(), tail.size(), tail) != 0)
    KVR_THROW(std::invalid_argument, "The merged projection " + kvr::excerpt(path) + " holds " + std::to_string(bytes) +
                                         " bytes, which its name's sizes do not account for");
  MemoryImagePtr image = readFromRawFile(path, ImageDataType::Float32, width, height, 1, 0, 1);
  // The calibration of its projection, when that one is there to tell it.
  const std::string projection = path.substr(0, path.size() - tail.size()) + ".tif";
  try {
    if (fs::exists(projection)) {
      const TiffHeader header = tiffHeader(projection);
      image->pixelSizeX = header.pixelSizeX;
      image->pixelSizeY = header.pixelSizeY;
    }
  } catch (const std::exception&) {
    // An unreadable projection does not fail the read; the image is returned with -1.0 for both
    // pixel sizes.
    image->pixelSizeX = image->pixelSizeY = -1.0;
  }
  return image;
}

}  // namespace runs
