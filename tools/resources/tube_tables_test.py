#!/usr/bin/python3
"""The shipped tube tables, evaluated as the program evaluates them (also
between grid voltages), against SpekPy's own figures for the same tube: share
of the characteristic lines in the fluence, fluence-weighted mean energy,
first half-value layer in aluminium and the fluence per mAs.

Usage: tube_tables_test.py <resources folder>; exits 77 (skipped) without
SpekPy or without generated tables.
"""

import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import air_kerma as air  # noqa: E402
import tube_emission as emission  # noqa: E402
import tube_tables as tables  # noqa: E402

SKIP = 77
RESOURCES = None
E = emission.BIN_ENERGIES

# (anode, Z, kV, anode angle, filters as (element, mm)): tungsten behind the
# RQR filtration, molybdenum behind the RQR-M filter.
CASES = [
    ("Tungsten", 74, 60, 10, [("Al", 2.5)]),
    ("Tungsten", 74, 80, 10, [("Al", 2.5)]),
    ("Tungsten", 74, 100, 10, [("Al", 2.5)]),
    ("Tungsten", 74, 120, 10, [("Al", 2.5)]),
    ("Molybdenum", 42, 28, 20, [("Mo", 0.032)]),
]


class Figures:
    """Line share, mean energy, Al HVL and fluence of one spectrum."""

    def __init__(self, energies, continuum, lines):
        total = continuum + lines
        self.line_share = lines.sum() / total.sum()
        self.mean = (total * energies).sum() / total.sum()
        self.hvl = air.hvl(energies, total, "Al")
        self.fluence = total.sum()


def table_figures(anode, kv, angle, filters):
    with open(os.path.join(RESOURCES, "reflexionTube", anode), "rb") as f:
        continuum, lines = tables.tube_spectrum(f.read(), "reflection", kv, angle)
    ok = E > 0
    # Per sr per electron -> photons per cm2 at 100 cm per mAs, SpekPy's unit.
    scale = emission.BIN_KEV * 1e-3 / 1.602e-19 * 1e-4
    return Figures(E[ok], air.filtered(E[ok], continuum[ok], filters) * scale,
                   air.filtered(E[ok], lines[ok], filters) * scale)


def spekpy_figures(symbol, kv, angle, filters):
    import spekpy
    s = spekpy.Spek(kvp=kv, th=angle, targ=symbol, dk=emission.BIN_KEV, shift=0.5)
    k = s.get_k()
    continuum = s.get_spk(char=False) * emission.BIN_KEV
    lines = s.get_spk(brem=False) * emission.BIN_KEV
    return Figures(k, air.filtered(k, continuum, filters), air.filtered(k, lines, filters))


class TablesAgainstSpekPy(unittest.TestCase):
    def test_figures_of_the_tables_match_spekpy(self):
        for anode, z, kv, angle, filters in CASES:
            with self.subTest(anode=anode, kv=kv):
                ours = table_figures(anode, kv, angle, filters)
                ref = spekpy_figures({74: "W", 42: "Mo"}[z], kv, angle, filters)
                self.assertLess(abs(ours.line_share - ref.line_share), 0.01,
                                "line share %.4f vs %.4f" % (ours.line_share, ref.line_share))
                self.assertLess(abs(ours.mean / ref.mean - 1.0), 0.01, "mean %.3f vs %.3f keV" % (ours.mean, ref.mean))
                self.assertLess(abs(ours.hvl / ref.hvl - 1.0), 0.02, "HVL %.4f vs %.4f mm" % (ours.hvl, ref.hvl))
                self.assertLess(abs(ours.fluence / ref.fluence - 1.0), 0.02,
                                "fluence %.4g vs %.4g" % (ours.fluence, ref.fluence))

    def test_tables_do_not_jump_where_spekpy_ends(self):
        # Fluence per electron from one grid voltage to the next: across the
        # voltage where SpekPy's range ends, the step lies within those on
        # either side (a factor 1.5 allowed). The present model alone is
        # several times lower at 500 kV; a join left out shows as a drop.
        cases = (("reflexionTube", "reflection", "Tungsten", 10, (450, 487, 527, 571)),
                 ("reflexionTube", "reflection", "Molybdenum", 10, (44, 48, 52, 56)),
                 ("transmissionTube", "transmission", "Tungsten", 1, (6, 8, 10, 12)))
        for folder, kind, anode, second, kvs in cases:
            with open(os.path.join(RESOURCES, folder, anode), "rb") as f:
                data = f.read()
            totals = [sum(part.sum() for part in tables.tube_spectrum(data, kind, kv, second)) for kv in kvs]
            below, across, above = (totals[i + 1] / totals[i] for i in range(3))
            with self.subTest(anode=anode, kind=kind):
                self.assertTrue(min(below, above) / 1.5 < across < max(below, above) * 1.5,
                                "steps %.3f, %.3f across, %.3f" % (below, across, above))


def main():
    global RESOURCES
    if len(sys.argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    RESOURCES = sys.argv.pop(1)
    try:
        import spekpy  # noqa: F401
    except ImportError:
        print("SpekPy not installed: skipped")
        return SKIP
    if not os.path.exists(os.path.join(RESOURCES, "reflexionTube", "Tungsten")):
        print("tube tables not generated: skipped")
        return SKIP
    result = unittest.main(exit=False).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
