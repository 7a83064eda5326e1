// Material, density and optical constants of a sample object.

#include "ObjectSample.h"

#include "world/elements/CompositeMaterial.h"
#include "common/core/Errors.h"
#include "world/elements/PeriodicTable.h"

// Lets the optical getters fail with an exception that names the calling operation instead of
// dereferencing a null material.
const CompositeMaterial& ObjectSample::heldMaterial(const char* operation) const {
  if (!material) KVR_THROW(std::runtime_error, std::string(operation) + ": the object has no material");
  return *material;
}

// The null check comes before any assignment, so a refused call leaves the old material and
// density in place.
void ObjectSample::setMaterial(const std::shared_ptr<CompositeMaterial>& newMaterial) {
  if (!newMaterial) KVR_THROW(std::invalid_argument, "ObjectSample::setMaterial: empty material");
  material = newMaterial;
  density = material->getDensity();
}

// The new material is held even when the formula is invalid, and density is not touched; only the
// result tells the caller.
bool ObjectSample::setMaterialFormula(const std::string& formula) {
  // formula may be the name of the material being replaced (material->name);
  // keep that material alive until the call no longer reads the text.
  const std::shared_ptr<CompositeMaterial> previous = material;
  material = PeriodicTable::getInstance(true).getMaterialFromFormula(formula, "", -1.0, false);
  return material->isValid();
}

void ObjectSample::resetMaterial() {
  material.reset();
  density = 0.0;
}

// A body follows when its material has the entry's friendly name and the same user-definition
// flag. previousDensity is the entry's density before the edit: with 1190 edited to 2000, a body
// at 1190 moves to 2000, while one set to 1500 keeps it.
bool ObjectSample::followCatalogueEntry(const std::shared_ptr<CompositeMaterial>& entry, double previousDensity) {
  if (!entry || !material || material == entry) return false;
  if (material->friendlyName != entry->friendlyName || material->isUserDefinition() != entry->isUserDefinition())
    return false;
  material = entry;
  if (density == previousDensity) density = entry->getDensity();
  return true;
}

std::string ObjectSample::getMaterialName() const { return material ? material->name : std::string(); }

std::string ObjectSample::getMaterialFriendlyName() const { return material ? material->friendlyName : std::string(); }

bool ObjectSample::isMaterialBuiltIn() const { return material && material->isBuiltin(); }

bool ObjectSample::isMaterialUserDefined() const { return material && material->isUserDefinition(); }

// Mass attenuation in m2/kg times density in kg/m3 gives 1/m, so a density of zero gives zero
// attenuation.
double ObjectSample::getAttenuation(double wavelength) const {
  return heldMaterial("ObjectSample::getAttenuation").getMassAttenuation(wavelength) * density;
}

double ObjectSample::getDelta(double wavelength) const {
  return heldMaterial("ObjectSample::getDelta").getDeltaOverDensity(wavelength) * density;
}

double ObjectSample::getBeta(double wavelength) const {
  return heldMaterial("ObjectSample::getBeta").getBetaOverDensity(wavelength) * density;
}

uint64_t ObjectSample::materialHash() const { return uint64_t(material->hash()); }
