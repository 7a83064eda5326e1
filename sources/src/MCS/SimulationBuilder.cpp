/*
 * Keeps the scene as parallel arrays indexed by object and turns it into what the chosen path
 * reads. On the CPU path that is an array of borrowed pointers, on the GPU path device copies of
 * each record plus arrays of their addresses and materials. Materials and processes have to be in
 * place before buildTables. uploadObjects may be repeated for a new pose, because it drops the
 * previous upload first. The release methods reset their pointers, so the destructor can follow
 * them.
 */
#include "MCS/SimulationBuilder.h"

#include <cstdlib>
#include <stdexcept>

#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "MCS/geometry/Meshed.h"
#include "MCS/global/DeviceMemory.h"
#include "MCS/VRML.h"

namespace mcs {
namespace {

// Bytes of an object's record: its device copy is a byte copy of the host one.
std::size_t recordSize(const BaseObject& object) {
  // The caller holds a base pointer, so sizeof on the object would miss the fields of a derived
  // type. A type that adds fields needs its own case here, or its device copy is cut short.
  switch (object.type) {
    case OBJECT_SPHERE:
      return sizeof(Sphere);
    case OBJECT_MESHED:
      return sizeof(Meshed);
    default:
      return sizeof(BaseObject);
  }
}

}  // namespace

SimulationBuilder::SimulationBuilder() {
  // One flag per process, zeroed so that each starts disabled. The array comes from calloc and
  // must go back through std::free, not delete[].
  parameters.processFlags = static_cast<uint8_t*>(std::calloc(3, 1));
  parameters.maxScatterOrder = -1;
  parameters.nbBins = 0;  // the caller sets the grid
  parameters.minEnergy = 0.0f;
  parameters.maxEnergy = 0.0f;
  parameters.maxSteps = 100;
}

SimulationBuilder::~SimulationBuilder() {
  // Device memory is released by the caller's release calls, on the engine's
  // thread; only host arrays are left to free here.
  std::free(parameters.processFlags);
  // Frees just the arrays of pointers; the objects themselves belong to the shared pointers in
  // objects.
  delete[] hostObjects;
  delete[] deviceObjectCopies;
}

int32_t SimulationBuilder::addObject(std::shared_ptr<BaseObject> object, int32_t parent, int32_t material,
                                     const glm::vec3& colour, float transparency) {
  // Both branches check before they change anything, so a refused object leaves the scene as it
  // was.
  if (objects.empty()) {
    if (!object || object->type != OBJECT_AABB)
      KVR_THROW_SILENT(std::runtime_error, "SimulationBuilder::addObject: the first object must be a box aligned "
                                           "with the axes: it bounds the world.");
    // The world box has no parent whatever the caller passed: a parent of 7 still becomes -1.
    object->setParent(-1);
  } else {
    if (parent < 0 || parent >= static_cast<int32_t>(objects.size()) || !object)
      KVR_THROW_SILENT(std::runtime_error,
                       "SimulationBuilder::addObject: an object's parent must be an object added before it.");
    object->setParent(parent);
    // The new object is not stored yet, so the current size is the index it will get. With two
    // objects present, the third is entered as child 2 of its parent.
    objects[parent]->addChild(static_cast<int32_t>(objects.size()));
  }
  objects.push_back(std::move(object));
  // These arrays must grow together with objects, since index i means the same object in all of
  // them.
  materialOfObject.push_back(material);
  colors.push_back(colour);
  transparencies.push_back(transparency);
  return static_cast<int32_t>(objects.size() - 1);
}

uint32_t SimulationBuilder::addMaterial(std::shared_ptr<CompositeMaterial> material, float density) {
  return materialBuilder.addMaterial(std::move(material), density);
}

void SimulationBuilder::enableProcess(uint8_t process) {
  // The flag array has three entries, so this test also keeps the write below inside it.
  if (process > PROCESS_RAYLEIGH) {
    KVR_LOG(warning) << "Unknown process!!\n";
    return;
  }
  parameters.processFlags[process] = 1;
}

void SimulationBuilder::setDrawPointFunction(DrawPointFunction function) {
  drawPoint = std::move(function);
  drawPointEnabled = true;
}

void SimulationBuilder::setDrawSegmentFunction(DrawSegmentFunction function) {
  drawSegment = std::move(function);
  drawSegmentEnabled = true;
}

void SimulationBuilder::buildTables() {
  materialBuilder.buildMaterialsTable();
  // The cross sections are computed from the material table filled just above, with the grid and
  // process flags as they stand now; later changes to the parameters do not reach these tables.
  crossSections.build(materialBuilder.cpuTable, parameters, dataFolder);
  if (!useGPU) return;
  crossSections.copy_cs_table_cpu2gpu();
  materialBuilder.copyTableToGPU();
}

void SimulationBuilder::uploadParameters() {
  if (!useGPU) return;
  // The flags live behind a pointer, so the device needs its own array, which releaseParameters
  // frees; the scalars are plain copies.
  MCS_DEVICE_UPLOAD(gpuParameters.processFlags, parameters.processFlags, 3);
  gpuParameters.maxScatterOrder = parameters.maxScatterOrder;
  gpuParameters.nbBins = parameters.nbBins;
  gpuParameters.minEnergy = parameters.minEnergy;
  gpuParameters.maxEnergy = parameters.maxEnergy;
}

void SimulationBuilder::uploadObjects() {
  // A device copy of a host-only object would carry host pointers into the
  // kernels, and a GPU object on the CPU path wastes its device arrays.
  for (std::size_t i = 0; i < objects.size(); ++i)
    if (objects[i]->useGPU != useGPU)
      KVR_THROW(std::invalid_argument, "SimulationBuilder::uploadObjects: object " + std::to_string(i) + " was built " +
                                           (useGPU ? "for the CPU path" : "for the GPU path") +
                                           ", the engine runs on the " + (useGPU ? "GPU" : "CPU"));
  // Comes after the path check, so a mismatch throws with the previous upload still in place.
  releaseObjects();
  const std::size_t n = objects.size();
  if (!useGPU) {
    hostObjects = new BaseObject*[n];
    // The pointers are borrowed and stay valid as long as objects keeps its entries.
    for (std::size_t i = 0; i < n; ++i) hostObjects[i] = objects[i].get();
    return;
  }
  // The parentheses start each slot at null, so if an allocation below throws, releaseObjects
  // finds null and not garbage in the slots not yet reached.
  deviceObjectCopies = new BaseObject*[n]();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t bytes = recordSize(*objects[i]);
    deviceObjectCopies[i] = static_cast<BaseObject*>(kvr::deviceAllocate(bytes, __FILE__, __LINE__));
    kvr::copyToDevice(deviceObjectCopies[i], objects[i].get(), bytes, __FILE__, __LINE__);
  }
  // The addresses collected on the host are themselves uploaded, giving the device an array of
  // pointers to its records.
  MCS_DEVICE_UPLOAD(deviceObjects, deviceObjectCopies, n);
  MCS_DEVICE_UPLOAD(deviceMaterialOfObject, materialOfObject.data(), n);
}

void SimulationBuilder::releaseObjects() {
  if (deviceObjectCopies != nullptr) {
    for (std::size_t i = 0; i < objects.size(); ++i) MCS_DEVICE_FREE(deviceObjectCopies[i]);
    delete[] deviceObjectCopies;
    deviceObjectCopies = nullptr;
  }
  MCS_DEVICE_FREE(deviceObjects);
  MCS_DEVICE_FREE(deviceMaterialOfObject);
  // Cleared so that a second release, or the one at the start of the next uploadObjects, does not
  // free the same memory twice.
  deviceObjects = nullptr;
  deviceMaterialOfObject = nullptr;
  delete[] hostObjects;
  hostObjects = nullptr;
}

void SimulationBuilder::deleteMaterialsTables() {
  if (useGPU) {
    KVR_LOG(debug) << "Deleting GPU materials tables";
    materialBuilder.freeGPUTable();
  }
  KVR_LOG(debug) << "Deleting CPU materials tables";
  // Runs on both paths, because buildTables fills the host table even when the device is used.
  materialBuilder.freeCPUTable();
}

void SimulationBuilder::releaseParameters() {
  if (useGPU) {
    MCS_DEVICE_FREE(gpuParameters.processFlags);
    gpuParameters.processFlags = nullptr;
  }
  std::free(parameters.processFlags);
  // The destructor frees this pointer again, which does nothing once it is null. enableProcess
  // writes through it, so no process can be enabled after this call.
  parameters.processFlags = nullptr;
}

int32_t SimulationBuilder::drawObjects(VRML& vrml) {
  for (std::size_t i = 0; i < objects.size(); ++i) vrml.drawObject(objects[i], colors[i], transparencies[i], false);
  return static_cast<int32_t>(objects.size());
}

}  // namespace mcs
