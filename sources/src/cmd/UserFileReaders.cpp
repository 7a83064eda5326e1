#include "UserFileReaders.h"

#include "MatrixList.h"
#include "common/core/Log.h"
#include "common/core/UserFiles.h"
#include "common/core/UserMessage.h"
#include "common/image/ImageFileUtils.h"
#include "common/image/MadeFrom.h"
#include "common/mesh/Mesh.h"
#include "renderer/source/SourceData.h"
#include "renderer/source/TubeSpectrum.h"
#include "world/World.h"
#include "world/ResultFiles.h"
#include "world/WorldChainRecords.h"
#include "world/elements/CompositeMaterial.h"
#include "world/elements/PeriodicTable.h"
#include "world/records/CatalogueFiles.h"
#include "world/records/Lens.h"
#include "world/records/MTF.h"

#include <boost/filesystem/operations.hpp>

#include <iostream>
#include <sstream>

namespace fs = boost::filesystem;

namespace userfiles {

namespace {

void refusedUnless(bool read) {
  if (!read) throw RefusedInLog();
}

// Materials are made of the element data of the resources folder.
void elementsFrom(const fs::path& resources) {
  PeriodicTable& table = PeriodicTable::getInstance(false);
  if (!table.isLoaded()) table.load(resources.string());
}

// The size a series' images must have: that of its first image.
const ExpectedImageSize kSeriesImage{512, 512, true, "the size of the series' first image"};

void readProjectFile(const fs::path& file, const fs::path& resources) {
  World world;
  world.setPaths(resources.string(), file.parent_path().string());
  if (world.readProjectFile(file.string()) == FileNotOpened) throw RefusedInLog();
}

void readMesh(const fs::path& file, const fs::path&) {
  Mesh mesh;
  const std::string failure = mesh.read(file);
  if (!failure.empty()) throw std::invalid_argument(failure);
}

// The beam map of a detector of 128 x 128 pixels, which may be 4 times finer.
const ExpectedImageSize kAtMost{512, 512, false, "4 times the detector's 128 x 128 pixels"};

// As a series is measured: the header alone, refused in the log.
void readImageSize(const fs::path& file, const fs::path&) {
  const auto size = measureSeriesImage(file);
  refusedUnless(size && size->first >= 0);
}

// What a run or a reconstruction learns of an image before its pixels: its
// header alone, held to the size expected.
void readImageHeader(const fs::path& file, const ExpectedImageSize& expected) {
  ImageFileList list;
  list.addPath(file);
  list.expected = expected;
  if (!list.header(0)) throw std::invalid_argument("no image file: " + kvr::excerpt(file.string()));
}

// The standard error stream written into `told` for the guard's lifetime,
// given back however the scope ends: a refusal thrown past it must not leave
// the stream on a buffer that the unwinding destroys.
class ErrorStreamInto {
public:
  explicit ErrorStreamInto(std::ostringstream& told) : before_(std::cerr.rdbuf(told.rdbuf())) {}
  ~ErrorStreamInto() { std::cerr.rdbuf(before_); }
  ErrorStreamInto(const ErrorStreamInto&) = delete;
  ErrorStreamInto& operator=(const ErrorStreamInto&) = delete;

private:
  std::streambuf* const before_;
};

// The record tells of its file on the standard error stream.
void readEdfRecord(const fs::path& file, const fs::path&) {
  std::ostringstream told;
  bool empty = true;
  {
    const ErrorStreamInto into(told);
    empty = EdfImage(file.string()).data.empty();
  }
  if (empty && !told.str().empty()) throw std::invalid_argument(told.str());
}

void readRawSlice(const fs::path& file, const fs::path&) {
  readFromRawFile(file, ImageDataType::Float32, 256, 256, 1, 0, 1);
}

void readMtfTable(const fs::path& file, const fs::path&) {
  MTF mtf;
  mtf.filename = QString::fromStdString(file.string());
  mtf.loadFile();
}

void readCatalogueRecord(const fs::path& file, const fs::path&) {
  QJsonObject object;
  refusedUnless(catalogue::readJsonObject(file, object));
}

void readChainRecord(const fs::path& file, const fs::path&) {
  Lens lens;
  refusedUnless(loadObjectFromJsonFile(file, lens));
}

void readMaterialTable(const fs::path& file, const fs::path& resources) {
  elementsFrom(resources);
  kvr::log::CaptureSink log;
  PeriodicTable::getInstance(true).loadCompositeFile(file, true);
  for (const auto& line : log.records())
    if (line.severity >= kvr::log::Severity::error) throw RefusedInLog();
}

// A material name that is no formula names a document in the working folder.
void readMaterialDocument(const fs::path& file, const fs::path& resources) {
  elementsFrom(resources);
  fs::current_path(file.parent_path());
  const PeriodicTable& table = PeriodicTable::getInstance(true);
  refusedUnless(table.getMaterialFromFormula(file.filename().string(), "", -1, false)->isValid());
}

// The element data of a resources folder whose "elements" holds the file.
void readElementTables(const fs::path& file, const fs::path&) {
  PeriodicTable::getInstance(false).load(file.parent_path().parent_path().string());
}

void readSpectrumTable(const fs::path& file, const fs::path&) {
  getSourceData(file.filename().string(), file.parent_path().parent_path().string());
}

// The table of a tungsten tube at 100 kV and 15 degrees.
void readTubeTable(const fs::path& file, const fs::path&) {
  TubeSetup setup;
  setup.voltage = 100000;
  setup.anodeAngle = 15;
  setup.anode = file.filename().string();
  setup.current = 100;
  setup.distance = 1;
  setup.resourcesDir = file.parent_path().parent_path().string();
  tubeSpectrum(setup);
}

void readRunRecord(const fs::path& file, const fs::path&) {
  std::string why;
  if (!kvr::readRecord(file, &why)) throw kvr::FileRefused(file, why, true);
}

void digestContent(const fs::path& file, const fs::path&) { kvr::contentDigest(kvr::FileIdentity::of(file)); }

constexpr kvr::TextLimits kTiff{kvr::bounds::kNone, kvr::bounds::kNone, "a TIFF image"};
constexpr kvr::TextLimits kEdf{kvr::bounds::kNone, kvr::bounds::kNone, "an EDF image"};
constexpr kvr::TextLimits kRaw{kvr::bounds::kNone, kvr::bounds::kNone, "a raw image"};
constexpr kvr::TextLimits kDigested{kvr::bounds::kNone, kvr::bounds::kNone, "any file"};

std::vector<Reader> rows() {
  using namespace kvr::bounds;
  return {
      {"project file", projectFile, "project file", "scan.vexa",
       {"sources/src/world/WorldFile.cpp", "sources/src/interface/workers/LoadWorldWorker.cpp",
        "sources/src/interface/shell/ProjectFiles.cpp"},
       readProjectFile},
      {"STL mesh", stlMesh, "mesh file", "part.stl",
       {"common/mesh/Mesh.cpp", "common/mesh/MeshStl.cpp", "sources/src/interface/worldWidget/ProjectMeshFiles.cpp"},
       readMesh},
      // The image viewer's, the Monte Carlo images'.
      {"TIFF image", kTiff, "tiff image file", "image.tif",
       {"common/image/TiffOpen.cpp", "sources/src/runs/RunChecks.cpp"},
       [](const fs::path& file, const fs::path&) { readFromTiffFile(file, -1, -1); }},
      // The images of a series, and what is merged into them.
      {"TIFF image of the size expected", kTiff, "tiff image file", "proj_0001.tif", {"common/image/TiffOpen.cpp"},
       [](const fs::path& file, const fs::path&) { readFromTiffFile(file, kSeriesImage); }},
      // The beam map, resampled onto the detector.
      {"TIFF image of at most a size", kTiff, "tiff image file", "beamIntensityModulation.tif",
       {"common/image/TiffOpen.cpp"}, [](const fs::path& file, const fs::path&) { readFromTiffFile(file, kAtMost); }},
      {"image size", kTiff, "image size", "image.tif",
       {"common/image/TiffOpen.cpp", "common/image/ImageFileList.cpp"}, readImageSize},
      // The beam map's header, held to the detector before its pixels are read.
      {"TIFF header of at most a size", kTiff, "tiff image file", "beamIntensityModulation.tif",
       {"common/image/ImageFileList.cpp"},
       [](const fs::path& file, const fs::path&) { readImageHeader(file, kAtMost); }},
      // The first projection's header, which sets the size of a reconstruction's images.
      {"EDF header", kEdf, "edf", "proj_0000.edf", {"common/image/EdfFiles.cpp"},
       [](const fs::path& file, const fs::path&) { readImageHeader(file, {}); }},
      {"EDF image", kEdf, "edf", "image.edf", {"common/image/EdfFiles.cpp"},
       [](const fs::path& file, const fs::path&) { readFromEdfFile(file); }},
      {"EDF record", kEdf, "edf", "record.edf", {"common/image/EdfImage.cpp"}, readEdfRecord},
      {"raw image", kRaw, "should be", "slice_256x256x1.raw", {"common/image/RawFiles.cpp"}, readRawSlice},
      {"MTF table", mtfTable, "MTF table", "curve.csv",
       {"sources/src/world/records/MTFFile.cpp", "sources/src/interface/worldWidget/PSFWidget.cpp"}, readMtfTable},
      {"matrix list", matrixList, "matrix", "matrices.txt", {"sources/src/cmd/MatrixList.cpp"},
       [](const fs::path& file, const fs::path&) { readMatrixList(file.string(), MatrixKind::projection); }},
      {"catalogue record", catalogueRecord, "catalogue record", "lens.json",
       {"sources/src/world/records/CatalogueFiles.cpp"}, readCatalogueRecord},
      {"detector-chain record", catalogueRecord, "json file", "data/lens.json",
       {"sources/src/world/WorldChainRecords.cpp"}, readChainRecord},
      {"material table", materialTable, "material table", "predefined_composite.csv",
       {"sources/src/world/elements/CompositeFile.cpp"}, readMaterialTable},
      {"material document", materialDocument, "material document", "steel",
       {"sources/src/world/elements/FormulaCache.cpp"}, readMaterialDocument},
      {"element tables", elementTable, "element table", "elements/abbr",
       {"sources/src/world/elements/PeriodicTableLoad.cpp"}, readElementTables},
      {"spectrum table", spectrumTable, "spectrum", "spectrums/picked",
       {"sources/src/renderer/source/SourceData.cpp"}, readSpectrumTable},
      {"tube table", kDigested, "Tungsten", "reflexionTube/Tungsten", {"sources/src/renderer/source/TubeSpectrum.cpp"},
       readTubeTable},
      // A record is the program's own: one that is not says only that it cannot be read.
      {"run record", record, "", "proj_0000.tif.key", {"common/image/MadeFrom.cpp"}, readRunRecord},
      {"content digest", kDigested, "", "proj_0000.tif", {"common/image/MadeFrom.cpp"}, digestContent},
  };
}

}  // namespace

const std::vector<Reader>& userFileReaders() {
  static const std::vector<Reader> table = rows();
  return table;
}

const Reader* userFileReader(std::string_view kind) {
  for (const Reader& row : userFileReaders())
    if (row.kind == kind) return &row;
  return nullptr;
}

}  // namespace userfiles
