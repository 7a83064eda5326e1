#!/usr/bin/python3
"""Writes the X-ray tube tables and the example tabulated spectra of the
resources folder:

  <out>/reflexionTube/{Tungsten,Molybdenum,Copper,Rhodium}
  <out>/transmissionTube/Tungsten
  <out>/spectrums/{Wiggler_6GeV,Tungsten_100kV_2.5mmAl}

SpekPy's emission comes from the tube cache (tube_cache.py), recomputed only
when its key changes; the present model fills the voltages SpekPy does not
cover, joined to SpekPy at the last voltage it does.

Usage: generate_tubes.py <resources folder> [stamp file]
"""

import os
import sys
from concurrent.futures import ProcessPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import example_spectra  # noqa: E402
import tube_cache  # noqa: E402
import tube_tables as tables  # noqa: E402


def _write(path, data):
    tmp = path + ".part"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def _present_job(args):
    z, kind, kv = args
    return tables.present_emission(z, kind, kv)


def _workers():
    # Four at most: each holds a few hundred MB at the highest voltages.
    return max(1, min(os.cpu_count() or 1, 4))


def _cache_arrays():
    arrays = tube_cache.load()
    if arrays is not None:
        return arrays
    print("tube cache: key changed, recomputing SpekPy's emission (several minutes)")
    try:
        return tube_cache.compute(os.cpu_count() or 1)
    except ImportError as e:
        raise SystemExit("tube cache out of date and SpekPy not available (%s): "
                         "run scripts/install-deps.sh" % e)


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    out = argv[1]
    arrays = _cache_arrays()
    plans = {}
    jobs = []
    for folder, kind, name, z in tables.TABLES:
        inside, outside, join = tables.split_voltages(kind, lambda kv: tables.spekpy_covers(z, kv))
        plans[(kind, name)] = (outside, join)
        jobs += [(z, kind, kv) for kv in outside + ([join] if join is not None else [])]
    with ProcessPoolExecutor(max_workers=min(len(jobs), _workers())) as pool:
        present = dict(zip(jobs, pool.map(_present_job, jobs)))
    for folder, kind, name, z in tables.TABLES:
        emissions = tube_cache.table_emission(arrays, kind, name, z)
        outside, join = plans[(kind, name)]
        if join is not None:
            joins = [tables.Join(v, p, join) for v, p in zip(emissions[join], present[(z, kind, join)])]
            for kv in outside:
                emissions[kv] = [j.apply(p, kv) for j, p in zip(joins, present[(z, kind, kv)])]
        path = os.path.join(out, folder)
        os.makedirs(path, exist_ok=True)
        _write(os.path.join(path, name), tables.table_bytes(kind, emissions))
        print("tube table written:", folder, name)
    spectra = os.path.join(out, "spectrums")
    os.makedirs(spectra, exist_ok=True)
    for name, text in example_spectra.all_spectra(arrays).items():
        _write(os.path.join(spectra, name), text.encode("ascii"))
    if len(argv) > 2:
        _write(argv[2], b"")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
