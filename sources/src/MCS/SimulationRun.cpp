// One batch of the engine and the phase-space output.
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "common/core/ChunkCrew.h"
#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "common/core/RegularFile.h"
#include "MCS/SimulationBuilder.h"
#include "MCS/VRML.h"

namespace mcs {

namespace {

constexpr int kStayAwakeMicroseconds = 2000;

}  // namespace

void SimulationBuilder::run(VRML* vrml) {
  const char* op = "SimulationBuilder::run: ";
  if (!particleBuilder || !source)
    KVR_THROW(std::runtime_error, std::string(op) + "no particle store or no source set");
  if (crossSections.hostTable.nbBins == 0) KVR_THROW(std::runtime_error, std::string(op) + "tables not built");
  if (hostObjects == nullptr && deviceObjects == nullptr)
    KVR_THROW(std::runtime_error, std::string(op) + "objects not uploaded");
  if (nbThreads == -1) nbThreads = omp_get_max_threads();
  if (useGPU)
    runOnDevice();
  else
    runOnHost(vrml);
  if (phaseSpaceEnabled) {
    KVR_LOG(info) << "Saving detector phase space";
    savePhaseSpace();
  }
}

void SimulationBuilder::runOnDevice() {
  ParticleBuilder& store = *particleBuilder;
  KVR_LOG(debug) << "Primaries generator";
  source->gpu_generate_primaries(particleBuilder, static_cast<unsigned>(threadsPerBlock));
  KVR_LOG(debug) << "Navigator";
  gpu_photon_navigator(store.deviceParticles, store.deviceStates, store.nbParticles, deviceObjects,
                       deviceMaterialOfObject, materialBuilder.gpuTable, crossSections.deviceTable, gpuParameters,
                       static_cast<unsigned>(threadsPerBlock));
  if (detector) {
    KVR_LOG(debug) << "Adding particles to detector";
    detector->addParticles(store.deviceParticles, store.nbParticles);
  }
}

void SimulationBuilder::runOnHost(VRML* vrml) {
  ParticleBuilder& store = *particleBuilder;
  // The OpenMP thread count too, for callers that read it.
  omp_set_num_threads(nbThreads);
  NavigatorDrawing drawing;
  if (drawPointEnabled) drawing.point = &drawPoint;
  if (drawSegmentEnabled) drawing.segment = &drawSegment;
  // The VRML export draws through the navigator's hooks, after the caller's own.
  const DrawPointFunction pointWithVrml = [&](glm::vec3 position, glm::vec3 colour) {
    if (drawPointEnabled) drawPoint(position, colour);
    vrml->drawPoint(position, colour);
  };
  const DrawSegmentFunction segmentWithVrml = [&](glm::vec3 start, glm::vec3 end, glm::vec3 colour) {
    if (drawSegmentEnabled) drawSegment(start, end, colour);
    vrml->drawSegment(start, end, colour, colour);
  };
  if (vrml != nullptr) {
    drawing.point = &pointWithVrml;
    drawing.segment = &segmentWithVrml;
  }
  // Source, transport and binning block by block on whichever thread is free:
  // no thread waits for the others between the three, and a block's photons
  // are still in cache when the next step takes them. Only the merge of the
  // binned hits waits for every block; the thread that ends the last block
  // starts it.
  KVR_LOG(debug) << "Primaries generator";
  KVR_LOG(debug) << "Navigator";
  if (detector) {
    KVR_LOG(debug) << "Adding particles to detector";
    detector->prepareTally(store.nbParticles);
  }
  const uint32_t n = store.nbParticles;
  const int chunks[2] = {static_cast<int>((n + kPhotonsPerBlock - 1) / kPhotonsPerBlock),
                         detector ? detector->tallyBands() : 0};
  // Batches follow each other on every thread: the helpers stay awake between
  // them and through the last blocks (one takes well under a millisecond)
  // instead of sleeping and waking, which beside other programs costs a thread
  // its place on a core: it waits for one again, and may be woken onto one
  // where the crew already runs.
  const kvr::Patience patience{kStayAwakeMicroseconds, kStayAwakeMicroseconds};
  kvr::sharePhases(chunks, 2, nbThreads, [&](int phase, int chunk) {
    if (phase == 1) return detector->mergeTallyBand(chunk);
    const uint32_t begin = static_cast<uint32_t>(chunk) * kPhotonsPerBlock;
    const uint32_t end = std::min(n, begin + kPhotonsPerBlock);
    source->cpu_generate_primaries(store.particles, store.states, begin, end);
    cpu_photon_navigator(store.particles, store.states, begin, end, hostObjects, materialOfObject.data(),
                         materialBuilder.cpuTable, crossSections.hostTable, parameters, drawing);
    if (detector) detector->tallyBlock(chunk, store.particles);
  }, patience);
  if (detector) detector->saveInBackground();  // the running sums, rewritten after every batch
}

void SimulationBuilder::waitForSavedImages() {
  if (detector) detector->waitForSave();
}

void SimulationBuilder::savePhaseSpace() {
  if (useGPU) particleBuilder->copyParticlesToHost();
  // Appended to only when a regular file: never through a link put at its
  // name, nor into a pipe or a device.
  std::string why;
  const int fd = kvr::openRegularFileForWriting(phaseSpacePath, kvr::WriteAt::end, &why);
  if (fd >= 0 && phaseSpaceOpened) {
    try {
      phaseSpaceOpened(fd);
    } catch (...) {
      ::close(fd);
      throw;
    }
  }
  std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "a");
  if (file == nullptr) {
    if (fd >= 0) ::close(fd);
    KVR_THROW(std::runtime_error, "SimulationBuilder::savePhaseSpace: cannot append to the phase-space file \"" +
                                      kvr::excerpt(phaseSpacePath) + "\": it " + (fd < 0 ? why : "cannot be written"));
  }
  const ParticleBuilder& store = *particleBuilder;
  for (uint32_t i = 0; i < store.nbParticles; ++i) {
    const Particle& p = store.particles[i];
    if (p.status != PHOTON_DETECTED) continue;
    std::fprintf(file, "%g,%g,%g,%g,%g,%g,%g\n", p.position.x, p.position.y, p.position.z, p.direction.x,
                 p.direction.y, p.direction.z, p.energy);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed)
    KVR_THROW(std::runtime_error,
              "SimulationBuilder::savePhaseSpace: write error in \"" + kvr::excerpt(phaseSpacePath) + "\"");
}

}  // namespace mcs
