#pragma once
// What the benchmarks of the desktop program's whole window share: the
// settings of a run once the application object exists, and the projects
// they open, copies of the build's water-sphere example.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <stdexcept>

#include "common/core/ApplicationConstants.h"
#include "common/core/Log.h"
#include "common/testsupport/TestIsolation.h"
#include "interface/shell/GpuCheck.h"
#include "interface/shell/ShellSettings.h"
#include "interface/testing/FolderCopy.h"

// Made after the application object: the program's names, this version's
// notes already seen (no box at the window's first showing), no GPU (runs and
// previews render on the CPU), and only the program's warnings and errors in
// the output (its other lines would drown the figures).
class WindowBenchRun {
public:
  WindowBenchRun() {
    kvr::test::setApplicationNames();
    shellSettings().setValue("version", QString::fromStdString(APPLICATION_VERSION));
    kvr::log::setLevel(kvr::log::Severity::warning);
  }

private:
  const gpucheck::ScopedDeviceCounter noGpu_{[] { return 0; }};
};

// Copies the example into `folder` as "<name>.vexa", hands its project
// file's object to `change` and writes it back without its hash. Returns
// the project file.
inline QString copyOfTheExample(const QString& folder, const QString& name,
                                const std::function<void(QJsonObject&)>& change) {
  if (!kvr::test::copyFolder(QStringLiteral(PELORIX_RESOURCES_DIR) + "/examples/water_sphere_cone", folder))
    throw std::runtime_error("cannot copy the example");
  const QString path = folder + "/" + name + ".vexa";
  if (!QFile::rename(folder + "/water_sphere_cone.vexa", path)) throw std::runtime_error("cannot rename the example");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the example");
  QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
  file.close();
  change(o);
  o.remove("hash");
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write the project");
  file.write(QJsonDocument(o).toJson());
  file.close();
  return path;
}
