/*
 * Builds the sets of functions through which a page reads and edits one component or subcomponent,
 * and the helpers that call them. The functions capture indices, not pointers, and search the
 * World they are given on each call, so they work equally on the live World and on another
 * instance of it. Reads go through objectOf and typeOf, while edits of the object go through
 * changeBody.
 */
#include "interface/worldWidget/SampleBody.h"

#include <QCoreApplication>
#include <QWidget>

#include "interface/bus/WorldAccessor.h"
#include "world/World.h"

namespace {

using Setter = void (SampleComponent::*)(double);

// Component `index` if it is in the World.
SampleComponent* componentAt(World& world, std::size_t index) {
  // The pointer is good only until the vector is resized or replaced, so use it at once and don't
  // store it.
  return index < world.sampleComponents.size() ? &world.sampleComponents[index] : nullptr;
}

// The index and the three setters are captured by value, so the function outlives this call. The
// axis must be 0, 1 or 2, as it picks from the array directly; a component that is gone makes the
// call do nothing.
std::function<void(World&, int, double)> axisSetter(std::size_t index, Setter x, Setter y, Setter z) {
  return [=](World& world, int axis, double value) {
    const Setter setters[] = {x, y, z};
    if (SampleComponent* component = componentAt(world, index)) (component->*setters[axis])(value);
  };
}

}  // namespace

SampleBody componentBody(std::size_t index) {
  SampleBody body;
  body.object = [index](World& world) -> ObjectSample* {
    SampleComponent* component = componentAt(world, index);
    return component ? &component->objectSample : nullptr;
  };
  body.type = [index](World& world) {
    const SampleComponent* component = componentAt(world, index);
    // A missing component reads as userMeshes, so callers get a type without a null check.
    return component ? component->sampleComponentType : int32_t(SampleComponentType::userMeshes);
  };
  body.setTranslation = axisSetter(index, &SampleComponent::setTranslationX, &SampleComponent::setTranslationY,
                                   &SampleComponent::setTranslationZ);
  body.setRotation =
      axisSetter(index, &SampleComponent::setRotationX, &SampleComponent::setRotationY, &SampleComponent::setRotationZ);
  body.setScaleAxis =
      axisSetter(index, &SampleComponent::setScaleX, &SampleComponent::setScaleY, &SampleComponent::setScaleZ);
  body.setScale = [index](World& world, double factor) {
    if (SampleComponent* component = componentAt(world, index)) component->setScale(factor);
  };
  return body;
}

namespace {

SampleSubComponent* subComponentAt(World& world, std::size_t component, std::size_t sub) {
  SampleComponent* parent = componentAt(world, component);
  // The parent is tested first, since its vector can be sized only if it exists.
  return parent && sub < parent->sampleSubComponents.size() ? &parent->sampleSubComponents[sub] : nullptr;
}

}  // namespace

SampleBody subComponentBody(std::size_t component, std::size_t sub) {
  SampleBody body;
  body.object = [=](World& world) -> ObjectSample* {
    SampleSubComponent* part = subComponentAt(world, component, sub);
    return part ? &part->objectSample : nullptr;
  };
  body.type = [=](World& world) {
    const SampleSubComponent* part = subComponentAt(world, component, sub);
    return part ? part->sampleSubComponentType : int32_t(SampleComponentType::userMeshes);
  };
  // Makes one setter per vector field: with the scale member, axis 1 and value 2.0 it sets
  // scale[1] to 2.0. It captures a copy of body.object, because the local body is gone once this
  // function returns.
  const auto axisMember = [object = body.object](glm::dvec3 ObjectSample::*member) {
    return [object, member](World& world, int axis, double value) {
      if (ObjectSample* o = object(world)) (o->*member)[axis] = value;
    };
  };
  body.setTranslation = axisMember(&ObjectSample::translation);
  body.setRotation = axisMember(&ObjectSample::rotation);
  body.setScaleAxis = axisMember(&ObjectSample::scale);
  body.setScale = [object = body.object](World& world, double factor) {
    if (ObjectSample* o = object(world)) o->scale = glm::dvec3(factor);
  };
  return body;
}

const ObjectSample* objectOf(const SampleBody& body, const World& world) {
  // The cast only fits the accessor's signature. It relies on the accessor doing a lookup and no
  // write, and the const result keeps callers from editing outside changeBody.
  return body.object(const_cast<World&>(world));
}

int32_t typeOf(const SampleBody& body, const World& world) { return body.type(const_cast<World&>(world)); }

const ObjectSample* reachOrDisable(const SampleBody& body, const World& world, QWidget* page) {
  const ObjectSample* object = objectOf(body, world);
  // Nothing here enables the page again, even if the body comes back.
  if (!object) page->setEnabled(false);
  return object;
}

bool changeBody(const World& world, const SampleBody& body, const std::function<void(ObjectSample&)>& edit) {
  // The body is looked up in w, the World passed to the edit, and not in the outer one, so that
  // the edit lands on the instance being changed. As it may run on a copy first, an edit should
  // depend only on its captured values and its argument.
  return WorldAccessor::change(world, [&body, &edit](World& w) {
           if (ObjectSample* object = body.object(w)) edit(*object);
         }) == WorldAccessor::Applied::Done;
}

// Looks the text up at run time; without a translation Qt returns the source text itself.
QString componentText(const char* source) { return QCoreApplication::translate("ComponentWidget", source); }
