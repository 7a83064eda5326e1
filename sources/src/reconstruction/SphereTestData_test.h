#pragma once
// Test data: a homogeneous sphere seen by a parallel beam, with its projections
// computed in closed form (chord lengths) and the matrices that map voxel indices
// to detector pixels. Shared by the reconstruction tests.

#include <glm/glm.hpp>

#include <cmath>
#include <vector>

namespace recon::test {

struct SphereScan {
  int volume = 48;       // cubic volume, voxels
  int width = 96;        // detector columns; rows = volume
  int angles = 180;      // over half a turn
  double radius = 16.0;  // voxels
  double mu = 0.05;      // attenuation per voxel
  double magnification = 1.0;  // detector columns per voxel
  double axisPixel = 1e-5;     // detector column width at the rotation axis, m (the test files' pixel size)

  int height() const { return volume; }
  double centre() const { return (volume - 1) / 2.0; }

  // u = m (cos(t)(x - c) + sin(t)(y - c)) + (W - 1) / 2, v = z.
  glm::mat4 matrix(int angle) const {
    const double t = 3.141592653589793 * angle / angles;
    const double c = centre();
    glm::mat4 m(0.0f);
    m[0][0] = float(magnification * std::cos(t));
    m[1][0] = float(magnification * std::sin(t));
    m[3][0] = float((width - 1) / 2.0 - magnification * c * (std::cos(t) + std::sin(t)));
    m[2][1] = 1.0f;
    m[3][3] = 1.0f;
    return m;
  }

  std::vector<glm::mat4> matrices() const {
    std::vector<glm::mat4> out;
    for (int a = 0; a < angles; ++a) out.push_back(matrix(a));
    return out;
  }

  // Line integral mu * chord through pixel (column, row); the same for every angle.
  std::vector<float> lineIntegrals() const {
    std::vector<float> p(size_t(width) * height());
    for (int row = 0; row < height(); ++row) {
      for (int col = 0; col < width; ++col) {
        const double s = (col - (width - 1) / 2.0) / magnification, t = row - centre();
        const double q = radius * radius - s * s - t * t;
        p[size_t(row) * width + col] = q > 0.0 ? float(2.0 * mu * std::sqrt(q)) : 0.0f;
      }
    }
    return p;
  }

  // The stored radiograph behind an open beam of `flat` above a `dark` level.
  std::vector<float> radiograph(float flat, float dark) const {
    std::vector<float> p = lineIntegrals();
    for (float& v : p) v = dark + (flat - dark) * float(std::exp(-double(v)));
    return p;
  }

  // Filtered back-projection over half a turn: the unweighted sum of rows
  // filtered in pixel units is mu * angles / (pi * magnification) with mu per
  // voxel, since a voxel spans `magnification` pixels.
  double attenuationScale() const { return 3.141592653589793 * magnification / double(angles); }
  double voxelSize() const { return magnification * axisPixel; }
};

// Mean of interior (r < R - 3) minus mean of background (R + 3 < r < volume/2 - 1)
// over the central slices, and the radius where the central slice's radial profile
// crosses half of that contrast.
struct SphereMeasure {
  double contrast = 0.0;
  double edgeRadius = 0.0;
};

// `scale` turns a volume value into attenuation per voxel: attenuationScale()
// for the plain sums, voxelSize() for the engine's volumes in 1/m.
inline SphereMeasure measureSphere(const SphereScan& scan, const std::vector<float>& volume, double scale) {
  const int n = scan.volume;
  const double c = scan.centre();
  double in = 0.0, out = 0.0;
  int nIn = 0, nOut = 0;
  std::vector<double> ring(n, 0.0);
  std::vector<int> ringCount(n, 0);
  for (int z = n / 2 - 4; z <= n / 2 + 4; ++z) {
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        const double v = volume[(size_t(z) * n + y) * n + x] * scale;
        const double r = std::sqrt((x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c));
        if (r < scan.radius - 3) in += v, ++nIn;
        if (r > scan.radius + 3 && r < n / 2.0 - 1) out += v, ++nOut;
        if (z == n / 2) ring[int(r)] += v, ++ringCount[int(r)];
      }
    }
  }
  SphereMeasure m;
  const double background = out / nOut;
  m.contrast = in / nIn - background;
  // Ring r holds the voxels at radius [r, r + 1), centred on r + 0.5; the edge is
  // where the ring means fall below half the contrast, interpolated linearly.
  double previous = ring[0] / ringCount[0] - background;
  for (int r = 1; r < n / 2; ++r) {
    const double current = ring[r] / ringCount[r] - background;
    if (current < 0.5 * m.contrast) {
      m.edgeRadius = (r - 1) + (previous - 0.5 * m.contrast) / (previous - current) + 0.5;
      break;
    }
    previous = current;
  }
  return m;
}

}  // namespace recon::test
