#pragma once
// Test data: a homogeneous sphere of attenuation mu (1/m) seen by a parallel or
// a cone beam in metric units, its radiographs computed in closed form (chord
// lengths of the rays through the pixel centres), and the matrices that map the
// voxels of a reconstructed slab to the detector pixels, as a caller of the
// reconstruction builds them.
//
// Object frame: rotation axis Z; at angle theta the detector's column axis is
// s = X cos(theta) + Y sin(theta) and the beam runs along t = -X sin(theta) +
// Y cos(theta), the source (cone beam) at t = -D, the detector at t = M D - D.

#include <glm/glm.hpp>

#include <cmath>
#include <vector>

namespace recon::test {

struct SphereAcquisition {
  int width = 96, height = 96;    // detector pixels
  double pixel = 1e-4;            // detector pixel, m
  double magnification = 1.0;     // the detector's scale at the rotation axis
  double sourceDistance = 0.0;    // D, m; 0 for a parallel beam
  int angles = 180;
  double angleRange = 180.0;      // degrees
  double fill = 0.72;             // the sphere's shadow over the detector width
  double mu = 37.0;               // 1/m (water near 30 keV)
  double offsetX = 2e-4, offsetY = -1e-4;  // sphere centre off the axis, m
  double voxelFactor = 1.0;       // voxel size over the pixel at the axis
  int slices = 12;                // reconstructed slab around the central plane

  bool cone() const { return sourceDistance > 0.0; }
  double axisPixel() const { return pixel / magnification; }
  double voxel() const { return axisPixel() * voxelFactor; }
  // Voxels across: the detector's width at the axis.
  int volume() const { return int(std::ceil(width * axisPixel() / voxel())); }
  double cu() const { return (width - 1) / 2.0; }
  double cv() const { return (height - 1) / 2.0; }

  // The radius whose shadow spans `fill` of the detector width.
  double radius() const {
    const double half = fill * width * axisPixel() / 2.0;  // at the axis
    if (!cone()) return half;
    const double k = half / sourceDistance;  // tangent of the half-angle the sphere subtends
    return sourceDistance * k / std::sqrt(1.0 + k * k);
  }

  double angle(int a) const { return angleRange * 3.141592653589793 / 180.0 * a / angles; }

  // Voxel (x, y, z) of the slab: centred on the axis, z = 0 ... slices - 1
  // around the central plane.
  glm::dvec3 voxelCentre(double x, double y, double z) const {
    const double cx = (volume() - 1) / 2.0, cz = (slices - 1) / 2.0;
    return glm::dvec3((x - cx) * voxel(), (y - cx) * voxel(), (z - cz) * voxel());
  }

  // u = s / ds + cu and v = Z / ds + cv at the axis; the cone beam divides by
  // w = (D + t) / D.
  glm::mat4 matrix(int a) const {
    const double c = std::cos(angle(a)), s = std::sin(angle(a)), k = voxel() / axisPixel();
    const glm::dvec3 o = voxelCentre(0, 0, 0);  // position of voxel 0
    glm::dmat4 m(0.0);
    // w row
    if (cone()) {
      const double g = voxel() / sourceDistance;
      m[0][3] = -s * g;
      m[1][3] = c * g;
      m[3][3] = 1.0 + (-o.x * s + o.y * c) / sourceDistance;
    } else {
      m[3][3] = 1.0;
    }
    m[0][0] = k * c + cu() * m[0][3];
    m[1][0] = k * s + cu() * m[1][3];
    m[3][0] = (o.x * c + o.y * s) / axisPixel() + cu() * m[3][3];
    m[0][1] = cv() * m[0][3];
    m[1][1] = cv() * m[1][3];
    m[2][1] = k;
    m[3][1] = o.z / axisPixel() + cv() * m[3][3];
    return glm::mat4(m);
  }

  std::vector<glm::mat4> matrices() const {
    std::vector<glm::mat4> out;
    for (int a = 0; a < angles; ++a) out.push_back(matrix(a));
    return out;
  }

  // Line integrals through the pixel centres of projection a.
  std::vector<float> lineIntegrals(int a) const {
    const double c = std::cos(angle(a)), s = std::sin(angle(a)), r = radius();
    const glm::dvec3 centre(offsetX * c + offsetY * s, -offsetX * s + offsetY * c, 0.0);  // (s, t, Z)
    std::vector<float> p(size_t(width) * height);
    for (int row = 0; row < height; ++row) {
      for (int col = 0; col < width; ++col) {
        double d2;
        if (cone()) {
          const glm::dvec3 source(0.0, -sourceDistance, 0.0);
          const glm::dvec3 target((col - cu()) * pixel, magnification * sourceDistance - sourceDistance,
                                  (row - cv()) * pixel);
          const glm::dvec3 dir = glm::normalize(target - source), q = centre - source;
          const double along = glm::dot(q, dir);
          d2 = glm::dot(q, q) - along * along;
        } else {
          const double du = (col - cu()) * axisPixel() - centre.x, dv = (row - cv()) * axisPixel();
          d2 = du * du + dv * dv;
        }
        p[size_t(row) * width + col] = d2 < r * r ? float(2.0 * mu * std::sqrt(r * r - d2)) : 0.0f;
      }
    }
    return p;
  }
};

}  // namespace recon::test
