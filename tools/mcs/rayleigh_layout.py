"""Layout of the Livermore Rayleigh data files "elements/Rayleigh/cs" and
"elements/Rayleigh/sf": pairs per element, Z = 0..100. The engine compiles these
counts in (generate_photon_tables.py) and the resources generator writes exactly
that many pairs (tools/resources/generate_rayleigh.py); both read them here.
"""

# (energy MeV, cross section per atom in barn) pairs
RAYLEIGH_CS_COUNT = [
    0, 362, 330, 504, 480, 606, 634, 656, 649, 571, 440, 594, 548, 890, 817, 732, 685, 653, 584, 747, 783, 856,
    856, 826, 813, 901, 900, 888, 875, 831, 788, 1189, 1100, 997, 915, 881, 706, 879, 878, 893, 917, 905, 1055,
    1072, 1072, 1111, 840, 1074, 988, 1495, 1357, 1221, 1125, 1049, 912, 1117, 1163, 1159, 1230, 1219, 1182, 1216,
    1284, 1311, 1371, 1343, 1388, 1361, 1251, 1314, 1230, 1371, 1325, 1168, 996, 1125, 1093, 1027, 1163, 1110,
    1113, 1655, 1628, 1435, 1325, 1223, 1086, 1355, 1435, 1579, 1491, 1534, 1620, 1612, 1414, 1452, 1781, 1625,
    1541, 1515, 1542]
# (momentum transfer, scattering function) pairs
RAYLEIGH_SF_COUNT = [
    0, 90, 127, 132, 134, 131, 138, 157, 159, 167, 162, 170, 163, 149, 153, 149, 148, 152, 144, 150, 151, 145, 146,
    145, 152, 147, 150, 148, 156, 150, 151, 149, 151, 150, 152, 150, 141, 143, 144, 144, 153, 155, 150, 147, 143,
    143, 145, 145, 147, 148, 141, 139, 141, 146, 146, 141, 144, 151, 150, 145, 140, 152, 152, 143, 149, 146, 141,
    151, 142, 147, 152, 145, 146, 148, 147, 144, 138, 135, 133, 131, 136, 141, 137, 142, 139, 145, 137, 137, 136,
    134, 136, 134, 140, 135, 137, 134, 134, 133, 135, 135, 133]


def offsets(counts):
    """Float index of each element's first pair: two floats per pair."""
    result, total = [], 0
    for count in counts:
        result.append(total)
        total += 2 * count
    return result
