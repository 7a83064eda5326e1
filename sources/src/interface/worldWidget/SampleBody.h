#pragma once
// The body that a component or subcomponent page edits, reached anew in the
// World at each use rather than kept as a pointer: undo, redo and new
// components replace or reallocate the World's vectors while a page is
// shown, and a change tries its edit on a copy of the World first. The
// sections of the component form (material, 3-D render, transformation and
// mesh tables) work through it, so the subcomponent page reuses them with a
// body of its own.

#include <QString>

#include <cstdint>
#include <functional>

class ObjectSample;
class QWidget;
class World;

struct SampleBody {
  // Null once the page's index no longer names a body of the World.
  std::function<ObjectSample*(World&)> object;
  // sampleComponentType or sampleSubComponentType (2: meshes of the user).
  std::function<int32_t(World&)> type;
  // Pose setters that carry what is bound to the body along.
  std::function<void(World&, int axis, double metres)> setTranslation;
  std::function<void(World&, int axis, double radians)> setRotation;
  std::function<void(World&, double factor)> setScale;  // the three axes
  std::function<void(World&, int axis, double factor)> setScaleAxis;
};

// Component `index` of a World, through the SampleComponent setters.
SampleBody componentBody(std::size_t index);

// Subcomponent `sub` of component `component`, posed directly: a subcomponent
// carries nothing along.
SampleBody subComponentBody(std::size_t component, std::size_t sub);

// The body's object and type in a World the page only reads (the
// accessors, written for edits, change nothing).
const ObjectSample* objectOf(const SampleBody& body, const World& world);
int32_t typeOf(const SampleBody& body, const World& world);

// The body's object in the World; when it is gone the page is disabled and
// null returned.
const ObjectSample* reachOrDisable(const SampleBody& body, const World& world, QWidget* page);

// An edit of the body handed to the World's change (WorldAccessor::change);
// true when the World took it.
bool changeBody(const World& world, const SampleBody& body, const std::function<void(ObjectSample&)>& edit);

// A text of the page in the translation context "ComponentWidget".
QString componentText(const char* source);
