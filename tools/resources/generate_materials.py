"""Writes elements/predefined_composite.csv, the built-in composite materials:
"Friendly Name;Formula;Density" with the density in g/cm3, from the NIST
compound list that xraylib carries, plus a few short names users look for.

Mass fractions become plain formulas (no exponents, no parentheses): atom counts
proportional to fraction / atomic weight, written as
whole numbers when the compound is stoichiometric (water gives "H2O"), else as
atoms per hundred atoms with six significant digits.
"""

import math
import os

import xraylib

import resources_common as rc

HEADER = "Friendly Name;Formula;Density"
SIGNIFICANT_DIGITS = 6
# Counts this close to small whole numbers make a stoichiometric formula (the NIST
# fractions carry six digits, so water comes out as H1.996 O1).
WHOLE_TOLERANCE = 0.02
MAX_MULTIPLIER = 12
MAX_WHOLE_COUNT = 100

# Short names for common entries of the NIST list.
ALIASES = {
    "Water": "Water, Liquid",
    "Air": "Air, Dry (near sea level)",
    "Bone": "Bone, Cortical (ICRP)",
    "Soft Tissue": "Tissue, Soft (ICRP)",
    "PMMA": "Polymethyl Methacralate (Lucite, Perspex)",
    "Aluminium Oxide": "Aluminum Oxide",
    "Teflon": "Polytetrafluoroethylene (Teflon)",
    "Kapton": "Kapton Polyimide Film",
    "Mylar": "Polyethylene Terephthalate (Mylar)",
    "Polycarbonate": "Polycarbonate (Makrolon, Lexan)",
}

# Names misspelt in the NIST list as xraylib carries it, as users look for them.
SPELLING = {
    "1,2-Ddihlorobenzene": "1,2-Dichlorobenzene",
    "Polymethyl Methacralate (Lucite, Perspex)": "Polymethyl Methacrylate (Lucite, Perspex)",
}


def decimal_text(count):
    """A count as plain decimal digits ("" for 1), never in exponent form."""
    if count == 1:
        return ""
    decimals = max(0, SIGNIFICANT_DIGITS - 1 - int(math.floor(math.log10(count))))
    return ("%.*f" % (decimals, count)).rstrip("0").rstrip(".")


def whole_counts(counts):
    """The smallest whole-number counts in the same ratio, or None."""
    smallest = min(counts)
    for multiplier in range(1, MAX_MULTIPLIER + 1):
        scaled = [multiplier * n / smallest for n in counts]
        if all(abs(v - round(v)) <= WHOLE_TOLERANCE and v <= MAX_WHOLE_COUNT for v in scaled):
            return [int(round(v)) for v in scaled]
    return None


def plain_formula(compound):
    """Stoichiometric compounds by whole counts (H2O), mixtures by atoms per hundred."""
    atoms = [(xraylib.AtomicNumberToSymbol(z), w / xraylib.AtomicWeight(z))
             for z, w in zip(compound["Elements"], compound["massFractions"]) if w > 0]
    counts = [n for _, n in atoms]
    whole = whole_counts(counts)
    if whole is None:
        total = sum(counts)
        whole = [100.0 * n / total for n in counts]
    return "".join(symbol + decimal_text(n) for (symbol, _), n in zip(atoms, whole))


def usable(compound):
    """Only compounds whose elements all lie in the element tables."""
    return all(1 <= z <= rc.Z_MAX for z in compound["Elements"]) and ";" not in compound["name"]


def line(name, compound):
    return "%s;%s;%.6g" % (name, plain_formula(compound), compound["density"])


def main():
    resources = rc.output_folder("Writes the built-in composite materials.")
    folder = rc.make_folder(resources, "elements")
    compounds = {name: xraylib.GetCompoundDataNISTByName(name) for name in xraylib.GetCompoundDataNISTList()}
    lines = [HEADER]
    lines += [line(alias, compounds[nist]) for alias, nist in ALIASES.items()]
    lines += [line(SPELLING.get(name, name), c)
              for name, c in compounds.items() if usable(c) and name not in ALIASES]
    rc.write_file(os.path.join(folder, "predefined_composite.csv"), "\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
