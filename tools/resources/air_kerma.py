"""Air kerma and half-value layers of a photon spectrum.

Air's mass energy-absorption coefficient is NIST's (J. H. Hubbell and
S. M. Seltzer, Tables of X-Ray Mass Attenuation Coefficients and Mass
Energy-Absorption Coefficients, NIST Standard Reference Database 126, table 4,
"Air, Dry (near sea level)"), interpolated log-log as NIST advises. xraylib's
CS_Energy_CP for air is up to a third lower below 30 keV (0.355 against
0.5389 cm2/g at 20 keV), which would harden every half-value layer.
"""

import numpy as np
import xraylib

import tube_physics as phys

# (photon energy MeV, mu_en/rho cm2/g); the argon K edge is listed twice.
NIST_AIR_MUEN = [
    (1.00000e-03, 3.599e+03), (1.50000e-03, 1.188e+03), (2.00000e-03, 5.262e+02),
    (3.00000e-03, 1.614e+02), (3.20290e-03, 1.330e+02), (3.20290e-03, 1.460e+02),
    (4.00000e-03, 7.636e+01), (5.00000e-03, 3.931e+01), (6.00000e-03, 2.270e+01),
    (8.00000e-03, 9.446e+00), (1.00000e-02, 4.742e+00), (1.50000e-02, 1.334e+00),
    (2.00000e-02, 5.389e-01), (3.00000e-02, 1.537e-01), (4.00000e-02, 6.833e-02),
    (5.00000e-02, 4.098e-02), (6.00000e-02, 3.041e-02), (8.00000e-02, 2.407e-02),
    (1.00000e-01, 2.325e-02), (1.50000e-01, 2.496e-02), (2.00000e-01, 2.672e-02),
    (3.00000e-01, 2.872e-02), (4.00000e-01, 2.949e-02), (5.00000e-01, 2.966e-02),
    (6.00000e-01, 2.953e-02), (8.00000e-01, 2.882e-02), (1.00000e+00, 2.789e-02),
    (1.25000e+00, 2.666e-02),
]

DENSITY = {"Be": 1.848, "Al": 2.699, "Cu": 8.96, "Mo": 10.22, "Sn": 7.31, "Pb": 11.35}


def air_muen(energies_kev):
    """mu_en/rho of dry air, cm2/g, at energies in keV (1 keV to 1.25 MeV; 0
    outside)."""
    e = np.atleast_1d(np.asarray(energies_kev, dtype=float)) * 1e-3
    out = np.zeros_like(e)
    table = NIST_AIR_MUEN
    for i, x in enumerate(e):
        if not table[0][0] <= x <= table[-1][0]:
            continue
        j = next(k for k in range(1, len(table)) if table[k][0] >= x and table[k][0] > table[k - 1][0])
        (x0, y0), (x1, y1) = table[j - 1], table[j]
        t = np.log(x / x0) / np.log(x1 / x0)
        out[i] = np.exp(np.log(y0) + t * (np.log(y1) - np.log(y0)))
    return out


def linear_mu(symbol, energies_kev):
    """Linear attenuation coefficient (1/mm) of an element filter: xraylib's
    total cross-section, continued outside its table (tube_physics)."""
    return phys.mass_attenuation(xraylib.SymbolToAtomicNumber(symbol), energies_kev) * DENSITY[symbol] * 0.1


def filtered(energies_kev, fluence, filters):
    """The fluence behind filters given as (element symbol, mm)."""
    out = np.array(fluence, dtype=float)
    for symbol, mm in filters:
        out = out * np.exp(-linear_mu(symbol, energies_kev) * mm)
    return out


def kerma_weights(energies_kev, fluence):
    """Air kerma per bin, arbitrary unit."""
    return np.asarray(fluence) * np.asarray(energies_kev) * air_muen(energies_kev)


def hvl(energies_kev, fluence, symbol, fraction=0.5):
    """Thickness (mm) of the element that halves the air kerma (or brings it
    to the given fraction)."""
    ok = np.asarray(fluence) > 0
    e = np.asarray(energies_kev)[ok]
    kerma = kerma_weights(e, np.asarray(fluence)[ok])
    mu = linear_mu(symbol, e)
    half = fraction * kerma.sum()
    lo, hi = 0.0, 1.0
    while (kerma * np.exp(-mu * hi)).sum() > half:
        hi *= 2.0
    for _ in range(60):
        mid = 0.5 * (lo + hi)
        lo, hi = (mid, hi) if (kerma * np.exp(-mu * mid)).sum() > half else (lo, mid)
    return 0.5 * (lo + hi)


def air_kerma_ugy(energies_kev, photons_per_cm2):
    """Air kerma (uGy) of a fluence given as photons per cm2 per bin."""
    joules_per_kg = (np.asarray(photons_per_cm2) * np.asarray(energies_kev) * 1.602176634e-16
                     * air_muen(energies_kev) * 1e3).sum()   # cm2/g -> cm2/kg
    return joules_per_kg * 1e6
