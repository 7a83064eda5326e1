// What a project of many beam filters costs the console program's set-up,
// and how soon a signal ends it meanwhile. The project is a copy of the
// water-sphere example (two radiographs of 64 x 64 pixels, a reference and a
// dark, so that the images cost little) whose one filter is replaced by N
// foils of 1 nm, aluminium, copper and beryllium in turn, under the
// example's reflexion tube (60 kV: 60 energy samples) or a monochromatic line
// (1000 samples). N is 5,000, or 49,996: the most a project holds beside the
// example's sphere and rod, each a sample part with its mesh file
// (kvr::bounds::projectParts counts them all).
//
// BM_ConsoleSetUp/N/line:
//   first_image_s  from Pelorix_cmd's start to its first image on disk: the
//                  project read, the checks, the spectrum and the run's set-up;
//   run_s          to its exit;
//   signal_ms      the longest time from a SIGTERM to the program's end, the
//                  signal sent in separate runs at 10, 30, 50, 70 and 90 % of
//                  first_image_s (target: below one second at any moment).
// A run that fails is the benchmark's error, with the console's last line.
// When the benchmark runs once (bench/BenchOnce.h), the project of the most
// foils must also pass Pelorix_cmd --info: every row's project is one the
// program opens.
//
// --cmd=PATH measures another build's program (the one before a change):
//   build/bench/filters_bench --cmd=/elsewhere/build/bin/Pelorix_cmd

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <benchmark/benchmark.h>

#include "BenchOnce.h"
#include "FilterFoils.h"
#include "common/core/UserFiles.h"

#include <boost/filesystem.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = boost::filesystem;

namespace {

std::string program = PELORIX_CMD;

// The example's sphere and its rod: two sample parts, each with a mesh file.
constexpr int kExampleRecords = 4;
constexpr int kMostFoils = int(kvr::bounds::projectParts) - kExampleRecords;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The example with `count` foils and the chosen source; returns the project file.
std::string makeProject(const fs::path& folder, int count, bool line) {
  const fs::path example = fs::path(PELORIX_RESOURCES_DIR) / "examples/water_sphere_cone";
  fs::create_directories(folder / "data");
  for (const fs::directory_entry& mesh : fs::directory_iterator(example / "data"))
    fs::copy_file(mesh.path(), folder / "data" / mesh.path().filename(), fs::copy_option::overwrite_if_exists);
  QFile in(QString::fromStdString((example / "water_sphere_cone.vexa").string()));
  if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the example");
  QJsonObject o = QJsonDocument::fromJson(in.readAll()).object();
  o.remove("hash");
  o["n"] = 2;
  o["width"] = 64;
  o["height"] = 64;
  o["Nrefs"] = 1;
  o["Ndarks"] = 1;
  if (line) {
    QJsonObject source = o["source"].toObject();
    source["type"] = 4;
    source["name"] = "Monochromatic";
    source["energy"] = 30000;
    source["sigmaEnergy"] = 1000;
    o["source"] = source;
  }
  o["filters"] = filterFoils(count);
  const std::string path = (folder / "filters.vexa").string();
  QFile out(QString::fromStdString(path));
  if (!out.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the project");
  out.write(QJsonDocument(o).toJson());
  return path;
}

// Pelorix_cmd on the project into `output`, its console into `console`,
// with the options `more`.
pid_t start(const std::string& project, const fs::path& output, const fs::path& console,
            const std::vector<std::string>& more = {}) {
  fs::remove_all(output);
  const std::string out = output.string();
  std::vector<std::string> words{program, project, "--projectionDirectory", out, "--Nthreads", "2"};
  words.insert(words.end(), more.begin(), more.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = -1;
  const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) throw std::runtime_error("cannot start " + program + ": " + std::strerror(failed));
  return child;
}

// The last line of the console's output.
std::string lastLine(const fs::path& console) {
  std::ifstream in(console.string());
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last;
}

// Whether the child has ended; its status in `status`.
bool ended(pid_t child, int& status) { return ::waitpid(child, &status, WNOHANG) == child; }

void BM_ConsoleSetUp(benchmark::State& state) {
  const int count = int(state.range(0));
  const bool line = state.range(1) != 0;
  const fs::path root = fs::temp_directory_path() / fs::unique_path("filters-bench-%%%%%%%%");
  const std::string project = makeProject(root / "project", count, line);
  const fs::path output = root / "out", console = root / "console.txt";
  for (auto _ : state) {
    const Clock::time_point begun = Clock::now();
    const pid_t child = start(project, output, console);
    double firstImage = -1;
    int status = 0;
    while (!ended(child, status)) {
      if (firstImage < 0 && fs::exists(output / "proj_0000.tif")) firstImage = secondsSince(begun);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double run = secondsSince(begun);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || firstImage < 0) {
      const std::string why = "the console run failed: " + lastLine(console);
      state.SkipWithError(why.c_str());
      break;
    }
    state.counters["first_image_s"] = firstImage;
    state.counters["run_s"] = run;

    double worst = 0;
    for (const double at : {0.1, 0.3, 0.5, 0.7, 0.9}) {
      const pid_t interrupted = start(project, output, console);
      std::this_thread::sleep_for(std::chrono::duration<double>(at * firstImage));
      const Clock::time_point sent = Clock::now();
      ::kill(interrupted, SIGTERM);
      while (!ended(interrupted, status)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      worst = std::max(worst, secondsSince(sent) * 1000.0);
    }
    state.counters["signal_ms"] = worst;
  }
  fs::remove_all(root);
}

BENCHMARK(BM_ConsoleSetUp)
    ->ArgNames({"filters", "line"})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Args({kMostFoils, 0})
    ->Args({kMostFoils, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Why Pelorix_cmd --info refuses the project of the most foils; empty when
// it passes.
std::string largestProjectRefusal() {
  const fs::path root = fs::temp_directory_path() / fs::unique_path("filters-bench-%%%%%%%%");
  const fs::path console = root / "console.txt";
  const pid_t child = start(makeProject(root / "project", kMostFoils, false), root / "out", console, {"--info"});
  int status = 0;
  while (::waitpid(child, &status, 0) != child) {
  }
  std::string refusal;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    refusal = lastLine(console);
    if (refusal.empty()) refusal = "it ended without a word";
  }
  fs::remove_all(root);
  return refusal;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--cmd=", 6) == 0)
      program = argv[i] + 6;
    else
      rest.push_back(argv[i]);
  }
  int count = int(rest.size());
  benchmark::Initialize(&count, rest.data());
  if (bench::once()) {
    const std::string refusal = largestProjectRefusal();
    if (!refusal.empty()) {
      std::printf("ERROR OCCURRED: the project of %d foils does not pass Pelorix_cmd --info: %s\n", kMostFoils,
                  refusal.c_str());
      return 1;
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
