/*
 * Edits a renderer's prop list directly, keeping two things in step: the list entry and the prop's
 * record of the renderer as its consumer. Adding makes no duplicate check, so a prop already held
 * would be listed twice. Selective removal rebuilds the list from the props that stay, in their
 * old order.
 */
#include "interface/viewers/scene3d/PropList.h"

#include <vtkProp.h>
#include <vtkPropCollection.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>

#include <vector>

namespace scene3d {

// What vtkViewport::AddViewProp does once it has found the prop missing.
void addNewProp(vtkRenderer& renderer, vtkProp& prop) {
  renderer.GetViewProps()->AddItem(&prop);
  prop.AddConsumer(&renderer);
}

void removeProps(vtkRenderer& renderer, const std::unordered_set<vtkProp*>& props) {
  if (props.empty()) return;
  vtkPropCollection* list = renderer.GetViewProps();
  // Smart pointers keep these props alive while the list, perhaps their last owner, is emptied.
  std::vector<vtkSmartPointer<vtkProp>> kept;
  kept.reserve(static_cast<std::size_t>(list->GetNumberOfItems()));
  bool removed = false;
  vtkCollectionSimpleIterator it;
  list->InitTraversal(it);
  while (vtkProp* prop = list->GetNextProp(it)) {
    if (props.count(prop) == 0) {
      kept.emplace_back(prop);
      continue;
    }
    prop->ReleaseGraphicsResources(renderer.GetVTKWindow());
    prop->RemoveConsumer(&renderer);
    removed = true;
  }
  if (!removed) return;
  list->RemoveAllItems();
  for (const auto& prop : kept) list->AddItem(prop);
}

void letGoOfProps(vtkRenderer& renderer) {
  vtkPropCollection* list = renderer.GetViewProps();
  vtkCollectionSimpleIterator it;
  list->InitTraversal(it);
  while (vtkProp* prop = list->GetNextProp(it)) prop->RemoveConsumer(&renderer);
  list->RemoveAllItems();
}

}  // namespace scene3d
