"""Grids, sources and binary layout of the tube tables.

A table file is a sequence of records without header. Record r = v * m + s holds
the tables of voltage index v and second-parameter index s (anode angle for
reflection, target thickness for transmission; m is the size of that grid):
2001 little-endian float32 continuum coefficients C, then 2001 float32 additive
terms L, on the energies 0.5 k keV.

Where SpekPy models the anode and voltage, a record holds SpekPy's emission
(tube_spekpy, kept in the tube cache); elsewhere it holds the present model's
(tube_emission), scaled per geometry so that both agree, continuum (as a
function of E / E0) and lines apart, at the grid voltage next to the others
that SpekPy covers: the tables do not jump where the sources change.
"""

import numpy as np

import tube_emission as emission
import tube_physics as phys

REFLECTION_KV = [20, 21, 23, 25, 27, 29, 32, 34, 37, 41, 44, 48, 52, 56, 61, 66, 71, 77, 84, 91, 98,
                 106, 115, 125, 135, 147, 159, 172, 187, 202, 219, 237, 257, 278, 301, 327, 354, 383,
                 415, 450, 487, 527, 571, 619, 670, 726, 787, 852, 923, 1000]
REFLECTION_ANGLES = [5, 10, 15, 20, 25, 30]
TRANSMISSION_KV = [2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 21, 23, 25, 27, 29, 32, 34, 37, 41, 44, 48,
                   52, 56, 61, 66, 71, 77, 84, 91, 98, 106, 115, 125, 135, 147, 159, 172, 187, 202,
                   219, 237, 250, 257, 278]
TRANSMISSION_UM = [1, 2, 3, 5, 7, 10, 15, 20, 30, 50, 100]
RECORD_BYTES = 2 * emission.N_BINS * 4

REFLECTION_ANODES = {"Tungsten": 74, "Molybdenum": 42, "Copper": 29, "Rhodium": 45}
TRANSMISSION_ANODES = {"Tungsten": 74}
# Every table: (folder, kind, file name, Z).
TABLES = ([("reflexionTube", "reflection", name, z) for name, z in REFLECTION_ANODES.items()]
          + [("transmissionTube", "transmission", name, z) for name, z in TRANSMISSION_ANODES.items()])


def spekpy_covers(z, kv):
    """SpekPy's own range: 10 to 500 kV for tungsten, 10 to 50 kV for the other
    anodes it models (Mo, Rh, Cu among them)."""
    return 10.0 <= kv <= (500.0 if z == 74 else 50.0)


def seconds(kind):
    """The second grid: anode angles (degrees) or target thicknesses (um)."""
    return REFLECTION_ANGLES if kind == "reflection" else TRANSMISSION_UM


def geometries(kind):
    """The second grid as geometries of both models (thickness in um)."""
    return [(kind, s) for s in seconds(kind)]


def voltages(kind):
    return REFLECTION_KV if kind == "reflection" else TRANSMISSION_KV


def split_voltages(kind, covered):
    """(voltages of the validated model, voltages of the present model, join
    voltage): the join is the covered grid voltage next to the others."""
    inside = [kv for kv in voltages(kind) if covered(kv)]
    outside = [kv for kv in voltages(kind) if not covered(kv)]
    if not inside or not outside:
        return inside, outside, None
    below = [kv for kv in outside if kv < inside[0]]
    above = [kv for kv in outside if kv > inside[-1]]
    if below and above:
        raise ValueError("grid voltages on both sides of the validated range")
    return inside, outside, (inside[0] if below else inside[-1])


def present_emission(z, kind, kv):
    """The present model at one voltage: [(bremsstrahlung, lines)] per geometry,
    table units before EMISSION_SCALE (photons per keV per sr per electron)."""
    anode = phys.Anode(z)
    mu = np.zeros(emission.N_BINS)
    mu[1:] = anode.mu(emission.BIN_ENERGIES[1:])
    geos = [(k, s if k == "reflection" else s * 1e-4) for k, s in geometries(kind)]
    em = emission.Emission(anode, kv, geos, mu)
    return list(zip(em.bremsstrahlung, em.lines))


# The continuum ratio of the two models is taken in windows of 2 % of the
# tube voltage, as a function of the reduced energy E / E0.
JOIN_WINDOWS = 50


class Join:
    """What brings the present model to the validated one at the join voltage,
    for one geometry: the continuum ratio as a function of E / E0 (window
    sums, interpolated between window centres, constant beyond the first and
    last), and one factor for the lines."""

    def __init__(self, validated, present, kv):
        (vb, vl), (pb, pl) = validated, present
        u = emission.BIN_ENERGIES / kv
        edges = np.linspace(0.0, 1.0, JOIN_WINDOWS + 1)
        centres, ratios = [], []
        for a, b in zip(edges[:-1], edges[1:]):
            inside = (u > a) & (u <= b)
            if pb[inside].sum() > 0 and vb[inside].sum() > 0:
                centres.append(0.5 * (a + b))
                ratios.append(vb[inside].sum() / pb[inside].sum())
        self.centres = np.array(centres) if centres else np.array([0.5])
        self.ratios = np.array(ratios) if ratios else np.array([1.0])
        self.lines = vl.sum() / pl.sum() if pl.sum() > 0 and vl.sum() > 0 else float(np.median(self.ratios))

    def apply(self, present, kv):
        brems, lines = present
        r = np.interp(emission.BIN_ENERGIES / kv, self.centres, self.ratios)
        return brems * r, lines * self.lines


def table_bytes(kind, emissions):
    """The table file from {kV: [(bremsstrahlung, lines) per geometry]} in
    photons per keV per sr per electron."""
    chunks = []
    for kv in voltages(kind):
        for brems, lines in emissions[kv]:
            c, l = emission.table_record(brems, lines, kv)
            chunks.append(c.tobytes() + l.tobytes())
    data = b"".join(chunks)
    assert len(data) == len(voltages(kind)) * len(seconds(kind)) * RECORD_BYTES
    return data


def read_record(data, kind, kv, second):
    """(C, L) of the record of grid values kv and second parameter."""
    grid = seconds(kind)
    r = voltages(kind).index(kv) * len(grid) + grid.index(second)
    rec = np.frombuffer(data, dtype="<f4", count=2 * emission.N_BINS, offset=r * RECORD_BYTES)
    return rec[:emission.N_BINS].astype(float), rec[emission.N_BINS:].astype(float)


def _neighbours(grid, x):
    if x in grid:
        return x, x
    return max(g for g in grid if g < x), min(g for g in grid if g > x)


def tube_spectrum(data, kind, kv, second):
    """Photons per keV per sr per electron on the bins (continuum, lines), as
    the program evaluates the table: C and L interpolated linearly along the
    grids at the truncated voltage and second parameter, then C (E0 - E) / E
    with the exact voltage E0. Lines are taken as L where the continuum term
    is positive, which is where the program adds them."""
    v_lo, v_hi = _neighbours(voltages(kind), kv)
    s_lo, s_hi = _neighbours(seconds(kind), second)

    def along(lo, hi, x, a, b):
        return a if hi == lo else a + (b - a) * (int(x) - lo) / (hi - lo)

    def at_second(s):
        c0, l0 = read_record(data, kind, v_lo, s)
        c1, l1 = read_record(data, kind, v_hi, s)
        return along(v_lo, v_hi, kv, c0, c1), along(v_lo, v_hi, kv, l0, l1)

    (c0, l0), (c1, l1) = at_second(s_lo), at_second(s_hi)
    c, l = along(s_lo, s_hi, second, c0, c1), along(s_lo, s_hi, second, l0, l1)
    e = emission.BIN_ENERGIES
    ok = (e > 0) & (e <= kv)
    continuum = np.zeros_like(e)
    continuum[ok] = np.maximum(0.0, c[ok] * (kv - e[ok]) / e[ok])
    total = np.zeros_like(e)
    total[ok] = np.maximum(0.0, c[ok] * (kv - e[ok]) / e[ok] + l[ok])
    return continuum / emission.EMISSION_SCALE, (total - continuum) / emission.EMISSION_SCALE
