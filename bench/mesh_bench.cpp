// Load time and peak memory of Mesh::read for a large binary STL, generated
// into a temporary folder when the benchmark starts.
//
// Counters: "peak_MiB" is the growth of the process's peak resident memory
// during one read (Linux /proc, peak reset before the read), "mesh_MiB" the
// bytes the mesh itself holds (lists and poly data), "facets/s" the rate.

#include "BenchOnce.h"
#include "common/mesh/Mesh.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem/operations.hpp>
#include <vtkCellArray.h>
#include <vtkPoints.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// Twenty thousand when the benchmark runs once.
const uint32_t facetCount = bench::sized<uint32_t>(2000000, 20000);

// A strip of triangles; every facet differs so nothing can be shared by accident.
void writeBinaryStl(const fs::path& path, uint32_t count) {
  std::ofstream out(path.string(), std::ios::binary);
  const std::string header(80, ' ');
  out.write(header.data(), 80);
  out.write(reinterpret_cast<const char*>(&count), 4);
  std::vector<char> facet(50, '\0');
  for (uint32_t i = 0; i < count; ++i) {
    const float x = static_cast<float>(i) * 1e-3f;
    const float values[12] = {0, 0, 1, x, 0, 0, x + 1e-3f, 0, 0, x, 1e-3f, 0};
    std::memcpy(facet.data(), values, sizeof values);
    out.write(facet.data(), 50);
  }
}

// Peak resident memory in KiB (VmHWM).
long peakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmHWM:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 20, '\n');
  }
  return 0;
}

// Lets the next VmHWM reading start from the current resident size.
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

double meshBytes(const Mesh& mesh) {
  double bytes = double(mesh.triangles.capacity()) * sizeof(MeshTriangle) + double(mesh.points.capacity()) * sizeof(glm::vec4);
  if (mesh.polyData) bytes += double(mesh.polyData->GetActualMemorySize()) * 1024.0;
  return bytes;
}

class LargeStl : public benchmark::Fixture {
public:
  void SetUp(const benchmark::State&) override {
    if (!path_.empty()) return;
    folder_ = fs::temp_directory_path() / fs::unique_path("pelorix-mesh-bench-%%%%-%%%%");
    fs::create_directories(folder_);
    path_ = folder_ / "strip.stl";
    writeBinaryStl(path_, facetCount);
  }
  ~LargeStl() override {
    if (!folder_.empty()) fs::remove_all(folder_);
  }

protected:
  fs::path folder_;
  fs::path path_;
};

BENCHMARK_DEFINE_F(LargeStl, BinaryRead)(benchmark::State& state) {
  double peakMiB = 0.0, meshMiB = 0.0;
  for (auto _ : state) {
    auto mesh = std::make_unique<Mesh>();
    resetPeakResident();
    const long before = peakResidentKiB();
    const std::string result = mesh->read(path_);
    // Later reads reuse heap that the allocator kept from the first: the first
    // read's growth is the true figure, hence the maximum.
    peakMiB = std::max(peakMiB, double(peakResidentKiB() - before) / 1024.0);
    if (!result.empty()) state.SkipWithError(result.c_str());
    state.PauseTiming();  // freeing a few hundred megabytes is not part of a load
    meshMiB = meshBytes(*mesh) / (1024.0 * 1024.0);
    mesh.reset();
    state.ResumeTiming();
  }
  state.counters["peak_MiB"] = peakMiB;
  state.counters["mesh_MiB"] = meshMiB;
  state.counters["facets/s"] = benchmark::Counter(double(facetCount) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK_REGISTER_F(LargeStl, BinaryRead)->Unit(benchmark::kMillisecond)->Iterations(bench::sized(3, 1));

}  // namespace

BENCHMARK_MAIN();
