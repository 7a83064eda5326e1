#pragma once
// The checks that come before a full acquisition: what World::getErrors says
// of the set-up, and what only a run can tell, the camera counts of its
// spectrum and the room its images need on the output disk.

#include <cstdint>
#include <map>
#include <string>

class World;

namespace runs {

// Bytes the images of a full acquisition take as float32 TIFF files: every
// projection (its band images too when they are saved separately), reference
// and dark image, each with room for its header.
double acquisitionBytes(const World& world);

// Memory a projection series holds while it runs, foreseen from the set-up:
// per rendering thread the screens of every sample object (with many objects,
// the distance lists of one component at a time), the crossings of
// the sample's surfaces along the rays (estimated from the projected
// triangles of a few projections, and bounded by what a cast holds at once)
// and the working images.
struct RunMemory {
  int threads = 0;
  std::uint64_t objects = 0;
  double crossings = 0;  // per projection, estimated
  double bytes = 0;      // all threads together
};
RunMemory runMemory(const World& world);

// What only a run can tell of a set-up that World::getErrors passes, key ->
// message: a beam map file holding values that are not finite numbers 0 or
// more, camera counts of the spectrum that are not finite numbers, images
// that do not fit the space left on the disk of `folder` (or of its nearest
// existing parent), image names held by a pipe, a socket or a device, and a
// run whose memory would exceed the machine's. `freeBytes` replaces the
// disk's free space and `memoryBytes` the machine's memory when not negative.
std::map<std::string, std::string> renderErrors(const World& world, const std::string& folder, double freeBytes = -1,
                                                double memoryBytes = -1);

// Faults that leave a set-up read from a project file without meaning, so
// that not even its figures can be reported: those of World::getErrors and
// World::readFaults and of the beam map file, then, when there are none,
// camera counts of the spectrum that are not finite numbers.
std::map<std::string, std::string> setupErrors(const World& world);

// Faults that refuse a full acquisition from a project file into `folder`:
// those of setupErrors, then, when there are none, those of renderErrors but
// the counts.
std::map<std::string, std::string> acquisitionErrors(const World& world, const std::string& folder,
                                                     double freeBytes = -1, double memoryBytes = -1);

}  // namespace runs
