#pragma once
// A World that the renderer tests and benchmark render: a 20 keV line source
// (one energy band), a detector whose pixels see the sample magnified twice,
// and a water object; the analytic chords of its rays.

#include "world/elements/CompositeMaterial.h"
#include "common/image/ImageFileUtils.h"
#include "common/image/MemoryImage.h"
#include "world/elements/PeriodicTable.h"
#include "renderer/casting/RasterTestSupport_test.h"
#include "world/World.h"

#include <glm/glm.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace render::test {

constexpr double lineEnergy = 20000.0;  // eV

inline void loadElements() { PeriodicTable::getInstance(false).load(PELORIX_RESOURCES_DIR); }

// A noiseless line source of one energy band (eV), without PSF: the centre
// pixels see their own ray only.
inline void useLineSource(World& world, double energy, const std::string& projectDir) {
  world.setPaths(PELORIX_RESOURCES_DIR, projectDir);
  world.source.type = 4;
  world.source.energy = energy;
  world.source.sigmaEnergy = 0.0;
  world.source.multiplier = 1e6;
  world.source.dim_x = 0.0;
  world.source.dim_y = 0.0;
  world.components = 1;
  world.disableNoise = true;
  world.disablePhaseSim = true;
  world.detector.screen.maxCount = 1e30;
  world.detector.mtf.data.clear();
}

// Parallel geometry when the distances dwarf the detector, cone otherwise;
// magnification 2 either way.
inline World lineSourceWorld(int size, bool cone, const std::string& projectDir) {
  const double d = cone ? 0.05 : 1.5;
  World world = raster::test::makeWorld(size, size, 1e-4, d, d);
  useLineSource(world, lineEnergy, projectDir);
  return world;
}

inline SampleComponent waterObject(const std::shared_ptr<Mesh>& mesh) {
  SampleComponent component = raster::test::makeComponent(mesh, 1000.0);
  component.objectSample.setMaterialFormula("H2O");
  return component;
}

// Ray of pixel (c, r): from the source through the pixel (cone), or along z
// through the pixel's object-plane point (parallel). Unit direction.
struct Ray {
  glm::dvec3 origin, direction;
};

inline Ray pixelRay(const World& w, int c, int r, bool cone) {
  const double p = w.detector.screen.pixelSize_X;
  const double x = (c - (w.width - 1) / 2.0) * p, y = (r - (w.height - 1) / 2.0) * p;
  const glm::dvec3 source(0, 0, -w.d0);
  if (!cone) return Ray{glm::dvec3(x, y, 0) * (w.d0 / (w.d0 + w.d1)) + source, glm::dvec3(0, 0, 1)};
  return Ray{source, glm::normalize(glm::dvec3(x, y, w.d1) - source)};
}

// Chord of a ray in the centred cube of half side h (slab method).
inline double cubeChord(const Ray& ray, double h) {
  double t0 = -1e30, t1 = 1e30;
  for (int k = 0; k < 3; ++k) {
    if (std::abs(ray.direction[k]) < 1e-300) continue;
    double a = (-h - ray.origin[k]) / ray.direction[k], b = (h - ray.origin[k]) / ray.direction[k];
    t0 = std::max(t0, std::min(a, b));
    t1 = std::min(t1, std::max(a, b));
  }
  return t1 > t0 ? t1 - t0 : 0.0;
}

// Chord of a ray in the centred sphere of radius R.
inline double sphereChord(const Ray& ray, double radius) {
  const double b = glm::length(glm::cross(-ray.origin, ray.direction));
  return b < radius ? 2.0 * std::sqrt(radius * radius - b * b) : 0.0;
}

inline std::vector<float> readImage(const std::string& path) {
  const MemoryImagePtr image = readFromTiffFile(path, -1, -1);
  const float* v = image->rowPtr<float>(0, 0);
  return std::vector<float>(v, v + image->sizeX * image->sizeY);
}

}  // namespace render::test
