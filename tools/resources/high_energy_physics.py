"""Photon cross sections above the range of the tabulated data (about 0.8 to 20 MeV).

Each term is a published closed form, joined continuously to the tabulated value
at the splice energy E0 by a constant factor where the form only gives a shape:

- incoherent: Klein-Nishina per electron times Z (binding is negligible here;
  the factor absorbs what is left of it at E0);
- coherent: falls as E^-2 at energies far above the K edge;
- photoelectric: energy dependence of Sauter's relativistic K-shell formula;
- pair production: the empirical fit of the total pair cross section
  sigma = Z (Z + 1) [F1(X) + Z F2(X) + F3(X) / Z], X = ln(E / m c^2), valid from
  1.5 MeV (Geant4 Physics Reference Manual, gamma conversion), with its
  quadratic rise from the 2 m c^2 threshold; the electron-field share is the
  1 / (Z + 1) part above its own threshold 4 m c^2.
"""

import math

ELECTRON_REST_KEV = 510.99895
CLASSICAL_ELECTRON_RADIUS_CM = 2.8179403262e-13
AVOGADRO = 6.02214076e23
MICROBARN_CM2 = 1e-30

_PAIR_F1 = (8.7842e2, -1.9625e3, 1.2949e3, -2.0028e2, 1.2575e1, -2.8333e-1)
_PAIR_F2 = (-1.0342e1, 1.7692e1, -8.2381, 1.3063, -9.0815e-2, 2.3586e-3)
_PAIR_F3 = (-4.5263e2, 1.1161e3, -8.6749e2, 2.1773e2, -2.0467e1, 6.5372e-1)
_PAIR_FIT_LOW_KEV = 1500.0


def klein_nishina_per_electron(e_kev):
    """Total Klein-Nishina cross section of one free electron, cm2."""
    k = e_kev / ELECTRON_REST_KEV
    log_term = math.log(1.0 + 2.0 * k)
    a = (1.0 + k) / k ** 2 * (2.0 * (1.0 + k) / (1.0 + 2.0 * k) - log_term / k)
    b = log_term / (2.0 * k) - (1.0 + 3.0 * k) / (1.0 + 2.0 * k) ** 2
    return 2.0 * math.pi * CLASSICAL_ELECTRON_RADIUS_CM ** 2 * (a + b)


def sauter_shape(e_kev):
    """Energy dependence of Sauter's K-shell photoeffect cross section (no prefactor)."""
    gamma = 1.0 + e_kev / ELECTRON_REST_KEV
    beta_gamma = math.sqrt(gamma * gamma - 1.0)
    log_term = math.log((gamma + beta_gamma) / (gamma - beta_gamma))
    bracket = 4.0 / 3.0 + gamma * (gamma - 2.0) / (gamma + 1.0) * (1.0 - log_term / (2.0 * gamma * beta_gamma))
    return beta_gamma ** 3 / (gamma - 1.0) ** 5 * bracket


def _polynomial(coefficients, x):
    return sum(c * x ** i for i, c in enumerate(coefficients))


def _pair_fit(z, e_kev):
    x = math.log(e_kev / ELECTRON_REST_KEV)
    value = _polynomial(_PAIR_F1, x) + z * _polynomial(_PAIR_F2, x) + _polynomial(_PAIR_F3, x) / z
    return z * (z + 1.0) * value * MICROBARN_CM2


def pair_per_atom(z, e_kev):
    """Pair production in the nuclear and electron fields together, cm2 per atom."""
    threshold = 2.0 * ELECTRON_REST_KEV
    if e_kev <= threshold:
        return 0.0
    if e_kev < _PAIR_FIT_LOW_KEV:
        rise = (e_kev - threshold) / (_PAIR_FIT_LOW_KEV - threshold)
        return _pair_fit(z, _PAIR_FIT_LOW_KEV) * rise * rise
    return max(0.0, _pair_fit(z, e_kev))


def electron_field_share(z, e_kev):
    return 1.0 / (z + 1.0) if e_kev > 4.0 * ELECTRON_REST_KEV else 0.0


class HighEnergyModel:
    """Cross sections of one element in cm2/g, continuous with the tables at e0_kev.

    at_e0 holds the tabulated coherent, incoherent and photoelectric values at e0_kev.
    """

    def __init__(self, z, atomic_weight, e0_kev, coherent_e0, incoherent_e0, photo_e0):
        self.z = z
        self.per_gram = AVOGADRO / atomic_weight
        self.e0 = e0_kev
        self.coherent_e0 = coherent_e0
        self.incoherent_scale = incoherent_e0 / (z * klein_nishina_per_electron(e0_kev) * self.per_gram)
        self.photo_e0 = photo_e0

    def record(self, e_kev):
        """XCOM column order: coherent, incoherent, photo, pair nuclear, pair electron,
        total with coherent, total without coherent."""
        coherent = self.coherent_e0 * (self.e0 / e_kev) ** 2
        incoherent = self.incoherent_scale * self.z * klein_nishina_per_electron(e_kev) * self.per_gram
        photo = self.photo_e0 * sauter_shape(e_kev) / sauter_shape(self.e0)
        pair = pair_per_atom(self.z, e_kev) * self.per_gram
        pair_electron = pair * electron_field_share(self.z, e_kev)
        pair_nuclear = pair - pair_electron
        without_coherent = incoherent + photo + pair
        return (coherent, incoherent, photo, pair_nuclear, pair_electron, without_coherent + coherent,
                without_coherent)
