#include "interface/worldWidget/SampleBody.h"

#include <QCoreApplication>
#include <QWidget>

#include "world/World.h"

namespace {

using Setter = void (SampleComponent::*)(double);

// Component `index` if it is still in the World.
SampleComponent* componentAt(World* world, std::size_t index) {
  return index < world->sampleComponents.size() ? &world->sampleComponents[index] : nullptr;
}

std::function<void(int, double)> axisSetter(World* world, std::size_t index, Setter x, Setter y, Setter z) {
  return [=](int axis, double value) {
    const Setter setters[] = {x, y, z};
    if (SampleComponent* component = componentAt(world, index)) (component->*setters[axis])(value);
  };
}

}  // namespace

SampleBody componentBody(World* world, std::size_t index) {
  SampleBody body;
  body.object = [world, index]() -> ObjectSample* {
    SampleComponent* component = componentAt(world, index);
    return component ? &component->objectSample : nullptr;
  };
  body.type = [world, index] {
    const SampleComponent* component = componentAt(world, index);
    return component ? component->sampleComponentType : int32_t(SampleComponentType::userMeshes);
  };
  body.setTranslation = axisSetter(world, index, &SampleComponent::setTranslationX, &SampleComponent::setTranslationY,
                                   &SampleComponent::setTranslationZ);
  body.setRotation = axisSetter(world, index, &SampleComponent::setRotationX, &SampleComponent::setRotationY,
                                &SampleComponent::setRotationZ);
  body.setScaleAxis = axisSetter(world, index, &SampleComponent::setScaleX, &SampleComponent::setScaleY,
                                 &SampleComponent::setScaleZ);
  body.setScale = [world, index](double factor) {
    if (SampleComponent* component = componentAt(world, index)) component->setScale(factor);
  };
  return body;
}

namespace {

SampleSubComponent* subComponentAt(World* world, std::size_t component, std::size_t sub) {
  SampleComponent* parent = componentAt(world, component);
  return parent && sub < parent->sampleSubComponents.size() ? &parent->sampleSubComponents[sub] : nullptr;
}

}  // namespace

SampleBody subComponentBody(World* world, std::size_t component, std::size_t sub) {
  SampleBody body;
  body.object = [=]() -> ObjectSample* {
    SampleSubComponent* part = subComponentAt(world, component, sub);
    return part ? &part->objectSample : nullptr;
  };
  body.type = [=] {
    const SampleSubComponent* part = subComponentAt(world, component, sub);
    return part ? part->sampleSubComponentType : int32_t(SampleComponentType::userMeshes);
  };
  const auto axisMember = [body](glm::dvec3 ObjectSample::*member) {
    return [body, member](int axis, double value) {
      if (ObjectSample* object = body.object()) (object->*member)[axis] = value;
    };
  };
  body.setTranslation = axisMember(&ObjectSample::translation);
  body.setRotation = axisMember(&ObjectSample::rotation);
  body.setScaleAxis = axisMember(&ObjectSample::scale);
  body.setScale = [body](double factor) {
    if (ObjectSample* object = body.object()) object->scale = glm::dvec3(factor);
  };
  return body;
}

ObjectSample* reachOrDisable(const SampleBody& body, QWidget* page) {
  ObjectSample* object = body.object();
  if (!object) page->setEnabled(false);
  return object;
}

QString componentText(const char* source) { return QCoreApplication::translate("ComponentWidget", source); }
