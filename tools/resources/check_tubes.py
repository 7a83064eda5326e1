#!/usr/bin/python3
"""Compares the generated tube tables, evaluated as the program evaluates
them, with published beam qualities: first half-value layer (air kerma, NIST
mu_en/rho of air) and fluence-weighted mean energy behind the qualities'
filtrations. Prints a Markdown table and the tungsten output per mAs.

Usage: check_tubes.py <resources folder>
"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import air_kerma as air  # noqa: E402
import tube_emission as emission  # noqa: E402
import tube_tables as tables  # noqa: E402

E = emission.BIN_ENERGIES

# (name, anode, kV, angle, filters as (element, mm), reference HVL (mm, element), reference mean keV)
# IEC 61267:2005 RQR: tungsten anode, total filtration adjusted to give the
# listed first HVL (about 2.5 mm Al); RQA: RQR plus the listed aluminium.
# IEC 61267:2005 RQR-M: molybdenum anode, 0.032 mm Mo (here behind a 1 mm Be
# window). ISO 4037-1 narrow series N: tungsten, 4 mm Al plus the series filters.
CASES = [
    ("RQR 2", "Tungsten", 40, 10, [("Al", 2.5)], (1.42, "Al"), None),
    ("RQR 3", "Tungsten", 50, 10, [("Al", 2.5)], (1.78, "Al"), None),
    ("RQR 4", "Tungsten", 60, 10, [("Al", 2.5)], (2.19, "Al"), None),
    ("RQR 5", "Tungsten", 70, 10, [("Al", 2.5)], (2.58, "Al"), None),
    ("RQR 6", "Tungsten", 80, 10, [("Al", 2.5)], (3.01, "Al"), None),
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
    ("RQR-M 3", "Molybdenum", 30, 20, [("Be", 1.0), ("Mo", 0.032)], (0.33, "Al"), None),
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


def reflection_table(resources, anode):
    with open(os.path.join(resources, "reflexionTube", anode), "rb") as f:
        return f.read()


def fluence(resources, anode, kv, angle, filters):
    """Photons per keV per sr per electron on the bins behind the filters."""
    continuum, lines = tables.tube_spectrum(reflection_table(resources, anode), "reflection", kv, angle)
    ok = E > 0
    out = np.zeros_like(E)
    out[ok] = air.filtered(E[ok], (continuum + lines)[ok], filters)
    return out


def evaluate(resources, case):
    name, anode, kv, angle, filters, (ref_hvl, hvl_elem), ref_mean = case
    phi = fluence(resources, anode, kv, angle, filters)
    mean = (phi * E).sum() / phi.sum()
    return air.hvl(E, phi, hvl_elem), mean


# IEC 61267:2005 RQR 2 to 10: kV, first HVL (mm Al), homogeneity coefficient,
# and the RQA quality built on it: added aluminium (mm), first HVL (mm Al).
RQR_SETUP = [(40, 1.42, 0.81, 4, 2.2), (50, 1.78, 0.76, 10, 3.8), (60, 2.19, 0.74, 16, 5.4),
             (70, 2.58, 0.71, 21, 6.8), (80, 3.01, 0.69, 26, 8.2), (90, 3.48, 0.68, 30, 9.2),
             (100, 3.97, 0.68, 34, 10.1), (120, 5.00, 0.68, 40, 11.6), (150, 6.57, 0.72, 45, 13.3)]


def rqr_setup(resources, kv, hvl1):
    """The standard's set-up of an RQR quality: the aluminium total filtration
    (mm) that gives the listed first HVL; with the homogeneity coefficient
    HVL1 / HVL2 there and the function giving the HVL behind more aluminium."""
    def hvl_behind(mm, fraction=0.5):
        phi = fluence(resources, "Tungsten", kv, 10, [("Al", mm)])
        return air.hvl(E, phi, "Al", fraction)
    lo, hi = 0.0, 20.0
    for _ in range(40):
        mid = 0.5 * (lo + hi)
        lo, hi = (mid, hi) if hvl_behind(mid) < hvl1 else (lo, mid)
    mm = 0.5 * (lo + hi)
    first = hvl_behind(mm)
    second = hvl_behind(mm, 0.25) - first
    return mm, first / second, hvl_behind


def air_kerma_per_mas(resources, kv, angle=10, aluminium_mm=2.5):
    """Air kerma (uGy) per mAs at 1 m of the tungsten tables behind aluminium."""
    per_electron = fluence(resources, "Tungsten", kv, angle, [("Al", aluminium_mm)])
    electrons_per_mas = 1e-3 / 1.602176634e-19
    photons_per_cm2 = per_electron * emission.BIN_KEV * electrons_per_mas * 1e-4   # per sr = per 1e4 cm2 at 1 m
    return air.air_kerma_ugy(E, photons_per_cm2)


def main(argv):
    resources = argv[1]
    print("| quality | anode, kV, angle | filtration (mm) | HVL published | HVL tables | "
          "mean energy published (keV) | mean energy tables (keV) |")
    print("|---|---|---|---|---|---|---|")
    for case in CASES:
        name, anode, kv, angle, filters, (ref_hvl, elem), ref_mean = case
        h, mean = evaluate(resources, case)
        filt = " + ".join("%g %s" % (mm, s) for s, mm in filters)
        ref_m = "%g" % ref_mean if ref_mean else "-"
        print("| %s | %s, %d, %d° | %s | %.3g mm %s | %.3g mm %s (%+.0f %%) | %s | %.1f |" % (
            name, anode, kv, angle, filt, ref_hvl, elem, h, elem, 100.0 * (h / ref_hvl - 1.0), ref_m, mean))
    print()
    print("| RQR | kV | first HVL (mm Al) | total Al for it (mm) | homogeneity coefficient: IEC, tables | "
          "RQA added Al (mm) | RQA HVL: IEC, tables (mm Al) |")
    print("|---|---|---|---|---|---|---|")
    for i, (kv, hvl1, coefficient, added, rqa) in enumerate(RQR_SETUP):
        mm, h, hvl_behind = rqr_setup(resources, kv, hvl1)
        got = hvl_behind(mm + added)
        print("| %d | %d | %.2f | %.2f | %.2f, %.3f | %d | %.1f, %.2f (%+.1f %%) |" % (
            i + 2, kv, hvl1, mm, coefficient, h, added, rqa, got, 100.0 * (got / rqa - 1.0)))
    print()
    print("Air kerma at 1 m behind 2.5 mm Al, tungsten, 10°: " + ", ".join(
        "%d kV %.0f µGy/mAs" % (kv, air_kerma_per_mas(resources, kv)) for kv in (60, 80, 100, 120)) + ".")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
