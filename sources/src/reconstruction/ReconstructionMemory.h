#pragma once
// What a reconstruction holds in memory at the peak of each of its steps,
// told from the sizes its images' headers and its settings give, so that it
// is asked of the room the process has (kvr::memoryRoom: the machine, the
// limits of the process, its control group) before any of it is taken. A
// step that does not fit is refused with words naming what needs how much,
// instead of failing half-way with "std::bad_alloc" or being ended by the
// kernel.

#include "common/core/MemoryRoom.h"

#include <string>
#include <vector>

class Reconstruction;

namespace recon {

// One thing a step holds at once: "the mean reference and dark images of
// 4096 x 4096 pixels", 128 MiB.
struct MemoryPart {
  std::string what;
  double bytes = 0;
};

struct StepMemory {
  std::string step;  // "the preprocessing", "the back-projection"
  std::vector<MemoryPart> parts;
  double bytes() const;
};

// The steps still to run: the preprocessing when `preprocessing` (its mean
// images, the images its threads hold on the CPU, or the batches on their way
// to and from the device), then the back-projection (a slab of the volume,
// the rows of a batch of processed projections, the threads' sums) once the
// volume has a size; each with what its threads reserve under `bound`
// (kvr::threadReservation). The steps run one after the other: the most one
// of them holds is what the run needs.
std::vector<StepMemory> memorySteps(const Reconstruction& engine, bool preprocessing, kvr::MemoryBound bound);

// Why the first step that does not fit `room` cannot run: "The reconstruction
// needs 1.2 GB of memory for the preprocessing (134 MB for the mean reference
// and dark images of 4096 x 4096 pixels, ...); the data limit of the process
// (ulimit -d) allows the program 1 GB, of which it holds 96 MB already. Use
// fewer threads (Nthreads), or raise the limit." Empty when every step fits
// or no bound is known.
std::string memoryRefusal(const std::vector<StepMemory>& steps, const kvr::MemoryRoom& room);

// For an allocation that failed all the same: the size of the series and
// what the tightest bound allows now, and what to do.
std::string outOfMemoryText(const Reconstruction& engine);

}  // namespace recon
