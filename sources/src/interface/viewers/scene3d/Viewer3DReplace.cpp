// A few of the view's objects replaced, the others kept with their actors:
// undo and redo of a part added or removed in a scene of thousands.

#include "interface/viewers/scene3d/Viewer3D_V2.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "interface/viewers/scene3d/PropList.h"
#include "world/sample/ObjectSample.h"

namespace {

std::size_t drawnMeshes(const std::vector<const ObjectSample*>& samples) {
  std::size_t count = 0;
  for (const ObjectSample* sample : samples)
    count += static_cast<std::size_t>(std::count_if(sample->meshes.begin(), sample->meshes.end(),
                                                     [](const auto& entry) { return Viewer3D_V2::drawsMesh(entry.second); }));
  return count;
}

}  // namespace

// The new objects are added at the end, where the batch's end builds them
// as it builds any, and then moved to their place: every object stays built.
bool Viewer3D_V2::replaceObjects(std::size_t first, std::size_t count, const std::vector<const ObjectSample*>& samples) {
  if (objectsToBuild() > 0 || batchDepth_ > 0 || first + count > objects_.size() ||
      drawnMeshes(samples) > kObjectsAtOnce)
    return false;
  std::unordered_set<vtkProp*> actors;
  for (std::size_t i = first; i < first + count; ++i) {
    MyVtkObject& object = *objects_[i];
    actors.insert(object.actor);
    if (style_->isSelected(object.actor)) overlayRenderer_->RemoveActor(object.outlineActor);
  }
  scene3d::removeProps(*sceneRenderer_, actors);
  const auto from = static_cast<std::ptrdiff_t>(first);
  const auto to = static_cast<std::ptrdiff_t>(first + count);
  objects_.erase(objects_.begin() + from, objects_.begin() + to);
  poses_.erase(poses_.begin() + from, poses_.begin() + to);
  built_ = objects_.size();
  const auto end = static_cast<std::ptrdiff_t>(objects_.size());
  {
    const Batch batch(*this);
    for (const ObjectSample* sample : samples) addObjectSample(*sample);
  }
  std::rotate(objects_.begin() + from, objects_.begin() + end, objects_.end());
  std::rotate(poses_.begin() + from, poses_.begin() + end, poses_.end());
  setObjectsOfStyle();
  return true;
}
