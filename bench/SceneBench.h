#pragma once
// What the benchmarks of the window over large scenes share: the scenes,
// copies of the build's water-sphere example whose sample is replaced by
// many parts of one mesh; the answers they give to any box the window asks;
// and their main.

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchOnce.h"
#include "SphereStl.h"
#include "WindowBench.h"
#include "common/testsupport/TestIsolation.h"
#include "interface/viewers/scene3d/SurfaceFormat.h"
#include "interface/widgets/DialogSeam.h"

struct Scene {
  const char* name;
  int count;
  const char* mesh;  // in the project's data folder
  double size;       // of each object, metres
  double opacity;
};
inline const Scene kScenes[] = {
    {"1000 translucent spheres", 1000, "sphere_d1mm.stl", 0.003, 0.5},
    {"1000 opaque spheres", 1000, "sphere_d1mm.stl", 0.003, 1.0},
    {"5000 small opaque parts", 5000, "cylinder_1mm.stl", 0.001, 1.0},
    {"one mesh of two million triangles", 1, "huge.stl", 0.01, 0.5},
    {"5000 small translucent parts", 5000, "cube_1mm.stl", 0.001, 0.5},
    {"3000 small opaque parts", 3000, "cylinder_1mm.stl", 0.001, 1.0},
};

// The scene's objects: ten when the benchmark runs once.
inline int objectCount(const Scene& scene) { return bench::sized(scene.count, std::min(scene.count, 10)); }

// The objects in a grid of ten along z, as square as the count allows in x and y.
inline QJsonArray components(const Scene& scene) {
  const int count = objectCount(scene);
  const int layers = std::min(count, 10);
  const int perLayer = (count + layers - 1) / layers;
  int columns = 1;
  while (columns * columns < perLayer) ++columns;
  const double step = 1.2 * scene.size;
  QJsonArray list;
  for (int i = 0; i < count; ++i) {
    const int inLayer = i % perLayer;
    const double x = (inLayer % columns - 0.5 * (columns - 1)) * step;
    const double y = (inLayer / columns - 0.5 * (columns - 1)) * step;
    const double z = (i / perLayer - 0.5 * (layers - 1)) * step;
    const QJsonObject object{{"color", QJsonArray{0.28, 0.27, 0.97, scene.opacity}},
                             {"density", 1000},
                             {"filenames", QJsonArray{scene.mesh}},
                             {"material", "H2O"},
                             {"rotation", QJsonArray{0, 0, 0}},
                             {"scale", QJsonArray{scene.size, scene.size, scene.size}},
                             {"translation", QJsonArray{x, y, z}}};
    list.append(QJsonObject{{"name", QString("Part %1").arg(i)},
                            {"objectSample", object},
                            {"sampleComponentType", 0},
                            {"sampleSubComponents", QJsonArray{}}});
  }
  return list;
}

// The example with the scene as its sample; returns the project file.
inline QString makeProject(const QString& root, const Scene& scene) {
  const QString folder = root + "/scene";
  const QString path =
      copyOfTheExample(folder, "scene", [&scene](QJsonObject& o) { o["sampleComponents"] = components(scene); });
  if (std::string(scene.mesh) == "huge.stl")
    writeSphereStl((folder + "/data/huge.stl").toStdString(), 0.5f, bench::sized(1001, 11), bench::sized(1000, 10));
  return path;
}

// Every box is answered at once (Yes, else its first button) and named.
inline dialogs::Handlers answeringHandlers() {
  dialogs::Handlers handlers = dialogs::qtHandlers();
  handlers.messageBox = [](const dialogs::MessageBoxRequest& request) {
    std::printf("  box \"%s\": %s\n", qPrintable(request.title), qPrintable(request.text.left(120)));
    dialogs::MessageBoxAnswer answer;
    answer.button = (request.buttons & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    return answer;
  };
  return handlers;
}

// The benchmark's scene as a project of its own, every box of the program answered.
struct SceneProject {
  explicit SceneProject(benchmark::State& state) : scene(kScenes[state.range(0)]) {
    state.SetLabel(scene.name);
    path = makeProject(root.path(), scene);
  }
  const Scene& scene;
  QTemporaryDir root;
  QString path;
  const dialogs::ScopedHandlers answers{answeringHandlers()};
};

// Runs the benchmarks with the window on the X server, in folders of their
// own. `own` takes the program's own arguments (true when it took one);
// the others are the benchmark library's.
inline int runWindowBenchmarks(int argc, char** argv, const char* program,
                               const std::function<bool(const std::string&)>& own = {}) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::fprintf(stderr, "%s shows the program's window on an X server; run it under xvfb-run.\n", program);
    return 1;
  }
  kvr::test::UserFolderIsolation userFolders;  // leave the user's settings, logs and documents alone
  useViewer3DSurfaceFormat();
  QApplication app(argc, argv);
  const WindowBenchRun run;
  int kept = 1;
  for (int i = 1; i < argc; ++i)
    if (!own || !own(argv[i])) argv[kept++] = argv[i];
  argc = kept;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
