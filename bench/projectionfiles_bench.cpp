// The question the views ask after every change: does the projections folder
// hold the complete series? With 3640 images in the folder (3600 radiographs,
// 20 reference and 20 dark images).
//
// BM_ProjectionFilesAnswered: argument 0, the folder read on the GUI thread
// (World::hasProjectionFiles, every header opened); 1, the document's listing
// read again as after a run or a removal, then asked: counters
// longest_stall_ms, the longest time the event loop does not turn, and
// listed_ms, until the answer is there. The target is a stall below 100 ms.
//
// BM_ChangeGateLooks: what the gate reads, on the GUI thread, before a change
// of the open project may go: the names in the folders, for the results the
// change would delete beside their records, before the folders are listed.
// Argument 0: the series is there with its record (the question follows);
// 1: the folder holds 3640 other files and no result (every name is read).
// Counter look_ms, the longest look; the target is below 5 ms.
//
// BM_MadeFromCheck: the check a made file passes before it is used, here the
// record of a preprocessed stack made from 720 radiographs against the files
// as they are now (every file looked at again, the record read and compared;
// all in the page cache). Counter check_ms, the longest check; the target is
// below 5 ms.
//
// BM_SeriesCheck: whether a projections folder is one run's whole series and
// of the set-up shown (runs::seriesCheck): 720 radiographs, 20 reference and
// 20 dark images recorded as one run, every image looked at, the record read
// and the set-up's digest taken. Argument 0: the folder the run wrote; 1: a
// copy of it without the files' times (cp -r), checked the first time, every
// image's content digested (a new copy each time, so nothing is remembered;
// in the page cache), the record then written again; 2: that copy checked
// again, as a second process does, by the refreshed record. Counters
// check_ms, the longest check, and MB_digested, the images' bytes.
//
// BM_ContentDigest: the digest a record keeps of a file's content, taken when
// a copied project's file has another inode and change time (256 MiB in the
// page cache, a new identity each time so nothing is remembered). Counters
// seconds_per_GB and GB_per_second.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

#include "BenchOnce.h"
#include "BlankSeries.h"
#include "common/image/InputKinds.h"
#include "common/image/MadeFrom.h"
#include "StallMeter.h"
#include "interface/document/ChangeGate.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/document/ProjectDocument.h"
#include "runs/SeriesRecord.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

namespace {

// The folders' images; a few when the benchmarks run once.
const int kFolderImages = bench::sized(3600, 36), kSeriesImages = bench::sized(720, 12),
          kBeside = bench::sized(20, 2);

void BM_ProjectionFilesAnswered(benchmark::State& state) {
  const bool listing = state.range(0) != 0;
  QTemporaryDir root;
  ProjectDocument doc;
  World& world = doc.world();
  world.projectLoaded = true;
  world.projectionsDirectory = root.path().toStdString() + "/projections";
  world.width = world.height = kBlankImageSide;
  world.n = kFolderImages;
  world.Nrefs = world.Ndarks = kBeside;
  writeBlankSeries(world.projectionsDirectory, world.n, world.Nrefs, world.Ndarks);
  double longestMs = 0, listedMs = 0;
  bool present = false;
  for (auto _ : state) {
    StallMeter meter;
    QElapsedTimer clock;
    clock.start();
    if (listing) {
      doc.projectionFiles().reread();
      std::optional<bool> answer;
      while (!(answer = WorldAccessor::listedProjectionFiles(world))) QCoreApplication::processEvents();
      present = *answer;
    } else {
      present = world.hasProjectionFiles();
    }
    listedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();
    longestMs = static_cast<double>(meter.longestNs()) / 1e6;
  }
  if (!present) state.SkipWithError("the series was not found");
  state.counters["longest_stall_ms"] = longestMs;
  state.counters["listed_ms"] = listedMs;
}

void BM_ChangeGateLooks(benchmark::State& state) {
  const bool series = state.range(0) == 0;
  QTemporaryDir root;
  World world;
  world.projectLoaded = true;
  world.projectionsDirectory = root.path().toStdString() + "/projections";
  world.reconstructionDirectory = root.path().toStdString() + "/reconstruction";
  world.width = world.height = kBlankImageSide;
  world.n = kFolderImages;
  world.Nrefs = world.Ndarks = kBeside;
  // The other files are named as a user's scans: none is a result.
  writeBlankSeries(world.projectionsDirectory, world.n, world.Nrefs, world.Ndarks, series ? "" : "scan_");
  // The series' record beside it, as a run leaves it: only its name is looked at here.
  if (series) std::ofstream(world.projectionsDirectory + "/series.key") << "record";
  double longestMs = 0;
  bool found = false;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    found = document::storedResults(document::removesByName(world), WorldAccessor::Guarded::Radiographs).any();
    longestMs = std::max(longestMs, static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  if (found != series) state.SkipWithError("the look did not see what the folder holds");
  state.counters["look_ms"] = longestMs;
}

void BM_MadeFromCheck(benchmark::State& state) {
  QTemporaryDir root;
  const std::string folder = root.path().toStdString() + "/projections";
  writeBlankSeries(folder, kSeriesImages, 0, 0);
  std::vector<boost::filesystem::path> radiographs;
  for (int i = 0; i < kSeriesImages; ++i) radiographs.push_back(boost::filesystem::path(folder) / seriesFileName("proj_", i, ".tif"));
  const std::string size = "64 64 " + std::to_string(kSeriesImages);
  const std::string stack = root.path().toStdString() + "/processedProjs_64x64x" + std::to_string(kSeriesImages) + ".raw";
  writeBlankSeries(root.path().toStdString(), 1, 0, 0);
  boost::filesystem::copy_file(root.path().toStdString() + "/proj_0000.tif", stack);
  const auto sources = [&radiographs, &size] {
    kvr::MadeFrom made;
    made.setting("size", size).setting("rampFilter", 0.2f).inputs(kvr::inputs::kRadiographs, radiographs);
    return made;
  };
  kvr::writeRecord(kvr::recordPathOf(stack), sources().output(stack));
  kvr::checkRecord(kvr::recordPathOf(stack), sources());  // the files into the page cache
  double longestMs = 0;
  bool current = false;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    current = kvr::checkRecord(kvr::recordPathOf(stack), sources()).current;
    longestMs = std::max(longestMs, static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  if (!current) state.SkipWithError("the record did not match the files it was made from");
  state.counters["check_ms"] = longestMs;
}

// Every file of `from` copied into `to` (made anew) as cp -r copies: the
// same bytes in new files, modified now. Returns their bytes.
double copyWithoutTimes(const std::string& from, const std::string& to) {
  namespace fs = boost::filesystem;
  fs::remove_all(to);
  fs::create_directories(to);
  double bytes = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    fs::copy_file(entry.path(), fs::path(to) / entry.path().filename());
    bytes += double(fs::file_size(entry.path()));
  }
  return bytes;
}

void BM_SeriesCheck(benchmark::State& state) {
  const int mode = int(state.range(0));
  QTemporaryDir root;
  World world;
  const std::string written = root.path().toStdString() + "/projections";
  world.projectionsDirectory = written;
  world.width = world.height = kBlankImageSide;
  world.n = kSeriesImages;
  world.Nrefs = world.Ndarks = kBeside;
  writeBlankSeries(world.projectionsDirectory, world.n, world.Nrefs, world.Ndarks);
  {
    runs::SeriesRecorder record(world, world.projectionsDirectory, "bench");
    const runs::SeriesNames names = runs::seriesNames(world, world.projectionsDirectory);
    for (const auto* list : {&names.projections, &names.references, &names.darks})
      for (const std::string& image : *list) record.written(image);
    record.end(runs::SeriesEnd::Whole);
  }
  double bytes = 0;
  if (mode != 0) {
    world.projectionsDirectory = root.path().toStdString() + "/copy";
    bytes = copyWithoutTimes(written, world.projectionsDirectory);
    if (mode == 2) runs::seriesCheck(world.projectionsDirectory, world);  // the first process
  }
  double longestMs = 0;
  SeriesState checked;
  for (auto _ : state) {
    if (mode == 1) {
      state.PauseTiming();
      copyWithoutTimes(written, world.projectionsDirectory);
      state.ResumeTiming();
    }
    QElapsedTimer clock;
    clock.start();
    checked = runs::seriesCheck(world.projectionsDirectory, world);
    longestMs = std::max(longestMs, static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  if (checked.kind != SeriesState::Kind::Whole || checked.otherSetUp) state.SkipWithError("not found whole");
  state.counters["check_ms"] = longestMs;
  state.counters["MB_digested"] = mode == 1 ? bytes / 1e6 : 0.0;
}

void BM_ContentDigest(benchmark::State& state) {
  QTemporaryDir root;
  const std::string file = root.path().toStdString() + "/stack.raw";
  const std::size_t kBytes = std::size_t(bench::sized(256, 1)) << 20;
  {
    std::ofstream out(file, std::ios::binary);
    std::vector<char> block(std::size_t(1) << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = char(i * 2654435761u >> 24);
    for (std::size_t written = 0; written < kBytes; written += block.size()) out.write(block.data(), std::streamsize(block.size()));
  }
  long nanoseconds = 0;
  double seconds = 0;
  std::string digest;
  for (auto _ : state) {
    state.PauseTiming();
    // Another identity each time: the digest of a file seen before is remembered.
    const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, ++nanoseconds}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
    const kvr::FileIdentity identity = kvr::FileIdentity::of(file);
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    digest = kvr::contentDigest(identity);
    seconds += static_cast<double>(clock.nsecsElapsed()) / 1e9;
  }
  if (digest.size() != 32) state.SkipWithError("no digest");
  const double gigabytes = double(kBytes) * double(state.iterations()) / 1e9;
  state.counters["seconds_per_GB"] = seconds / gigabytes;
  state.counters["GB_per_second"] = gigabytes / seconds;
}

}  // namespace

BENCHMARK(BM_SeriesCheck)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::sized(50, 1));
BENCHMARK(BM_ContentDigest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::sized(10, 1));
BENCHMARK(BM_MadeFromCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::sized(50, 1));
BENCHMARK(BM_ChangeGateLooks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::sized(20, 1));
BENCHMARK(BM_ProjectionFilesAnswered)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::sized(5, 1));
