"""Helpers shared by the generators of the element data, meshes and materials.

The generators run with Debian's /usr/bin/python3, the only interpreter that
sees python3-xraydb and python3-xraylib.
"""

import argparse
import os
import sys

# Element names are facts, not data of a package: English names, Z = 1 ... 92.
ELEMENT_NAMES = (
    "Hydrogen Helium Lithium Beryllium Boron Carbon Nitrogen Oxygen Fluorine Neon "
    "Sodium Magnesium Aluminium Silicon Phosphorus Sulfur Chlorine Argon Potassium Calcium "
    "Scandium Titanium Vanadium Chromium Manganese Iron Cobalt Nickel Copper Zinc "
    "Gallium Germanium Arsenic Selenium Bromine Krypton Rubidium Strontium Yttrium Zirconium "
    "Niobium Molybdenum Technetium Ruthenium Rhodium Palladium Silver Cadmium Indium Tin "
    "Antimony Tellurium Iodine Xenon Caesium Barium Lanthanum Cerium Praseodymium Neodymium "
    "Promethium Samarium Europium Gadolinium Terbium Dysprosium Holmium Erbium Thulium Ytterbium "
    "Lutetium Hafnium Tantalum Tungsten Rhenium Osmium Iridium Platinum Gold Mercury "
    "Thallium Lead Bismuth Polonium Astatine Radon Francium Radium Actinium Thorium "
    "Protactinium Uranium"
).split()

Z_MAX = len(ELEMENT_NAMES)
assert Z_MAX == 92


def output_folder(description):
    """Parses the command line (one argument: the resources folder) and returns it."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("resources", help="resources folder to fill")
    return parser.parse_args().resources


def make_folder(*parts):
    path = os.path.join(*parts)
    os.makedirs(path, exist_ok=True)
    return path


def write_file(path, data):
    """Writes through a temporary file so a reader never sees half a file."""
    mode = "wb" if isinstance(data, (bytes, bytearray)) else "w"
    tmp = path + ".part"
    with open(tmp, mode) as f:
        f.write(data)
    os.replace(tmp, path)


def fail(message):
    sys.stderr.write(message + "\n")
    sys.exit(1)
