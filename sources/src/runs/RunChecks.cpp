#include "runs/RunChecks.h"

#include "common/core/NumericUtils.h"
#include "renderer/BeamMap.h"
#include "common/core/RegularFile.h"
#include "renderer/RenderNames.h"
#include "renderer/RenderSeries.h"
#include "renderer/casting/MeshProjection.h"
#include "runs/SetupFigures.h"
#include "world/ResultFiles.h"
#include "world/World.h"

#include <QObject>

#include <boost/filesystem/operations.hpp>

#include <glm/mat4x4.hpp>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <exception>
#include <fstream>
#include <string>
#include <vector>
#include "common/core/UserMessage.h"

namespace fs = boost::filesystem;

namespace runs {

namespace {

// A TIFF header with its tags and the strip offsets of a large image.
constexpr double kHeaderBytes = 16384;

// Free bytes of the disk that holds the folder once it is created; -1 when
// no parent of it can be asked.
double freeSpaceFor(const std::string& folder) {
  boost::system::error_code error;
  fs::path p = fs::absolute(folder, error);
  if (error) return -1;
  while (!p.empty() && !fs::exists(p, error)) p = p.parent_path();
  if (p.empty()) return -1;
  const fs::space_info space = fs::space(p, error);
  return error ? -1 : double(space.available);
}

void checkCounts(const World& world, std::map<std::string, std::string>& errors) {
  try {
    // Any band's counts that are not finite make the sum so.
    const double counts = sumComponentCounts(setupSpectrum(world).components);
    if (!std::isfinite(counts))
      errors["counts"] = QObject::tr("The camera counts of the spectrum are not finite numbers (%1 per pixel): "
                                     "check exposureTime = %2 s and the source's current or flux.")
                             .arg(counts)
                             .arg(world.exposureTime)
                             .toStdString();
  } catch (const std::exception& e) {
    errors["spectrum"] = kvr::messageForUser(e.what());
  }
}

void checkBeamMap(const World& world, std::map<std::string, std::string>& errors) {
  try {
    const std::string fault = beamModulationFault(world);
    if (!fault.empty()) errors["beamIntensityModulation"] = fault;
  } catch (const std::exception& e) {
    errors["beamIntensityModulation"] = kvr::messageForUser(e.what());
  }
}

std::int64_t projectionCount(const World& world) {
  return world.projectionMatrices.empty() ? std::int64_t(world.n) : std::int64_t(world.projectionMatrices.size());
}

// The images a run writes, kind by kind: projections, their band images,
// references and darks.
struct ImageKind {
  std::string prefix;
  std::int64_t count;
  int bands;  // band images per projection; 0 for the series images themselves
};

std::array<ImageKind, 4> imageKinds(const World& world) {
  const std::int64_t projections = projectionCount(world);
  const int bands = world.saveImageComponentsSeparately ? std::max(world.components, 0) : 0;
  return {ImageKind{projectionSeriesPrefix(""), projections, 0},
          ImageKind{projectionSeriesPrefix(""), bands > 0 ? projections : 0, bands},
          ImageKind{referenceSeriesPrefix(""), std::int64_t(world.Nrefs), 0},
          ImageKind{darkSeriesPrefix(""), std::int64_t(world.Ndarks), 0}};
}

// Leading decimal digits of `text` from `at` as a number (at most nine, so
// an int holds it); -1 when there is none.
int digitsAt(const std::string& text, size_t& at) {
  const size_t first = at;
  while (at < text.size() && at - first < 10 && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
  if (at == first || at - first > 9) return -1;
  return std::stoi(text.substr(first, at - first));
}

// Whether `name` is an image of this kind the run writes: the very name the
// renderer gives one of its indices.
bool isImageOf(const ImageKind& kind, const std::string& name) {
  if (kind.count <= 0 || name.compare(0, kind.prefix.size(), kind.prefix) != 0) return false;
  size_t at = kind.prefix.size();
  const int index = digitsAt(name, at);
  if (index < 0 || index >= kind.count) return false;
  if (kind.bands == 0) return name == seriesImageName(kind.prefix, index, "tif");
  const std::string marker = "_component_";
  if (name.compare(at, marker.size(), marker) != 0) return false;
  at += marker.size();
  const int band = digitsAt(name, at);
  return band >= 0 && band < kind.bands && name == componentImageName(kind.prefix, index, band, "tif");
}

// Whether the file begins as a classic or a big TIFF does, in either byte order.
bool startsAsTiff(const fs::path& file) {
  std::ifstream in(file.string(), std::ios::binary);
  char head[4] = {};
  if (!in.read(head, sizeof head)) return false;
  const std::string magic(head, sizeof head);
  return magic == std::string("II*\0", 4) || magic == std::string("MM\0*", 4) || magic == std::string("II+\0", 4) ||
         magic == std::string("MM\0+", 4);
}

// Room the images of a run take in `folder`. The earlier images of the same
// names are replaced, so their bytes count as free; while one is replaced its
// successor is written beside it, which needs room for one more image. The
// images are Deflate-compressed: when the folder holds earlier images of a
// kind at the detector's size, the largest of them tells what one takes.
struct RunRoom {
  double needed = 0;
  double replaced = 0;
  // Image names held by something a run must not write into: a pipe, a
  // socket or a device; with what it is.
  std::vector<std::string> blocked;
};

RunRoom runRoom(const World& world, const std::string& folder) {
  const std::array<ImageKind, 4> kinds = imageKinds(world);
  std::array<double, 4> largest{};
  std::array<fs::path, 4> largestFile;
  RunRoom room;
  boost::system::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    for (size_t k = 0; k < kinds.size(); ++k) {
      if (!isImageOf(kinds[k], name)) continue;
      // A link is replaced by the image: neither it nor what it names counts.
      boost::system::error_code statusError;
      const fs::file_status status = fs::symlink_status(it->path(), statusError);
      if (statusError || fs::is_symlink(status)) break;
      // A folder makes that image's write fail, which the run reports; a pipe,
      // a socket or a device would take the image, or hang the run.
      if (fs::is_directory(status)) break;
      if (!fs::is_regular_file(status)) {
        room.blocked.push_back(it->path().string() + " " + kvr::notARegularFile(it->path()));
        break;
      }
      boost::system::error_code sizeError;
      const double bytes = double(fs::file_size(it->path(), sizeError));
      if (sizeError) break;
      room.replaced += bytes;
      // A file of that name that is no TIFF image is replaced all the same;
      // it tells nothing of the images' size and is not read.
      if (bytes > largest[k] && startsAsTiff(it->path())) {
        largest[k] = bytes;
        largestFile[k] = it->path();
      }
      break;
    }
  }
  const double uncompressed = double(world.width) * double(world.height) * 4 + kHeaderBytes;
  double largestImage = 0;
  for (size_t k = 0; k < kinds.size(); ++k) {
    if (kinds[k].count <= 0) continue;
    double image = uncompressed;
    // A TIFF whose header cannot be read is replaced all the same: quietly.
    if (largest[k] > 0 &&
        measureSeriesImage(largestFile[k], true) == std::make_pair(world.width, world.height))
      image = std::min(image, largest[k]);
    room.needed += double(kinds[k].count) * std::max(kinds[k].bands, 1) * image;
    largestImage = std::max(largestImage, image);
  }
  if (room.replaced > 0) room.needed += largestImage;
  return room;
}

void addRoomError(const World& world, const std::string& folder, double freeBytes,
                  std::map<std::string, std::string>& errors) {
  const RunRoom room = runRoom(world, folder);
  if (!room.blocked.empty()) {
    std::string names;
    for (const std::string& b : room.blocked) names += (names.empty() ? "" : "; ") + b;
    errors["images"] = QObject::tr("The run cannot write its images where these are: %1. Remove them or choose "
                                   "another output folder.")
                           .arg(QString::fromStdString(names))
                           .toStdString();
  }
  const double free = freeBytes >= 0 ? freeBytes : freeSpaceFor(folder);
  if (free < 0 || room.needed <= free + room.replaced) return;
  QString message = QObject::tr("The images of the run need about %1 (%2 projection(s), %3 reference and %4 dark "
                                "image(s) of %5 x %6 pixels), the disk of %7 has %8 free")
                        .arg(bytesText(room.needed))
                        .arg(world.projectionMatrices.empty() ? qint64(world.n)
                                                               : qint64(world.projectionMatrices.size()))
                        .arg(world.Nrefs)
                        .arg(world.Ndarks)
                        .arg(world.width)
                        .arg(world.height)
                        .arg(QString::fromStdString(folder))
                        .arg(bytesText(free));
  if (room.replaced > 0)
    message += QObject::tr(" and %1 in earlier images that the run replaces").arg(bytesText(room.replaced));
  errors["disk"] = (message + ".").toStdString();
}

// The machine's memory; -1 when it cannot be asked.
double machineMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? double(pages) * double(pageSize) : -1;
}

// The most crossings of one projection by the bounds of its projected
// triangles, over up to four projections spread through the series: a sample
// turns, and what it shows the detector changes with it.
double estimatedCrossings(const World& world) try {
  if (world.sampleComponents.empty() || world.width <= 0 || world.height <= 0) return 0;
  const auto [projections, scenes, inverses] = world.getMatrices();
  const size_t count = std::min({projections.size(), scenes.size(), inverses.size()});
  double most = 0;
  for (size_t k = 0; k < std::min<size_t>(count, 4); ++k) {
    const size_t i = k * count / 4;
    double sum = 0;
    for (const std::uint64_t b :
         crossingBounds(world, glm::mat4(scenes[i]), glm::mat4(projections[i]), glm::mat4(inverses[i])))
      sum += double(b);
    most = std::max(most, sum);
  }
  return most;
} catch (const std::exception&) {
  return 0;  // a set-up without matrices or with a broken mesh is refused for that
}

// A rendering thread's working images (the wave, the projection, the noise
// and the sums, some of them complex), in bytes per pixel.
constexpr double kImageBytesPerPixel = 48;

void addMemoryError(const World& world, double memoryBytes, std::map<std::string, std::string>& errors) {
  const double memory = memoryBytes >= 0 ? memoryBytes : machineMemory();
  if (memory < 0) return;
  const RunMemory need = runMemory(world);
  if (need.bytes <= memory) return;
  errors["memory"] =
      QObject::tr("The run needs about %1 of memory, the machine has %2: %3 rendering thread(s), each holding %4 "
                  "sample object(s) of %5 x %6 pixels and about %7 crossings of their surfaces along the rays. "
                  "Use fewer threads (Nthreads), fewer sample objects or a smaller detector.")
          .arg(bytesText(need.bytes))
          .arg(bytesText(memory))
          .arg(need.threads)
          .arg(qulonglong(need.objects))
          .arg(world.width)
          .arg(world.height)
          .arg(need.crossings, 0, 'g', 3)
          .toStdString();
}

}  // namespace

RunMemory runMemory(const World& world) {
  RunMemory m;
  const std::int64_t images = std::max<std::int64_t>(projectionCount(world), 1);
  m.threads = std::max(renderThreadCount(world.getNcpu(), int(std::min<std::int64_t>(images, 1 << 30)),
                                         int(world.getGPUids().size())),
                       1);
  m.objects = world.getNbObjects();
  m.crossings = estimatedCrossings(world);
  const double pixels = double(std::max(world.width, 0)) * double(std::max(world.height, 0));
  const std::int64_t limit = castHitLimit(m.threads);
  const double held = std::min(m.crossings, double(limit));
  // A screen per object: its distance lists and path lengths, and the
  // crossing counts when the cast goes window by window. With many objects
  // only one component's lists exist at a time, beside every screen's counts.
  const double lists = double(sizeof(std::vector<float>)), counts = sizeof(std::uint32_t);
  double screens = double(m.objects) * pixels * (lists + sizeof(float) + (m.crossings > held ? counts : 0));
  if (releasesDistanceLists(world, limit)) {
    std::size_t largest = 0;
    for (const SampleComponent& c : world.sampleComponents) largest = std::max(largest, 1 + c.sampleSubComponents.size());
    screens = double(m.objects) * pixels * (sizeof(float) + counts) + double(largest) * pixels * lists;
  }
  const double perThread = screens + held * double(bytesPerCrossing) + pixels * kImageBytesPerPixel;
  m.bytes = double(m.threads) * perThread;
  return m;
}

double acquisitionBytes(const World& world) {
  const double image = double(world.width) * double(world.height) * 4 + kHeaderBytes;
  const double projections = world.projectionMatrices.empty() ? double(world.n) : double(world.projectionMatrices.size());
  const double perProjection = 1.0 + (world.saveImageComponentsSeparately ? double(world.components) : 0.0);
  return image * (projections * perProjection + double(world.Nrefs) + double(world.Ndarks));
}

std::map<std::string, std::string> setupErrors(const World& world) {
  std::map<std::string, std::string> errors = world.getErrors();
  // A side the file holds as no whole number reads as 0: its own fault names
  // the stored value, the detector's size would only repeat the 0.
  if (world.readFaults.count("width") || world.readFaults.count("height")) errors.erase("detector.size");
  for (const auto& [key, message] : world.readFaults) errors[key] = message;
  checkBeamMap(world, errors);
  if (errors.empty()) checkCounts(world, errors);
  return errors;
}

std::map<std::string, std::string> acquisitionErrors(const World& world, const std::string& folder,
                                                     double freeBytes, double memoryBytes) {
  std::map<std::string, std::string> errors = setupErrors(world);
  if (!errors.empty()) return errors;
  addRoomError(world, folder, freeBytes, errors);
  addMemoryError(world, memoryBytes, errors);
  return errors;
}

std::map<std::string, std::string> renderErrors(const World& world, const std::string& folder, double freeBytes,
                                                double memoryBytes) {
  std::map<std::string, std::string> errors;
  checkBeamMap(world, errors);
  checkCounts(world, errors);
  addRoomError(world, folder, freeBytes, errors);
  addMemoryError(world, memoryBytes, errors);
  return errors;
}

}  // namespace runs
