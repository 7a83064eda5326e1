#pragma once
// The VTK classes through which tests of other rooms (the main window's) read
// what the 3-D view draws: actor properties, mappers and the camera, and where
// the drawn points land on the display. Only this room includes VTK's
// rendering headers; tests elsewhere include this one.

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkTexture.h>

#include <glm/common.hpp>
#include <glm/vec2.hpp>
#include <glm/gtc/type_precision.hpp>
#include <glm/vec3.hpp>

#include <limits>
#include <vector>

namespace scene3d::test {

// Where the renderer draws a point of the scene, in its display pixels.
inline glm::dvec2 shownAt(vtkRenderer* renderer, const glm::dvec3& p) {
  renderer->SetWorldPoint(p.x, p.y, p.z, 1.0);
  renderer->WorldToDisplay();
  const double* shown = renderer->GetDisplayPoint();
  return {shown[0], shown[1]};
}

// A mouse event played through the render window's interactor, as the
// widget plays it, at display pixels (y upwards), with the modifier keys given.
inline void sendMouse(vtkRenderWindow* window, unsigned long event, const glm::ivec2& at, bool control = false,
                      bool shift = false) {
  vtkRenderWindowInteractor* interactor = window->GetInteractor();
  interactor->SetEventInformation(at.x, at.y, control, shift);
  interactor->InvokeEvent(event);
}

// The lowest and the highest display coordinates, across and upwards, of the
// points and of the corners of the props' boxes as the renderer draws them.
struct DisplayExtent {
  glm::dvec2 low{std::numeric_limits<double>::max()};
  glm::dvec2 high{-std::numeric_limits<double>::max()};
};

inline DisplayExtent displayExtent(vtkRenderer* renderer, const std::vector<vtkProp3D*>& props,
                                   std::vector<glm::dvec3> points = {}) {
  for (vtkProp3D* prop : props) {
    double bounds[6];
    prop->GetBounds(bounds);
    for (int corner = 0; corner < 8; ++corner)
      points.emplace_back(bounds[corner & 1], bounds[2 + ((corner >> 1) & 1)], bounds[4 + ((corner >> 2) & 1)]);
  }
  DisplayExtent extent;
  for (const glm::dvec3& p : points) {
    const glm::dvec2 shown = shownAt(renderer, p);
    extent.low = glm::min(extent.low, shown);
    extent.high = glm::max(extent.high, shown);
  }
  return extent;
}

}  // namespace scene3d::test
