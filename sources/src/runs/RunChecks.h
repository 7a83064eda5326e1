#pragma once
// The checks that come before a full acquisition: what World::getErrors says
// of the set-up, and what only a run can tell, the camera counts of its
// spectrum, the beam map against them, the memory the run takes and the room
// its images need on the output disk.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class World;
struct Noise;

namespace kvr {
struct MemoryRoom;
}

namespace runs {

class SpectrumOnce;

// Bytes the images of a full acquisition take as float32 TIFF files: every
// projection and reference image (their band images too when they are saved
// separately) and dark image, each with room for its header.
double acquisitionBytes(const World& world);

// Memory a projection series holds while it runs, foreseen from the set-up:
// per rendering thread the screens of every sample object (with many objects,
// the distance lists of one component at a time), the crossings of
// the sample's surfaces along the rays (estimated from the projected
// triangles of a few projections, and bounded by what a cast holds at once)
// and the working images; and the maps the threads share.
struct RunMemory {
  int threads = 0;
  std::uint64_t objects = 0;
  double crossings = 0;  // per projection, estimated
  double bytes = 0;      // all threads together
};
RunMemory runMemory(const World& world);

// The names among `outputs` held by a named pipe, a socket or a device, as
// one message naming each and what it is, and telling what to do; "" when
// there is none. A pipe would take the data or hold the run up until someone
// reads it, a device would take the data. `followLinks`: the outputs are
// written through a link at their name (documents such as the spectrum
// files), so a link counts for what it names; else a link is replaced (the
// images) and counts for nothing.
std::string specialOutputsFault(const std::vector<std::string>& outputs, bool followLinks);

// The series record in `folder` when this user may not replace it: another
// user's, in a folder where only a file's owner (or the folder's) may replace
// a file (sticky, as /tmp). A run there could not keep its record beside its
// images, and nothing that record lists is the user's to delete. One message
// naming it, its owner and what to do; "" when the run may replace it.
std::string foreignSeriesRecordFault(const std::string& folder);

// What only a run can tell of a set-up that World::getErrors passes, key ->
// message: a beam map file holding values that are not finite numbers 0 or
// more, or only zeros, or values that the spectrum's counts would carry
// beyond single precision; camera counts of the spectrum that are not
// finite numbers; images that do not fit the space left on the disk of
// `folder` (or of its nearest existing parent); image names held by a pipe,
// a socket or a device; a series record the run may not replace
// (foreignSeriesRecordFault); and a run whose memory would exceed what the
// process may take (the machine's memory, or its own tighter limits).
// `freeBytes` replaces the disk's free space and `memoryBytes` the memory
// the process may still take when not negative.
std::map<std::string, std::string> renderErrors(const World& world, const std::string& folder, double freeBytes = -1,
                                                double memoryBytes = -1);
// The same with the set-up's spectrum taken from `spectrum` (the checks of
// one set-up and its run share one computation, SpectrumOnce); so for every
// check below that takes one.
std::map<std::string, std::string> renderErrors(const World& world, const std::string& folder, SpectrumOnce& spectrum,
                                                double freeBytes = -1, double memoryBytes = -1);

// Faults that leave a set-up read from a project file without meaning, so
// that not even its figures can be reported: those of World::getErrors and
// World::readFaults and of the beam map file, then, when there are none,
// camera counts of the spectrum that are not finite numbers, a beam map they
// would carry beyond single precision, and a run beyond the memory the
// process may take (`memoryBytes` as for renderErrors).
std::map<std::string, std::string> setupErrors(const World& world, double memoryBytes = -1);
// The same with the memory check counted against `room`: the bounds of a
// process as kvr::memoryRoomOf makes them of its facts.
std::map<std::string, std::string> setupErrors(const World& world, const kvr::MemoryRoom& room);
std::map<std::string, std::string> setupErrors(const World& world, SpectrumOnce& spectrum, double memoryBytes = -1);
std::map<std::string, std::string> setupErrors(const World& world, SpectrumOnce& spectrum,
                                               const kvr::MemoryRoom& room);

// Faults that refuse a full acquisition from a project file into `folder`:
// those of setupErrors, then, when there are none, those of renderErrors but
// the counts.
std::map<std::string, std::string> acquisitionErrors(const World& world, const std::string& folder,
                                                     double freeBytes = -1, double memoryBytes = -1);
std::map<std::string, std::string> acquisitionErrors(const World& world, const std::string& folder,
                                                     SpectrumOnce& spectrum, double freeBytes = -1,
                                                     double memoryBytes = -1);

// What a run computes with all the same, key -> message: World::getWarnings,
// a flat field that reaches the camera's saturation (FlatFieldLevel, as the
// desktop program colours it), and a set-up whose every image would be at the
// dark level (an unattenuated pixel facing the source would receive less than
// half a count), naming the figures that make it so.
std::map<std::string, std::string> setupWarnings(const World& world);
std::map<std::string, std::string> setupWarnings(const World& world, SpectrumOnce& spectrum);

// The warning of a flat field at or above the camera's saturation, with its
// figures; empty when it stays below.
std::string saturationWarning(const World& world, const Noise& noise);

// The first matrix of the World's explicit lists (read from matrix files)
// that places a body where the renderer cannot compute it: beyond single
// precision (more than sqrt(FLT_MAX) m from the origin, as a body's own
// scale may not, or projected to coordinates beyond a float), or every body
// behind the source. `projection` tells the list, `index` the matrix.
struct MatrixFault {
  bool projection = false;
  std::size_t index = 0;
  std::string what;
};
std::optional<MatrixFault> matrixPlacementFault(const World& world);

}  // namespace runs
