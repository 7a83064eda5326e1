#include "World.h"
#include "ResultFiles.h"
#include "PreviewFolder.h"

#include "common/image/ImageFileUtils.h"
#include "common/core/Log.h"
#include "common/core/UserMessage.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <regex>

namespace fs = boost::filesystem;

namespace {

// Names this system writes into its result folders. A record vouches only for
// these: an output folder can point anywhere, and other images there belong
// to the user. A made file's record ("<name>.key", kvr::MadeFrom) goes with it.
// Projections folder: the series with their band images, the merged
// projections with the record of their merge, the Monte Carlo scatter images
// the merge reads with their record, and the mean flat and dark images cached
// beside the series.
const std::regex kProjectionFiles(
    R"(((proj|ref|dark)_\d{4,}(_component_\d{3,})?\.(tif|edf))|(proj_\d{4,}x\d+x1\.raw)|(scatterMerge_\d+x\d+\.key)|)"
    R"((MCS_scatter_filtered_\d{4,}\.tif)|(MCS_scatter\.key)|)"
    R"((mean(Flat|Dark)_\d+x\d+\.raw(\.key|\.partial)?)|(series\.key))");
const std::regex kReconstructionFiles(R"((rec|slice_\d+)_\d+x\d+x\d+\.(raw|tif|edf)(\.key)?)");
const std::regex kScatterFiles(
    R"((proj_\d{4,}x\d+x1\.raw)|(scatterMerge_\d+x\d+\.key)|(MCS_scatter_filtered_\d{4,}\.tif)|)"
    R"((MCS_scatter\.key))");
const std::regex kPreviewFiles(R"(preview_[A-Za-z_]+_\d{4,}(_component_\d{3,})?\.(tif|edf|raw)(\.key)?)");
const std::regex kTemporaryFiles(
    R"((processedProjs_\d+x\d+x\d+\.raw(\.key)?(\.partial)?)|(mean(Flat|Dark)_\d+x\d+\.raw(\.key|\.partial)?))");

bool anyFileWithExtension(const std::string& folder, const char* ext1, const char* ext2) {
  if (folder.empty() || !fs::exists(folder)) return false;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string ext = e.path().extension().string();
    if (ext == ext1 || ext == ext2) return true;
  }
  return false;
}

}  // namespace

std::string seriesFileName(const std::string& prefix, int index, const std::string& extension) {
  char number[16];
  std::snprintf(number, sizeof number, "%04d", index);
  return prefix + number + extension;
}

std::optional<std::pair<int, int>> measureSeriesImage(const fs::path& image, bool quiet) {
  std::pair<int, int> size{-1, -1};
  try {
    getImageSize(image, size.first, size.second);
    return size;
  } catch (const std::exception& e) {
    boost::system::error_code ignored;
    if (fs::status(image, ignored).type() == fs::file_not_found) return std::nullopt;
    const std::string failure =
        "Failed to get the image size for the file " + kvr::excerpt(image.string()) + ". Exception: " + e.what();
    if (quiet)
      KVR_LOG(debug) << failure;
    else
      KVR_LOG(error) << failure;
  }
  return std::make_pair(-1, -1);
}

bool holdsCompleteSeries(const World& world, const SeriesImageSize& sizeOf) {
  const std::pair<const char*, int> series[] = {{"proj_", world.n}, {"ref_", world.Nrefs}, {"dark_", world.Ndarks}};
  for (const auto& [prefix, count] : series) {
    for (int i = 0; i < count; ++i) {
      std::optional<std::pair<int, int>> size = sizeOf(seriesFileName(prefix, i, ".tif"));
      if (!size) size = sizeOf(seriesFileName(prefix, i, ".edf"));
      if (size != std::make_pair(world.width, world.height)) return false;
    }
  }
  return true;
}

bool World::hasProjectionFiles() const {
  const std::string folder = projectionsDirectory;
  if (folder.empty() || !fs::exists(folder)) return false;
  return holdsCompleteSeries(*this,
                             [&folder](const std::string& name) { return measureSeriesImage(fs::path(folder) / name); });
}

bool World::hasAnyProjectionImage() const { return anyFileWithExtension(projectionsDirectory, ".tif", ".edf"); }

bool World::hasReconstructionFiles() const { return anyFileWithExtension(reconstructionDirectory, ".tif", ".raw"); }

bool World::hasTemporaryFiles() const { return anyFileWithExtension(temporaryDirectory(), ".tif", ".raw"); }

std::string World::temporaryDirectory() const {
  return projectDirectory.empty() ? std::string() : projectDirectory + "/tmp";
}

namespace {

const std::regex& resultNames(ResultKind kind) {
  switch (kind) {
    case ResultKind::Projections:
      return kProjectionFiles;
    case ResultKind::Reconstructions:
      return kReconstructionFiles;
    case ResultKind::Scatter:
      return kScatterFiles;
    case ResultKind::Preview:
      return kPreviewFiles;
    case ResultKind::Temporary:
      break;
  }
  return kTemporaryFiles;
}

}  // namespace

bool isResultFileName(const std::string& name, ResultKind kind) { return std::regex_match(name, resultNames(kind)); }

std::optional<SeriesImage> seriesImageName(std::string_view name) {
  using Series = SeriesImage::Series;
  constexpr std::pair<std::string_view, Series> kPrefixes[] = {
      {"proj_", Series::Radiographs}, {"ref_", Series::References}, {"dark_", Series::Darks}};
  for (const auto& [prefix, series] : kPrefixes) {
    if (name.substr(0, prefix.size()) != prefix) continue;
    const std::string_view rest = name.substr(prefix.size());
    const std::size_t dot = rest.find('.');
    const std::string_view digits = rest.substr(0, dot), extension = rest.substr(std::min(dot, rest.size()));
    // Nine digits at most: an index beyond any series, still an int.
    if (digits.size() < 4 || digits.size() > 9 || (extension != ".tif" && extension != ".edf")) return std::nullopt;
    int index = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      index = index * 10 + (c - '0');
    }
    // Zero-filled to four digits and no further: one name per image.
    if (digits.size() > 4 && digits.front() == '0') return std::nullopt;
    return SeriesImage{series, index, extension == ".tif"};
  }
  return std::nullopt;
}

bool isSeriesImageName(const std::string& name) { return seriesImageName(name).has_value(); }

std::optional<BandImage> bandImageName(std::string_view name) {
  constexpr std::string_view kMarker = "_component_";
  const std::size_t marker = name.rfind(kMarker), dot = name.rfind('.');
  if (marker == std::string_view::npos || dot == std::string_view::npos || dot < marker) return std::nullopt;
  const std::string_view digits = name.substr(marker + kMarker.size(), dot - marker - kMarker.size());
  // Nine digits at most, still an int; zero-filled to three and no further.
  if (digits.size() < 3 || digits.size() > 9 || (digits.size() > 3 && digits.front() == '0')) return std::nullopt;
  int band = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    band = band * 10 + (c - '0');
  }
  const std::optional<SeriesImage> image =
      seriesImageName(std::string(name.substr(0, marker)) + std::string(name.substr(dot)));
  if (!image) return std::nullopt;
  return BandImage{*image, band};
}

bool isSeriesRunImageName(const std::string& name) { return isSeriesImageName(name) || bandImageName(name).has_value(); }

std::string resultFolder(const World& world, ResultKind kind) {
  switch (kind) {
    case ResultKind::Projections:
    case ResultKind::Scatter:
      return world.projectionsDirectory;
    case ResultKind::Reconstructions:
      return world.reconstructionDirectory;
    case ResultKind::Preview:
      return previewsNowIn(world.projectDirectory);
    case ResultKind::Temporary:
      break;
  }
  return world.temporaryDirectory();
}

// The images a user keeps among the names a removal deletes; the prefix
// test keeps the regular expression off the other files of a large folder.
bool isStoredResultName(const std::string& name, ResultKind kind) {
  const auto startsWith = [&name](const char* prefix) { return name.rfind(prefix, 0) == 0; };
  // A record without its file is nothing a user would miss.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".key") == 0) return false;
  switch (kind) {
    case ResultKind::Projections:
      if (!startsWith("proj_") && !startsWith("ref_") && !startsWith("dark_") && !startsWith("MCS_")) return false;
      return std::regex_match(name, kProjectionFiles);
    case ResultKind::Scatter:
      return (startsWith("proj_") || startsWith("MCS_")) && std::regex_match(name, kScatterFiles);
    case ResultKind::Reconstructions:
      return (startsWith("rec_") || startsWith("slice_")) && std::regex_match(name, kReconstructionFiles);
    case ResultKind::Temporary:
    case ResultKind::Preview:
      break;
  }
  return false;
}

namespace {

bool endsWithKey(const std::string& name) { return name.size() > 4 && name.compare(name.size() - 4, 4, ".key") == 0; }

// The results of a folder's names that a removal of that kind would take,
// beside the record it goes by: a series image (its band images too) beside
// the series' record, a merged series or its scatter images beside a merge's
// record or the scatter images' own, a volume beside its own. Told as the names come, so that a folder
// of a whole series answers at its first image.
class RecordedResults {
public:
  RecordedResults(const std::string& folder, ResultKind kind)
      : folder_(folder), kind_(kind), series_(somethingAt("series.key")) {}
  // Whether the names so far hold such a result.
  bool take(const std::string& name) {
    if (endsWithKey(name)) {
      merge_ = merge_ || isResultFileName(name, ResultKind::Scatter);
    } else if (isStoredResultName(name, kind_)) {
      if (kind_ == ResultKind::Reconstructions) return somethingAt(name + ".key");
      const bool merged = isStoredResultName(name, ResultKind::Scatter);
      if (!merged && series_) return true;
      mergedFound_ = mergedFound_ || merged;
    }
    return mergedFound_ && merge_;
  }

private:
  bool somethingAt(const std::string& name) const {
    boost::system::error_code error;
    return fs::exists(fs::symlink_status(fs::path(folder_) / name, error));
  }
  const std::string& folder_;
  const ResultKind kind_;
  const bool series_;
  bool merge_ = false, mergedFound_ = false;
};

}  // namespace

bool holdsStoredResults(const std::string& folder, ResultKind kind) {
  if (folder.empty()) return false;
  boost::system::error_code status;
  const fs::file_status found = fs::status(folder, status);
  if (found.type() == fs::file_not_found) return false;
  if (found.type() == fs::status_error) return true;
  if (!fs::is_directory(found)) return false;
  RecordedResults results(folder, kind);
  boost::system::error_code listing;
  for (fs::directory_iterator it(folder, listing), end; !listing && it != end; it.increment(listing))
    if (results.take(it->path().filename().string())) return true;
  return static_cast<bool>(listing);
}
