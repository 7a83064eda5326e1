#pragma once
// The result files this system writes into a project's folders: their names
// and the checks that read them. Which of them may be removed is decided by
// their records alone (runs/Removal.h); a name never licenses a deletion.

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class World;

// Projections: every image of the projections folder (the series, the
// merged series and the scatter images). Scatter: only the merged series and
// the scatter images it is made from, with their records, which the Monte
// Carlo settings make stale while the radiographs stay right.
// Preview: the preview images in the project folder (or the folder that
// stands in for a read-only one, PreviewFolder.h), of the renderer and of
// the Monte Carlo.
enum class ResultKind { Projections, Reconstructions, Temporary, Scatter, Preview };

// The name of image `index` of a series: prefix + the index zero-filled to
// four digits (longer ones in full) + extension, as "proj_" 7 ".tif" gives
// "proj_0007.tif". The renderer names its images so.
std::string seriesFileName(const std::string& prefix, int index, const std::string& extension);

// The width and height of a series image; -1 x -1, logged, when its header
// cannot be read; none when the file is not there (also when it was deleted
// while being measured: a removal may run). `quiet` logs an unreadable header
// at debug level only, for callers to whom it is no fault (a run about to
// replace the file).
std::optional<std::pair<int, int>> measureSeriesImage(const boost::filesystem::path& image, bool quiet = false);

// The width and height of the series image of that file name in the folder
// asked about, as measureSeriesImage gives them.
using SeriesImageSize = std::function<std::optional<std::pair<int, int>>(const std::string& name)>;

// Whether a folder holds the World's complete series: every image of the
// radiographs ("proj_"), references ("ref_") and dark images ("dark_"),
// ".tif" else ".edf", of the World's width and height.
bool holdsCompleteSeries(const World& world, const SeriesImageSize& sizeOf);

// Whether a file of that name directly in the folder of that kind is one this
// system writes there: the only names a record may vouch for there (a
// forged record never names a user's file into a removal), the one list of
// them. A series' record ("series.key") is a Projections name; the
// records of made files are the made files' names followed by ".key".
bool isResultFileName(const std::string& name, ResultKind kind);

// An image of a series as its name tells it. The renderer writes ".tif"; the
// readers also take ".edf" where the format allows it.
struct SeriesImage {
  enum class Series { Radiographs, References, Darks };
  Series series;
  int index;
  bool tif;
};

// The one reading of a series image name: "proj_", "ref_" or "dark_", the
// index as seriesFileName writes it (at least four digits, zero-filled to
// four and no further, so that every image has one name), ".tif" or ".edf".
// None for any other name ("proj_7.tif", "proj_00007.tif", "Proj_0007.tif").
std::optional<SeriesImage> seriesImageName(std::string_view name);
bool isSeriesImageName(const std::string& name);

// A band image of a series image, written beside it with "Save spectrum
// components individually" (one per energy band of each radiograph and
// reference image): the image's name with "_component_" and the band's
// index, at least three digits, zero-filled to three and no further, before
// the extension ("proj_0007_component_002.tif"). The image it belongs to
// and its band; none for any other name.
struct BandImage {
  SeriesImage image;
  int band;
};
std::optional<BandImage> bandImageName(std::string_view name);
// Whether the name is that of an image of a series' run: a series image or
// one of its band images.
bool isSeriesRunImageName(const std::string& name);

// The folder a World keeps results of that kind in; empty when it has none.
// The one mapping of a kind to its folder: the project's resolved folders
// (runs::ProjectFolders) are made from it. Makes no folder.
std::string resultFolder(const World& world, ResultKind kind);

// Whether `folder` holds a result that a removal of that kind would delete
// and that a user would miss: the images and volumes, not the caches beside
// them (mean flat and dark images, preprocessed stacks, cut writes), and only
// beside the record the removal goes by (the series' "series.key", a merge's
// "scatterMerge_<W>x<H>.key", the scatter images' "MCS_scatter.key", a
// volume's "<name>.key"): an image no record
// vouches for is never removed. Reads the folder's names only, so that it can
// be asked on the GUI thread at the moment a change is made, before the
// records are read off it; a folder that cannot be read counts as holding
// results (what it holds is not known).
bool holdsStoredResults(const std::string& folder, ResultKind kind);
// Whether a file of that name is one of the results holdsStoredResults looks for.
bool isStoredResultName(const std::string& name, ResultKind kind);

// What a removal could not do.
struct RemovalReport {
  std::string folder;
  std::string listingError;         // the folder could not be listed (to its end)
  std::vector<std::string> failed;  // files that are still there, with the reason
  std::vector<std::string> removed;  // files this removal deleted, as it was given them
  bool complete() const { return listingError.empty() && failed.empty(); }
};

// Called after each file with the count done and the count to do.
using RemovalProgress = std::function<void(std::size_t done, std::size_t total)>;

