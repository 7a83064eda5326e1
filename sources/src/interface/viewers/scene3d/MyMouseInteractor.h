#pragma once
// The mouse interaction of the 3-D view: the toolkit's trackball camera plus
// the selection of sample objects, shown by putting each selected object's
// outline actor into the overlay renderer, whose glow pass draws it.
//
// MyMouseInteractor.cpp holds the selection state and its operations, which
// the viewer drives (setObjects on every added mesh, setSelection from the
// scene tree). MyMouseInteractorEvents.cpp holds the mouse handlers: a click
// picks (Control toggles; a plain click on empty space clears the selection), a Shift-drag turns, moves or scales the selection
// and a Shift-wheel notch scales it. The style never changes the project: it
// reports the selection and each increment of the selection's pose.

#include <QObject>

#include <vtkInteractorStyleTrackballCamera.h>
#include <vtkSmartPointer.h>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <vector>

#include "interface/bus/MetaTypes.h"
#include "interface/viewers/scene3d/MyVtkObject.h"

class vtkProp;
class vtkRenderer;

class MyMouseInteractor : public QObject, public vtkInteractorStyleTrackballCamera {
  Q_OBJECT

public:
  using ObjectList = std::vector<vtkSmartPointer<MyVtkObject>>;

  static MyMouseInteractor* New();
  vtkTypeMacro(MyMouseInteractor, vtkInteractorStyleTrackballCamera)

  // The renderer of the objects and the one that draws the outlines of the
  // selected objects; both live as long as the viewer's render window.
  void setRenderers(vtkRenderer* scene, vtkRenderer* overlay);
  vtkRenderer* sceneRenderer() const { return sceneRenderer_; }
  vtkRenderer* overlayRenderer() const { return overlayRenderer_; }

  // Takes a copy of the viewer's object list and indexes it by actor. A
  // selection is cleared first, while its actors can still be found.
  void setObjects(const ObjectList& objects);
  const ObjectList& objects() const { return objects_; }
  // Actor -> position in the object list; an actor listed twice keeps its
  // first position. Objects whose actors are not built yet are left out:
  // the viewer indexes again as it builds them.
  void rebuildObjectIndex();
  // The object whose actor this is, or null.
  MyVtkObject* objectOf(vtkProp* actor) const;

  // Appends the actor to the selection and shows its object's outline. An
  // actor of no listed object is ignored.
  void select(vtkProp* actor);
  // Hides the outline of every selected object and empties the selection.
  void clearSelection();
  // The selected actors, in selection order.
  const std::vector<vtkProp*>& selection() const { return selection_; }
  bool isSelected(vtkProp* actor) const;

  // The trackball style's handlers, each calling the base handler as the
  // interaction needs. A left release under 3 pixels from its press is a
  // click; a Shift-drag or Shift-wheel with a selection emits the increment
  // of the selection's pose (world coordinates, to be multiplied from the
  // left) instead of moving the camera.
  void OnLeftButtonDown() override;
  void OnLeftButtonUp() override;
  void OnMiddleButtonDown() override;
  void OnMiddleButtonUp() override;
  void OnRightButtonDown() override;
  void OnRightButtonUp() override;
  void OnMouseMove() override;
  void OnMouseWheelForward() override;
  void OnMouseWheelBackward() override;

  // Whether a mouse button is down as far as the style knows.
  bool buttonDown() const { return leftButtonDown_ || middleButtonDown_ || rightButtonDown_; }
  // Ends the drag in progress as a release would: a modal box that opened
  // during the drag took the release, which the style never saw.
  void endDrag();

  MyMouseInteractor(const MyMouseInteractor&) = delete;
  MyMouseInteractor& operator=(const MyMouseInteractor&) = delete;

signals:
  void objectSelectionChanged(std::vector<uint64_t> selection);
  void selectedObjectsTransformation(glm::dmat4 mat);
  // The camera's distance changed; the style drew no frame for a wheel notch.
  void zoomChanged();
  // A button went down: the drag that may follow is a new one.
  void buttonPressed();
  // A button went up, or the drag ended without one (endDrag).
  void buttonReleased();

protected:
  MyMouseInteractor();
  ~MyMouseInteractor() override = default;

  // Picks at the release position among the visible objects and updates the
  // selection, a sample object's meshes together (Control toggles the object
  // picked; picking nothing changes nothing); emits the selected uuids.
  void click(int x, int y);
  void deselect(vtkProp* actor);
  // The built actors of every mesh of that sample object.
  std::vector<vtkProp*> actorsOfObject(uint64_t uuid) const;
  std::vector<uint64_t> selectedUuids() const;
  // Emits the increment of a Shift-drag by (last - event) pixels; false when
  // no button asks for one.
  bool transformSelection(double dx, double dy);
  // A notch forward (towards the screen) zooms in or shrinks the selection.
  void wheel(bool forward);
  // Moves the camera by a notch, as an interaction of its own, drawing nothing.
  void dolly(bool forward);
  glm::dvec3 selectionCentre() const;
  void emitTransformation(const glm::dmat4& increment);

  ObjectList objects_;
  std::map<vtkProp*, int> objectIndex_;
  std::vector<vtkProp*> selection_;
  // Event positions in pixels, y counted upwards from the bottom edge.
  int pressPosition_[2] = {0, 0};
  int lastPosition_[2] = {0, 0};
  vtkRenderer* sceneRenderer_ = nullptr;
  vtkRenderer* overlayRenderer_ = nullptr;
  bool leftButtonDown_ = false;
  bool rightButtonDown_ = false;
  bool middleButtonDown_ = false;
};
