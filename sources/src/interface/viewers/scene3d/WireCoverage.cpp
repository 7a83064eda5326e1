/*
 * Estimates how many line or point fragments pile up on a pixel of a drawn mesh, and the opacity
 * each one needs for the pile to look like a single layer. fragmentsPerPixel projects a sample of
 * the polygons to pixels and sums their fragments and areas in one Footprint, whose ratio is the
 * result. fragmentOpacity then takes that ratio.
 */
#include "interface/viewers/scene3d/WireCoverage.h"

#include <vtkCellArray.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPoints.h>

#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace scene3d {

namespace {

struct Footprint {
  double fragments = 0.0;  // pixels of the lines or points drawn
  double area = 0.0;       // pixels covered by the polygons
};

// The polygon's corners in pixels; false when one lies behind the camera.
bool projected(vtkPoints* points, const vtkIdType* ids, vtkIdType count, const glm::dmat4& objectToClip,
               const glm::dvec2& viewportPixels, std::vector<glm::dvec2>& corners) {
  corners.clear();
  for (vtkIdType i = 0; i < count; ++i) {
    double p[3];
    points->GetPoint(ids[i], p);
    const glm::dvec4 clip = objectToClip * glm::dvec4(p[0], p[1], p[2], 1.0);
    // Written as a negation so that a NaN is refused too.
    if (!(clip.w > 0.0)) return false;
    corners.emplace_back((clip.x / clip.w + 1.0) * 0.5 * viewportPixels.x,
                         (clip.y / clip.w + 1.0) * 0.5 * viewportPixels.y);
  }
  return true;
}

void addPolygon(const std::vector<glm::dvec2>& corners, DrawnAs drawnAs, double lineWidth, double pointSize,
                Footprint& footprint) {
  double twiceArea = 0.0;
  double perimeter = 0.0;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const glm::dvec2& a = corners[i];
    const glm::dvec2& b = corners[(i + 1) % corners.size()];
    // The shoelace sum; its sign depends on the winding, hence the abs below. A triangle with legs
    // of 1 pixel has area 0.5 and perimeter 3.41, so 6.83 fragments per pixel at line width 1.
    twiceArea += a.x * b.y - b.x * a.y;
    perimeter += std::hypot(b.x - a.x, b.y - a.y);
  }
  footprint.area += 0.5 * std::abs(twiceArea);
  footprint.fragments += drawnAs == DrawnAs::Wireframe
                             ? perimeter * lineWidth
                             : static_cast<double>(corners.size()) * pointSize * pointSize;
}

}  // namespace

double fragmentsPerPixel(vtkPolyData* data, const glm::dmat4& objectToClip, const glm::dvec2& viewportPixels,
                         DrawnAs drawnAs, double lineWidth, double pointSize) {
  if (drawnAs == DrawnAs::Surface || !data || !data->GetPoints() || !data->GetPolys()) return 1.0;
  vtkCellArray* polygons = data->GetPolys();
  const vtkIdType count = polygons->GetNumberOfCells();
  // 320 000 polygons give a step of 312. Small meshes would give 0, and the loop would never end.
  const vtkIdType step = std::max<vtkIdType>(1, count / kCoverageSample);
  Footprint footprint;
  vtkNew<vtkIdList> ids;
  std::vector<glm::dvec2> corners;
  for (vtkIdType cell = 0; cell < count; cell += step) {
    polygons->GetCellAtId(cell, ids);
    if (ids->GetNumberOfIds() < 3) continue;
    if (projected(data->GetPoints(), ids->GetPointer(0), ids->GetNumberOfIds(), objectToClip, viewportPixels,
                  corners))
      addPolygon(corners, drawnAs, lineWidth, pointSize, footprint);
  }
  if (!(footprint.area > 0.0)) return 1.0;
  return std::max(1.0, footprint.fragments / footprint.area);
}

double fragmentOpacity(double opacity, double fragments) {
  if (!(fragments > 1.0) || opacity >= 1.0) return opacity;
  // Opacity 0.5 over 2 fragments gives 0.293 each: 0.707 squared lets half through.
  return 1.0 - std::pow(1.0 - opacity, 1.0 / fragments);
}

}  // namespace scene3d
