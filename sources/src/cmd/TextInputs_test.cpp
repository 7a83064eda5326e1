// Every text table the programs read, given a file picked by mistake: a CSV
// of one 50 MB line, a sparse file of a gigabyte. Each is refused for what it
// is, in a short message that names the file, and without reading the
// gigabyte: under an address space of 256 MB more than the process holds,
// reading it whole would fail to allocate and say something else.

#include "MatrixList.h"
#include "common/core/Log.h"
#include "common/core/MemoryRoom.h"
#include "common/testsupport/TempDir.h"
#include "renderer/source/SourceData.h"
#include "world/World.h"
#include "world/elements/PeriodicTable.h"
#include "world/records/CatalogueFiles.h"
#include "world/records/MTF.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <tuple>

namespace fs = boost::filesystem;

namespace {

// The message of the reader's refusal: what it threw, or the error it logged.
std::string refusal(const std::function<void()>& read) {
  kvr::log::CaptureSink log;
  try {
    read();
  } catch (const std::exception& e) {
    return e.what();
  }
  for (const auto& record : log.records())
    if (record.severity >= kvr::log::Severity::error) return record.message;
  return std::string();
}

struct Reader {
  const char* name;
  const char* file;  // where the reader looks, under the folder
  const char* kind;
  std::function<void(const std::string& folder, const std::string& path)> read;
};

void PrintTo(const Reader& r, std::ostream* os) { *os << r.name; }

const Reader kReaders[] = {
    {"MtfTable", "curve.csv", "an MTF table",
     [](const std::string&, const std::string& path) {
       MTF mtf;
       mtf.filename = QString::fromStdString(path);
       mtf.loadFile();
     }},
    {"CatalogueRecord", "lens.json", "a catalogue record",
     [](const std::string&, const std::string& path) {
       QJsonObject object;
       catalogue::readJsonObject(path, object);
     }},
    {"SpectrumTable", "spectrums/picked", "a spectrum table",
     [](const std::string& folder, const std::string&) { getSourceData("picked", folder); }},
    {"ElementTable", "elements/abbr", "an element table",
     [](const std::string& folder, const std::string&) { PeriodicTable::getInstance(false).load(folder); }},
    {"MaterialTable", "user_composite.csv", "a material table",
     [](const std::string&, const std::string& path) { PeriodicTable::getInstance(false).loadCompositeFile(path, true); }},
    {"MatrixList", "matrices.txt", "a matrix list",
     [](const std::string&, const std::string& path) { readMatrixList(path, MatrixKind::projection); }},
    {"ProjectFile", "scan.vexa", "a project file",
     [](const std::string&, const std::string& path) { World().readProjectFile(path); }},
};

struct Content {
  const char* name;
  off_t size;  // of zeros without a line end: one line
  const char* said;
};

void PrintTo(const Content& c, std::ostream* os) { *os << c.name; }

const Content kContents[] = {
    {"OneLineOf50MB", off_t(50) << 20, "52 MB long"},  // the line's length, or the file's where it is the bound
    {"SparseGigabyte", off_t(1) << 30, "it is 1.1 GB long"},
};

class TextInputs : public ::testing::TestWithParam<std::tuple<Reader, Content>> {
protected:
  // The reader's message under an address space of 256 MB more than this process holds.
  std::string refusedUnderALimit(const Reader& reader, const std::string& path) {
    rlimit before{};
    EXPECT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
    const double limit = kvr::memoryFactsNow().virtualSize + 256.0 * 1048576;
    rlimit lowered = before;
    if (before.rlim_cur == RLIM_INFINITY || double(before.rlim_cur) > limit) lowered.rlim_cur = rlim_t(limit);
    EXPECT_EQ(::setrlimit(RLIMIT_AS, &lowered), 0);
    const std::string said = refusal([&] { reader.read(dir.path().string(), path); });
    ::setrlimit(RLIMIT_AS, &before);
    return said;
  }

  kvr::test::TempDir dir;
};

TEST_P(TextInputs, AreRefusedBrieflyForWhatTheyAre) {
  const auto& [reader, content] = GetParam();
  const fs::path path = dir.path() / reader.file;
  fs::create_directories(path.parent_path());
  kvr::test::writeFile(path.string(), "");
  ASSERT_EQ(::truncate(path.c_str(), content.size), 0);
  const std::string said = refusedUnderALimit(reader, path.string());
  EXPECT_NE(said.find(path.string()), std::string::npos) << said;
  EXPECT_NE(said.find(std::string("is not ") + reader.kind + ": it"), std::string::npos) << said;
  EXPECT_NE(said.find(content.said), std::string::npos) << said;
  EXPECT_LT(said.size(), 300u) << said;
}

INSTANTIATE_TEST_SUITE_P(Table, TextInputs, ::testing::Combine(::testing::ValuesIn(kReaders), ::testing::ValuesIn(kContents)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
