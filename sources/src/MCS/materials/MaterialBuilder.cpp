/*
 * Collects materials as plain records in internal units, then flattens them into parallel arrays:
 * one set indexed by material, one by element entry. Adding a material only appends a record, so
 * the host table shows the records as they stood at the last successful build, and the device
 * table shows the host table as it stood at the last copy. The order is therefore add, build,
 * copy. Host arrays come from malloc and go back through free.
 */
#include "MCS/materials/MaterialBuilder.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "world/elements/CompositeMaterial.h"
#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "MCS/global/DeviceMemory.h"

namespace mcs {
namespace {

template <class T>
T* hostArray(std::size_t count) {
  // A count of zero still asks for one element, because malloc(0) may return null.
  return static_cast<T*>(std::malloc(sizeof(T) * (count > 0 ? count : 1)));
}

// The layer's material of one record; throws for an element it refuses.
std::shared_ptr<MonteCarloMaterial> registerMaterial(const MaterialRecord& r) {
  // The announced count equals the number of elements added below, so the material comes back
  // complete.
  auto material = std::make_shared<MonteCarloMaterial>(r.name, r.density, static_cast<int>(r.nbElements));
  for (uint32_t j = 0; j < r.nbElements; ++j)
    material->addElement(
        std::make_shared<MaterialElement>("Elt", r.elementNames[j], r.atomicNumbers[j], r.atomicWeights[j]),
        r.massFractions[j]);
  const double sum = material->massFractionSum();
  // A sum that is off is only logged: the fractions go into the atom densities as given, without
  // rescaling.
  if (r.nbElements > 0 && std::abs(sum - 1.0) > 1e-3)
    KVR_LOG(warning) << "The mass fractions of material \"" << kvr::excerpt(r.name) << "\" add up to " << sum
                     << ", not 1.";
  return material;
}

}  // namespace

MaterialBuilder::~MaterialBuilder() {
  // The host arrays go first, so a throw from the device side cannot leak them.
  freeCPUTable();
  try {
    freeGPUTable();
  } catch (const std::exception&) {
    // HandleError has logged the failed cudaFree; a destructor must not throw.
  }
}

// The record copies what it needs, so later changes to the material do not reach the table.
uint32_t MaterialBuilder::addMaterial(std::shared_ptr<CompositeMaterial> material, float density) {
  if (!material) KVR_THROW(std::invalid_argument, "MaterialBuilder::addMaterial: no material given");
  MaterialRecord record;
  // Zero counts as a given density; a NaN fails the comparison and takes the material's own, like
  // a negative one.
  const double rho = density >= 0.0f ? static_cast<double>(density) : material->getDensity();
  record.density = static_cast<float>(densityToInternal(rho));
  // The four vectors grow in step, so index j means the same element in each.
  for (const auto& [element, fraction] : material->getComposition()) {
    record.atomicNumbers.push_back(element->getAtomicNumber());
    record.atomicWeights.push_back(static_cast<float>(atomicWeightToInternal(element->getAtomicWeight())));
    record.elementNames.push_back(element->name);
    record.massFractions.push_back(static_cast<float>(fraction));
  }
  record.nbElements = static_cast<uint32_t>(record.atomicNumbers.size());
  record.name = material->name;
  materials.push_back(std::move(record));
  return static_cast<uint32_t>(materials.size() - 1);
}

void MaterialBuilder::buildMaterialsTable() {
  // Everything that can fail happens before the old table is touched.
  const std::string op = "MaterialBuilder::buildMaterialsTable: ";
  std::vector<std::shared_ptr<MonteCarloMaterial>> registered;
  std::size_t entries = 0;
  for (std::size_t m = 0; m < materials.size(); ++m) {
    if (materials[m].name.empty())
      KVR_THROW(std::invalid_argument, op + "material " + std::to_string(m) + " has no name: it is not in your database");
    registered.push_back(registerMaterial(materials[m]));
    entries += materials[m].nbElements;
  }
  // The kernels index materials and entries with 16-bit numbers.
  if (materials.size() > 65535 || entries > 65535)
    KVR_THROW(std::invalid_argument, op + "too many materials or element entries for the table (" +
                                         std::to_string(entries) + " entries)");
  // Pointers taken from the earlier table are invalid from here on.
  freeCPUTable();
  MaterialsTable& t = cpuTable;
  t.nbMaterials = static_cast<uint32_t>(materials.size());
  t.nbElements = hostArray<uint16_t>(t.nbMaterials);
  t.firstEntry = hostArray<uint16_t>(t.nbMaterials);
  // The running total before a material is its first entry: element counts 2, 3, 2 give first
  // entries 0, 2, 5 and 7 entries in all.
  uint32_t total = 0;
  for (uint32_t m = 0; m < t.nbMaterials; ++m) {
    t.nbElements[m] = static_cast<uint16_t>(materials[m].nbElements);
    t.firstEntry[m] = static_cast<uint16_t>(total);
    total += materials[m].nbElements;
  }
  t.nbEntries = total;
  t.Z = hostArray<uint16_t>(total);
  t.atomsPerVolume = hostArray<float>(total);
  // e is not reset between materials, so it equals firstEntry[m] + j throughout.
  uint32_t e = 0;
  for (uint32_t m = 0; m < t.nbMaterials; ++m)
    for (uint32_t j = 0; j < materials[m].nbElements; ++j, ++e) {
      t.Z[e] = static_cast<uint16_t>(materials[m].atomicNumbers[j]);
      // The density is worked out in double by the layer and narrowed to float only here.
      t.atomsPerVolume[e] = static_cast<float>(registered[m]->atomsPerVolume(j));
    }
  registeredMaterials = std::move(registered);
}

void MaterialBuilder::copyTableToGPU() {
  const MaterialsTable& h = cpuTable;
  MaterialsTable& d = gpuTable;
  d.nbMaterials = h.nbMaterials;
  d.nbEntries = h.nbEntries;
  MCS_DEVICE_UPLOAD(d.nbElements, h.nbElements, h.nbMaterials);
  MCS_DEVICE_UPLOAD(d.firstEntry, h.firstEntry, h.nbMaterials);
  MCS_DEVICE_UPLOAD(d.Z, h.Z, h.nbEntries);
  MCS_DEVICE_UPLOAD(d.atomsPerVolume, h.atomsPerVolume, h.nbEntries);
}

void MaterialBuilder::freeGPUTable() {
  MaterialsTable& d = gpuTable;
  MCS_DEVICE_FREE(d.nbElements);
  MCS_DEVICE_FREE(d.firstEntry);
  MCS_DEVICE_FREE(d.Z);
  MCS_DEVICE_FREE(d.atomsPerVolume);
  d = MaterialsTable();
}

void MaterialBuilder::freeCPUTable() {
  MaterialsTable& t = cpuTable;
  std::free(t.nbElements);
  std::free(t.firstEntry);
  std::free(t.Z);
  std::free(t.atomsPerVolume);
  // Resetting the table drops the freed pointers, so the destructor can call this again after an
  // explicit call.
  t = MaterialsTable();
}

}  // namespace mcs
