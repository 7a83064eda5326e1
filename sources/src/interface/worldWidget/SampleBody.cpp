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

ObjectSample* reachOrDisable(const SampleBody& body, QWidget* page) {
  ObjectSample* object = body.object();
  if (!object) page->setEnabled(false);
  return object;
}

QString componentText(const char* source) { return QCoreApplication::translate("ComponentWidget", source); }
