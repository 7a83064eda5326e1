"""Writes the four built-in meshes of the resources folder as binary STL, in
millimetres, centred on the origin, closed and wound counter-clockwise seen from
outside (right-hand normals point outwards):

  meshes/sphere_d1mm.stl    sphere of diameter 1 mm (subdivided icosahedron)
  meshes/cube_1mm.stl       cube of edge 1 mm
  meshes/cylinder_1mm.stl   cylinder of diameter 1 mm and height 1 mm, axis y
  meshes/wedge_1mm.stl      right-angled wedge, 1 mm legs along x and z, 1 mm thick along y
"""

import math
import os
import struct

import resources_common as rc

# Level 5 (20480 facets) keeps the inscribed volume within 0.06 % of the sphere, and
# the facets out of sight in the phase contrast of a sphere of a few hundred um.
SPHERE_SUBDIVISIONS = 5
CYLINDER_SEGMENTS = 128


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def unit(v):
    n = math.sqrt(v[0] ** 2 + v[1] ** 2 + v[2] ** 2)
    return (v[0] / n, v[1] / n, v[2] / n) if n > 0 else (0.0, 0.0, 0.0)


def stl_bytes(name, triangles):
    header = ("Pelorix built-in mesh " + name).encode("ascii")[:80].ljust(80, b" ")
    data = bytearray(header + struct.pack("<I", len(triangles)))
    for a, b, c in triangles:
        normal = unit(cross(sub(b, a), sub(c, a)))
        data += struct.pack("<12fH", *normal, *a, *b, *c, 0)
    return bytes(data)


def quad(a, b, c, d):
    """Two triangles of the quad a-b-c-d, given counter-clockwise from outside."""
    return [(a, b, c), (a, c, d)]


def cube(edge=1.0):
    h = edge / 2.0
    v = [(x, y, z) for x in (-h, h) for y in (-h, h) for z in (-h, h)]
    # index = 4 * ix + 2 * iy + iz
    faces = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    return [t for f in faces for t in quad(*(v[i] for i in f))]


def wedge(leg=1.0, thickness=1.0):
    """Triangular prism: right angle at (-leg/2, z = -leg/2), extruded along y."""
    h, t = leg / 2.0, thickness / 2.0
    front = [(-h, -t, -h), (h, -t, -h), (-h, -t, h)]
    back = [(x, t, z) for x, _, z in front]
    tris = [(front[0], front[1], front[2]), (back[0], back[2], back[1])]
    for i in range(3):
        j = (i + 1) % 3
        tris += quad(front[i], back[i], back[j], front[j])
    return tris


def cylinder(diameter=1.0, height=1.0, segments=CYLINDER_SEGMENTS):
    r, h = diameter / 2.0, height / 2.0
    ring = [(r * math.cos(2 * math.pi * i / segments), r * math.sin(2 * math.pi * i / segments))
            for i in range(segments)]
    tris = []
    for i in range(segments):
        (x0, z0), (x1, z1) = ring[i], ring[(i + 1) % segments]
        # The angle grows from x towards z, which turns clockwise seen from +y.
        tris += quad((x0, -h, z0), (x0, h, z0), (x1, h, z1), (x1, -h, z1))
        tris.append(((0.0, h, 0.0), (x1, h, z1), (x0, h, z0)))
        tris.append(((0.0, -h, 0.0), (x0, -h, z0), (x1, -h, z1)))
    return tris


def icosahedron():
    p = (1.0 + math.sqrt(5.0)) / 2.0
    v = [unit(x) for x in [(-1, p, 0), (1, p, 0), (-1, -p, 0), (1, -p, 0), (0, -1, p), (0, 1, p),
                           (0, -1, -p), (0, 1, -p), (p, 0, -1), (p, 0, 1), (-p, 0, -1), (-p, 0, 1)]]
    f = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4), (11, 10, 2),
         (10, 7, 6), (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8), (3, 8, 9), (4, 9, 5),
         (2, 4, 11), (6, 2, 10), (8, 6, 7), (9, 8, 1)]
    return [(v[a], v[b], v[c]) for a, b, c in f]


def sphere(diameter=1.0, subdivisions=SPHERE_SUBDIVISIONS):
    tris = icosahedron()
    for _ in range(subdivisions):
        finer = []
        for a, b, c in tris:
            ab, bc, ca = (unit(tuple((x + y) / 2 for x, y in zip(p, q))) for p, q in ((a, b), (b, c), (c, a)))
            finer += [(a, ab, ca), (ab, b, bc), (ca, bc, c), (ab, bc, ca)]
        tris = finer
    r = diameter / 2.0
    return [tuple(tuple(r * x for x in p) for p in t) for t in tris]


MESHES = {
    "sphere_d1mm.stl": sphere,
    "cube_1mm.stl": cube,
    "cylinder_1mm.stl": cylinder,
    "wedge_1mm.stl": wedge,
}


def main():
    resources = rc.output_folder("Writes the built-in meshes.")
    folder = rc.make_folder(resources, "meshes")
    for name, shape in MESHES.items():
        rc.write_file(os.path.join(folder, name), stl_bytes(name, shape()))


if __name__ == "__main__":
    main()
