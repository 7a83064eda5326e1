#pragma once
// The sample of a World: named components, each with its own body and a list
// of sub-components (older project files call them holes). A bound
// sub-component (bin2parent) follows the transform edits made through its
// component's setters, so it keeps its pose relative to the component.

#include "ObjectSample.h"

#include <QJsonObject>

#include <glm/mat3x3.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How a body was created; the editors show the mesh list for userMeshes only.
// The simulation does not use it.
enum class SampleComponentType : int32_t {
  sphere = 0,
  crack = 1,  // a wedge
  userMeshes = 2,
  cylinder = 3,
  cube = 4,
};

// The built-in mesh file the editors load for a shape; empty for userMeshes
// and unknown codes.
std::string builtInMeshFileName(int32_t type);

extern const std::string componentNamePrefix;    // "Component_"
extern const std::string subComponentSeparator;  // "#"

// The value the name parsers return for a name that is not a default one.
constexpr uint64_t noNameNumber = UINT64_MAX;

std::string defaultComponentName(uint64_t n);
std::string defaultSubComponentName(const std::string& parentName, uint64_t n);
uint64_t componentNumberFromName(const std::string& name);
uint64_t subComponentNumberFromName(const std::string& name, const std::string& parentName);
bool isCustomComponentName(const std::string& name);
bool isCustomSubComponentName(const std::string& name, const std::string& parentName);

class SampleSubComponent {
public:
  std::string name;
  ObjectSample objectSample;
  int32_t sampleSubComponentType = int32_t(SampleComponentType::userMeshes);
  bool bin2parent = true;

  void translate(double dx, double dy, double dz);
  // Moves the body so that the centre of its loaded meshes' box is the origin.
  void centerOnOrigin();

  bool read(const QJsonObject& json);
  void write(QJsonObject& json) const;
};

class SampleComponent {
public:
  std::string name;
  ObjectSample objectSample;
  int32_t sampleComponentType = int32_t(SampleComponentType::userMeshes);
  std::vector<SampleSubComponent> sampleSubComponents;

  // Renames the component and its default-named sub-components.
  void setName(const std::string& newName);
  bool hasSubComponent(const std::string& subName) const;
  int64_t getMeshCount() const;

  void setTranslationX(double value);
  void setTranslationY(double value);
  void setTranslationZ(double value);
  void translate(double dx, double dy, double dz);

  void setRotationX(double value);
  void setRotationY(double value);
  void setRotationZ(double value);
  void setRotationMatrix(const glm::dmat3& r);
  void setScale(double value);
  void setScaleX(double value);
  void setScaleY(double value);
  void setScaleZ(double value);
  // factor > 0 divides every scale by it, any other factor multiplies by -factor.
  void rescale(double factor);

  // Moves the component, and its bound sub-components with it, so that the
  // centre of the component's own loaded meshes lies at the origin.
  void centerOnOrigin();

  // Always true; mesh errors of the component or of a sub-component throw
  // std::runtime_error, keeping what was read before.
  bool read(const QJsonObject& json);
  void write(QJsonObject& json) const;

private:
  // Shifts the component and its bound sub-components by delta (metres).
  void moveWithBound(const glm::dvec3& delta);
  void setTranslationAxis(int axis, double value);
  // Applies a change of the component's own pose and carries the bound
  // sub-components along in single precision.
  void changeTransform(const std::function<void(ObjectSample&)>& change);
  // One axis of the rotation or of the scale, through changeTransform.
  void setPoseComponent(glm::dvec3 ObjectSample::*member, int axis, double value);
};

// Every component and sub-component follows an edit of a catalogue entry
// (ObjectSample::followCatalogueEntry); the number of bodies that changed.
int followCatalogueEntry(std::vector<SampleComponent>& components, const std::shared_ptr<CompositeMaterial>& entry,
                         double previousDensity);
