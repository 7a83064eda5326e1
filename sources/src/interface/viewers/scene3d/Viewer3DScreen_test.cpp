// The detector screen (plain or textured), the field-of-view pyramid and the
// photon tracks that the Monte Carlo preview sends over the event bus.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <vtkCamera.h>
#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkIdList.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>

#include <glm/gtc/type_ptr.hpp>

#include <limits>
#include <thread>
#include <vector>

#include "common/core/Log.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/testing/Screenshot.h"
#include "interface/viewers/scene3d/Viewer3DTestSupport_test.h"

namespace {

using namespace scene3d::test;

using Viewer3DScreen = ViewerTest;

// The 0.5 and 1.0 channels are exact in binary, so tests compare them with plain double literals.
// The alpha 0.8f is not, so opacity is compared with the float 0.8f widened to double.
const glm::vec4 kScreenColor{0.5f, 0.5f, 1.0f, 0.8f};

// The actor must already have a mapper with an input. SafeDownCast gives null when that input is
// not poly data, and callers dereference the result unchecked.
vtkPolyData* dataOf(vtkActor* actor) { return vtkPolyData::SafeDownCast(actor->GetMapper()->GetInput()); }

// Copies the cells into plain vectors, in stored order, so a whole connectivity table compares by
// value. GetNextCell refills the same id list on each pass, hence the copy before moving on.
std::vector<std::vector<vtkIdType>> cellsOf(vtkCellArray* cells) {
  std::vector<std::vector<vtkIdType>> out;
  vtkNew<vtkIdList> ids;
  for (cells->InitTraversal(); cells->GetNextCell(ids);) {
    out.emplace_back();
    for (vtkIdType i = 0; i < ids->GetNumberOfIds(); ++i) out.back().push_back(ids->GetId(i));
  }
  return out;
}

// GetPoint returns a pointer into storage that the next call may overwrite, so the three
// coordinates are copied out at once.
glm::dvec3 pointOf(vtkPolyData* data, vtkIdType id) { return glm::make_vec3(data->GetPoint(id)); }

// A 4 x 2 screen at z = 1 facing -Z, and a source 2 below it.
void setUpGeometry(Viewer3D_V2& viewer) {
  // Half the size along each axis gives P0 = centre - 2u + 1v = (-2, 1, 1), then P1 (2, 1, 1), P2
  // (2, -1, 1) and P3 (-2, -1, 1). This call builds the screen and the pyramid; the next two
  // rebuild just the pyramid.
  viewer.setScreen({0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 4.0f, 2.0f, kScreenColor);
  viewer.setSourcePosition({0.0f, 0.0f, -1.0f});
  viewer.setFieldOfViewColor({0.9f, 0.8f, 0.7f, 0.05f});
}

// Values are listed row by row, columns running fastest, and are written in one run from the start
// of row 0. There must be no more than columns x rows of them, as the copy checks no bound.
MemoryImagePtr floatImage(std::size_t columns, std::size_t rows, const std::vector<float>& values) {
  MemoryImagePtr image = allocateMemoryImage(ImageDataType::Float32, columns, rows, 1);
  std::copy(values.begin(), values.end(), image->rowPtr<float>(0, 0));
  return image;
}

TEST_F(Viewer3DScreen, APlainScreenIsTwoTrianglesInTheScreenColour) {
  setUpGeometry(*viewer);
  // The smart pointer keeps this actor alive after updateScreen() replaces it, so the last check
  // can still ask the renderer about it.
  const vtkSmartPointer<vtkActor> screen = viewer->screenActor();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(viewer->sceneRenderer()->HasViewProp(screen));
  vtkPolyData* data = dataOf(screen);
  ASSERT_EQ(data->GetNumberOfPoints(), 4);
  const glm::dvec3 corners[4] = {{-2, 1, 1}, {2, 1, 1}, {2, -1, 1}, {-2, -1, 1}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pointOf(data, i), corners[i]) << "P" << i;
  EXPECT_EQ(cellsOf(data->GetPolys()), (std::vector<std::vector<vtkIdType>>{{0, 1, 3}, {1, 2, 3}}));
  EXPECT_EQ(screen->GetTexture(), nullptr);
  EXPECT_EQ(glm::make_vec3(screen->GetProperty()->GetColor()), glm::dvec3(0.5, 0.5, 1.0));
  EXPECT_DOUBLE_EQ(screen->GetProperty()->GetOpacity(), 0.8f);

  // Rebuilt, not added twice.
  const int props = propCount(viewer->sceneRenderer());
  // The old actor is removed before its successor is added, so the prop count stays the same while
  // the earlier actor is gone.
  viewer->updateScreen();
  EXPECT_EQ(propCount(viewer->sceneRenderer()), props);
  EXPECT_FALSE(viewer->sceneRenderer()->HasViewProp(screen));
}

TEST_F(Viewer3DScreen, AnImageTexturesTheScreenFromTheNextUpdate) {
  setUpGeometry(*viewer);
  // Columns along +u, rows along +v: row 0 on the edge P3-P2.
  viewer->setScreenImage(floatImage(3, 2, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, std::nanf("")}));
  // Both setters merely store their values and drop the cached texture. The actor in the scene
  // stays plain until updateScreen() builds another.
  viewer->setScreenContrast(1.0, 3.0);
  EXPECT_EQ(viewer->screenActor()->GetTexture(), nullptr);

  viewer->refresh();
  vtkActor* screen = viewer->screenActor();
  ASSERT_NE(screen->GetTexture(), nullptr);
  // The t coordinate is 1 at P0 and P1 and 0 at P2 and P3, which puts row 0 on the lower edge when
  // +v points up.
  vtkDataArray* st = dataOf(screen)->GetPointData()->GetTCoords();
  ASSERT_NE(st, nullptr);
  EXPECT_STREQ(st->GetName(), "TextureCoordinates");
  const double expectedSt[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(st->GetComponent(i, 0), expectedSt[i][0]) << "P" << i;
    EXPECT_EQ(st->GetComponent(i, 1), expectedSt[i][1]) << "P" << i;
  }
  EXPECT_DOUBLE_EQ(screen->GetProperty()->GetOpacity(), 0.8f);

  auto* texture = vtkImageData::SafeDownCast(screen->GetTexture()->GetInputDataObject(0, 0));
  ASSERT_NE(texture, nullptr);
  // Below low, low, between, high, above high, NaN.
  const int greys[2][3] = {{0, 0, 127}, {255, 255, 0}};
  // With contrast 1 to 3 the value 2 maps to (2 - 1) / (3 - 1) * 255 = 127.5, and the fraction is
  // dropped to 127. Values outside the range clamp to 0 or 255, and NaN becomes 0.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(texture->GetScalarComponentAsDouble(x, y, 0, 0), greys[y][x]) << "column " << x << ", row " << y;

  // A new contrast is used from the next update.
  viewer->setScreenContrast(0.0, 4.0);
  viewer->updateScreen();
  texture = vtkImageData::SafeDownCast(viewer->screenActor()->GetTexture()->GetInputDataObject(0, 0));
  // Column 1 of row 0 holds 1, so contrast 0 to 4 gives 1 / 4 * 255 = 63.75, stored as 63.
  EXPECT_EQ(texture->GetScalarComponentAsDouble(1, 0, 0, 0), 63.0);

  // New pixels in the same image show once it is given again.
  MemoryImagePtr image = floatImage(3, 2, {4.0f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f});
  viewer->setScreenImage(image);
  viewer->updateScreen();
  image->rowPtr<float>(0, 0)[0] = 0.0f;
  // The pointer is unchanged, but setScreenImage() drops the cached texture without comparing
  // images. Without this call updateScreen() would reuse the grey levels made before the pixel was
  // edited.
  viewer->setScreenImage(image);
  viewer->updateScreen();
  texture = vtkImageData::SafeDownCast(viewer->screenActor()->GetTexture()->GetInputDataObject(0, 0));
  EXPECT_EQ(texture->GetScalarComponentAsDouble(0, 0, 0, 0), 0.0);
  EXPECT_EQ(texture->GetScalarComponentAsDouble(1, 0, 0, 0), 255.0);

  // Without the image the screen is plain again.
  viewer->clearScreenImage();
  viewer->updateScreen();
  EXPECT_EQ(viewer->screenActor()->GetTexture(), nullptr);
  EXPECT_EQ(glm::make_vec3(viewer->screenActor()->GetProperty()->GetColor()), glm::dvec3(0.5, 0.5, 1.0));
}

TEST_F(Viewer3DScreen, AnImageThatIsNotFloatOrHasNoPixelsIsNotUsedAndSaidOnce) {
  setUpGeometry(*viewer);
  // Captures the log from here on, so the record counts below show how often the view complained.
  kvr::log::CaptureSink log;
  // No voxels behind it: reading it would crash.
  auto int16 = std::make_shared<MemoryImage>();
  int16->type = ImageDataType::Int16;
  int16->sizeX = int16->sizeY = int16->sizeZ = 64;
  viewer->setScreenImage(int16);
  // The texture stays null for an unusable image, so the second refresh tests the image again. The
  // reported flag set by the first one is what keeps the log at one record.
  viewer->refresh();
  viewer->refresh();
  EXPECT_EQ(viewer->screenActor()->GetTexture(), nullptr);
  EXPECT_EQ(glm::make_vec3(viewer->screenActor()->GetProperty()->GetColor()), glm::dvec3(0.5, 0.5, 1.0));
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_NE(log.records()[0].message.find("not float32"), std::string::npos) << log.records()[0].message;

  // sizeY keeps its default, which leaves the image without rows. The type is float32 here, so the
  // refusal has to come from the size and not from the type.
  auto noRows = std::make_shared<MemoryImage>();
  noRows->type = ImageDataType::Float32;
  noRows->sizeX = 64;
  noRows->sizeZ = 1;
  // Giving another image resets the reported flag, so a second record is due, again just one for
  // two updates.
  viewer->setScreenImage(noRows);
  viewer->updateScreen();
  viewer->updateScreen();
  EXPECT_EQ(viewer->screenActor()->GetTexture(), nullptr);
  ASSERT_EQ(log.records().size(), 2u);
  EXPECT_NE(log.records()[1].message.find("no pixels"), std::string::npos) << log.records()[1].message;
}

TEST_F(Viewer3DScreen, TheFieldOfViewIsAPyramidWithoutBaseFromTheSource) {
  setUpGeometry(*viewer);
  const vtkSmartPointer<vtkActor> edges = viewer->fieldOfViewEdgesActor();
  const vtkSmartPointer<vtkActor> faces = viewer->fieldOfViewFacesActor();
  ASSERT_NE(edges, nullptr);
  ASSERT_NE(faces, nullptr);
  EXPECT_TRUE(viewer->sceneRenderer()->HasViewProp(edges));
  EXPECT_TRUE(viewer->sceneRenderer()->HasViewProp(faces));

  // Point 0 is the source, the apex; points 1 to 4 are the screen corners P0 to P3. Both actors
  // are built from this same list.
  const glm::dvec3 points[5] = {{0, 0, -1}, {-2, 1, 1}, {2, 1, 1}, {2, -1, 1}, {-2, -1, 1}};
  for (vtkActor* actor : {edges.GetPointer(), faces.GetPointer()})
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pointOf(dataOf(actor), i), points[i]) << "point " << i;
  EXPECT_EQ(cellsOf(dataOf(edges)->GetLines()), (std::vector<std::vector<vtkIdType>>{{0, 1}, {0, 2}, {0, 3}, {0, 4}}));
  // Each triangle joins the apex 0 to two neighbouring corners. No cell consists of corners alone,
  // which is what leaves the base open.
  EXPECT_EQ(cellsOf(dataOf(faces)->GetPolys()),
            (std::vector<std::vector<vtkIdType>>{{1, 0, 2}, {2, 0, 3}, {3, 0, 4}, {1, 4, 0}}));
  EXPECT_EQ(glm::make_vec3(edges->GetProperty()->GetColor()), glm::dvec3(1.0));
  // 0.9f, 0.8f and 0.7f are not exact, so the expected colour is built in float and then widened,
  // as the actor's was.
  EXPECT_EQ(glm::make_vec3(faces->GetProperty()->GetColor()), glm::dvec3(glm::vec3(0.9f, 0.8f, 0.7f)));
  EXPECT_DOUBLE_EQ(faces->GetProperty()->GetOpacity(), 0.05f);

  // Each setter rebuilds both actors.
  viewer->setSourcePosition({0.0f, 0.0f, -3.0f});
  // The smart pointers above keep the replaced actors alive for this question. The new apex then
  // shows that the rebuild used the moved source.
  EXPECT_FALSE(viewer->sceneRenderer()->HasViewProp(edges));
  EXPECT_EQ(pointOf(dataOf(viewer->fieldOfViewFacesActor()), 0), glm::dvec3(0, 0, -3));
}

TEST_F(Viewer3DScreen, AScreenWithoutWidthOrHeightDrawsWithoutFailing) {
  ASSERT_TRUE(showViewer(*viewer));
  viewer->addObjectSample(sampleOf({"cube_1mm.stl"}));
  viewer->setSourcePosition({0.0f, 0.0f, -0.01f});
  // An image is set so that the collapsed rectangles also go through the textured path, not just
  // the plain one.
  viewer->setScreenImage(floatImage(2, 2, {0.0f, 1.0f, 2.0f, 3.0f}));
  for (const glm::vec2& size : {glm::vec2(0.01f, 0.0f), glm::vec2(0.0f, 0.01f), glm::vec2(0.0f)}) {
    viewer->setScreen({0.0f, 0.0f, 0.01f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, size.x, size.y, kScreenColor);
    // Fits the camera again with the collapsed screen and pyramid in the scene. A frame of one
    // single colour afterwards would mean that nothing visible was drawn.
    viewer->setPredefinedView(PredefinedView::Isometric);
    EXPECT_FALSE(kvr::test::isUniform(frame(*viewer)));
  }
}

TEST_F(Viewer3DScreen, TracksFromAWorkerThreadArriveQueuedAndShowAtTheNextRefresh) {
  ASSERT_TRUE(showViewer(*viewer));
  viewer->setBackgroundColors(Qt::black, Qt::black);
  viewer->addObjectSample(sampleOf({"cube_1mm.stl"}));
  viewer->setPredefinedView(PredefinedView::XY);
  const auto yellow = [](QRgb p) { return qRed(p) > 150 && qGreen(p) > 150 && qBlue(p) < 90; };
  // Taken before any track exists, so yellow pixels from other props in the view are not credited
  // to the track.
  const int yellowBefore = countPixels(frame(*viewer), yellow);
  // Delivers what the set-up left in the queue before the counter starts, so the renders counted
  // later belong to the tracks.
  QCoreApplication::processEvents();
  RenderCounter renders(viewer->sceneRenderer());

  // Across the whole view, in front of the cube.
  const glm::vec3 start(-0.01f, 0.0003f, 0.001f);
  const glm::vec3 end(0.01f, 0.0003f, 0.001f);
  std::thread worker([&] {
    WorldAccessor::notifyDrawSegment(start, end, {1.0f, 1.0f, 0.0f});
    WorldAccessor::notifyDrawPoint(end, {1.0f, 1.0f, 0.0f});
  });
  // After the join both notifications have returned. Empty lists at this point therefore mean the
  // calls were queued for the viewer's thread, not run on the worker's.
  worker.join();
  // Nothing was drawn on the worker's thread.
  EXPECT_EQ(viewer->photonTracks().segmentCount(), 0u);
  EXPECT_EQ(viewer->photonTracks().pointCount(), 0u);

  QCoreApplication::processEvents();
  ASSERT_EQ(viewer->photonTracks().segmentCount(), 1u);
  EXPECT_EQ(viewer->photonTracks().pointCount(), 1u);
  vtkPolyData* segments = viewer->photonTracks().segmentsData();
  EXPECT_EQ(pointOf(segments, 0), glm::dvec3(start));
  EXPECT_EQ(pointOf(segments, 1), glm::dvec3(end));
  // Receiving tracks changes the data without rendering. The refresh below accounts for the single
  // render, however many tracks came in before it.
  EXPECT_EQ(renders.count(), 0);

  WorldAccessor::notifyRefresh3D();
  EXPECT_EQ(renders.count(), 1);
  EXPECT_GT(countPixels(frame(*viewer), yellow), yellowBefore + 100);
}

TEST_F(Viewer3DScreen, TracksStayOutOfTheViewResetAndShowAgainAfterIt) {
  // The same view of the same sample, once with a track a thousand times
  // longer than the sample and once without.
  Viewer3D_V2 withoutTracks;
  for (Viewer3D_V2* v : {viewer.get(), &withoutTracks}) v->addObjectSample(sampleOf({"cube_1mm.stl"}));
  // The track is 1 long against a cube of 0.001, so a fit that included it would move the camera
  // far beyond the 0.01 allowed below.
  viewer->drawSegment({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f});
  viewer->drawPoint({1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f});
  for (Viewer3D_V2* v : {viewer.get(), &withoutTracks}) v->setPredefinedView(PredefinedView::Isometric);

  const double distance = viewer->sceneRenderer()->GetActiveCamera()->GetDistance();
  EXPECT_DOUBLE_EQ(distance, withoutTracks.sceneRenderer()->GetActiveCamera()->GetDistance());
  EXPECT_LT(distance, 0.01);
  // Staying out of the fit must not leave the tracks hidden once the reset is over.
  EXPECT_TRUE(viewer->photonTracks().segmentsActor()->GetVisibility());
  EXPECT_TRUE(viewer->photonTracks().pointsActor()->GetVisibility());
}

TEST_F(Viewer3DScreen, AViewResetDependsOnlyOnTheScene) {
  // The triad's size follows the camera distance; it must not feed back into the fit.
  viewer->addObjectSample(sampleOf({"cube_1mm.stl"}));
  viewer->setPredefinedView(PredefinedView::XY);
  const double first = viewer->sceneRenderer()->GetActiveCamera()->GetDistance();
  // The same call again, now starting from a triad sized by the first fit. If the triad counted in
  // the bounds, the second distance would differ.
  viewer->setPredefinedView(PredefinedView::XY);
  EXPECT_DOUBLE_EQ(viewer->sceneRenderer()->GetActiveCamera()->GetDistance(), first);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(viewer->arrowActor(i)->GetVisibility());
}

TEST_F(Viewer3DScreen, ClearOperationsEmptyOneListEach) {
  // Clearing lists that are still empty must be harmless.
  viewer->clearPoints();
  viewer->clearSegments();
  viewer->drawPoint({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
  viewer->drawPoint({0.001f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
  viewer->drawSegment({0.0f, 0.0f, 0.0f}, {0.001f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
  EXPECT_EQ(viewer->photonTracks().pointCount(), 2u);
  EXPECT_EQ(viewer->photonTracks().segmentCount(), 1u);
  viewer->clearPoints();
  EXPECT_EQ(viewer->photonTracks().pointCount(), 0u);
  EXPECT_EQ(viewer->photonTracks().segmentCount(), 1u);
  viewer->clearSegments();
  EXPECT_EQ(viewer->photonTracks().segmentCount(), 0u);
}

// A photon that leaves the set-up may fly on for ever: a track of the
// largest float drawn with the others must leave them drawn (line coordinates
// that far take every other line's precision). The track is cut far beyond
// anything in sight instead.
TEST_F(Viewer3DScreen, AFarTrackLeavesTheOthersDrawn) {
  ASSERT_TRUE(showViewer(*viewer));
  viewer->setBackgroundColors(Qt::black, Qt::black);
  viewer->addObjectSample(sampleOf({"cube_1mm.stl"}));
  // The set-up reaches in front of the cube, where the tracks go.
  viewer->setScreen({0.0f, 0.0f, -0.01f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.03f, 0.03f, kScreenColor);
  viewer->setSourcePosition({0.0f, 0.0f, 0.01f});
  viewer->setPredefinedView(PredefinedView::XY);
  const auto yellow = [](QRgb p) { return qRed(p) > 150 && qGreen(p) > 150 && qBlue(p) < 90; };
  const glm::vec3 colour(1.0f, 1.0f, 0.0f);
  viewer->drawSegment({-0.01f, 0.0003f, 0.001f}, {0.01f, 0.0003f, 0.001f}, colour);
  WorldAccessor::notifyRefresh3D();
  const int across = countPixels(frame(*viewer), yellow);
  // Makes sure the lone track is really visible; otherwise the comparisons in the loop would prove
  // little.
  ASSERT_GT(across, 100);
  for (const float far : {1e3f, 1e10f, std::numeric_limits<float>::max()}) {
    SCOPED_TRACE(far);
    viewer->clearSegments();
    viewer->drawSegment({-0.01f, 0.0003f, 0.001f}, {0.01f, 0.0003f, 0.001f}, colour);
    // This track lies at y = -0.0003, clear of the other at +0.0003, and starts at x = 0 instead
    // of -0.01, so it covers less of the view.
    viewer->drawSegment({0.0f, -0.0003f, 0.001f}, {far, -0.0003f, 0.001f}, colour);
    WorldAccessor::notifyRefresh3D();
    // The count must exceed that of the near track alone. If the far track spoiled the near one or
    // vanished itself, the total would not rise above it.
    EXPECT_GT(countPixels(frame(*viewer), yellow), across) << "both tracks";
  }
}

}  // namespace
