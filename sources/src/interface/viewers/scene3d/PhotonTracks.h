#pragma once
// The photon interaction points and track segments of the Monte Carlo
// preview. A preview sends thousands of them, one queued event each; an actor
// per point or segment would take seconds to build and most of a second per
// frame, so they are appended to two shared poly data instead: the points
// drawn as spheres of 0.1 mm by one glyph mapper, the segments as lines, each
// in its own colour. Nothing here renders: what was added shows at the next
// render of the view.

#include <vtkActor.h>
#include <vtkCellArray.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedCharArray.h>

#include <glm/vec3.hpp>

#include <cstddef>

class vtkRenderer;

class PhotonTracks {
public:
  // Radius of a point's sphere, in scene units (metres).
  static constexpr double pointRadius = 0.0001;

  // Both actors go into the renderer now; they are drawn while shown and not empty.
  explicit PhotonTracks(vtkRenderer* renderer);

  // Farthest a segment is drawn from its start, and from the origin, in metres:
  // the mapper draws a layer's lines in single precision relative to its
  // bounds, so that one line to the largest float (a photon that flew off)
  // would take every other line with it. A longer segment is cut there along
  // its way; one starting beyond it, or not finite, is left out and logged.
  static constexpr double farthest = 1e4;

  void addPoint(const glm::vec3& position, const glm::vec3& color);
  void addSegment(const glm::vec3& start, const glm::vec3& end, const glm::vec3& color);
  void clearPoints();
  void clearSegments();
  // Shows or hides both layers (each still only while it is not empty).
  void setShown(bool shown);

  std::size_t pointCount() const;
  std::size_t segmentCount() const;
  vtkActor* pointsActor() const { return points_.actor; }
  vtkActor* segmentsActor() const { return segments_.actor; }
  vtkPolyData* pointsData() const { return points_.data; }
  vtkPolyData* segmentsData() const { return segments_.data; }

private:
  // Points with one RGB colour per point (points) or per line cell (segments).
  struct Layer {
    vtkSmartPointer<vtkPoints> points;
    vtkSmartPointer<vtkUnsignedCharArray> colors;
    vtkSmartPointer<vtkPolyData> data;
    vtkSmartPointer<vtkActor> actor;
  };
  static Layer makeLayer();
  static void appendColor(Layer& layer, const glm::vec3& color);
  static void clearLayer(Layer& layer);
  void updateVisibility();

  bool shown_ = true;
  Layer points_;
  Layer segments_;
  vtkSmartPointer<vtkCellArray> lines_;
};
