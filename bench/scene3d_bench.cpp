// What drawing the 3-D view costs: one frame with 20 meshes of about 100,000
// triangles each, one mesh of a million triangles redrawn by the program,
// turning and in full detail, the frame in full that a double-click asks for
// of a translucent wireframe of 1.3 million triangles, the frames of the
// bundled example turned in every display mode and opacity, and the photon
// tracks of a Monte Carlo preview (as many points as segments) both to add
// and to draw. Needs an X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/scene3d_bench

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTest>

#include <vtkCamera.h>
#include <vtkCommand.h>
#include <vtkOpenGLRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkCylinderSource.h>
#include <vtkProperty.h>
#include <vtkSphereSource.h>
#include <vtkTriangleFilter.h>

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchOnce.h"
#include "interface/viewers/scene3d/SurfaceFormat.h"
#include "interface/viewers/scene3d/Viewer3D_V2.h"
#include "world/sample/ObjectSample.h"

namespace {

void showViewer(Viewer3D_V2& viewer, int width = 800) {
  viewer.resize(width, width * 3 / 4);
  viewer.show();
  if (!QTest::qWaitForWindowExposed(&viewer, 5000)) std::fprintf(stderr, "The view was never shown.\n");
  QCoreApplication::processEvents();
}

// One render of the view, waited for.
void drawFrame(Viewer3D_V2& viewer) {
  viewer.renderWindow()->Render();
  vtkOpenGLRenderWindow::SafeDownCast(viewer.renderWindow())->WaitForCompletion();
}

// A sphere of diameter 1 with the facets given in longitude and latitude.
vtkSmartPointer<vtkPolyData> sphereMesh(int longitude, int latitude) {
  vtkNew<vtkSphereSource> sphere;
  sphere->SetRadius(0.5);
  sphere->SetThetaResolution(longitude);
  sphere->SetPhiResolution(latitude);
  sphere->Update();
  return sphere->GetOutput();
}

void BM_FrameWithMeshes(benchmark::State& state) {
  const int meshes = static_cast<int>(state.range(0));
  // 250 x 202 facets in longitude and latitude: 100,500 triangles.
  vtkSmartPointer<vtkPolyData> data = sphereMesh(250, 202);

  Viewer3D_V2 viewer;
  ObjectSample sample;
  for (int i = 0; i < meshes; ++i) {
    const glm::mat4 pose = glm::translate(glm::mat4(1.0f), glm::vec3(1.2f * static_cast<float>(i % 5), 1.2f * static_cast<float>(i / 5), 0.0f));
    viewer.addMesh(data, pose, static_cast<uint64_t>(i), sample, true, 0);
  }
  showViewer(viewer);
  viewer.setPredefinedView(PredefinedView::Isometric);
  for (auto _ : state) drawFrame(viewer);
  state.counters["triangles"] = static_cast<double>(meshes) * static_cast<double>(data->GetNumberOfPolys());
}

// Tracks spread through a 10 mm cube, one point at the end of each segment.
void addTracks(Viewer3D_V2& viewer, int count) {
  glm::vec3 previous(0.0f);
  for (int i = 0; i < count; ++i) {
    const float t = static_cast<float>(i);
    const glm::vec3 next(0.005f * std::sin(1.3f * t), 0.005f * std::cos(0.7f * t), 0.005f * std::sin(0.31f * t));
    viewer.drawSegment(previous, next, {1.0f, 1.0f, 0.0f});
    viewer.drawPoint(next, {1.0f, 0.2f, 0.2f});
    previous = next;
  }
}

void BM_AddTracks(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Viewer3D_V2 viewer;
  for (auto _ : state) {
    addTracks(viewer, count);
    state.PauseTiming();
    viewer.clearPoints();
    viewer.clearSegments();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 2 * count);
}

void BM_FrameWithTracks(benchmark::State& state) {
  Viewer3D_V2 viewer;
  addTracks(viewer, static_cast<int>(state.range(0)));
  showViewer(viewer);
  viewer.setPredefinedView(PredefinedView::Isometric);
  for (auto _ : state) drawFrame(viewer);
}

// A rod of diameter 0.24 and length 1.4, its round side in `facets`.
vtkSmartPointer<vtkPolyData> rodMesh(int facets) {
  vtkNew<vtkCylinderSource> cylinder;
  cylinder->SetRadius(0.12);
  cylinder->SetHeight(1.4);
  cylinder->SetResolution(facets);
  vtkNew<vtkTriangleFilter> triangles;
  triangles->SetInputConnection(cylinder->GetOutputPort());
  triangles->Update();
  return triangles->GetOutput();
}

// The view turned as a drag turns it, over the bundled example's bodies: a
// sphere of 20,480 triangles holding a rod, both drawn as surfaces (0), as
// wireframes (1) or as points (2), translucent or opaque (the opacity in
// percent), with lines or points of the width given in pixels (the view
// holds it to what the driver draws). Counters: longest_frame_ms, the longest
// of the frames of a half turn in steps of 10 degrees, each waited for;
// depth_peeling, 1 when they peeled. The target is a frame below 500 ms in
// every mode and opacity.
void BM_TurnTheExample(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const float opacity = static_cast<float>(state.range(1)) / 100.0f;
  Viewer3D_V2 viewer;
  ObjectSample sphere, rod;
  sphere.color = {0.3f, 0.5f, 0.95f, opacity};
  rod.color = {0.8f, 0.8f, 0.8f, opacity};
  viewer.addMesh(sphereMesh(128, 82), glm::mat4(1.0f), 1, sphere, true, mode);
  viewer.addMesh(rodMesh(128), glm::scale(glm::mat4(1.0f), glm::vec3(0.5f)), 2, rod, true, mode);
  viewer.setLineWidth(static_cast<float>(state.range(2)));
  viewer.setPointSize(static_cast<float>(state.range(2)));
  showViewer(viewer, 1000);
  viewer.setPredefinedView(PredefinedView::Isometric);
  drawFrame(viewer);
  vtkCamera* camera = viewer.sceneRenderer()->GetActiveCamera();
  viewer.interactionStyle()->InvokeEvent(vtkCommand::StartInteractionEvent);
  double longest = 0.0;
  for (auto _ : state) {
    for (int step = 0; step < bench::sized(18, 3); ++step) {
      camera->Azimuth(10.0);
      QElapsedTimer frame;
      frame.start();
      drawFrame(viewer);
      longest = std::max(longest, static_cast<double>(frame.nsecsElapsed()) / 1e6);
    }
  }
  viewer.interactionStyle()->InvokeEvent(vtkCommand::EndInteractionEvent);
  state.counters["longest_frame_ms"] = longest;
  state.counters["depth_peeling"] = viewer.sceneRenderer()->GetUseDepthPeeling();
  state.counters["line_width"] = viewer.lineWidth();
}

// One frame of a mesh of a million triangles: redrawn by the program (0, as
// for a new radiograph on the detector screen; the view chooses the level of
// detail by the time of its frames), while the user turns the view (1), when
// its coarse stand-in is drawn, and in full detail at the user's request (2).
// Counters: view_frame_ms, the time of the last frame as the view measured
// it; first_frame_ms, that of the first frame after the showing, of the view's
// choosing too; expected_full_ms, what the view expects of a frame in full;
// drawn_triangles, those of the mesh as drawn.
void BM_FrameOfAMillionTriangles(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  // Some 250,000 triangles when the benchmark runs once: still more than a
  // view draws in full at every frame.
  vtkSmartPointer<vtkPolyData> data = sphereMesh(bench::sized(708, 360), bench::sized(708, 360));
  Viewer3D_V2 viewer;
  QElapsedTimer clock;
  clock.start();
  viewer.addMesh(data, glm::mat4(1.0f), 1, ObjectSample(), true, 0);
  showViewer(viewer);
  viewer.setPredefinedView(PredefinedView::Isometric);
  state.counters["first_frame_ms"] = viewer.lastFrameMs();
  while (!viewer.objects().front()->coarseData && clock.elapsed() < 60000) QCoreApplication::processEvents();
  // From the adding of the mesh, the showing included.
  state.counters["coarse_ready_ms"] = static_cast<double>(clock.elapsed());
  viewer.refresh();
  if (mode == 1) viewer.interactionStyle()->InvokeEvent(vtkCommand::StartInteractionEvent);
  for (auto _ : state) {
    if (mode == 2)
      viewer.drawFullDetailOnce();
    else
      viewer.refresh();
  }
  state.counters["view_frame_ms"] = viewer.lastFrameMs();
  state.counters["view_frame_full"] = viewer.lastFrameWasFull() ? 1.0 : 0.0;
  state.counters["expected_full_ms"] = viewer.expectedFullFrameMs();
  state.counters["triangles"] = static_cast<double>(data->GetNumberOfPolys());
  state.counters["drawn_triangles"] = static_cast<double>(viewer.objects().front()->drawnData()->GetNumberOfPolys());
  state.counters["coarse_triangles"] = static_cast<double>(viewer.objects().front()->coarseData->GetNumberOfPolys());
}

// The frame in full that a double-click on the simplified view asks for, of a
// translucent sphere of 1.3 million triangles drawn as a wireframe around a
// translucent aluminium rod, with the triad at the origin: at the default
// framing (0, the edges closer together than the pixels), with the mesh
// filling the view (1) and from inside it, close to the rod (2), in a view
// 800 pixels wide or as wide as the second argument says. Counters:
// view_frame_ms, the frame as the view measured it; view_frame_full, 1 when
// it was in full; depth_peeling, 1 when the frame peeled; mesh_opacity, the
// opacity each line of the mesh was drawn with (0.5 for the object).
void BM_DoubleClickFrameOfATranslucentWireframe(benchmark::State& state) {
  static const double kDolly[] = {1.0, 2.5, 8.0};
  vtkSmartPointer<vtkPolyData> data = sphereMesh(bench::sized(810, 360), bench::sized(810, 360));
  Viewer3D_V2 viewer;
  ObjectSample translucent;
  translucent.color = {0.9f, 0.6f, 0.3f, 0.5f};
  viewer.addMesh(data, glm::mat4(1.0f), 1, translucent, true, 1);
  ObjectSample rod;
  rod.color = {0.3f, 0.5f, 0.95f, 0.5f};
  viewer.addMesh(rodMesh(48), glm::mat4(1.0f), 2, rod, true, 0);
  showViewer(viewer, static_cast<int>(state.range(1)));
  viewer.setPredefinedView(PredefinedView::Isometric);
  viewer.sceneRenderer()->GetActiveCamera()->Dolly(kDolly[state.range(0)]);
  QElapsedTimer clock;
  clock.start();
  while (!viewer.objects().front()->coarseData && clock.elapsed() < 60000) QCoreApplication::processEvents();
  viewer.refresh();
  for (auto _ : state) viewer.drawFullDetailOnce();
  state.counters["view_frame_ms"] = viewer.lastFrameMs();
  state.counters["view_frame_full"] = viewer.lastFrameWasFull() ? 1.0 : 0.0;
  state.counters["depth_peeling"] = viewer.sceneRenderer()->GetUseDepthPeeling();
  state.counters["mesh_opacity"] = viewer.objects().front()->actor->GetProperty()->GetOpacity();
  state.counters["triangles"] = static_cast<double>(data->GetNumberOfPolys());
}

BENCHMARK(BM_DoubleClickFrameOfATranslucentWireframe)
    ->Args({0, 800})
    ->Args({1, 800})
    ->Args({2, 800})
    ->Args({0, 1280})
    ->Args({1, 1280})
    ->Iterations(bench::sized(3, 1))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TurnTheExample)
    ->ArgsProduct({{0, 1, 2}, {50, 100}, {1}})
    ->Args({1, 50, 200})
    ->Args({1, 100, 200})
    ->Args({2, 50, 200})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FrameOfAMillionTriangles)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameWithMeshes)->Arg(bench::sized(20, 2))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddTracks)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameWithTracks)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::fprintf(stderr, "scene3d_bench draws on an X server; run it under xvfb-run.\n");
    return 1;
  }
  QStandardPaths::setTestModeEnabled(true);  // leave the user's settings alone
  useViewer3DSurfaceFormat();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
