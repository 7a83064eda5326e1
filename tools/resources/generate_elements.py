"""Writes the element data of the resources folder for Z = 1 ... 92:

  elements/abbr, elements/weight, elements/density,
  elements/FFASTCrossSections/<Z>      (text: E keV, f1, f2, photo, scattering, total in cm2/g)
  elements/XCOMCrossSections/<Z>.bin   (little-endian int32 count, then 8 float32 per record)

Sources (see the README section "Resources data sources"):
  Chantler's form factors and photoabsorption (python3-xraydb) up to SPLICE_KEV;
  coherent and incoherent scattering from xraylib; photoabsorption normalised to
  xraylib's away from absorption edges so totals agree with XCOM-quality values;
  above SPLICE_KEV the closed forms of high_energy_physics.
"""

import json
import math
import os
import struct

import numpy as np
import xraydb
import xraylib

import resources_common as rc
from high_energy_physics import HighEnergyModel

# xraylib's cross sections cover 0.1 ... 800 keV.
XRAYLIB_MIN_KEV = 0.1
SPLICE_KEV = 800.0
# Photoabsorption is normalised with reference points from here up.
NORMALISATION_MIN_KEV = 1.0
# Points closer than this (relative) to an edge keep Chantler's edge structure.
EDGE_WINDOW = 0.02
XCOM_MAX_KEV = 20000.0
XCOM_STEPS = 60

_SHELLS = ("K", "L1", "L2", "L3", "M1", "M2", "M3", "M4", "M5")


def chantler_columns(db, z):
    """Chantler's table of one element: energies in keV and the columns as arrays."""
    table = db.tables["Chantler"]
    row = db.query(table).filter(table.c.element == xraydb.atomic_symbol(z)).one()
    columns = {name: np.array(json.loads(getattr(row, name)), dtype=float)
               for name in ("energy", "f1", "f2", "mu_photo", "mu_incoh")}
    columns["energy"] = columns["energy"] / 1000.0
    # Chantler's f1 is stored without the Z electrons; the table format includes them.
    columns["f1"] = columns["f1"] + z
    return columns


def clip_at_splice(columns):
    """Keeps the rows below SPLICE_KEV and adds a row exactly at it, so the
    high-energy records continue from a known point."""
    e = columns["energy"]
    keep = e < SPLICE_KEV
    out = {name: values[keep] for name, values in columns.items()}
    log_e = np.log(e)
    out["energy"] = np.append(out["energy"], SPLICE_KEV)
    out["f1"] = np.append(out["f1"], np.interp(math.log(SPLICE_KEV), log_e, columns["f1"]))
    for name in ("f2", "mu_photo", "mu_incoh"):
        value = np.exp(np.interp(math.log(SPLICE_KEV), log_e, np.log(np.maximum(columns[name], 1e-99))))
        out[name] = np.append(out[name], value)
    return out


def edge_energies(z):
    edges = []
    for shell in _SHELLS:
        try:
            energy = xraylib.EdgeEnergy(z, getattr(xraylib, shell + "_SHELL"))
        except ValueError:
            continue
        if energy > 0:
            edges.append(energy)
    return edges


def normalised_photo(z, energy, photo):
    """Chantler's photoabsorption times a smooth factor that brings it onto xraylib's
    (Scofield, as XCOM) away from edges; near edges the factor is interpolated, so
    Chantler's edge shape stays."""
    reference = energy >= NORMALISATION_MIN_KEV
    for edge in edge_energies(z):
        reference &= np.abs(energy / edge - 1.0) > EDGE_WINDOW
    e_ref = energy[reference]
    ratio = np.array([xraylib.CS_Photo(z, e) for e in e_ref]) / photo[reference]
    factor = np.interp(np.log(energy), np.log(e_ref), ratio)
    return photo * factor


def scattering(z, energy, chantler_scattering):
    """Coherent plus incoherent scattering: xraylib where it has data, Chantler below."""
    out = chantler_scattering.copy()
    for i, e in enumerate(energy):
        if e >= XRAYLIB_MIN_KEV:
            out[i] = xraylib.CS_Rayl(z, e) + xraylib.CS_Compt(z, e)
    return out


def ffast_text(energy, f1, f2, photo, scatter):
    lines = ["E(keV) f1(e/atom) f2(e/atom) photo(cm2/g) coh+inc(cm2/g) total(cm2/g)"]
    for row in zip(energy, f1, f2, photo, scatter, photo + scatter):
        lines.append(" ".join("%.9g" % v for v in row))
    return "\n".join(lines) + "\n"


def xcom_energies():
    grid = np.geomspace(SPLICE_KEV, 10000.0, XCOM_STEPS + 1)
    thresholds = [2.0 * 510.99895, 4.0 * 510.99895]
    beyond = [15000.0, XCOM_MAX_KEV]
    return sorted(set(list(grid) + thresholds + beyond))


def xcom_bytes(model):
    energies = xcom_energies()
    data = bytearray(struct.pack("<i", len(energies)))
    for e in energies:
        data += struct.pack("<8f", e / 1000.0, *model.record(e))
    return bytes(data)


def write_element(folder, db, z, weight):
    columns = clip_at_splice(chantler_columns(db, z))
    energy = columns["energy"]
    photo = normalised_photo(z, energy, columns["mu_photo"])
    scatter = scattering(z, energy, columns["mu_incoh"])
    rc.write_file(os.path.join(folder, "FFASTCrossSections", str(z)),
                  ffast_text(energy, columns["f1"], columns["f2"], photo, scatter))
    model = HighEnergyModel(z, weight, SPLICE_KEV, xraylib.CS_Rayl(z, SPLICE_KEV),
                            xraylib.CS_Compt(z, SPLICE_KEV), photo[-1])
    rc.write_file(os.path.join(folder, "XCOMCrossSections", "%d.bin" % z), xcom_bytes(model))


def main():
    resources = rc.output_folder("Writes the element tables and cross sections.")
    folder = rc.make_folder(resources, "elements")
    rc.make_folder(folder, "FFASTCrossSections")
    rc.make_folder(folder, "XCOMCrossSections")
    db = xraydb.get_xraydb()
    zs = range(1, rc.Z_MAX + 1)
    weights = [xraydb.atomic_mass(z) for z in zs]
    densities = [xraydb.atomic_density(z) for z in zs]
    if any(not (v > 0) for v in weights + densities):
        rc.fail("generate_elements: an element has no weight or density in xraydb")
    rc.write_file(os.path.join(folder, "abbr"),
                  "".join("%s %s\n" % (xraydb.atomic_symbol(z), rc.ELEMENT_NAMES[z - 1]) for z in zs))
    rc.write_file(os.path.join(folder, "weight"), "".join("%.6g\n" % v for v in weights))
    rc.write_file(os.path.join(folder, "density"), "".join("%.6g\n" % v for v in densities))
    for z, weight in zip(zs, weights):
        write_element(folder, db, z, weight)


if __name__ == "__main__":
    main()
