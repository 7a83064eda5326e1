#pragma once
// Props put into and taken out of a renderer in bulk. The toolkit's own
// AddActor and RemoveActor look the prop up in the renderer's list, one by
// one: for a scene of thousands of objects that is millions of steps.

#include <unordered_set>

class vtkProp;
class vtkRenderer;

namespace scene3d {

// A prop the renderer does not hold yet (a new one) goes to the end of its
// list, without the look-up.
void addNewProp(vtkRenderer& renderer, vtkProp& prop);

// Every prop of the set the renderer holds leaves it, its graphics resources
// released as RemoveActor releases them, in one pass over its list.
void removeProps(vtkRenderer& renderer, const std::unordered_set<vtkProp*>& props);

// Every prop leaves the renderer, its graphics resources kept: for props that
// another renderer of the same window draws too.
void letGoOfProps(vtkRenderer& renderer);

}  // namespace scene3d
