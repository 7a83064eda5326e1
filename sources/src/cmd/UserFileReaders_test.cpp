// Every reader of a file a user names, given hostile files: a sparse gigabyte,
// one 50 MB line, a well-formed file at the reader's own bound in each of its
// layouts (one long array, many small objects or short lines), TIFF claims at
// and beyond each codec's bound in strips and in tiles, a file of another size
// than the one expected; and what the program's own writer of such files
// makes of an input at its own bound. Each file is read by the reader of the
// table in a child program held to 512 MB of memory and a time limit; the
// reader must refuse it or read it there, a file its own writer made is read,
// and a refusal names the file and what it should have been, briefly. A
// refusal costs a few megabytes beyond what the reader held before, or in
// proportion to what the reader may take of the file; a file read at its
// bound leaves a quarter of the bound unused.

#include "UserFileReaders.h"
#include "common/core/UserFiles.h"
#include "common/image/ImageFileUtils.h"
#include "common/image/MadeFrom.h"
#include "world/World.h"
#include "world/elements/CompositeMaterial.h"
#include "world/elements/PeriodicTable.h"
#include "world/records/JsonText.h"
#include "world/records/DataBase.h"
#include "common/image/TiffClaims_test.h"
#include "common/testsupport/LimitedChild.h"
#include "common/testsupport/MemoryBound.h"
#include "common/testsupport/TempDir.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

using userfiles::Reader;

constexpr std::uint64_t kMemory = std::uint64_t(512) << 20;
constexpr std::chrono::seconds kTimeLimit{90};
// What reading the head of a file and refusing it may cost.
constexpr std::uint64_t kFewMegabytes = std::uint64_t(32) << 20;
constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;

struct ProbeEnd {
  kvr::test::ChildEnd child;
  bool read = false;
  std::uint64_t growth = 0;
  std::string message;
};

ProbeEnd probe(const Reader& reader, const fs::path& file,
               const kvr::test::ChildLimits& limits = {0, 0, kTimeLimit, kMemory}) {
  ProbeEnd end;
  end.child = kvr::test::runProgramInChild(
      {PELORIX_USER_FILE_PROBE, std::string(reader.kind), file.string(), PELORIX_RESOURCES_DIR}, limits);
  const std::string& said = end.child.said;
  const std::size_t first = said.find('\n'), second = said.find('\n', first + 1);
  if (second == std::string::npos) return end;
  end.read = said.substr(0, first) == "read";
  end.growth = std::stoull(said.substr(first + 1, second - first - 1));
  end.message = said.substr(second + 1);
  return end;
}

// ---- Files ----

// `head`, then zeros up to `size` bytes that take no room on the disk.
void writeSparse(const fs::path& file, const std::string& head, std::uint64_t size) {
  kvr::test::writeFile(file.string(), head);
  fs::resize_file(file, size);
}

// Lines from `line(i)` up to `bound` bytes, then `last(room)` filling the
// room left exactly, so that the file is as large as its reader takes.
void writeToBound(const fs::path& file, const std::string& head, std::uint64_t bound,
                  const std::function<std::string(std::uint64_t)>& line,
                  const std::function<std::string(std::uint64_t)>& last) {
  std::ofstream out(file.string(), std::ios::binary);
  std::uint64_t written = head.size();
  out << head;
  std::string chunk;
  for (std::uint64_t i = 0;; ++i) {
    const std::string next = line(i);
    if (written + next.size() + 64 > bound) break;
    chunk += next;
    written += next.size();
    if (chunk.size() > kMiB) out << chunk, chunk.clear();
  }
  out << chunk << last(bound - written);
}

std::string spaces(std::uint64_t n) { return std::string(n, ' '); }

// A float32 image made by the TIFF writer, all of one value.
void writeImage(const fs::path& file, std::uint64_t width, std::uint64_t height) {
  const MemoryImagePtr image = allocateMemoryImage(ImageDataType::Float32, width, height, 1);
  std::fill_n(static_cast<float*>(image->data), width * height, 0.5f);
  writeToTiffFile(file, *image);
}

std::string edfHeaderText(std::uint64_t width, std::uint64_t height) {
  std::string header = "{\nDim_1 = " + std::to_string(width) + " ;\nDim_2 = " + std::to_string(height) + " ;\n";
  header.resize(1022, ' ');
  return header + "}\n";
}

// ---- What each reader is given at its bound, and at another size ----

using Write = std::function<void(const Reader&, const fs::path&)>;

// How the reader ends with a file of a layout.
enum class Ends {
  read,
  // Within the reader's bytes, beyond another of its bounds (the memory its
  // document takes parsed): refused, naming what it holds, for the cost of
  // its text.
  refusedUnparsed,
  // Within every bound, but of no use to the program (a material of no
  // matter): refused once parsed, naming the file, within the memory a file
  // read at its bound may take.
  refusedParsed,
};

// A well-formed file at the reader's own bound, in one layout.
struct Layout {
  const char* name;
  Write write;
  Ends ends = Ends::read;
};

struct Fixture {
  std::vector<Layout> atBound;
  // The file at the bound may be refused for the memory it needs, not for its bound.
  bool mayNeedMoreMemory = false;
  // The file at the bound is one of several the reader needs; it may refuse
  // for the others, not for this one.
  bool readsOthers = false;
  // Writes a file of another size than the one the reader expects; null when
  // it expects none.
  std::function<void(const fs::path&)> otherSize;
  bool tiffClaims = false;
  // The reader is given a name the project holds (a material, a spectrum),
  // not a path, and names the file by it.
  bool namedByName = false;
  // What the program's own writer of such files makes of an input at its own
  // bound, which the reader reads; else why there is no such case.
  std::vector<Layout> savedByItsWriter;
  const char* noWriterCase = nullptr;
  // Small files of the kind, each wrong in one place: refused cheaply, the
  // refusal naming the file and the place.
  struct Malformed {
    const char* name;
    std::function<void(const fs::path&)> write;
    const char* place;  // words the refusal holds: "Dim_2", "line 7"
  };
  std::vector<Malformed> malformed;
};

// An object of `members`, then an array named "values" of `element` up to the bound.
void writeJsonToBound(const fs::path& file, const std::string& members, std::uint64_t bound, const std::string& element) {
  writeToBound(file, "{\n" + members + "\"values\": [\n" + element, bound,
               [&element](std::uint64_t) { return ",\n" + element; },
               [](std::uint64_t room) { return "\n]\n}\n" + spaces(room - 5); });
}

void projectAtBound(const Reader& reader, const fs::path& file) {
  // An earlier curve of the MTF, read and replaced by the model's own.
  writeToBound(file, "{\n\"d0\": 0.3,\n\"d1\": 0.3,\n\"mtf\": {\n\"model\": 2,\n\"param\": [2],\n\"data\": [\n0",
               reader.limits.maxBytes, [](std::uint64_t) { return std::string(",\n0.30000001192092896"); },
               [](std::uint64_t room) { return "\n]\n}\n}\n" + spaces(room - 7); });
}

// The 500,000 small parts of a hand-made project, up to the bound.
void projectOfSmallParts(const Reader& reader, const fs::path& file) {
  writeToBound(file, "{\n\"sampleComponents\": [\n{}", reader.limits.maxBytes,
               [](std::uint64_t i) { return ",\n{\"name\": \"p" + std::to_string(i) + "\", \"objectSample\": {}}"; },
               [](std::uint64_t room) { return "\n]\n}\n" + spaces(room - 5); });
}

// An MTF table at its bound of the lines that take the most once written
// back: "5e9" becomes "5e+09".
fs::path mtfTableOfLongestSamples(const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path table = folder / "curve.csv";
  writeToBound(table, "0;1\n1;5e9\n", kvr::bounds::mtfTable.maxBytes, [](std::uint64_t) { return std::string("0;5e9\n"); },
               [](std::uint64_t room) { return "0;5e9" + spaces(room - 6) + "\n"; });
  return table;
}

// The curve of that table, kept by the record.
MTF curveAtTheTablesBound(const fs::path& folder) {
  MTF mtf;
  mtf.filename = QString::fromStdString(mtfTableOfLongestSamples(folder).string());
  mtf.loadFile();
  mtf.model = MTF::Curve;
  return mtf;
}

World projectIn(const fs::path& file) {
  World world;
  world.setPaths(PELORIX_RESOURCES_DIR, file.parent_path().string());
  return world;
}

void projectWithTheCurveOfATableAtItsBound(const Reader&, const fs::path& file) {
  World world = projectIn(file);
  world.detector.mtf = curveAtTheTablesBound(file.parent_path());
  world.saveProjectFile(file.string());
}

void projectOfTheMostParts(const Reader&, const fs::path& file) {
  World world = projectIn(file);
  world.sampleComponents.resize(kvr::bounds::projectParts);
  for (std::size_t i = 0; i < world.sampleComponents.size(); ++i)
    world.sampleComponents[i].name = defaultComponentName(i);
  world.saveProjectFile(file.string());
}

// 100,000,000 triangles: 12.8 GB of memory, which the address space refuses.
void meshAtBound(const Reader& reader, const fs::path& file) {
  std::string head(84, ' ');
  const std::uint32_t count = 100000000u;
  head.replace(80, 4, reinterpret_cast<const char*>(&count), 4);
  writeSparse(file, head, reader.limits.maxBytes);
}

// Deflate of one value: about 1000 bytes a stored byte, near its codec's bound.
void tiffAtBound(const Reader&, const fs::path& file) { writeImage(file, 4096, 4096); }

void mtfAtBound(const Reader& reader, const fs::path& file) {
  writeToBound(file, "", reader.limits.maxBytes,
               [](std::uint64_t i) { return std::to_string(i) + ";0.5\n"; },
               [](std::uint64_t room) { return "99999999;0.5" + std::string(room - 13, '0') + "\n"; });
}

// The most samples a table holds: lines of one digit a field.
void mtfOfShortestLines(const Reader& reader, const fs::path& file) {
  writeToBound(file, "0;1\n", reader.limits.maxBytes, [](std::uint64_t) { return std::string("1;1\n"); },
               [](std::uint64_t room) { return "1;1" + spaces(room - 4) + "\n"; });
}

void matrixListAtBound(const Reader& reader, const fs::path& file) {
  writeToBound(file, "", reader.limits.maxBytes,
               [](std::uint64_t) { return std::string("1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n"); },
               [](std::uint64_t room) { return "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1" + spaces(room - 32) + "\n"; });
}

const Layout kRecordLayouts[] = {
    {"one long array",
     [](const Reader& reader, const fs::path& file) {
       writeJsonToBound(file, "\"name\": \"lens\",\n", reader.limits.maxBytes, "0.30000001192092896");
     }},
    {"many small objects",
     [](const Reader& reader, const fs::path& file) {
       writeJsonToBound(file, "\"name\": \"lens\",\n", reader.limits.maxBytes, "{\"k\": 1}");
     },
     Ends::refusedUnparsed},
};

// A detector whose curve is that of an MTF table at its bound, saved in the
// catalogue whose user folder holds the file.
void detectorSavedInItsCatalogue(const Reader&, const fs::path& file) {
  DataBase<Detector>& catalogue = DataBase<Detector>::getInstance();
  catalogue.load(file.parent_path() / "builtIn", file.parent_path());
  Detector detector;
  detector.name = file.stem().string();
  detector.mtf = curveAtTheTablesBound(file.parent_path() / "table");
  if (!catalogue.addElement(detector)) throw std::runtime_error("not saved: " + catalogue.saveFailure());
}

void materialTableAtBound(const Reader& reader, const fs::path& file) {
  writeToBound(file, "Friendly Name;Formula;Density\n", reader.limits.maxBytes,
               [](std::uint64_t i) { return "water " + std::to_string(i) + ";H2O;1\n"; },
               [](std::uint64_t room) { return "water;H2O;1" + std::string(room - 12, '0') + "\n"; });
}

// The most materials a table holds: a name of a number, one element, a density of a digit.
void materialTableOfShortestLines(const Reader& reader, const fs::path& file) {
  writeToBound(file, "Friendly Name;Formula;Density\n", reader.limits.maxBytes,
               [](std::uint64_t i) { return std::to_string(i) + ";H;1\n"; },
               [](std::uint64_t room) { return "m;H;1" + std::string(room - 6, '0') + "\n"; });
}

// The user's materials of a table at its bound, saved again.
void materialTableSavedAgain(const Reader& reader, const fs::path& file) {
  materialTableAtBound(reader, file);
  PeriodicTable& table = PeriodicTable::getInstance(false);
  if (!table.isLoaded()) table.load(PELORIX_RESOURCES_DIR);
  table.loadCompositeMaterials(fs::path(PELORIX_RESOURCES_DIR) / "elements" / "predefined_composite.csv", file);
  if (!table.saveUserCompositeMaterials()) throw std::runtime_error("not saved: " + table.userFileFailure());
}

const std::string kMaterialMembers = R"("type": "composed", "name": "Fe", "friendlyName": "steel", )"
                                     R"("composition": [{"name": "Fe", "massFraction": 1}], )";

void materialDocumentAtBound(const Reader& reader, const fs::path& file) {
  const std::string document = "{" + kMaterialMembers.substr(0, kMaterialMembers.size() - 2) + "}";
  kvr::test::writeFile(file.string(), document + std::string(reader.limits.maxBytes - document.size(), '\n'));
}

// Up to the bound, a composition of some 4,000,000 entries that are no
// components: none may cost an Element before the composition is known to be one.
void materialDocumentOfEmptyEntries(const Reader& reader, const fs::path& file) {
  writeToBound(file, R"({"type": "composed", "name": "steel", "composition": [{})", reader.limits.maxBytes,
               [](std::uint64_t) { return std::string(",\n{}"); },
               [](std::uint64_t room) { return "]}" + spaces(room - 2); });
}

// As many components as the reader's measure of the document and of the
// Elements it makes allows: read, within the memory.
void materialDocumentOfTheMostComponents(const Reader& reader, const fs::path& file) {
  const std::string head = R"({"type": "composed", "name": "steel", "composition": [)";
  const std::string component = R"({"name": "H", "massFraction": 1})";
  const auto measure = [](const std::string& text) {
    const jsontext::Shape shape = jsontext::shapeOf(text);
    return shape.memory() + double(CompositeMaterial::kBytesPerComponent) * double(shape.containers);
  };
  const double one = measure(head + component + "]}");
  const double each = measure(head + component + ",\n" + component + "]}") - one;
  const auto components = std::uint64_t((double(reader.limits.maxParsed) - one) / each);
  std::ofstream out(file.string(), std::ios::binary);
  out << head << component;
  for (std::uint64_t i = 1; i < components; ++i) out << ",\n" << component;
  out << "]}";
}

void elementTableAtBound(const Reader& reader, const fs::path& file) {
  writeToBound(file, "", reader.limits.maxBytes, [](std::uint64_t) { return std::string("H Hydrogen\n"); },
               [](std::uint64_t room) { return "He Helium" + spaces(room - 10) + "\n"; });
}

void spectrumAtBound(const Reader& reader, const fs::path& file) {
  writeToBound(file, "energy\t0\n", reader.limits.maxBytes,
               [](std::uint64_t i) { return std::to_string(500 + i) + "\t1.5e+06\n"; },
               [](std::uint64_t room) { return "99999999\t1.5" + std::string(room - 13, '0') + "\n"; });
}

// The most rows a table holds: an energy and a value of one digit each.
void spectrumOfShortestLines(const Reader& reader, const fs::path& file) {
  writeToBound(file, "energy\t0\n", reader.limits.maxBytes, [](std::uint64_t) { return std::string("1\t1\n"); },
               [](std::uint64_t room) { return "1\t1" + std::string(room - 4, '0') + "\n"; });
}

// The most values: rows as long as a line may be, of a one-digit value a
// column, as many as the bound holds (within a row of it).
void spectrumOfLongestLines(const Reader& reader, const fs::path& file) {
  const std::uint64_t columns = (reader.limits.maxLine - 8) / 2;
  std::string row = "1";
  for (std::uint64_t i = 0; i < columns; ++i) row += "\t1";
  row += '\n';
  std::ofstream out(file.string(), std::ios::binary);
  out << "energy" << row.substr(1);
  for (std::uint64_t written = row.size() + 5; written + row.size() <= reader.limits.maxBytes; written += row.size())
    out << row;
}

// A real table of the resources: its format fixes its size.
void tubeTable(const Reader&, const fs::path& file) {
  fs::copy_file(fs::path(PELORIX_RESOURCES_DIR) / "reflexionTube" / "Tungsten", file);
}

// The record of a run of some 500,000 images, up to a line of the bound.
void runRecordAtBound(const Reader& reader, const fs::path& file) {
  const fs::path made = file.parent_path() / "proj_0000.tif";
  kvr::test::writeFile(made.string(), "made");
  const kvr::FileIdentity image = kvr::FileIdentity::of(made);
  const auto recordOf = [&](std::size_t images) {
    kvr::MadeFrom record;
    record.setting("width", 1);
    for (std::size_t i = 0; i < images; ++i) {
      kvr::FileIdentity output = image;
      output.path = (file.parent_path() / ("proj_" + std::to_string(1000000 + i) + ".tif")).string();
      record.output(output);
    }
    return record;
  };
  const std::size_t one = recordOf(1).text(file.parent_path()).size();
  const std::size_t line = recordOf(2).text(file.parent_path()).size() - one;
  kvr::writeRecord(file, recordOf((reader.limits.maxBytes - one) / line + 1));
}

// A record of the shortest lines of one kind up to the bound: each line is
// an entry of some 100 bytes once parsed.
Write recordOfShortLines(const std::string& line) {
  return [line](const Reader& reader, const fs::path& file) {
    writeToBound(file, "Pelorix made-from 2\n", reader.limits.maxBytes, [line](std::uint64_t) { return line; },
                 [](std::uint64_t room) { return "setting\tz\t" + std::string(room - 15, 'x') + "\nend\n"; });
  };
}

void edfOtherSize(const fs::path& file) { writeSparse(file, edfHeaderText(4096, 4096), 1024 + kMiB); }

// A height one beyond what a 32-bit integer holds, over a few values.
const Fixture::Malformed kEdfHeightBeyondInt{
    "a height beyond a 32-bit integer",
    [](const fs::path& file) { writeSparse(file, edfHeaderText(3, std::uint64_t(1) << 31), 1024 + 24); }, "Dim_2"};

// An ASCII STL file of whole facets, but for the one of `vertices` vertices
// after `before` whole ones, cut after its vertices when `cut`.
void asciiMeshWithFacet(const fs::path& file, int before, int vertices, bool cut) {
  const auto facet = [](int count, bool closed) {
    std::string text = "facet normal 0 0 1\nouter loop\n";
    for (int i = 0; i < count; ++i) text += "vertex " + std::to_string(i) + " 1 0\n";
    return text + (closed ? "endloop\nendfacet\n" : "");
  };
  std::string text = "solid part\n";
  for (int i = 0; i < before; ++i) text += facet(3, true);
  text += facet(vertices, !cut);
  if (!cut) text += facet(3, true) + "endsolid part\n";
  kvr::test::writeFile(file.string(), text);
}

const Layout kEdfAtBound{"a sparse image", [](const Reader&, const fs::path& file) {
                           writeSparse(file, edfHeaderText(4096, 4096), 1024 + 64 * kMiB);
                         }};

// An image of 4096 x 4096 pixels written by the program's EDF writer.
const Layout kEdfWritten{"an image of 4096 x 4096 pixels", [](const Reader&, const fs::path& file) {
                           EdfImage image;
                           image.width = image.height = 4096;
                           image.data.assign(std::size_t(4096) * 4096, 0.5f);
                           image.write(file.string());
                         }};

const char* const kWrittenAtBound = "its file at the bound is made by the program's own writer";
const char* const kWrittenByHand = "the program writes no such file: its user or another program does";

Fixture fixture(std::vector<Layout> atBound, std::vector<Layout> written, const char* noWriterCase = nullptr) {
  Fixture f;
  f.atBound = std::move(atBound);
  f.savedByItsWriter = std::move(written);
  f.noWriterCase = noWriterCase;
  return f;
}

Fixture tiffFixture(Write atBound, std::function<void(const fs::path&)> otherSize) {
  Fixture f = fixture({{"an image made by the program's writer", std::move(atBound)}}, {}, kWrittenAtBound);
  f.otherSize = std::move(otherSize);
  f.tiffClaims = true;
  return f;
}

template <class Change>
Fixture with(Fixture f, const Change& change) {
  change(f);
  return f;
}

// The EDF rows: a sparse image at the bound, the writer's image, and a file
// of another size or a size beyond an int.
Fixture edfFixture() {
  return with(fixture({kEdfAtBound}, {kEdfWritten}), [](Fixture& f) {
    f.otherSize = edfOtherSize;
    f.malformed = {kEdfHeightBeyondInt};
  });
}

const std::map<std::string, Fixture>& fixtures() {
  static const std::map<std::string, Fixture> table = {
      {"project file",
       fixture({{"one long array", projectAtBound}, {"many small objects", projectOfSmallParts, Ends::refusedUnparsed}},
               {{"the curve of an MTF table at its bound", projectWithTheCurveOfATableAtItsBound},
                {"the most parts a project holds", projectOfTheMostParts}})},
      {"STL mesh", with(fixture({{"a sparse binary mesh", meshAtBound}}, {}, kWrittenByHand), [](Fixture& f) {
         f.mayNeedMoreMemory = true;
         f.otherSize = [](const fs::path& file) {
           std::string head(84, ' ');
           const std::uint32_t count = 3;
           head.replace(80, 4, reinterpret_cast<const char*>(&count), 4);
           writeSparse(file, head, 84 + 2 * 50);
         };
         // Read in threes across facets, every triangle after such a facet
         // would be shifted by a vertex.
         f.malformed = {
             {"an ASCII facet of two vertices",
              [](const fs::path& file) { asciiMeshWithFacet(file, 1, 2, false); }, "facet of line 9 ends at line 14"},
             {"an ASCII file cut within a facet", [](const fs::path& file) { asciiMeshWithFacet(file, 2, 2, true); },
              "facet of line 16 is cut short by the end of the file at line 19"},
         };
       })},
      {"TIFF image", tiffFixture(tiffAtBound, nullptr)},
      {"TIFF image of the size expected",
       tiffFixture([](const Reader&, const fs::path& file) { writeImage(file, 512, 512); },
                   [](const fs::path& file) { writeImage(file, 600, 400); })},
      {"TIFF image of at most a size",
       tiffFixture([](const Reader&, const fs::path& file) { writeImage(file, 512, 512); },
                   [](const fs::path& file) { writeImage(file, 1024, 1024); })},
      {"image size", tiffFixture(tiffAtBound, nullptr)},
      {"TIFF header of at most a size",
       tiffFixture([](const Reader&, const fs::path& file) { writeImage(file, 512, 512); },
                   [](const fs::path& file) { writeImage(file, 1024, 1024); })},
      {"EDF header", edfFixture()},
      {"EDF image", edfFixture()},
      {"EDF record", edfFixture()},
      {"raw image",
       with(fixture({{"a sparse slice", [](const Reader&, const fs::path& file) { writeSparse(file, "", 256 * 256 * 4); }}},
                    {{"a slice of 256 x 256 pixels",
                      [](const Reader&, const fs::path& file) {
                        const MemoryImagePtr image = allocateMemoryImage(ImageDataType::Float32, 256, 256, 1);
                        std::fill_n(static_cast<float*>(image->data), 256 * 256, 0.5f);
                        writeToRawFile((file.parent_path() / "slice").string(), *image, 0);
                      }}}),
            [](Fixture& f) { f.otherSize = [](const fs::path& file) { writeSparse(file, "", 256 * 255 * 4); }; })},
      {"MTF table",
       fixture({{"lines of a frequency and a value", mtfAtBound}, {"the shortest lines", mtfOfShortestLines}}, {},
               kWrittenByHand)},
      {"matrix list", fixture({{"a matrix a line", matrixListAtBound}}, {}, kWrittenByHand)},
      {"catalogue record",
       fixture({std::begin(kRecordLayouts), std::end(kRecordLayouts)},
               {{"a detector with the curve of an MTF table at its bound", detectorSavedInItsCatalogue}})},
      {"detector-chain record",
       fixture({std::begin(kRecordLayouts), std::end(kRecordLayouts)},
               {{"a detector with the curve of an MTF table at its bound", detectorSavedInItsCatalogue}})},
      {"material table",
       fixture({{"a material a line", materialTableAtBound}, {"the shortest lines", materialTableOfShortestLines}},
               {{"a table at its bound saved again", materialTableSavedAgain}})},
      {"material document",
       with(fixture({{"one document", materialDocumentAtBound},
                     {"many small objects",
                      [](const Reader& reader, const fs::path& file) {
                        writeJsonToBound(file, kMaterialMembers + "\n", reader.limits.maxBytes, "{\"k\": 1}");
                      },
                      Ends::refusedUnparsed},
                     {"a composition of empty entries", materialDocumentOfEmptyEntries, Ends::refusedParsed},
                     {"the most components the reader measures within its bound",
                      materialDocumentOfTheMostComponents}},
                    {}, kWrittenByHand),
            [](Fixture& f) { f.namedByName = true; })},
      {"element tables",
       with(fixture({{"an element a line", elementTableAtBound}}, {}, "the element tables are the resources' own"),
            [](Fixture& f) { f.readsOthers = true; })},
      {"spectrum table",
       with(fixture({{"an energy and a value a line", spectrumAtBound},
                     {"the shortest lines", spectrumOfShortestLines},
                     {"the longest lines", spectrumOfLongestLines}},
                    {}, kWrittenByHand),
            [](Fixture& f) { f.namedByName = true; })},
      {"tube table", fixture({{"a table of the resources", tubeTable}}, {}, "the tube tables are the resources' own")},
      {"run record",
       fixture({{"the record of a run of many images", runRecordAtBound},
                {"the shortest settings", recordOfShortLines("setting\ta\t1\n"), Ends::refusedUnparsed},
                {"the shortest names of absent files", recordOfShortLines("output\t-\t-\t-\t-\t-\ta\n"), Ends::refusedUnparsed}},
               {}, kWrittenAtBound)},
      {"content digest", fixture({}, {}, "any file is digested, whoever wrote it")},
  };
  return table;
}

class UserFileReaders : public ::testing::TestWithParam<std::string> {
protected:
  void SetUp() override {
    reader_ = userfiles::userFileReader(GetParam());
    ASSERT_NE(reader_, nullptr);
    const auto found = fixtures().find(GetParam());
    ASSERT_NE(found, fixtures().end()) << "a reader of the table without its hostile files: " << GetParam();
    fixture_ = found->second;
    ASSERT_TRUE(!fixture_.savedByItsWriter.empty() || fixture_.noWriterCase)
        << "a reader of the table without the program's writer of its files, or why it has none";
  }

  // A fresh file at the reader's own name; the earlier case's files go, so
  // that the test holds one large file on the disk at a time.
  fs::path fresh(const std::string& folder) {
    for (fs::directory_iterator it(dir_.path()), end; it != end; ++it) fs::remove_all(it->path());
    const fs::path file = dir_.path() / folder / std::string(reader_->fileName);
    fs::create_directories(file.parent_path());
    return file;
  }

  // Read in a child, the reader ended by itself within the limits.
  ProbeEnd readInChild(const fs::path& file) {
    const ProbeEnd end = probe(*reader_, file);
    EXPECT_TRUE(end.child.inTime) << "not done in " << kTimeLimit.count() << " s";
    EXPECT_EQ(end.child.overMemory, "");
    EXPECT_EQ(end.child.signal, 0) << "ended by a signal";
    EXPECT_EQ(end.child.exitCode, 0) << end.child.said;
    return end;
  }

  // A refusal names the file and what it should have been, in a line or two.
  void expectNamed(const ProbeEnd& end, const fs::path& file) {
    if (end.read) return;
    const std::string named = fixture_.namedByName ? file.filename().string() : file.string();
    EXPECT_NE(end.message.find(named), std::string::npos) << end.message;
    EXPECT_TRUE(boost::icontains(end.message, reader_->refusalNames)) << end.message;
    EXPECT_LT(end.message.size(), 400u) << end.message;
  }

  void expectRefusedCheaply(const ProbeEnd& end, const fs::path& file) {
    EXPECT_FALSE(end.read) << file.string() << " was read";
    expectNamed(end, file);
    EXPECT_LT(end.growth, kFewMegabytes) << end.message;
  }

  void tiffClaims();

  const Reader* reader_ = nullptr;
  Fixture fixture_;
  kvr::test::TempDir dir_;
};

TEST_P(UserFileReaders, HoldHostileFiles) {
  {
    SCOPED_TRACE("a sparse gigabyte");
    const fs::path file = fresh("sparse");
    writeSparse(file, "", std::uint64_t(1) << 30);
    const ProbeEnd end = readInChild(file);
    expectNamed(end, file);
    EXPECT_LT(end.growth, kFewMegabytes) << end.message;
  }
  {
    SCOPED_TRACE("one 50 MB line");
    const fs::path file = fresh("line");
    writeToBound(file, "", 50000000, [](std::uint64_t) { return std::string("0.5;"); },
                 [](std::uint64_t room) { return spaces(room); });
    const ProbeEnd end = readInChild(file);
    expectNamed(end, file);
    // What the reader may take of it, a few times over.
    const std::uint64_t taken = std::min({std::uint64_t(50000000), reader_->limits.maxBytes, reader_->limits.maxLine});
    EXPECT_LT(end.growth, kFewMegabytes + 4 * taken) << end.message;
  }
  for (const Layout& layout : fixture_.atBound) {
    SCOPED_TRACE(std::string("a well-formed file at the bound: ") + layout.name);
    const fs::path file = fresh("bound");
    layout.write(*reader_, file);
    const ProbeEnd end = readInChild(file);
    const bool forMemory = fixture_.mayNeedMoreMemory && end.message.find(" of memory, ") != std::string::npos;
    const bool forOthers =
        fixture_.readsOthers && end.message.find(std::string(reader_->limits.kind)) == std::string::npos;
    if (layout.ends == Ends::refusedUnparsed) {
      EXPECT_FALSE(end.read) << "within every bound of its kind: make it a layout that is read";
      EXPECT_LT(end.growth, kFewMegabytes + reader_->limits.maxBytes) << end.message;
    } else if (layout.ends == Ends::refusedParsed) {
      EXPECT_FALSE(end.read) << "a file of no use to the program was read";
      EXPECT_LT(end.growth, kMemory / 4 * 3) << end.message;
    } else {
      EXPECT_TRUE(end.read || forMemory || forOthers) << end.message;
    }
    if (end.read) EXPECT_LT(end.growth, kMemory / 4 * 3) << "read with no margin left";
    if (!forOthers) expectNamed(end, file);
  }
  for (const Layout& layout : fixture_.savedByItsWriter) {
    SCOPED_TRACE(std::string("saved by its writer: ") + layout.name);
    const fs::path file = fresh("written");
    layout.write(*reader_, file);
    const ProbeEnd end = readInChild(file);
    EXPECT_TRUE(end.read) << "what the program writes it reads back: " << end.message;
    EXPECT_LT(end.growth, kMemory / 4 * 3) << "read with no margin left";
  }
  if (fixture_.otherSize) {
    SCOPED_TRACE("a file of another size than the one expected");
    const fs::path file = fresh("other");
    fixture_.otherSize(file);
    expectRefusedCheaply(readInChild(file), file);
  }
  for (const Fixture::Malformed& malformed : fixture_.malformed) {
    SCOPED_TRACE(std::string("malformed: ") + malformed.name);
    const fs::path file = fresh("malformed");
    malformed.write(file);
    const ProbeEnd end = readInChild(file);
    expectRefusedCheaply(end, file);
    EXPECT_NE(end.message.find(malformed.place), std::string::npos) << end.message;
  }
  if (fixture_.tiffClaims) tiffClaims();
}

// Claims of float32 pixels from 32 kB of noise, for every codec the reader
// decodes, in one strip and in tiles of 1024 pixels: at the codec's bound,
// and a row of tiles beyond it. Refused or read, never allocated unread.
void UserFileReaders::tiffClaims() {
  constexpr std::uint64_t kStored = 32000, kTile = 1024, kWidth = 4 * kTile;
  for (const TiffCodecBound& codec : tiffCodecBounds(ImageDataType::Float32)) {
    for (const bool tiled : {false, true}) {
      const std::uint64_t rowsAtBound = codec.largestRatio * kStored / (4 * kWidth) / kTile * kTile;
      for (const std::uint64_t rows : {std::max(rowsAtBound, kTile), rowsAtBound + kTile}) {
        SCOPED_TRACE(codec.name + (tiled ? " in tiles" : " in one strip") + ", " + std::to_string(rows) + " rows");
        const fs::path file = fresh(codec.name + (tiled ? "-tiles-" : "-strip-") + std::to_string(rows));
        kvr::test::writeClaim(file.string(), std::uint32_t(kWidth), std::uint32_t(rows), codec.compression,
                              kvr::test::noise(kStored), {tiled, tiled ? std::uint32_t(kTile) : 0});
        const ProbeEnd end = readInChild(file);
        EXPECT_FALSE(end.read && rows > rowsAtBound) << "a claim beyond its codec's bound was read";
        expectNamed(end, file);
        EXPECT_LT(end.growth, kFewMegabytes + (end.read ? 4 * kWidth * rows : 4 * kTile * kTile)) << end.message;
      }
    }
  }
  // A directory of 156 M strips or tiles in a sparse 1.25 GB file: libtiff
  // reads the arrays of their offsets and byte counts whole as it opens the
  // directory, gigabytes from a few kilobytes on the disk.
  for (const bool tiled : {false, true}) {
    SCOPED_TRACE(tiled ? "a directory of 156 M tiles" : "a directory of 156 M strips");
    const fs::path file = fresh(tiled ? "tile-arrays" : "strip-arrays");
    kvr::test::writePieceArrayClaim(file.string(), 156000000, tiled);
    const ProbeEnd end = readInChild(file);
    expectRefusedCheaply(end, file);
    EXPECT_NE(end.message.find(tiled ? "(its tile offsets hold " : "(its strip offsets hold "), std::string::npos)
        << end.message;
    EXPECT_NE(end.message.find("bytes a reader allows a directory"), std::string::npos)
        << end.message;
  }
}

// The directory of 156 M tiles in a memory control group of 1 GiB, the
// group's limit the reader's only bound, as a batch job's is: the kernel
// ends a process over it without a word. Every TIFF reader refuses the file
// there, naming it and the claim, and none is killed.
TEST(UserFileReadersInAGroup, RefuseADirectoryOfTilesWithinAGibibyte) {
  kvr::test::MemoryGroup group(kvr::test::residentLimit(std::uint64_t(1) << 30));
  if (!group.made()) GTEST_SKIP() << "no memory control group can be made here: " << group.whyNot();
  kvr::test::TempDir dir;
  int readers = 0;
  for (const Reader& reader : userfiles::userFileReaders()) {
    const auto found = fixtures().find(std::string(reader.kind));
    if (found == fixtures().end() || !found->second.tiffClaims) continue;
    SCOPED_TRACE(std::string(reader.kind));
    ++readers;
    const fs::path file = dir.path() / std::to_string(readers) / std::string(reader.fileName);
    fs::create_directories(file.parent_path());
    kvr::test::writePieceArrayClaim(file.string(), 156000000, true);
    kvr::test::ChildLimits inGroup;
    inGroup.time = kTimeLimit;
    inGroup.group = &group;
    const ProbeEnd end = probe(reader, file, inGroup);
    EXPECT_EQ(end.child.signal, 0) << "ended by a signal";
    EXPECT_EQ(end.child.exitCode, 0) << end.child.said;
    EXPECT_FALSE(end.read) << file.string() << " was read";
    EXPECT_NE(end.message.find(found->second.namedByName ? file.filename().string() : file.string()),
              std::string::npos)
        << end.message;
    EXPECT_NE(end.message.find("(its tile offsets hold "), std::string::npos) << end.message;
    fs::remove_all(file.parent_path());
  }
  EXPECT_EQ(group.oomKills(), 0u);
  EXPECT_GT(readers, 0) << "the table names no TIFF reader";
}

std::vector<std::string> kinds() {
  std::vector<std::string> all;
  for (const Reader& reader : userfiles::userFileReaders()) all.emplace_back(reader.kind);
  return all;
}

INSTANTIATE_TEST_SUITE_P(Table, UserFileReaders, ::testing::ValuesIn(kinds()), [](const auto& info) {
  std::string name = info.param;
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
});

}  // namespace
