// The acquisition geometry and the Monte Carlo preview in the 3-D view: the
// detector screen, the field-of-view pyramid and the photon tracks. Nothing
// here renders.

#include <vtkCellArray.h>
#include <vtkFloatArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>

#include <initializer_list>

#include "common/core/Log.h"
#include "interface/viewers/scene3d/Viewer3D_V2.h"

namespace {

using CellIds = std::initializer_list<vtkIdType>;

// A poly data of the given points (widened to double) and cells, drawn by a new actor.
vtkSmartPointer<vtkActor> meshActor(const std::vector<glm::vec3>& points, std::initializer_list<CellIds> cells,
                                    bool lines, vtkSmartPointer<vtkPolyData>* dataOut = nullptr) {
  vtkNew<vtkPoints> vtkpoints;
  vtkpoints->SetDataTypeToDouble();
  for (const glm::vec3& p : points)
    vtkpoints->InsertNextPoint(static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
  vtkNew<vtkCellArray> cellArray;
  for (const CellIds& ids : cells) cellArray->InsertNextCell(ids);
  auto data = vtkSmartPointer<vtkPolyData>::New();
  data->SetPoints(vtkpoints);
  if (lines)
    data->SetLines(cellArray);
  else
    data->SetPolys(cellArray);
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputData(data);
  auto actor = vtkSmartPointer<vtkActor>::New();
  actor->SetMapper(mapper);
  if (dataOut) *dataOut = data;
  return actor;
}

}  // namespace

void Viewer3D_V2::setScreen(const glm::vec3& centre, const glm::vec3& u, const glm::vec3& v, float width,
                            float height, const glm::vec4& color) {
  screen_ = ScreenRectangle{centre, u, v, width, height};
  screenColor_ = color;
  updateFieldOfView();
  updateScreen();
}

void Viewer3D_V2::setSourcePosition(const glm::vec3& position) {
  sourcePosition_ = position;
  updateFieldOfView();
}

void Viewer3D_V2::setFieldOfViewColor(const glm::vec4& rgba) {
  fieldOfViewColor_ = rgba;
  updateFieldOfView();
}

void Viewer3D_V2::setScreenImage(MemoryImagePtr image) {
  screenImage_ = std::move(image);
  screenTexture_ = nullptr;
  screenImageReported_ = false;
}

void Viewer3D_V2::setScreenContrast(double low, double high) {
  contrastLow_ = low;
  contrastHigh_ = high;
  screenTexture_ = nullptr;
}

void Viewer3D_V2::clearScreenImage() { setScreenImage(nullptr); }

// The texture of the current image and contrast; null (and one log line per
// image) when the image cannot be shown.
vtkSmartPointer<vtkTexture> Viewer3D_V2::screenTexture() {
  if (!screenImage_) return nullptr;
  if (screenTexture_) return screenTexture_;
  const std::string unusable = unusableScreenImageReason(screenImage_.get());
  if (!unusable.empty()) {
    if (!screenImageReported_)
      KVR_LOG(warning) << "The 3-D view does not show the image on the detector screen: " << unusable;
    screenImageReported_ = true;
    return nullptr;
  }
  screenTexture_ = vtkSmartPointer<vtkTexture>::New();
  screenTexture_->SetInputData(screenTextureImage(*screenImage_, contrastLow_, contrastHigh_));
  return screenTexture_;
}

void Viewer3D_V2::updateScreen() {
  if (screenActor_) sceneRenderer_->RemoveActor(screenActor_);
  const auto corners = screen_.corners();
  vtkSmartPointer<vtkPolyData> screenData;
  screenActor_ = meshActor({corners.begin(), corners.end()}, {{0, 1, 3}, {1, 2, 3}}, false, &screenData);
  if (vtkSmartPointer<vtkTexture> texture = screenTexture()) {
    // Image column x runs along +u and row y along +v, row 0 on the edge P3-P2.
    vtkNew<vtkFloatArray> coordinates;
    coordinates->SetName("TextureCoordinates");
    coordinates->SetNumberOfComponents(2);
    const float st[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    for (const float* corner : st) coordinates->InsertNextTuple(corner);
    screenData->GetPointData()->SetTCoords(coordinates);
    screenActor_->SetTexture(texture);
  } else {
    screenActor_->GetProperty()->SetColor(screenColor_.r, screenColor_.g, screenColor_.b);
  }
  screenActor_->GetProperty()->SetOpacity(screenColor_.a);
  sceneRenderer_->AddActor(screenActor_);
}

// A pyramid without base from the source to the screen corners: translucent
// faces in the field-of-view colour and white edges.
void Viewer3D_V2::updateFieldOfView() {
  if (fieldOfViewFaces_) sceneRenderer_->RemoveActor(fieldOfViewFaces_);
  if (fieldOfViewEdges_) sceneRenderer_->RemoveActor(fieldOfViewEdges_);
  const auto corners = screen_.corners();
  const std::vector<glm::vec3> points{sourcePosition_, corners[0], corners[1], corners[2], corners[3]};

  fieldOfViewEdges_ = meshActor(points, {{0, 1}, {0, 2}, {0, 3}, {0, 4}}, true);
  fieldOfViewEdges_->GetProperty()->SetColor(1.0, 1.0, 1.0);
  sceneRenderer_->AddActor(fieldOfViewEdges_);

  fieldOfViewFaces_ = meshActor(points, {{1, 0, 2}, {2, 0, 3}, {3, 0, 4}, {1, 4, 0}}, false);
  fieldOfViewFaces_->GetProperty()->SetColor(fieldOfViewColor_.r, fieldOfViewColor_.g, fieldOfViewColor_.b);
  fieldOfViewFaces_->GetProperty()->SetOpacity(fieldOfViewColor_.a);
  sceneRenderer_->AddActor(fieldOfViewFaces_);
}

void Viewer3D_V2::drawPoint(const glm::vec3& position, const glm::vec3& color) { tracks_->addPoint(position, color); }

void Viewer3D_V2::drawSegment(const glm::vec3& start, const glm::vec3& end, const glm::vec3& color) {
  tracks_->addSegment(start, end, color);
}

void Viewer3D_V2::clearPoints() { tracks_->clearPoints(); }

void Viewer3D_V2::clearSegments() { tracks_->clearSegments(); }
