#pragma once
// The Monte Carlo engine as its caller sees it: the scene (geometry tree with a
// material and display colour per object), the photon store, the source, the
// detector, the run parameters and the tables, run entirely on one CUDA device
// or entirely on host threads. Calling order: scene (addObject, world box
// first), particle store, source, detector, setUseGPU, processes and
// parameters, buildTables and uploadParameters once; per pose uploadObjects,
// a detector reset and run() per batch; then the three releases.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "MCS/detector/FlatPanelDetector.h"
#include "MCS/geometry/BaseObject.h"
#include "MCS/global/GlobalSimulationParameters.h"
#include "MCS/global/ParticleBuilder.h"
#include "MCS/materials/MaterialBuilder.h"
#include "MCS/navigator/PhotonNavigator.h"
#include "MCS/processes/CrossSectionsBuilder.h"
#include "MCS/sources/ConeBeamSource.h"

class CompositeMaterial;

namespace mcs {

class VRML;

class SimulationBuilder {
public:
  SimulationBuilder();
  ~SimulationBuilder();
  SimulationBuilder(const SimulationBuilder&) = delete;
  SimulationBuilder& operator=(const SimulationBuilder&) = delete;

  // Returns the object's index. The first object must be an Aabb, the world box
  // (its parent becomes -1); later ones need an existing parent. Both errors
  // are std::runtime_error and change nothing.
  int32_t addObject(std::shared_ptr<BaseObject> object, int32_t parent, int32_t material, const glm::vec3& colour,
                    float transparency);
  uint32_t addMaterial(std::shared_ptr<CompositeMaterial> material, float density);
  // 0 Compton, 1 photoelectric, 2 Rayleigh; others log a warning.
  void enableProcess(uint8_t process);
  void setUseGPU(bool value) { useGPU = value; }
  void setGPUThreadsPerBlock(int32_t value) { threadsPerBlock = value; }
  void setParticleBuilder(std::shared_ptr<ParticleBuilder> store) { particleBuilder = std::move(store); }
  void setDrawPointFunction(DrawPointFunction function);
  void setDrawSegmentFunction(DrawSegmentFunction function);

  void buildTables();
  void uploadParameters();
  // Throws std::invalid_argument for an object built for the other path.
  void uploadObjects();
  // One batch: primaries, transport, detector (saved on the CPU path, while
  // the next batch runs: waitForSavedImages), phase space. On the CPU path
  // the photons and the detector images are the same bits for a seed
  // whatever the thread count.
  void run(VRML* vrml = nullptr);
  // Returns once the detector files of every batch so far are written (the
  // CPU path writes them in the background); rethrows a failed write.
  void waitForSavedImages();
  // Appends the detected photons of the batch as "x,y,z,dx,dy,dz,E" lines to
  // phaseSpacePath (made when missing); throws std::runtime_error when the
  // file cannot be opened, or a link, a pipe or a device stands at its name.
  void savePhaseSpace();
  void releaseObjects();
  void deleteMaterialsTables();
  void releaseParameters();
  // Writes every object with its colour and transparency; returns their count.
  int32_t drawObjects(VRML& vrml);

  bool useGPU = false;
  int32_t nbThreads = -1;  // -1: the OpenMP maximum, fixed at the first batch
  std::shared_ptr<ParticleBuilder> particleBuilder;
  std::shared_ptr<ConeBeamSource> source;
  GlobalSimulationParameters parameters;
  GlobalSimulationParameters gpuParameters;
  CrossSectionsBuilder crossSections;
  bool drawPointEnabled = false;
  DrawPointFunction drawPoint;
  bool drawSegmentEnabled = false;
  DrawSegmentFunction drawSegment;
  std::vector<std::shared_ptr<BaseObject>> objects;
  std::vector<glm::vec3> colors;
  std::vector<float> transparencies;
  std::vector<int32_t> materialOfObject;
  BaseObject** hostObjects = nullptr;
  BaseObject** deviceObjectCopies = nullptr;
  BaseObject** deviceObjects = nullptr;
  int32_t* deviceMaterialOfObject = nullptr;
  MaterialBuilder materialBuilder;
  int32_t threadsPerBlock = 512;
  std::string dataFolder;
  std::string phaseSpacePath = "./phasespace.csv";
  bool phaseSpaceEnabled = false;
  // Given the descriptor of the phase-space file, open to append, before a
  // batch's photons go in; what it throws stops the append, nothing written
  // (a caller that made the file refuses another put at its name).
  std::function<void(int)> phaseSpaceOpened;
  std::shared_ptr<FlatPanelDetector> detector;

private:
  void runOnDevice();
  void runOnHost(VRML* vrml);
};

}  // namespace mcs
