// Writes the example projects of the resources folder: each a project file
// with its meshes in the project's "data" folder. Projects are built through
// the World so that their files are exactly what the programs save.
//
// usage: make_examples <resources folder>

#include "world/MeshAccount.h"
#include "world/sample/ObjectSample.h"
#include "world/elements/PeriodicTable.h"
#include "world/sample/SampleComponent.h"
#include "world/World.h"

#include <QCoreApplication>

#include <boost/filesystem/operations.hpp>

#include <iostream>

namespace fs = boost::filesystem;

namespace {

// A body made of one built-in mesh (millimetres), scaled to its size in mm.
ObjectSample body(const std::string& mesh, const std::string& formula, double density, double scaleMm) {
  ObjectSample o;
  o.meshes[fs::path(mesh)] = std::make_shared<Mesh>();
  o.setMaterialFormula(formula);
  o.setDensity(density);
  o.scale = glm::dvec3(0.001 * scaleMm);
  return o;
}

void writeProject(World& w, const fs::path& folder, const std::string& name, const std::vector<std::string>& meshes,
                  const fs::path& builtInMeshes) {
  const fs::path data = folder / "data";
  fs::create_directories(data);
  std::vector<fs::path> copies;
  for (const std::string& m : meshes) {
    fs::copy_file(builtInMeshes / m, data / m, fs::copy_option::overwrite_if_exists);
    copies.push_back(data / m);
  }
  // The copies are the project's own, as those the scene editor makes: its
  // account lists them, so that a save sweeps one the project no longer uses.
  meshaccount::recordPutIn(data, copies);
  w.setPaths("", folder.string());
  w.projectionsDirectory = (folder / "projections").string();
  w.reconstructionDirectory = (folder / "reconstruction").string();
  w.saveProjectFile((folder / (name + ".vexa")).string());
}

// Polychromatic cone-beam scan of a 10 mm water sphere holding a 2 mm
// aluminium rod: 60 kV tungsten tube behind 1 mm Al, magnification 3, a
// 256 x 256 flat panel of 150 um pixels.
void waterSphereCone(const fs::path& out, const fs::path& meshes) {
  World w;
  w.d0 = 0.1;
  w.d1 = 0.2;
  w.width = w.height = 256;
  w.n = 180;
  w.Nrefs = w.Ndarks = 4;
  w.components = 6;
  w.source.type = 1;
  w.source.voltage = 60000;
  w.source.anodeAngle = 12;
  w.source.multiplier = 100;  // uA
  w.source.dim_x = w.source.dim_y = 5e-6;
  Filter al;
  al.name = "Al";
  al.length = 0.001;
  al.density = 2699;
  w.filters = {al};
  // No detector name: it would name a catalogue assembly.
  w.detector.screen.pixelSize_X = w.detector.screen.pixelSize_Y = 150e-6;
  w.detector.screen.encodingBits = 14;  // the flat field sits near half of the range
  w.detector.screen.maxCount = 16383;
  w.detector.thickness = 0.0006;
  w.exposureTime = 0.5;

  SampleComponent sphere;
  sphere.name = "Water sphere";
  sphere.sampleComponentType = int32_t(SampleComponentType::sphere);
  sphere.objectSample = body("sphere_d1mm.stl", "H2O", 1000, 10);
  SampleSubComponent rod;
  rod.name = "Water sphere#1";
  rod.sampleSubComponentType = int32_t(SampleComponentType::cylinder);
  rod.objectSample = body("cylinder_1mm.stl", "Al", 2699, 2);
  rod.objectSample.scale.y = 0.006;  // 6 mm long along the rotation axis
  sphere.sampleSubComponents = {rod};
  w.sampleComponents = {sphere};
  w.updateAutoGeomConfig();
  writeProject(w, out / "water_sphere_cone", "water_sphere_cone", {"sphere_d1mm.stl", "cylinder_1mm.stl"}, meshes);
}

// Monochromatic 20 keV phase-contrast scan of a 0.15 mm polyethylene sphere: a
// source 1 m away, 0.5 m propagation, a 6.5 um sCMOS camera behind a 5x
// objective (1.3 um pixels); the flat field is near half of the 12-bit range.
// The first Fresnel fringe, sqrt(0.75 lambda d1 (d0 + d1) / d0) = 5.9 um,
// spans 4.5 pixels, and the sphere's phase changes by 1.3 rad across the
// pixel at its rim, so neither the fringes nor the rim alias.
void phaseContrastMono(const fs::path& out, const fs::path& meshes) {
  World w;
  w.d0 = 1.0;
  w.d1 = 0.5;
  w.width = w.height = 256;
  w.n = 36;
  w.Nrefs = w.Ndarks = 4;
  w.components = 1;
  w.source.type = 4;
  w.source.name = "Monochromatic";
  w.source.energy = 20000;
  w.source.sigmaEnergy = 10;
  w.source.multiplier = 6e9;  // 6e18 photons/s/sr: a monochromatised wiggler beam
  w.source.dim_x = w.source.dim_y = 1e-6;
  // No detector name: it would name a catalogue assembly.
  w.detector.screen.pixelSize_X = w.detector.screen.pixelSize_Y = 6.5e-6;
  w.detector.lens.directCoupling = false;
  w.detector.lens.magnification = 5;
  w.detector.thickness = 0.00002;
  w.detector.scintillator.formula = "Lu3Al5O12";
  w.detector.scintillator.density = 6730;
  w.exposureTime = 0.2;

  SampleComponent sphere;
  sphere.name = "Polyethylene sphere";
  sphere.sampleComponentType = int32_t(SampleComponentType::sphere);
  sphere.objectSample = body("sphere_d1mm.stl", "C2H4", 940, 0.15);
  w.sampleComponents = {sphere};
  w.updateAutoGeomConfig();
  writeProject(w, out / "phase_contrast_mono", "phase_contrast_mono", {"sphere_d1mm.stl"}, meshes);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::cerr << "usage: make_examples <resources folder>\n";
    return 2;
  }
  try {
    const fs::path resources(argv[1]);
    PeriodicTable::getInstance(false).load(resources.string());
    waterSphereCone(resources / "examples", resources / "meshes");
    phaseContrastMono(resources / "examples", resources / "meshes");
  } catch (const std::exception& e) {
    std::cerr << "make_examples: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
