"""The tube cache: SpekPy's emission on every grid point it covers, kept in the
source tree (tube_cache/spekpy.npz) so that a build needs neither SpekPy nor
the quarter of an hour of processor time it takes to compute them.

The cache is keyed by what decides its numbers: SpekPy's version, the code
that calls it (tube_spekpy.py) and the grids. A build whose key differs
recomputes it with SpekPy, in parallel, and writes the new file in place, to
be committed with the change that caused it.
"""

import hashlib
import os
from concurrent.futures import ProcessPoolExecutor

import numpy as np

import tube_emission as emission
import tube_tables as tables

HERE = os.path.dirname(os.path.abspath(__file__))
CACHE_FILE = os.path.join(HERE, "tube_cache", "spekpy.npz")
FORMAT = 1
# Extra spectra kept beside the tables: name -> (Z, kV, geometry).
EXTRA = {"example_W100_10": (74, 100, ("reflection", 10))}


def _spekpy_version():
    try:
        import spekpy
        return spekpy.__version__
    except ImportError:
        return None


def pinned_version():
    """The SpekPy version the cache in the source tree was computed with."""
    with open(os.path.join(HERE, "tube_cache", "SPEKPY_VERSION")) as f:
        return f.read().strip()


def key(version):
    h = hashlib.sha256()
    h.update(("format %d spekpy %s\n" % (FORMAT, version)).encode())
    with open(os.path.join(HERE, "tube_spekpy.py"), "rb") as f:
        h.update(f.read())
    h.update(repr((tables.REFLECTION_KV, tables.REFLECTION_ANGLES, tables.TRANSMISSION_KV,
                   tables.TRANSMISSION_UM, tables.TABLES, EXTRA, emission.N_BINS, emission.BIN_KEV,
                   [covered_voltages(kind, z) for _, kind, _, z in tables.TABLES])).encode())
    return h.hexdigest()


def covered_voltages(kind, z):
    return [kv for kv in tables.voltages(kind) if tables.spekpy_covers(z, kv)]


def _array_name(kind, name):
    return "%s_%s" % (kind, name)


def load():
    """{array name: float32 array} when the cache matches its key, else None.
    Table arrays have the shape (covered voltages, second grid, 2, bins)."""
    if not os.path.exists(CACHE_FILE):
        return None
    with np.load(CACHE_FILE) as data:
        if str(data["key"]) != key(pinned_version()):
            return None
        return {n: data[n] for n in data.files if n != "key"}


def _job(args):
    import tube_spekpy as spek
    z, kind, kv = args
    out = []
    with spek.memoised_internals():
        for geometry in tables.geometries(kind):
            out.append(np.array(spek.emission_bins(z, kv, geometry), dtype=np.float32))
    return np.array(out)


def _extra_job(args):
    import tube_spekpy as spek
    z, kv, geometry = args
    return np.array(spek.emission_bins(z, kv, geometry), dtype=np.float32)


def compute(workers):
    """Recomputes the cache with SpekPy and writes it; returns its arrays."""
    import tube_spekpy as spek
    version = _spekpy_version()
    for _, kind, _, z in tables.TABLES:
        first, second = tables.geometries(kind)[:2]
        spek.check_memoisation(z, covered_voltages(kind, z)[0], first, second)
    jobs = [(z, kind, kv) for _, kind, _, z in tables.TABLES for kv in covered_voltages(kind, z)]
    # The slowest voltages first, so that the pool ends together.
    jobs.sort(key=lambda j: -j[2] * len(tables.seconds(j[1])))
    with ProcessPoolExecutor(max_workers=workers) as pool:
        results = dict(zip(jobs, pool.map(_job, jobs)))
        extras = dict(zip(EXTRA, pool.map(_extra_job, EXTRA.values())))
    arrays = {}
    for _, kind, name, z in tables.TABLES:
        arrays[_array_name(kind, name)] = np.array([results[(z, kind, kv)] for kv in covered_voltages(kind, z)])
    arrays.update(extras)
    os.makedirs(os.path.dirname(CACHE_FILE), exist_ok=True)
    with open(os.path.join(HERE, "tube_cache", "SPEKPY_VERSION"), "w") as f:
        f.write(version + "\n")
    tmp = CACHE_FILE + ".part.npz"
    np.savez_compressed(tmp, key=np.array(key(version)), **arrays)
    os.replace(tmp, CACHE_FILE)
    return arrays


def table_emission(arrays, kind, name, z):
    """{kV: [(bremsstrahlung, lines) per geometry]} of the covered voltages,
    photons per keV per sr per electron (float64)."""
    block = arrays[_array_name(kind, name)].astype(float)
    return {kv: [(g[0], g[1]) for g in block[i]] for i, kv in enumerate(covered_voltages(kind, z))}
