"""Tube emission from SpekPy (Poludniowski, Omar, Bujila; MIT licence), the field's
validated model of reflection and transmission targets, on the bins of the
tube tables.

SpekPy gives photons per cm2 per keV at 100 cm per mAs in bins of 0.5 keV;
with its bins shifted by half a bin their centres are the table energies
0.5 k keV. Bremsstrahlung and characteristic emission are asked for apart, as
the tables keep them. SpekPy's own range is tube_tables.spekpy_covers.

Its model builds, per tube voltage, electron penetration tables and (for
transmission targets) the angular shape functions of bremsstrahlung; neither
depends on the anode angle or the target thickness. `memoised_internals`
keeps them between calls with the same voltage, which saves about half of
the time of a table and changes no number (`check_memoisation`).
"""

import contextlib

import numpy as np
import spekpy
from spekpy import SpekAniso as _aniso
from spekpy import SpekConstants as _const

import tube_emission as emission

VERSION = spekpy.__version__
SYMBOLS = {74: "W", 42: "Mo", 45: "Rh", 29: "Cu"}
DISTANCE_CM = 100.0
# Photons per cm2 at 100 cm per mAs -> per sr per electron.
_PER_SR_PER_ELECTRON = DISTANCE_CM ** 2 * _const.electron_charge / _const.conversion_A2mA


def _spek(z, kv, geometry):
    kind, value = geometry
    if kind == "reflection":
        return spekpy.Spek(kvp=kv, th=value, targ=SYMBOLS[z], dk=emission.BIN_KEV, shift=0.5)
    return spekpy.Spek(kvp=kv, trans=True, thick=value, targ=SYMBOLS[z], dk=emission.BIN_KEV, shift=0.5)


def emission_bins(z, kv, geometry):
    """(bremsstrahlung, lines) on the table bins, photons per keV per sr per
    electron. geometry is ('reflection', anode angle in degrees) or
    ('transmission', target thickness in micrometres)."""
    s = _spek(z, kv, geometry)
    k = s.get_k()
    index = np.rint(k / emission.BIN_KEV).astype(int)
    if not np.allclose(index * emission.BIN_KEV, k, atol=1e-9):
        raise RuntimeError("SpekPy %s: bin centres off the 0.5 keV grid at %g kV" % (VERSION, kv))
    brems = np.zeros(emission.N_BINS)
    lines = np.zeros(emission.N_BINS)
    keep = index < emission.N_BINS
    brems[index[keep]] = s.get_spk(char=False)[keep] * _PER_SR_PER_ELECTRON
    lines[index[keep]] = s.get_spk(brem=False)[keep] * _PER_SR_PER_ELECTRON
    return brems, lines


def _memo(original, key_of):
    store = {}

    def wrapper(self, *args):
        key = key_of(self, *args)
        if key not in store:
            store[key] = original(self, *args)
        return store[key]
    return wrapper


def _voltage_key(self, *args):
    return (self.Z, float(self.E0), bool(self.diffuse), len(args[1]))


def _shape_key(self, theta, domega_e, pomega_e, e, x):
    # The shape functions read the depths only for their count.
    return (self.Z, float(self.E0), self.shape, bool(self.diffuse), float(self.varphi), float(self.vartheta),
            len(self.k), float(self.k[0]), float(self.k[-1]), len(x))


@contextlib.contextmanager
def memoised_internals():
    """Within the block, SpekPy keeps its per-voltage electron tables and shape
    functions between spectra."""
    cls = _aniso.SpekAniso
    names = ("_SpekAniso__gen_epen_arrays", "_SpekAniso__gen_shape_arrays")
    saved = [getattr(cls, n) for n in names]
    setattr(cls, names[0], _memo(saved[0], _voltage_key))
    setattr(cls, names[1], _memo(saved[1], _shape_key))
    try:
        yield
    finally:
        for n, f in zip(names, saved):
            setattr(cls, n, f)


def check_memoisation(z, kv, first, second):
    """Raises when the memoised path differs from SpekPy's own for the second
    geometry after the first at the same voltage."""
    plain = emission_bins(z, kv, second)
    with memoised_internals():
        emission_bins(z, kv, first)
        fast = emission_bins(z, kv, second)
    for a, b in zip(plain, fast):
        if not np.allclose(a, b, rtol=1e-12, atol=0.0):
            raise RuntimeError("SpekPy %s: memoised spectra differ from the plain ones; "
                               "tube_spekpy.py needs updating for this version" % VERSION)
