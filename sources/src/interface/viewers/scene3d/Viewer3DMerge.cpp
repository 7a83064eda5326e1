// The small objects of a large scene drawn as one (MergedObjects.h): every
// visible surface of few triangles, as drawn now (its stand-in while the view
// is simplified), but the selected objects, which glow and follow a drag on
// their own actors. Their own actors leave the scene renderer meanwhile and
// stay the ones a click picks. The merged copy is made again before the
// first frame after anything it holds changed.

#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>

#include <unordered_set>

#include "interface/viewers/scene3d/MergedObjects.h"
#include "interface/viewers/scene3d/PropList.h"
#include "interface/viewers/scene3d/Viewer3D_V2.h"

namespace {

vtkSmartPointer<vtkActor> newMergedActor(bool translucent) {
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetScalarModeToUsePointData();
  mapper->SetColorModeToDirectScalars();
  auto actor = vtkSmartPointer<vtkActor>::New();
  actor->SetMapper(mapper);
  actor->PickableOff();
  actor->GetProperty()->SetInterpolationToFlat();
  actor->SetForceOpaque(!translucent);
  actor->SetForceTranslucent(translucent);
  return actor;
}

}  // namespace

void Viewer3D_V2::mergeLater() { mergeDirty_ = true; }

// Which objects are merged: none while the frame in full detail is drawn in
// batches (each batch draws its objects' own actors), nor when fewer than
// kFewestMergedObjects would be; else the first objects that fit the bounds
// on triangles.
std::vector<bool> Viewer3D_V2::objectsToMerge() const {
  std::vector<bool> merge(objects_.size(), false);
  if (batches_.active) return merge;
  std::size_t count = 0;
  double triangles = 0.0;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    const MyVtkObject& object = *objects_[i];
    if (!object.built() || !object.visible || object.displayMode != 0 || style_->isSelected(object.actor)) continue;
    vtkPolyData* drawn = object.drawnData();
    if (!scene3d::mergeable(drawn)) continue;
    const auto polygons = static_cast<double>(drawn->GetNumberOfPolys());
    if (polygons > kMostMergedObjectTriangles || triangles + polygons > kMostMergedTriangles) continue;
    merge[i] = true;
    triangles += polygons;
    ++count;
  }
  if (count < kFewestMergedObjects) merge.assign(objects_.size(), false);
  return merge;
}

void Viewer3D_V2::mergeSmallObjects() {
  if (!mergeDirty_) return;
  mergeDirty_ = false;
  const std::vector<bool> merge = objectsToMerge();
  // The scene renderer holds a built object's actor exactly while it is
  // visible and not merged.
  std::unordered_set<vtkProp*> leaving;
  std::array<std::vector<scene3d::MergedPart>, 2> parts;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    MyVtkObject& object = *objects_[i];
    if (merge[i] && !object.merged) leaving.insert(object.actor);
    if (!merge[i] && object.merged && object.visible) scene3d::addNewProp(*sceneRenderer_, *object.actor);
    object.merged = merge[i];
    if (merge[i])
      parts[object.color[3] < 1.0 ? 1 : 0].push_back({object.drawnData(), stage_ * poses_[i], object.color});
  }
  scene3d::removeProps(*sceneRenderer_, leaving);
  for (std::size_t k = 0; k < 2; ++k) {
    vtkSmartPointer<vtkActor>& actor = mergedActors_[k];
    if (parts[k].empty()) {
      if (actor) sceneRenderer_->RemoveActor(actor);
      actor = nullptr;
      continue;
    }
    if (!actor) {
      actor = newMergedActor(k == 1);
      scene3d::addNewProp(*sceneRenderer_, *actor);
    }
    vtkPolyDataMapper::SafeDownCast(actor->GetMapper())->SetInputData(scene3d::mergedPolyData(parts[k]));
  }
}
