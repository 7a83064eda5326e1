#include "Mesh.h"

#include "HashFold.h"
#include "common/core/RegularFile.h"
#include "common/core/UserMessage.h"

#include <boost/filesystem/operations.hpp>

#include <vtkCellArray.h>
#include <vtkFloatArray.h>
#include <vtkIdTypeArray.h>
#include <vtkNew.h>
#include <vtkObjectFactory.h>
#include <vtkPoints.h>

#include <cmath>
#include <exception>
#include <mutex>
#include <new>

namespace {

// Below this many elements a parallel fill costs more than it saves: waking
// the OpenMP team takes milliseconds on a loaded machine.
constexpr vtkIdType parallelFillThreshold = 65536;

// Only these two spellings count; "part.Stl" is refused like any other file.
bool hasStlExtension(const std::string& pathText) {
  const std::size_t dot = pathText.rfind('.');
  const std::string extension = dot == std::string::npos ? pathText : pathText.substr(dot + 1);
  return extension == "stl" || extension == "STL";
}

// Coordinates hash at a resolution of 1e-9. Values whose product does not fit
// 64 bits (and NaN) give the bit pattern an x86 truncation yields, so they hash
// as on the machines projects were written on, without undefined behaviour.
uint64_t hashableCoordinate(float v) {
  const double scaled = static_cast<double>(v) * 1e9;
  if (!(std::fabs(scaled) < 9.2e18)) return 0x8000000000000000ull;
  return static_cast<uint64_t>(static_cast<int64_t>(scaled));
}

// VTK makes its registry of object factories at the program's first VTK
// object, without a lock: meshes read on several threads at once, before any
// other VTK object exists, would each make one, and all but one would be lost
// (LeakSanitizer reports it). The first reader makes it; the others wait.
void makeVtkFactoryRegistry() {
  static std::once_flag once;
  std::call_once(once, [] { vtkObjectFactory::GetRegisteredFactories(); });
}

}  // namespace

std::string Mesh::read(const boost::filesystem::path& path) {
  const std::lock_guard<std::mutex> turn(readMutex_);
  return readHeld(path);
}

std::string Mesh::readUnlessLoaded(const boost::filesystem::path& path) {
  const std::lock_guard<std::mutex> turn(readMutex_);
  if (loaded) return "";
  return readHeld(path);
}

std::string Mesh::readHeld(const boost::filesystem::path& path) {
  loaded = false;
  abortRequested = false;
  triangles.clear();
  points.clear();
  boundsAsRead_.reset();
  const std::string pathText = path.string();
  // The path holds a name from the project: quoted by its ends.
  const std::string quoted = kvr::excerpt(pathText);
  const std::string special = kvr::notARegularFile(path);
  if (!special.empty()) return "Can't open mesh file " + quoted + ": it " + special;
  // Opened as a test without waiting: a pipe put at the name in between is refused.
  std::string why;
  if (kvr::Descriptor(kvr::openRegularFile(path, &why)).fd() < 0) {
    boost::system::error_code error;
    const bool gone = !boost::filesystem::exists(boost::filesystem::symlink_status(path, error));
    return "Can't open mesh file " + quoted + (gone ? ": there is no such file" : ": it " + why);
  }
  const std::string failed = "Failed to read data from mesh file : " + quoted;
  if (!hasStlExtension(pathText)) return failed + " (it is not an STL mesh: its name does not end in .stl or .STL)";
  readFault_.clear();
  try {
    if (readStl(path) || !allPointsFinite()) {
      return readFault_.empty() ? failed : failed + " (" + readFault_ + ")";
    }
    buildPolyData();
    const std::vector<float> box = getBounds(glm::mat4(1.0f));
    boundsAsRead_ = std::array<float, 6>{box[0], box[1], box[2], box[3], box[4], box[5]};
  } catch (const std::bad_alloc&) {
    // The memory was foreseen, but another thread took it meanwhile.
    return "Exception thrown while reading data from mesh file : " + quoted +
           " (there is not enough memory to read it)";
  } catch (const std::exception& e) {
    return "Exception thrown while reading data from mesh file : " + quoted + " (" +
           kvr::excerpt(kvr::messageForUser(e.what())) + ")";
  } catch (...) {
    return "Exception thrown while reading data from mesh file : " + quoted + " (an error of unknown kind)";
  }
  loaded = true;
  return "";
}

// A NaN or infinite vertex has no place in space: the ray caster would cross
// its triangles nowhere or everywhere.
bool Mesh::allPointsFinite() {
  for (std::size_t i = 0; i < points.size(); ++i) {
    const glm::vec4& p = points[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      readFault_ = "vertex " + std::to_string(i % 3 + 1) + " of triangle " + std::to_string(i / 3 + 1) +
                   " is not a finite number";
      triangles.clear();
      points.clear();
      return false;
    }
  }
  return true;
}

void Mesh::buildPolyData() {
  makeVtkFactoryRegistry();
  const vtkIdType pointCount = static_cast<vtkIdType>(points.size());
  const vtkIdType triangleCount = static_cast<vtkIdType>(triangles.size());

  // Written straight into the sized float storage of vtkPoints: SetPoint would
  // give the same values, but this keeps the parallel fill free of VTK calls.
  vtkNew<vtkPoints> vtkpoints;
  vtkpoints->SetDataTypeToFloat();
  vtkpoints->SetNumberOfPoints(pointCount);
  float* xyz = vtkFloatArray::SafeDownCast(vtkpoints->GetData())->GetPointer(0);
#pragma omp parallel for schedule(static) if (pointCount > parallelFillThreshold)
  for (vtkIdType i = 0; i < pointCount; ++i) {
    xyz[3 * i] = points[i].x;
    xyz[3 * i + 1] = points[i].y;
    xyz[3 * i + 2] = points[i].z;
  }

  vtkNew<vtkIdTypeArray> connectivity;
  connectivity->SetNumberOfValues(3 * triangleCount);
  vtkNew<vtkIdTypeArray> offsets;
  offsets->SetNumberOfValues(triangleCount + 1);
  vtkIdType* cells = connectivity->GetPointer(0);
  vtkIdType* starts = offsets->GetPointer(0);
#pragma omp parallel for schedule(static) if (triangleCount > parallelFillThreshold)
  for (vtkIdType t = 0; t < triangleCount; ++t) {
    for (int k = 0; k < 3; ++k) cells[3 * t + k] = triangles[t][k];
    starts[t] = 3 * t;
  }
  starts[triangleCount] = 3 * triangleCount;

  vtkNew<vtkCellArray> polys;
  polys->SetData(offsets, connectivity);
  auto data = vtkSmartPointer<vtkPolyData>::New();
  data->SetPoints(vtkpoints);
  data->SetPolys(polys);
  polyData = data;
}

uint64_t Mesh::getHash() const {
  uint64_t seed = 0;
  for (const MeshTriangle& t : triangles) {
    for (uint32_t index : t) seed = foldIntoHash(seed, index);
  }
  for (const glm::vec4& p : points) {
    for (int k = 0; k < 4; ++k) seed = foldIntoHash(seed, hashableCoordinate(p[k]));
  }
  return seed;
}

std::vector<float> Mesh::getBounds(const glm::mat4& m) const {
  std::vector<float> bounds(6, 0.0f);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const glm::vec4 q = m * points[i];
    for (int axis = 0; axis < 3; ++axis) {
      float& low = bounds[2 * axis];
      float& high = bounds[2 * axis + 1];
      if (i == 0 || q[axis] < low) low = q[axis];
      if (i == 0 || q[axis] > high) high = q[axis];
    }
  }
  return bounds;
}

std::optional<std::array<float, 6>> Mesh::boundsAsRead() const { return boundsAsRead_; }

glm::vec4 Mesh::getCentroid() const {
  if (points.empty()) return glm::vec4(0.0f);
  glm::vec4 sum = points.front();
  for (std::size_t i = 1; i < points.size(); ++i) sum += points[i];
  return sum / static_cast<float>(points.size());
}
