#pragma once
// The one factor that turns the back-projected sum of ramp-filtered line
// integrals into attenuation coefficients in 1/m. Filtered backprojection gives
//   mu(x) = integral over half a turn of q(theta, s(x)) dtheta / ds,
// with q the rows filtered by the Ram-Lak kernel in pixel units (RampFilter.h)
// and ds the detector pixel seen at the rotation axis. The back-projection adds
// the nearest q of every projection with weight 1, so the sum is scaled once,
// after it, by each projection's share of that half turn over ds.

#include <cstddef>
#include <cstdint>

namespace recon {

// Each of the `projections` of a scan over `angleRangeDegrees` weighs its angular
// step; over more than half a turn every line is seen more than once, so the
// steps share pi between them (pi / N for a full turn as for a half turn); an
// arc shorter than half a turn keeps its own steps. `pixelSizeAtRotationAxis`
// in metres.
float attenuationScale(int64_t projections, float angleRangeDegrees, float pixelSizeAtRotationAxis);

// values[k] *= scale: the step after the back-projected sums are complete.
void scaleToAttenuation(float* values, size_t count, float scale);

}  // namespace recon
