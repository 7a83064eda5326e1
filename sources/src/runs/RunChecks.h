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

// What only a run can tell of a set-up that World::getErrors passes, key ->
// message: a beam map file holding values that are not finite numbers 0 or
// more, camera counts of the spectrum that are not finite numbers, and
// images that do not fit the space left on the disk of `folder` (or of its
// nearest existing parent). `freeBytes` replaces the disk's free space when
// not negative.
std::map<std::string, std::string> renderErrors(const World& world, const std::string& folder, double freeBytes = -1);

// Faults that leave a set-up read from a project file without meaning, so
// that not even its figures can be reported: those of World::getErrors and
// World::readFaults and of the beam map file, then, when there are none,
// camera counts of the spectrum that are not finite numbers.
std::map<std::string, std::string> setupErrors(const World& world);

// Faults that refuse a full acquisition from a project file into `folder`:
// those of setupErrors, then, when there are none, images beyond the disk.
std::map<std::string, std::string> acquisitionErrors(const World& world, const std::string& folder,
                                                     double freeBytes = -1);

}  // namespace runs
