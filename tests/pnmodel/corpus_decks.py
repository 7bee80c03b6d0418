"""A varied corpus of decks for the tests of pnmodel's outputs: every element
type, groups of many sizes side by side, models without cells and models of
loads alone, load cases with and without moments, fixed and free format.

decks(seed) gives (name, deck text, switches) in a fixed order; the same
seed gives the same decks. Every deck converts with pngen, in both variants
but for "large", whose 96 000 nodes only a LONG file holds.
"""

import random


def i5(v):
    return "%5d" % v


def f10(v):
    return ("%10s" % v)[:10] if isinstance(v, str) else "%10s" % ("%.6g" % v)


def cols(width, values):
    return "".join(("%" + str(width) + "s") % v for v in values)


FACTOR = cols(10, ["0.0", "0.0", "0.0", "0.0"])


def beam_section(s):
    """A, I2, I3 and J (the torsion constant) of cross-section `s` (1-based) of the beam groups."""
    return 10.0 + 3.5 * (s - 1), 300.0 + 11 * (s - 1), 100.0 + 7 * (s - 1), 0.5 + (s - 1)


class Mesh:
    """Nodes on a skewed grid of nx x ny x nz points, and element node lists
    drawn from its cells, edges and faces."""

    def __init__(self, rng, nx, ny, nz):
        self.rng = rng
        self.n = (nx, ny, nz)
        self.points = []
        for k in range(nz):
            for j in range(ny):
                for i in range(nx):
                    self.points.append((round(1.5 * i + 0.25 * j + rng.uniform(-0.1, 0.1), 4),
                                        round(1.25 * j + 0.1 * k + rng.uniform(-0.1, 0.1), 4),
                                        round(1.0 * k + 0.05 * i + rng.uniform(-0.1, 0.1), 4)))

    def node(self, i, j, k):
        nx, ny, _ = self.n
        return 1 + i + nx * (j + ny * k)

    def cube(self):
        """The 8 corners of a random cell, 1-4 round its bottom, 5-8 round its top."""
        nx, ny, nz = self.n
        i, j, k = self.rng.randrange(nx - 1), self.rng.randrange(ny - 1), self.rng.randrange(max(1, nz - 1))
        k2 = min(k + 1, nz - 1)
        b = [self.node(i, j, k), self.node(i + 1, j, k), self.node(i + 1, j + 1, k), self.node(i, j + 1, k)]
        t = [self.node(i, j, k2), self.node(i + 1, j, k2), self.node(i + 1, j + 1, k2), self.node(i, j + 1, k2)]
        return b + t

    def line(self):
        c = self.cube()
        a, b = self.rng.sample(range(8), 2)
        if c[a] == c[b]:
            return [c[0], c[1]]
        return [c[a], c[b]]

    def quad(self):
        c = self.cube()
        q = c[:4]
        if self.rng.random() < 0.25:
            q = q[:3] + [q[2]]  # a triangle: the 4th node repeats the 3rd
        return q

    def tet(self):
        c = self.cube()
        return [c[0], c[1], c[3], c[4]]

    def tet10(self):
        """Corners and six mid-edge nodes; a linear one (mid-edge nodes 0) at times."""
        corners = self.tet()
        if self.rng.random() < 0.3:
            return corners + [0] * 6
        return corners + [self.rng.randrange(1, len(self.points) + 1) for _ in range(6)]


def group(rng, mesh, etype, ne):
    """The cards of one group of `ne` elements of type `etype`."""
    if etype == 1:
        lines = [i5(1) + i5(ne) + i5(1), i5(1) + f10("29000.0") + f10("6.5E-06") + f10("0.0") + f10("2.0") + f10("0.283")]
        lines += [FACTOR] * 4
        lines += ["%d %d %d 1 70.0" % ((e + 1,) + tuple(mesh.line())) for e in range(ne)]
        return lines
    if etype == 2:
        nsec = rng.randint(1, 3)
        lines = [i5(2) + i5(ne) + i5(nsec) + i5(0) + i5(1) + i5(0),
                 i5(1) + "   29000.0   11200.0       0.0     0.283 6.5E-06 6.5E-06 6.5E-06    70.0"]
        for s in range(nsec):
            a, i2, i3, t = beam_section(s + 1)
            lines.append(i5(s + 1) + f10(a) + f10(4.64) + f10(4.64) + f10(t) + f10(i2) + f10(i3) +
                         " 10.0 10.0" + f10(0.0) + f10(0.0))
        lines += [FACTOR] * 3
        for e in range(ne):
            i, j = mesh.line()
            k = rng.randrange(1, len(mesh.points) + 1)
            lines.append("%d %d %d %d 1 %d 0 0 0 0  0 0  0 0" % (e + 1, i, j, k, rng.randint(1, nsec)))
        return lines
    if etype == 3:
        lines = [i5(3) + i5(ne) + i5(1) + i5(0) + i5(7), i5(1) + i5(1) + cols(10, ["0.2", "0.", "0.5"]),
                 cols(10, ["10.", "1.", "2.", "3.", "4.", "5.", "6.", "7."]), cols(10, ["8.", "9.", "0.5"])]
        lines += [cols(10, ["1.", "2.", "3.", "4.", "5."])] * 4
        lines += ["%d %d %d %d %d 1 70. 3.5 0. 0. 0.125" % ((e + 1,) + tuple(mesh.quad())) for e in range(ne)]
        return lines
    if etype == 4:
        lines = [i5(4) + i5(ne) + i5(1) + i5(0) + i5(1), i5(1) + i5(0) + cols(10, ["0.1", "0.", "0.5"])]
        lines += [""] * 4
        lines += ["%d %d %d %d %d 1 0. 0. 0. 0. 1." % ((e + 1,) + tuple(mesh.quad())) for e in range(ne)]
        return lines
    if etype in (5, 9):
        lines = [i5(etype) + i5(ne) + i5(1) + i5(0), "    1    3600.0      0.15     0.150   5.5E-06    1500.0"]
        lines += [FACTOR] * 5
        for e in range(ne):
            n = mesh.cube() if etype == 5 else mesh.tet10()
            tail = "2 1 0.0 0 0 0 0 0.0 0.0 60.0" if etype == 5 else "2 1 0.0 0 0 0 0 60.0"
            lines.append("%d %s %s" % (e + 1, " ".join(map(str, n)), tail))
        return lines
    if etype == 6:
        lines = [i5(6) + i5(ne) + i5(1), "         1      0.00     0.150       0.0   5.5E-06   5.5E-06       0.0",
                 "    4000.0    1200.0       0.0    4000.0       0.0    1400.0"]
        lines += [FACTOR] * 5
        for e in range(ne):
            q = mesh.quad()
            lines.append("%d %d %d %d %d %d 1 0.0 0.5 0.0 0.0 0.0" % ((e + 1,) + tuple(q) +
                                                                    (rng.randrange(1, len(mesh.points) + 1),)))
        return lines
    if etype == 7:
        lines = [i5(7) + i5(ne), cols(10, ["1."])]
        for e in range(ne):
            n = rng.randrange(1, len(mesh.points) + 1)
            lines.append("%d %d %d 0 0 1 0 0.0 1.0E6 0.0 0.0" % (n, n, 1 if n != 1 else 2))
        return lines
    if etype == 8:
        return [i5(8) + i5(ne) + i5(2)]
    if etype == 10:
        g = [i5(10) + i5(3), i5(2) + i5(12)]
        g += ["junk line %d" % k for k in range(2 + 18)]
        g += [i5(0) + i5(0), i5(1) + i5(7)]
        g += ["junk %d" % k for k in range(1 + 8)]
        return g
    if etype == 12:
        return [i5(12) + i5(1) + i5(0) + i5(0) + i5(0) + i5(1), "", "", "", "", "", "    1"]
    if etype == 13:
        lines = [i5(13) + i5(ne)]
        for e in range(ne):
            count = rng.randint(2, 5)
            nodes = rng.sample(range(1, len(mesh.points) + 1), min(count, len(mesh.points)))
            lines += [i5(0) + i5(len(nodes)), "".join(i5(v) for v in nodes)]
        return lines
    if etype == 14:
        lines = [i5(14) + i5(ne) + i5(2), i5(1) + f10("100."), i5(2) + f10("250."), cols(10, ["1.", "0.", "0.", "0."]),
                 "", "", cols(10, ["0.", "0.", "0.", "3."])]
        lines += ["%d %d %d %d 0. 7" % ((e + 1,) + tuple(mesh.line()) + (rng.randint(1, 2),)) for e in range(ne)]
        return lines
    if etype == 15:
        lines = [i5(15) + i5(ne) + i5(1) + i5(2),
                 i5(1) + "     " + cols(10, ["1.", "2.", "3.", "4.", "5.", "6."]), cols(10, ["7.", "8."]),
                 cols(10, ["11.", "12.", "13.", "14.", "15.", "16.", "17."]),
                 cols(5, ["1", "2", "0"]), "     " + cols(5, ["1."]) + cols(10, ["0.25", "45."]),
                 "     " + cols(5, ["1."]) + cols(10, ["0.5", "-45."]),
                 cols(5, ["2", "1", "1"]), "     " + cols(5, ["1."]) + cols(10, ["0.125", "0."])]
        lines += [""] * 5
        lines += ["%d %d %d %d %d %d 30. 0.5 7.5 68. 1" % ((e + 1,) + tuple(mesh.quad()) + (rng.randint(1, 2),))
                  for e in range(ne)]
        return lines
    if etype == 16:
        lines = [i5(16) + i5(ne) + i5(1) + i5(0), i5(1) + "  9  " + cols(10, ["1.", "2.", "3.", "4.", "5.", "6."]),
                 cols(10, ["7.", "8.", "9.", "10."]), cols(10, ["11.", "12.", "13.", "14.", "15.", "16.", "17."]),
                 cols(10, ["18.", "19."])]
        lines += [""] * 5
        lines += ["%d %d %d %d %d 0 30. 0.5 7.5 68. 1" % ((e + 1,) + tuple(mesh.quad())) for e in range(ne)]
        return lines
    if etype in (35, 45):
        lines = [i5(etype) + i5(ne), cols(10, ["1.5", "2.5", "3.5", "4.5"])]
        lines += ["%d 0 0 100.5 0.25 99" % rng.randrange(1, len(mesh.points) + 1) for _ in range(ne)]
        return lines
    if etype in (38, 48):
        lines = [i5(etype) + i5(ne) + i5(1) + i5(0) + i5(2) + i5(0) + i5(0) + i5(0) + i5(0) + i5(1),
                 "    1    1       2.5       0.0       0.5      0.75", "      10.0       1.0       2.0       3.0",
                 "       4.0", "    3  7.970000", "    1    240000",
                 "    9        1.0        2.0        3.0        4.0        5.0", "       1.0       1.5", "       2.0",
                 "       3.0       3.5      3.75"]
        for e in range(ne):
            lines += ["%d 0 0 1 2 0 3 4" % (e + 1), "11 12 13 14 15", " ".join(map(str, mesh.tet10()))]
        return lines
    if etype in (39, 49):
        lines = [i5(etype) + i5(ne) + i5(1) + i5(0) + i5(1), "    1    0       0.0       0.0      0.25", "   70   80   90",
                 "       1.0", "       2.0", "       3.0"]
        for e in range(ne):
            lines += ["%d 0 0 2 1 0 5 6 77" % (e + 1), "1.5 2.5 3.5 4.5 5.5 9 88", " ".join(map(str, mesh.cube())) + " 99"]
        return lines
    if etype in (40, 50):
        lines = [i5(etype) + i5(ne) + i5(1) + i5(0) + i5(1), "    1    2       2.5       0.0       0.5      0.75",
                 "      10.0       1.0       2.0       3.0", "       4.0", "      20.0       5.0       6.0       7.0",
                 "       8.0", "       1.0       2.0       3.0       4.0       5.0",
                 "       6.0       7.0       8.0       9.0      10.0", "", "      11.0      12.0      13.0"]
        lines += ["%d %d %d %d %d 1 10.5 0.5 300.0 0.125 7.0 3 0 0.25 55" % ((e + 1,) + tuple(mesh.quad()))
                  for e in range(ne)]
        return lines
    raise ValueError(etype)


STRUCTURAL = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16]
FIELD = [35, 38, 39, 40, 45, 48, 49, 50]  # analysis code 10: a .qtt model
NO_CELLS = [8, 10, 12]


def deck(rng, title, types, sizes, ncases, moments, ndyn=0, grid=None):
    """One deck: a grid of nodes, a group of each of `types` with `sizes`
    elements, `ncases` load cases of which some have loads (with moments
    when `moments`)."""
    nx, ny, nz = grid or (rng.randint(2, 6), rng.randint(2, 5), rng.randint(2, 4))
    mesh = Mesh(rng, nx, ny, nz)
    n = len(mesh.points)
    master = i5(n) + i5(len(types)) + i5(ncases) + (i5(0) + i5(ndyn) if ndyn else "")
    lines = [title, master]
    for k, p in enumerate(mesh.points):
        codes = " ".join(rng.choice("0001") for _ in range(6))
        lines.append("%d %s %r %r %r 0 %r%s" % (k + 1, codes, p[0], p[1], p[2], 20.0 + k % 7, " 0 0" if k == 0 else ""))
    for t, ne in zip(types, sizes):
        lines += group(rng, mesh, t, ne)
    loaded = sorted(rng.sample(range(1, ncases + 1), rng.randint(0, ncases))) if ncases else []
    for case in loaded:
        for _ in range(rng.randint(1, 4)):
            node = rng.randrange(1, n + 1)
            f = [rng.choice([0.0, 0.0, round(rng.uniform(-500, 500), 2)]) for _ in range(3)]
            m = [round(rng.uniform(-50, 50), 2) if moments and rng.random() < 0.5 else 0.0 for _ in range(3)]
            lines.append(i5(node) + i5(case) + "".join(f10(v) for v in f + m))
    lines.append("")
    lines += [cols(10, ["1.0"])] * ncases
    lines.append("")
    return "\n".join(lines) + "\n"


def decks(seed=24):
    rng = random.Random(seed)
    out = []
    # Each element type alone, in groups of a few sizes.
    for t in STRUCTURAL + FIELD:
        for ne in (1, 3, 17):
            ndyn = 10 if t in FIELD else 0
            out.append(("type%d_%d" % (t, ne), deck(rng, "TYPE %d, %d ELEMENTS" % (t, ne), [t], [ne],
                                                   rng.randint(1, 4), rng.random() < 0.5, ndyn), ()))
    # Groups of mixed types and sizes side by side, many load cases.
    for k in range(24):
        types = rng.sample([1, 2, 3, 5, 6, 7, 9, 13, 14, 15], rng.randint(2, 6))
        sizes = [rng.choice([1, 2, 5, 9, 31, 64, 130]) for _ in types]
        out.append(("mixed%d" % k, deck(rng, "MIXED %d" % k, types, sizes, rng.choice([1, 2, 3, 7, 12, 40]),
                                        rng.random() < 0.6), ()))
    for k in range(6):
        types = rng.sample(FIELD, rng.randint(2, 4))
        sizes = [rng.choice([1, 4, 11, 40]) for _ in types]
        out.append(("field%d" % k, deck(rng, "FIELD %d" % k, types, sizes, rng.randint(1, 3), False, 10), ()))
    # No cells: types that write no element records, and no groups at all (loads alone).
    for k, types in enumerate([[8], [10], [12], [8, 10, 12]]):
        out.append(("nocells%d" % k, deck(rng, "NO CELLS %d" % k, types, [1] * len(types), 2, k % 2 == 0), ()))
    for k in range(4):
        out.append(("loadsonly%d" % k, deck(rng, "LOADS ONLY %d" % k, [], [], rng.randint(1, 5), k % 2 == 1), ()))
    out.append(("onenode", deck(rng, "ONE NODE", [], [], 1, False, grid=(1, 1, 1)), ()))
    # Arrays larger than one 1 MiB block of --compress: 40 x 40 x 60 nodes (LONG only).
    out.append(("large", deck(rng, "LARGE", [5, 2, 6], [3000, 400, 800], 3, True, grid=(40, 40, 60)), ()))
    return out
