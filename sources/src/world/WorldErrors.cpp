#include "World.h"

#include "world/elements/CompositeMaterial.h"
#include "world/elements/PeriodicTable.h"

#include <QObject>

namespace {

using ErrorMap = std::map<std::string, std::string>;

std::string text(const QString& s) { return s.toStdString(); }

void checkObject(const ObjectSample& object, const std::string& name, ErrorMap& errors) {
  const std::string prefix = text(QObject::tr("Object ")) + name + ": ";
  const std::string material = object.getMaterialName();
  if (!material.empty()) {
    const auto m = object.getMaterial();
    if (!m || !m->isValid())
      errors["objectSample.materialName" + name] = prefix + material + text(QObject::tr(" is not a valid composition"));
  } else {
    errors["objectSample.materialName" + name] = prefix + text(QObject::tr(" no composition specified"));
  }
  if (object.getDensity() < 0) errors["objectSample.density" + name] = prefix + text(QObject::tr(" invalid density."));
  if (object.meshes.empty()) errors["objectSample.meshList" + name] = prefix + text(QObject::tr(" has no mesh."));
}

}  // namespace

std::map<std::string, std::string> World::getErrors() const {
  ErrorMap errors;
  if (!projectLoaded) return errors;
  for (const SampleComponent& c : sampleComponents) {
    checkObject(c.objectSample, c.name, errors);
    for (const SampleSubComponent& s : c.sampleSubComponents) checkObject(s.objectSample, s.name, errors);
  }
  const auto scintillator =
      PeriodicTable::getInstance(true).getMaterialFromFormula(detector.scintillator.formula, "", -1.0, false);
  if (!scintillator || !scintillator->isValid())
    errors["scintillator.formula"] = text(QObject::tr("Scintillator composition : ")) +
                                     detector.scintillator.formula + text(QObject::tr(" is not a valid value."));
  return errors;
}
