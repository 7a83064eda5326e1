/*
 * Keeps the selected actors in a list and their outline actors in the overlay renderer, changing
 * both together. An actor leads to its object through objectIndex_, which stores positions in
 * objects_, so a changed list needs a new index before the next lookup.
 */
#include "interface/viewers/scene3d/MyMouseInteractor.h"

#include <vtkObjectFactory.h>
#include <vtkRenderer.h>

#include <algorithm>

vtkStandardNewMacro(MyMouseInteractor);

MyMouseInteractor::MyMouseInteractor() { registerMetaTypes(); }

void MyMouseInteractor::setRenderers(vtkRenderer* scene, vtkRenderer* overlay) {
  sceneRenderer_ = scene;
  overlayRenderer_ = overlay;
}

void MyMouseInteractor::setObjects(const ObjectList& objects) {
  // Cleared before the list changes: the outlines of the old selection are
  // found through the old index.
  if (!selection_.empty()) clearSelection();
  // The caller may hand back the very list that objects() returns; the copy is then skipped and
  // just the index is renewed.
  if (&objects != &objects_) objects_ = objects;
  rebuildObjectIndex();
}

void MyMouseInteractor::rebuildObjectIndex() {
  objectIndex_.clear();
  for (std::size_t i = 0; i < objects_.size(); ++i)
    if (objects_[i]->built()) objectIndex_.emplace(objects_[i]->actor.GetPointer(), static_cast<int>(i));
}

MyVtkObject* MyMouseInteractor::objectOf(vtkProp* actor) const {
  const auto found = objectIndex_.find(actor);
  return found == objectIndex_.end() ? nullptr : objects_[static_cast<std::size_t>(found->second)].GetPointer();
}

void MyMouseInteractor::select(vtkProp* actor) {
  MyVtkObject* object = objectOf(actor);
  if (!object) return;
  // Nothing here refuses an actor already selected: click() empties the selection or asks
  // isSelected() first, which keeps entries single.
  selection_.push_back(actor);
  if (overlayRenderer_) overlayRenderer_->AddActor(object->outlineActor);
}

void MyMouseInteractor::clearSelection() {
  for (vtkProp* actor : selection_)
    if (MyVtkObject* object = objectOf(actor); object && overlayRenderer_)
      overlayRenderer_->RemoveActor(object->outlineActor);
  selection_.clear();
}

bool MyMouseInteractor::isSelected(vtkProp* actor) const {
  return std::find(selection_.begin(), selection_.end(), actor) != selection_.end();
}
