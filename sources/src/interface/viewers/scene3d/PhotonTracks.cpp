#include "interface/viewers/scene3d/PhotonTracks.h"

#include "common/core/Log.h"

#include <vtkCellData.h>
#include <vtkGlyph3DMapper.h>
#include <vtkPointData.h>
#include <vtkPolyDataMapper.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

unsigned char colorByte(float fraction) {
  if (!(fraction > 0.0f)) return 0;  // NaN too
  return static_cast<unsigned char>(std::lround(std::min(fraction, 1.0f) * 255.0f));
}

}  // namespace

PhotonTracks::Layer PhotonTracks::makeLayer() {
  Layer layer{vtkSmartPointer<vtkPoints>::New(), vtkSmartPointer<vtkUnsignedCharArray>::New(),
              vtkSmartPointer<vtkPolyData>::New(), vtkSmartPointer<vtkActor>::New()};
  layer.colors->SetNumberOfComponents(3);
  layer.colors->SetName("Colors");
  layer.data->SetPoints(layer.points);
  return layer;
}

PhotonTracks::PhotonTracks(vtkRenderer* renderer)
    : points_(makeLayer()), segments_(makeLayer()), lines_(vtkSmartPointer<vtkCellArray>::New()) {
  points_.data->GetPointData()->SetScalars(points_.colors);
  vtkNew<vtkSphereSource> sphere;
  sphere->SetRadius(pointRadius);
  // A tenth of a millimetre is a few pixels wide: 48 facets instead of the
  // default 112 keep ten thousand points at less than half the drawing time.
  sphere->SetThetaResolution(6);
  sphere->SetPhiResolution(5);
  vtkNew<vtkGlyph3DMapper> pointsMapper;
  pointsMapper->SetInputData(points_.data);
  pointsMapper->SetSourceConnection(sphere->GetOutputPort());
  // The colours are the point scalars: they must neither scale nor orient the spheres.
  pointsMapper->ScalingOff();
  pointsMapper->OrientOff();
  pointsMapper->SetScalarModeToUsePointData();
  pointsMapper->SetColorModeToDirectScalars();
  points_.actor->SetMapper(pointsMapper);

  segments_.data->SetLines(lines_);
  segments_.data->GetCellData()->SetScalars(segments_.colors);
  vtkNew<vtkPolyDataMapper> segmentsMapper;
  segmentsMapper->SetInputData(segments_.data);
  segmentsMapper->SetScalarModeToUseCellData();
  segmentsMapper->SetColorModeToDirectScalars();
  segments_.actor->SetMapper(segmentsMapper);

  // A photon that left the set-up may end a kilometre away: the tracks take
  // no part in the bounds of the scene (the view's framing and the set-up's
  // clipping range); the view widens its range towards them on its own.
  points_.actor->UseBoundsOff();
  segments_.actor->UseBoundsOff();
  updateVisibility();
  renderer->AddActor(points_.actor);
  renderer->AddActor(segments_.actor);
}

void PhotonTracks::appendColor(Layer& layer, const glm::vec3& color) {
  layer.colors->InsertNextTypedTuple(std::array<unsigned char, 3>{colorByte(color.r), colorByte(color.g),
                                                                   colorByte(color.b)}
                                         .data());
  layer.points->Modified();
  layer.colors->Modified();
  layer.data->Modified();
}

void PhotonTracks::addPoint(const glm::vec3& position, const glm::vec3& color) {
  points_.points->InsertNextPoint(position.x, position.y, position.z);
  appendColor(points_, color);
  updateVisibility();
}

void PhotonTracks::addSegment(const glm::vec3& start, const glm::vec3& end, const glm::vec3& color) {
  const glm::dvec3 from(start), to(end);
  const double length = glm::length(to - from);
  if (!std::isfinite(length) || !(glm::length(from) <= farthest)) {
    KVR_LOG(warning) << "A photon track from (" << start.x << ", " << start.y << ", " << start.z << ") to (" << end.x
                     << ", " << end.y << ", " << end.z << ") is not drawn: it lies beyond " << farthest << " m";
    return;
  }
  const glm::dvec3 drawnEnd = length > farthest ? from + (to - from) * (farthest / length) : to;
  const vtkIdType first = segments_.points->InsertNextPoint(from.x, from.y, from.z);
  const vtkIdType second = segments_.points->InsertNextPoint(drawnEnd.x, drawnEnd.y, drawnEnd.z);
  const vtkIdType ids[2] = {first, second};
  lines_->InsertNextCell(2, ids);
  lines_->Modified();
  appendColor(segments_, color);
  updateVisibility();
}

void PhotonTracks::clearLayer(Layer& layer) {
  layer.points->Initialize();
  layer.colors->Initialize();
  layer.colors->SetNumberOfComponents(3);
  layer.points->Modified();
  layer.colors->Modified();
  layer.data->Modified();
}

void PhotonTracks::clearPoints() {
  clearLayer(points_);
  updateVisibility();
}

void PhotonTracks::clearSegments() {
  lines_->Initialize();
  lines_->Modified();
  clearLayer(segments_);
  updateVisibility();
}

void PhotonTracks::setShown(bool shown) {
  shown_ = shown;
  updateVisibility();
}

std::size_t PhotonTracks::pointCount() const { return static_cast<std::size_t>(points_.points->GetNumberOfPoints()); }

std::size_t PhotonTracks::segmentCount() const { return static_cast<std::size_t>(lines_->GetNumberOfCells()); }

// An empty layer stays out of the drawing and of every bounds computation.
void PhotonTracks::updateVisibility() {
  points_.actor->SetVisibility(shown_ && pointCount() > 0);
  segments_.actor->SetVisibility(shown_ && segmentCount() > 0);
}
