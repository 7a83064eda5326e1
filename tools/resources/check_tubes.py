#!/usr/bin/python3
"""Compares the generated tube tables with published beam qualities: first
half-value layer (air kerma) and fluence-weighted mean energy behind the
standard filtrations. Prints a Markdown table.

Usage: check_tubes.py <resources folder>
"""

import math
import os
import sys

import numpy as np
import xraylib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import tube_emission as emission  # noqa: E402
import tube_physics as phys  # noqa: E402
import tube_tables as tables  # noqa: E402

DENSITY = {"Be": 1.848, "Al": 2.699, "Cu": 8.96, "Mo": 10.22, "Sn": 7.31, "Pb": 11.35}
E = emission.BIN_ENERGIES

# (name, anode, kV, angle, filters as (element, mm), reference HVL (mm, element), reference mean keV)
# IEC 61267:2005 RQR and RQA qualities: tungsten, 2.5 mm Al total filtration (RQA: plus the
# added aluminium). IEC 61267 RQR-M: molybdenum anode, 1 mm Be window, 0.032 mm Mo.
# ISO 4037-1 narrow series N: tungsten, 4 mm Al total filtration plus the series filters.
CASES = [
    ("RQR 3", "Tungsten", 50, 10, [("Al", 2.5)], (1.78, "Al"), None),
    ("RQR 5", "Tungsten", 70, 10, [("Al", 2.5)], (2.58, "Al"), None),
    ("RQR 7", "Tungsten", 90, 10, [("Al", 2.5)], (3.48, "Al"), None),
    ("RQR 8", "Tungsten", 100, 10, [("Al", 2.5)], (3.97, "Al"), None),
    ("RQR 9", "Tungsten", 120, 10, [("Al", 2.5)], (5.00, "Al"), None),
    ("RQR 10", "Tungsten", 150, 10, [("Al", 2.5)], (6.57, "Al"), None),
    ("RQA 3", "Tungsten", 50, 10, [("Al", 12.5)], (3.8, "Al"), None),
    ("RQA 5", "Tungsten", 70, 10, [("Al", 23.5)], (6.8, "Al"), None),
    ("RQA 7", "Tungsten", 90, 10, [("Al", 32.5)], (9.2, "Al"), None),
    ("RQA 9", "Tungsten", 120, 10, [("Al", 42.5)], (11.6, "Al"), None),
    ("RQA 10", "Tungsten", 150, 10, [("Al", 47.5)], (13.3, "Al"), None),
    ("RQR-M 1", "Molybdenum", 25, 20, [("Be", 1.0), ("Mo", 0.032)], (0.28, "Al"), None),
    ("RQR-M 2", "Molybdenum", 28, 20, [("Be", 1.0), ("Mo", 0.032)], (0.31, "Al"), None),
    ("RQR-M 4", "Molybdenum", 35, 20, [("Be", 1.0), ("Mo", 0.032)], (0.36, "Al"), None),
    ("N-40", "Tungsten", 40, 20, [("Al", 4.0), ("Cu", 0.21)], (0.084, "Cu"), 33),
    ("N-60", "Tungsten", 60, 20, [("Al", 4.0), ("Cu", 0.6)], (0.24, "Cu"), 48),
    ("N-80", "Tungsten", 80, 20, [("Al", 4.0), ("Cu", 2.0)], (0.58, "Cu"), 65),
    ("N-100", "Tungsten", 100, 20, [("Al", 4.0), ("Cu", 5.0)], (1.11, "Cu"), 83),
    ("N-120", "Tungsten", 120, 20, [("Al", 4.0), ("Cu", 5.0), ("Sn", 1.0)], (1.71, "Cu"), 100),
    ("N-150", "Tungsten", 150, 20, [("Al", 4.0), ("Sn", 2.5)], (2.36, "Cu"), 118),
    ("N-200", "Tungsten", 200, 20, [("Al", 4.0), ("Cu", 2.0), ("Sn", 3.0), ("Pb", 1.0)], (3.99, "Cu"), 164),
    ("N-250", "Tungsten", 250, 20, [("Al", 4.0), ("Sn", 2.0), ("Pb", 3.0)], (5.19, "Cu"), 208),
    ("N-300", "Tungsten", 300, 20, [("Al", 4.0), ("Sn", 3.0), ("Pb", 5.0)], (6.12, "Cu"), 250),
]


def linear_mu(symbol, energies):
    return phys.mass_attenuation(xraylib.SymbolToAtomicNumber(symbol), energies) * DENSITY[symbol]


def _neighbours(grid, x):
    if x in grid:
        return x, x
    return max(g for g in grid if g < x), min(g for g in grid if g > x)


def tube_spectrum(data, kv, angle):
    """The reflection model as the program evaluates it: linear interpolation of
    C and L along the voltage at the truncated kV, then C (E0 - E) / E + L."""
    lo, hi = _neighbours(tables.REFLECTION_KV, kv)
    c_lo, l_lo = tables.read_record(data, "reflection", lo, angle)
    c_hi, l_hi = tables.read_record(data, "reflection", hi, angle)
    w = 0.0 if hi == lo else (math.trunc(kv) - lo) / (hi - lo)
    c, l = c_lo + w * (c_hi - c_lo), l_lo + w * (l_hi - l_lo)
    out = np.zeros_like(E)
    ok = (E > 0) & (E <= kv)
    out[ok] = np.maximum(0.0, c[ok] * (kv - E[ok]) / E[ok] + l[ok])
    return out


def hvl(fluence, filter_symbol):
    """Thickness (mm) of the element that halves the air kerma."""
    ok = fluence > 0
    e = E[ok]
    kerma = fluence[ok] * e * np.array([xraylib.CS_Energy_CP("Air, Dry (near sea level)", x) for x in e])
    mu = linear_mu(filter_symbol, e) * 0.1
    lo, hi = 0.0, 1.0
    while (kerma * np.exp(-mu * hi)).sum() > 0.5 * kerma.sum():
        hi *= 2.0
    for _ in range(60):
        mid = 0.5 * (lo + hi)
        lo, hi = (mid, hi) if (kerma * np.exp(-mu * mid)).sum() > 0.5 * kerma.sum() else (lo, mid)
    return 0.5 * (lo + hi)


def evaluate(resources, case):
    name, anode, kv, angle, filters, (ref_hvl, hvl_elem), ref_mean = case
    with open(os.path.join(resources, "reflexionTube", anode), "rb") as f:
        data = f.read()
    fluence = tube_spectrum(data, kv, angle)
    ok = E > 0
    for symbol, mm in filters:
        fluence[ok] *= np.exp(-linear_mu(symbol, E[ok]) * mm * 0.1)
    mean = (fluence * E).sum() / fluence.sum()
    return hvl(fluence, hvl_elem), mean


def air_kerma_per_mas(resources, kv, angle=10, aluminium_mm=2.5):
    """Absolute output of the tungsten tables: air kerma (uGy) per mAs at 1 m."""
    with open(os.path.join(resources, "reflexionTube", "Tungsten"), "rb") as f:
        fluence = tube_spectrum(f.read(), kv, angle) / emission.EMISSION_SCALE
    ok = E > 0
    fluence[ok] *= np.exp(-linear_mu("Al", E[ok]) * aluminium_mm * 0.1)
    photons_per_m2 = fluence * emission.BIN_KEV * 1e-3 / 1.602176634e-19   # per sr = per m2 at 1 m
    muen = np.array([xraylib.CS_Energy_CP("Air, Dry (near sea level)", x) if 1.0 <= x <= kv else 0.0 for x in E]) * 0.1
    return float((photons_per_m2 * E * 1.602176634e-16 * muen).sum() * 1e6)


def main(argv):
    resources = argv[1]
    print("| quality | anode, kV, angle | filtration (mm) | HVL published | HVL model | "
          "mean energy published (keV) | mean energy model (keV) |")
    print("|---|---|---|---|---|---|---|")
    for case in CASES:
        name, anode, kv, angle, filters, (ref_hvl, elem), ref_mean = case
        h, mean = evaluate(resources, case)
        filt = " + ".join("%g %s" % (mm, s) for s, mm in filters)
        ref_m = "%g" % ref_mean if ref_mean else "-"
        print("| %s | %s, %d, %d° | %s | %.3g mm %s | %.3g mm %s (%+.0f %%) | %s | %.1f |" % (
            name, anode, kv, angle, filt, ref_hvl, elem, h, elem, 100.0 * (h / ref_hvl - 1.0), ref_m, mean))
    print()
    print("Air kerma at 1 m behind 2.5 mm Al, tungsten, 10°: " + ", ".join(
        "%d kV %.0f µGy/mAs" % (kv, air_kerma_per_mas(resources, kv)) for kv in (60, 80, 100, 120)) + ".")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
