"""Two small tabulated spectra, so that a tabulated source can be chosen.

File format: a header "energy" followed by the column parameters (gaps), then
one line per energy in eV with one value per column: photons per square metre
and per second in the energy sample, at the detector, per milliampere.
"""

import math

import numpy as np
import tube_emission as emission
import tube_physics as phys

# A multipole wiggler on a 6 GeV storage ring, seen from 30 m.
RING_GEV = 6.0
WIGGLER_PERIOD_M = 0.15
WIGGLER_POLES = 40
DISTANCE_M = 30.0
GAPS_MM = [15, 20, 25, 30, 40]


def bessel_k(nu, x):
    """Modified Bessel function K_nu(x) = integral over t >= 0 of
    exp(-x cosh t) cosh(nu t), by the trapezoidal rule (the integrand decays
    double-exponentially, so 0 <= t <= 12 in steps of 0.005 is plenty)."""
    t = np.linspace(0.0, 12.0, 2401)
    integrand = np.exp(-np.outer(x, np.cosh(t))) * np.cosh(nu * t)
    return np.trapz(integrand, t, axis=1)


def wiggler_field(gap_mm):
    """Peak field (T) of a hybrid NdFeB wiggler (Halbach's fit, valid for
    0.07 < gap / period < 0.7)."""
    r = gap_mm * 1e-3 / WIGGLER_PERIOD_M
    return 3.33 * math.exp(-r * (5.47 - 1.8 * r))


def wiggler_column(energies_kev, gap_mm):
    """On-axis photons per m2 per s per 1 keV sample per mA: WIGGLER_POLES times
    the bending-magnet brightness 1.327e13 E^2 I H2(y) per mrad2 per 0.1 % band,
    H2(y) = y^2 K_{2/3}(y/2)^2, y = E / E_c, E_c = 0.665 E^2 B (keV)."""
    critical = 0.665 * RING_GEV**2 * wiggler_field(gap_mm)
    y = energies_kev / critical
    h2 = y**2 * bessel_k(2.0 / 3.0, y / 2.0) ** 2
    per_mrad2 = WIGGLER_POLES * 1.327e13 * RING_GEV**2 * 1e-3 * h2
    per_sample = per_mrad2 * 1.0 / (1e-3 * energies_kev)
    return per_sample / (1e-6 * DISTANCE_M**2)


def wiggler_text():
    energies = np.arange(1.0, 151.0)
    columns = [wiggler_column(energies, g) for g in GAPS_MM]
    lines = ["energy\t" + "\t".join(str(g) for g in GAPS_MM)]
    for i, e in enumerate(energies):
        lines.append("%g\t" % (e * 1000.0) + "\t".join("%.6e" % c[i] for c in columns))
    return "\n".join(lines) + "\n"


def filtered_tube_text(arrays, aluminium_mm=2.5):
    """Tungsten reflection tube, 100 kV, 10 degrees (SpekPy, from the tube
    cache) at 1 m per mA, behind aluminium; one column (gap 0)."""
    kv_tube = 100
    brems, lines = arrays["example_W100_10"].astype(float)
    per_kev_sr_electron = brems + lines
    e = emission.BIN_ENERGIES
    al = np.zeros_like(e)
    al[1:] = phys.mass_attenuation(13, e[1:]) * 2.699 * aluminium_mm * 0.1
    electrons_per_s = 1e-3 / 1.602176634e-19
    values = per_kev_sr_electron * emission.BIN_KEV * electrons_per_s * np.exp(-al)
    lines = ["energy\t0"]
    for k in range(1, int(kv_tube / emission.BIN_KEV) + 1):
        lines.append("%g\t%.6e" % (e[k] * 1000.0, values[k]))
    return "\n".join(lines) + "\n"


def all_spectra(arrays):
    """arrays: the tube cache's arrays."""
    return {"Wiggler_6GeV": wiggler_text(), "Tungsten_100kV_2.5mmAl": filtered_tube_text(arrays)}
