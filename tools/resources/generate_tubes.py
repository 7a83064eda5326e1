#!/usr/bin/python3
"""Writes the X-ray tube tables and the example tabulated spectra of the
resources folder:

  <out>/reflexionTube/{Tungsten,Molybdenum,Copper,Rhodium}
  <out>/transmissionTube/Tungsten
  <out>/spectrums/{Wiggler_6GeV,Tungsten_100kV_2.5mmAl}

Usage: generate_tubes.py <resources folder> [stamp file]
"""

import os
import sys
from concurrent.futures import ProcessPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import tube_tables as tables  # noqa: E402
import example_spectra  # noqa: E402


def _write(path, data):
    tmp = path + ".part"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def _job(args):
    folder, name, z, kind = args
    _write(os.path.join(folder, name), tables.table_bytes(z, kind))
    return name


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    out = argv[1]
    jobs = []
    for folder, kind, anodes in (("reflexionTube", "reflection", tables.REFLECTION_ANODES),
                                 ("transmissionTube", "transmission", tables.TRANSMISSION_ANODES)):
        path = os.path.join(out, folder)
        os.makedirs(path, exist_ok=True)
        jobs += [(path, name, z, kind) for name, z in anodes.items()]
    # Four workers at most: each holds a few hundred MB at the highest voltages.
    with ProcessPoolExecutor(max_workers=min(len(jobs), os.cpu_count() or 1, 4)) as pool:
        for name in pool.map(_job, jobs):
            print("tube table written:", name)
    spectra = os.path.join(out, "spectrums")
    os.makedirs(spectra, exist_ok=True)
    for name, text in example_spectra.all_spectra().items():
        _write(os.path.join(spectra, name), text.encode("ascii"))
    if len(argv) > 2:
        _write(argv[2], b"")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
