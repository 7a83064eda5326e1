"""Grids and binary layout of the tube tables.

A table file is a sequence of records without header. Record r = v * m + s holds
the tables of voltage index v and second-parameter index s (anode angle for
reflection, target thickness for transmission; m is the size of that grid):
2001 little-endian float32 continuum coefficients C, then 2001 float32 additive
terms L, on the energies 0.5 k keV.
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


def geometries(kind):
    if kind == "reflection":
        return [("reflection", a) for a in REFLECTION_ANGLES]
    return [("transmission", t * 1e-4) for t in TRANSMISSION_UM]


def voltages(kind):
    return REFLECTION_KV if kind == "reflection" else TRANSMISSION_KV


def table_bytes(z, kind):
    """The whole table file of one anode, as bytes."""
    anode = phys.Anode(z)
    mu = np.zeros(emission.N_BINS)
    mu[1:] = anode.mu(emission.BIN_ENERGIES[1:])
    chunks = []
    for kv in voltages(kind):
        em = emission.Emission(anode, kv, geometries(kind), mu)
        for brems, lines in zip(em.bremsstrahlung, em.lines):
            c, l = emission.table_record(brems, lines, kv)
            chunks.append(c.tobytes() + l.tobytes())
    data = b"".join(chunks)
    assert len(data) == len(voltages(kind)) * len(geometries(kind)) * RECORD_BYTES
    return data


def read_record(data, kind, kv, second):
    """(C, L) of the record of grid values kv and second parameter."""
    grid = REFLECTION_ANGLES if kind == "reflection" else TRANSMISSION_UM
    r = voltages(kind).index(kv) * len(grid) + grid.index(second)
    rec = np.frombuffer(data, dtype="<f4", count=2 * emission.N_BINS, offset=r * RECORD_BYTES)
    return rec[:emission.N_BINS].astype(float), rec[emission.N_BINS:].astype(float)


def spectrum_from_record(c, l, kv):
    """Photons per keV per sr per electron on the bins, as the program evaluates a
    record at its own grid voltage."""
    e = emission.BIN_ENERGIES
    out = np.zeros_like(e)
    ok = (e > 0) & (e <= kv)
    out[ok] = np.maximum(0.0, c[ok] * (kv - e[ok]) / e[ok] + l[ok])
    return out / emission.EMISSION_SCALE
