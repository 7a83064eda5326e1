// Photon points and segments gathered in two shared poly data: their
// geometry, colours, clearing and visibility. Nothing is drawn here.

#include <gtest/gtest.h>

#include <vtkCellData.h>
#include <vtkGlyph3DMapper.h>
#include <vtkIdList.h>
#include <vtkPointData.h>
#include <vtkRenderer.h>

#include <cmath>
#include <limits>

#include <glm/vec3.hpp>

#include "common/core/Log.h"

#include "interface/viewers/scene3d/PhotonTracks.h"

namespace {

// Each test gets a fresh fixture with empty layers. The renderer is declared before the tracks
// because members are built in that order, and the PhotonTracks constructor adds its actors to it.
struct Tracks : ::testing::Test {
  vtkSmartPointer<vtkRenderer> renderer = vtkSmartPointer<vtkRenderer>::New();
  PhotonTracks tracks{renderer};
};

// Reads one colour tuple through VTK's double interface, which holds byte values exactly. The ints
// let a failed comparison print numbers instead of characters.
std::array<int, 3> colorAt(vtkDataArray* colors, vtkIdType i) {
  double c[3];
  colors->GetTuple(i, c);
  return {static_cast<int>(c[0]), static_cast<int>(c[1]), static_cast<int>(c[2])};
}

TEST_F(Tracks, BothLayersAreInTheRendererAndHiddenWhileEmpty) {
  EXPECT_TRUE(renderer->HasViewProp(tracks.pointsActor()));
  EXPECT_TRUE(renderer->HasViewProp(tracks.segmentsActor()));
  // The constructor ends its set-up with updateVisibility, so both actors are already hidden
  // before anything is added.
  EXPECT_FALSE(tracks.pointsActor()->GetVisibility());
  EXPECT_FALSE(tracks.segmentsActor()->GetVisibility());
  EXPECT_EQ(tracks.pointCount(), 0u);
  EXPECT_EQ(tracks.segmentCount(), 0u);
}

TEST_F(Tracks, SegmentsKeepTheirEndsAndColoursInDrawingOrder) {
  tracks.addSegment({0.0f, 0.0f, -0.1f}, {0.001f, 0.002f, 0.0f}, {1.0f, 0.0f, 0.0f});
  tracks.addSegment({0.001f, 0.002f, 0.0f}, {0.0f, 0.0f, 0.05f}, {0.0f, 0.5f, 1.0f});
  ASSERT_EQ(tracks.segmentCount(), 2u);
  vtkPolyData* data = tracks.segmentsData();
  ASSERT_EQ(data->GetNumberOfLines(), 2);
  vtkNew<vtkIdList> ids;
  // Cell 1 is the second segment. Segments share no points even where they touch: each appends its
  // own two, so this cell refers to points 2 and 3.
  data->GetCellPoints(1, ids);
  ASSERT_EQ(ids->GetNumberOfIds(), 2);
  double start[3];
  double end[3];
  data->GetPoint(ids->GetId(0), start);
  data->GetPoint(ids->GetId(1), end);
  EXPECT_NEAR(start[0], 0.001, 1e-9);
  EXPECT_NEAR(start[1], 0.002, 1e-9);
  EXPECT_NEAR(end[2], 0.05, 1e-9);
  // One colour per segment, as bytes.
  vtkDataArray* colors = data->GetCellData()->GetScalars();
  ASSERT_NE(colors, nullptr);
  EXPECT_EQ(colorAt(colors, 0), (std::array<int, 3>{255, 0, 0}));
  // The green value 0.5 gives 127.5, which lround takes away from zero to 128.
  EXPECT_EQ(colorAt(colors, 1), (std::array<int, 3>{0, 128, 255}));
  EXPECT_TRUE(tracks.segmentsActor()->GetVisibility());
}

// A photon that flew off (to the largest float, or beyond) is cut at
// `farthest` along its way; one that starts out there, or is not finite, is
// left out and logged. The others stay as they came.
TEST_F(Tracks, FarSegmentsAreCutAtTheFarthestDrawnAndUnreachableOnesLeftOut) {
  const float huge = std::numeric_limits<float>::max();
  const float inf = std::numeric_limits<float>::infinity();
  // The cut is measured from the segment's start, so the row starting at x = 0.01 ends at
  // 10000.01. The aslant row keeps its direction: each axis gets 10000 / sqrt(2), about 7071.07.
  // Lengths are taken in double, where the square of the largest float still fits; only the
  // infinite end gives a length that is not finite.
  const struct {
    const char* name;
    glm::vec3 start, end;
    bool drawn;
    glm::dvec3 drawnEnd;
  } rows[] = {
      {"within reach", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5000.0f}, true, {0.0, 0.0, 5000.0}},
      {"to the largest float", {0.01f, 0.0f, 0.0f}, {huge, 0.0f, 0.0f}, true, {0.01 + PhotonTracks::farthest, 0.0, 0.0}},
      {"aslant to the largest float", {0.0f, 0.0f, 0.0f}, {huge, huge, 0.0f}, true,
       {PhotonTracks::farthest / std::sqrt(2.0), PhotonTracks::farthest / std::sqrt(2.0), 0.0}},
      {"to infinity", {0.0f, 0.0f, 0.0f}, {inf, 0.0f, 0.0f}, false, {}},
      {"from the largest float", {huge, 0.0f, 0.0f}, {huge, 1.0f, 0.0f}, false, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Emptying the layer first makes the row's segment the only one, so its end is point 1 below.
    tracks.clearSegments();
    kvr::log::CaptureSink log;
    tracks.addSegment(row.start, row.end, {1.0f, 1.0f, 0.0f});
    EXPECT_EQ(log.contains("is not drawn"), !row.drawn);
    ASSERT_EQ(tracks.segmentCount(), row.drawn ? 1u : 0u);
    // A refused segment appends no points either, so there is no point 1 to read.
    if (!row.drawn) continue;
    double end[3];
    tracks.segmentsData()->GetPoint(1, end);
    // The points are stored as floats, whose spacing near 10000 is about 0.00098; the tolerance
    // leaves room for that rounding.
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(end[axis], row.drawnEnd[axis], 1e-3) << axis;
  }
}

TEST_F(Tracks, PointsAreSpheresOfATenthOfAMillimetreInTheirColours) {
  tracks.addPoint({0.001f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  // Colours outside 0..1 (or NaN) are clamped, not wrapped.
  tracks.addPoint({0.0f, 0.0f, 0.0f}, {2.0f, -1.0f, std::nanf("")});
  ASSERT_EQ(tracks.pointCount(), 2u);
  vtkDataArray* colors = tracks.pointsData()->GetPointData()->GetScalars();
  EXPECT_EQ(colorAt(colors, 0), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(colorAt(colors, 1), (std::array<int, 3>{255, 0, 0}));

  // The colours must not scale the spheres: both have the radius (within the
  // facets of the sphere's tessellation).
  auto* mapper = vtkGlyph3DMapper::SafeDownCast(tracks.pointsActor()->GetMapper());
  ASSERT_NE(mapper, nullptr);
  EXPECT_FALSE(mapper->GetScaling());
  mapper->Update();
  double bounds[6];
  mapper->GetBounds(bounds);
  const double r = PhotonTracks::pointRadius;
  // The lowest x comes from the sphere at the origin and the highest from the one at x = 0.001.
  // Spheres scaled by colour values up to 255 would reach far past both.
  EXPECT_NEAR(bounds[0], -r, 0.05 * r);
  EXPECT_NEAR(bounds[1], 0.001 + r, 0.05 * r);
  EXPECT_NEAR(bounds[5] - bounds[4], 2 * r, 0.1 * r);
}

TEST_F(Tracks, ClearingEmptiesOneLayerAndHidesIt) {
  tracks.clearPoints();  // nothing to clear
  EXPECT_EQ(tracks.pointCount(), 0u);
  tracks.addPoint({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
  tracks.addSegment({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
  tracks.clearSegments();
  EXPECT_EQ(tracks.segmentCount(), 0u);
  // Clearing has to empty the points as well as the line cells, or the ends of removed segments
  // would pile up in the poly data.
  EXPECT_EQ(tracks.segmentsData()->GetNumberOfPoints(), 0);
  EXPECT_FALSE(tracks.segmentsActor()->GetVisibility());
  EXPECT_EQ(tracks.pointCount(), 1u);
  EXPECT_TRUE(tracks.pointsActor()->GetVisibility());
  tracks.clearPoints();
  EXPECT_EQ(tracks.pointCount(), 0u);

  // Drawing goes on after a clear, with colours still three bytes per entry.
  tracks.addSegment({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
  EXPECT_EQ(tracks.segmentCount(), 1u);
  // Entry 0 is blue, not the white of the cleared segment: colours and cells both restart at index
  // 0 and stay paired.
  EXPECT_EQ(colorAt(tracks.segmentsData()->GetCellData()->GetScalars(), 0), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(Tracks, HiddenLayersStayHiddenWhileDrawingGoesOn) {
  tracks.addPoint({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
  tracks.setShown(false);
  tracks.addSegment({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
  EXPECT_FALSE(tracks.pointsActor()->GetVisibility());
  // This segment arrived while the layers were hidden: it is stored, but updateVisibility also
  // requires the shown flag.
  EXPECT_FALSE(tracks.segmentsActor()->GetVisibility());
  tracks.setShown(true);
  // Showing needs no new data, since the counts already include what was added while hidden.
  EXPECT_TRUE(tracks.pointsActor()->GetVisibility());
  EXPECT_TRUE(tracks.segmentsActor()->GetVisibility());
}

}  // namespace
