#!/usr/bin/python3
"""Writes the Rayleigh data files of the Monte Carlo engine from xraylib.

<resources>/elements/Rayleigh/cs: per element Z = 1..100, (energy MeV, coherent
cross section per atom in barn) pairs on a logarithmic grid from 0.1 keV to
100 MeV, energies strictly ascending.
<resources>/elements/Rayleigh/sf: per element, (x, F) pairs with x the momentum
transfer sin(theta/2)/lambda in units of 1e-6 cm^-1 (= 1e14 x q in 1/Angstrom)
and F the atomic form factor; the first pair is (0, Z), then a logarithmic grid
of q from 1e-3 to 1e3 1/Angstrom.

Both are headerless little-endian float32 files with exactly the pair counts the
engine compiles in (tools/mcs/rayleigh_layout.py); the engine refuses others.

Where xraylib has no data the files continue it by documented rules:
- above 800 keV (the end of xraylib's Rayleigh table) the cross section follows
  the power law of its last octave, sigma ~ E^s with s fitted on 400..800 keV
  (s is close to -2, the form-factor limit);
- xraylib's form-factor spline undershoots at large q (negative or rising
  values where F is already below 1e-3 of Z); there F is continued from the last
  sound point as F ~ q^-4, the asymptote of the atomic form factor;
- xraylib stops at Z = 98: Z = 99 and 100 are element 98 scaled, the cross
  section by (Z/98)^2 and the form factor by Z/98 (coherent scattering goes as
  the square of the number of electrons).
"""
import math
import os
import struct
import sys

import xraylib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "mcs"))
from rayleigh_layout import RAYLEIGH_CS_COUNT, RAYLEIGH_SF_COUNT  # noqa: E402
from resources_common import make_folder, output_folder, write_file  # noqa: E402

LAST_XRAYLIB_Z = 98
E_MIN_MEV, E_MAX_MEV = 1e-4, 100.0
E_TABLE_END_KEV = 800.0  # xraylib's CS_Rayl refuses higher energies
Q_MIN, Q_MAX = 1e-3, 1e3  # 1/Angstrom
SF_ABSCISSA_PER_Q = 1e14  # file abscissa per 1/Angstrom


def log_grid(lo, hi, n):
    return [lo * (hi / lo) ** (j / (n - 1)) for j in range(n)]


def cross_section_barn(z, energy_mev):
    """xraylib's coherent cross section per atom (cm2/g -> barn), extended above 800 keV."""
    to_barn = xraylib.AtomicWeight(z) / 6.02214076e23 * 1e24
    kev = energy_mev * 1000.0
    if kev <= E_TABLE_END_KEV:
        return xraylib.CS_Rayl(z, kev) * to_barn
    end = xraylib.CS_Rayl(z, E_TABLE_END_KEV)
    slope = math.log(end / xraylib.CS_Rayl(z, E_TABLE_END_KEV / 2)) / math.log(2.0)
    return end * (kev / E_TABLE_END_KEV) ** slope * to_barn


def form_factors(z, qs):
    """F(q) on an ascending grid, kept positive and non-increasing (see module notes)."""
    values = []
    for q in qs:
        f = xraylib.FF_Rayl(z, q)
        if values and not (0.0 < f <= values[-1]):
            f = values[-1] * (prev_q / q) ** 4
        values.append(f)
        prev_q = q
    return values


def element_pairs(z):
    source = min(z, LAST_XRAYLIB_Z)
    cs_scale, sf_scale = (z / source) ** 2, z / source
    energies = log_grid(E_MIN_MEV, E_MAX_MEV, RAYLEIGH_CS_COUNT[z])
    cs = [(e, cross_section_barn(source, e) * cs_scale) for e in energies]
    qs = log_grid(Q_MIN, Q_MAX, RAYLEIGH_SF_COUNT[z] - 1)
    sf = [(0.0, float(z))] + [(q * SF_ABSCISSA_PER_Q, f * sf_scale) for q, f in zip(qs, form_factors(source, qs))]
    return cs, sf


def pack(pairs):
    return struct.pack("<%df" % (2 * len(pairs)), *[v for pair in pairs for v in pair])


def check(name, pairs, z):
    xs = [struct.unpack("<f", struct.pack("<f", x))[0] for x, _ in pairs]
    assert all(b > a for a, b in zip(xs, xs[1:])), "%s of Z=%d: abscissas not ascending in float32" % (name, z)
    assert all(v > 0.0 and math.isfinite(v) for _, v in pairs), "%s of Z=%d: non-positive value" % (name, z)


def main():
    resources = output_folder(__doc__.splitlines()[0])
    cs_blob, sf_blob = bytearray(), bytearray()
    for z in range(1, 101):
        cs, sf = element_pairs(z)
        check("cs", cs, z)
        check("sf", sf, z)
        cs_blob += pack(cs)
        sf_blob += pack(sf)
    assert len(cs_blob) == 855264 and len(sf_blob) == 115296
    folder = make_folder(resources, "elements", "Rayleigh")
    write_file(os.path.join(folder, "cs"), bytes(cs_blob))
    write_file(os.path.join(folder, "sf"), bytes(sf_blob))


if __name__ == "__main__":
    main()
