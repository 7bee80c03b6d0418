"""The sample deck's .vtu, opened with meshio.

usage: vtu_meshio_test.py PNGEN PNMODEL SOURCE_DIR

Converts examples/frame.dat (a copy in a temporary directory) to a SHORT and
to a LONG model file, exports each with `pnmodel vtk` in every form (raw
binary and base64, text, zlib and zlib base64 VTK XML, binary and text legacy
.vtk) and reads the grid back with meshio: 17 points at the deck's coordinates, the 4 beams and
4 trusses as lines, the floor plate as a quad, the footing brick as a
hexahedron, each with its nodes, group, element type, material and position
in its group, and the point data taken from the node and load cards; every
form gives the same grid. A deck of 50 load cases of which two have loads
gives load vectors for those two only and lists the other 48 by number, and
--cases chooses among them. Exits 77 (skipped) when meshio is not there.
"""

import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "support")]
import needs  # noqa: E402  (first: it may hide modules)

np = needs.module("numpy", "python3-numpy")
meshio = needs.module("meshio", "python3-meshio")
from vtu_support import (ENCODINGS, check, check_same_grid, cells_in_order, convert, convert_and_export,  # noqa: E402
                         export_all, legacy_field_data, main, run)

# Node cards of the sample deck: x, y, z, restraint codes, temperature.
NODES = [
    ((0.0, 0.0, 0.0), "111111", 70.0),
    ((240.0, 0.0, 0.0), "111111", 70.0),
    ((240.0, 240.0, 0.0), "111111", 70.0),
    ((0.0, 240.0, 0.0), "111111", 70.0),
    ((0.0, 0.0, 144.0), "000000", 70.0),
    ((240.0, 0.0, 144.0), "000000", 70.0),
    ((240.0, 240.0, 144.0), "000000", 70.0),
    ((0.0, 240.0, 144.0), "000000", 70.0),
    ((120.0, 120.0, 144.0), "002000", 70.0),
    ((-12.0, -12.0, -24.0), "111000", 60.0),
    ((12.0, -12.0, -24.0), "111000", 60.0),
    ((12.0, 12.0, -24.0), "111000", 60.0),
    ((-12.0, 12.0, -24.0), "111000", 60.0),
    ((-12.0, -12.0, 0.0), "000000", 60.0),
    ((12.0, -12.0, 0.0), "000000", 60.0),
    ((12.0, 12.0, 0.0), "000000", 60.0),
    ((-12.0, 12.0, 0.0), "000000", 60.0),
]


def restraint_bits(codes):
    # x, y, z translation and x, y, z rotation give 32, 16, 8, 4, 2, 1.
    return sum(1 << (5 - i) for i, c in enumerate(codes) if c != "0")


# (VTK cell type, 1-based nodes, group, element type, material, element of the group), in group and card order.
CELLS = [
    ("line", (1, 5), 1, 2, 1, 1),
    ("line", (2, 6), 1, 2, 1, 2),
    ("line", (3, 7), 1, 2, 1, 3),
    ("line", (4, 8), 1, 2, 1, 4),
    ("line", (5, 6), 2, 1, 1, 1),
    ("line", (6, 7), 2, 1, 1, 2),
    ("line", (7, 8), 2, 1, 1, 3),
    ("line", (8, 5), 2, 1, 1, 4),
    ("quad", (5, 6, 7, 8), 3, 6, 1, 1),
    ("hexahedron", (10, 11, 12, 13, 14, 15, 16, 17), 4, 5, 1, 1),
]

# Load cards: (node, load case, force vector); no moments.
LOADS = [(5, 1, (5000.0, 0, 0)), (6, 1, (5000.0, 0, 0)), (9, 2, (0, 0, -20000.0)),
         (7, 2, (0, 0, -5000.0)), (8, 2, (0, 0, -5000.0))]


def check_grid(mesh, what, path):
    what += ": "

    check(mesh.points.shape == (17, 3), what + "points %s, expected 17 × 3" % (mesh.points.shape,))
    want = np.array([n[0] for n in NODES], dtype=np.float32)
    check(np.array_equal(mesh.points, want), what + "points\n%s\nexpected\n%s" % (mesh.points, want))

    cells, data = cells_in_order(mesh)
    counts = {}
    for t, _ in cells:
        counts[t] = counts.get(t, 0) + 1
    check(counts == {"line": 8, "quad": 1, "hexahedron": 1}, what + "cell counts %s" % counts)
    want_cells = [(c[0], tuple(v - 1 for v in c[1])) for c in CELLS]
    check(cells == want_cells, what + "cells\n%s\nexpected\n%s" % (cells, want_cells))
    for name, col in (("group", 2), ("element_type", 3), ("material", 4), ("element", 5)):
        check(data.get(name) == [c[col] for c in CELLS],
              what + "cell data %s = %s, expected %s" % (name, data.get(name), [c[col] for c in CELLS]))
    # The beams' cross-section (section card 1 of the deck: A1 14.7, T1 0.57, I2 310, I3 110) as
    # single floats; the other cells have no section (0 for all of them).
    beams = [c[3] == 2 for c in CELLS]
    check(data.get("section") == [1 if b else 0 for b in beams], what + "section %s" % data.get("section"))
    for name, value in (("section_A", 14.7), ("section_I2", 310.0), ("section_I3", 110.0), ("section_J", 0.57)):
        got = data.get(name)
        want = [float(np.float32(value)) if b else 0.0 for b in beams]
        check(got == want,
              what + "cell data %s = %s, expected %s" % (name, got, want))

    pd = mesh.point_data
    check(list(pd["node"]) == list(range(1, 18)), what + "node %s" % list(pd["node"]))
    check(list(pd["restraint"]) == [restraint_bits(n[1]) for n in NODES],
          what + "restraint %s" % list(pd["restraint"]))
    check(np.array_equal(pd["temperature"], np.array([n[2] for n in NODES], dtype=np.float32)),
          what + "temperature %s" % list(pd["temperature"]))
    for case in (1, 2):
        force = np.zeros((17, 3), dtype=np.float32)
        for node, lc, f in LOADS:
            if lc == case:
                force[node - 1] += np.array(f, dtype=np.float32)
        check(np.array_equal(pd["force_%d" % case], force), what + "force_%d\n%s" % (case, pd["force_%d" % case]))
    # No load has a moment: no moment arrays, and both cases listed as without one.
    check(sorted(pd) == ["force_1", "force_2", "node", "restraint", "temperature"],
          what + "point data %s" % sorted(pd))
    fields = {k: [int(v) for v in np.asarray(a).reshape(-1)] for k, a in mesh.field_data.items()}
    if path.endswith(".vtk"):
        fields = legacy_field_data(path)
    if fields is not None:
        check(fields == {"cases_without_moments": [1, 2]}, what + "field data %s" % fields)


# Three nodes, one truss, 50 load cases; loads only in case 3 (node 2, force
# x 5, no moment) and case 47 (node 3, force z 1, moment y 2).
MANY_CASES = ["MANY CASES", "    3    1   50    0  0 0", "1 0 0 0 0 0 0 0.0 0.0 0.0 0 20.0 0 0",
              "2 0 0 0 0 0 0 1.0 2.0 3.0 0 21.0", "3 0 0 0 0 0 0 1.0 0.0 0.0 0 0.0",
              "    1    1    1", "    1   29000.0   6.5E-06       0.0       2.0     0.283"] + \
             ["       0.0       0.0       0.0       0.0"] * 4 + [" 1   1  2  1  70.0",
              "    2    3       5.0", "    3   47                           1.0       0.0       2.0", ""] + ["       1.0"] * 50 + [""]


def check_cases(mesh, what, loaded, empty, path):
    """Load vectors for the cases `loaded` only, the cases `empty` listed by number; a moment array
    only for case 47, whose load has a moment, and case 3 listed as without one."""
    pd = mesh.point_data
    want = sorted(["node", "restraint", "temperature"] + ["force_%d" % c for c in loaded] +
                  ["moment_47"] * (47 in loaded))
    check(sorted(pd) == want, "%s: point data %s, expected %s" % (what, sorted(pd), want))
    forces = {3: ((1, (5.0, 0, 0)),), 47: ((2, (0, 0, 1.0)),)}
    for c in loaded:
        force = np.zeros((3, 3), np.float32)
        for node, f in forces[c]:
            force[node] = f
        check(np.array_equal(pd["force_%d" % c], force), "%s: force_%d %s" % (what, c, pd["force_%d" % c]))
    if 47 in loaded:
        moment = np.zeros((3, 3), np.float32)
        moment[2] = (0, 2.0, 0)
        check(np.array_equal(pd["moment_47"], moment), "%s: moment_47 %s" % (what, pd["moment_47"]))
    fields = {k: [int(v) for v in np.asarray(a).reshape(-1)] for k, a in mesh.field_data.items()}
    if path.endswith(".vtk"):
        fields = legacy_field_data(path)
        if fields is None:
            return
    want = {"empty_load_cases": empty} if empty else {}
    if 3 in loaded:
        want["cases_without_moments"] = [3]
    check(fields == want, "%s: field data %s, expected %s" % (what, fields, want))


def many_cases(pngen, pnmodel, work):
    with open(os.path.join(work, "many.dat"), "w") as f:
        f.write("\n".join(MANY_CASES) + "\n")
    model = convert(pngen, pnmodel, work, "many.dat")
    paths = export_all(pnmodel, model, work)
    meshes = {name: meshio.read(path) for name, path in paths.items()}
    for name, mesh in meshes.items():
        check_cases(mesh, "many cases, " + name, [3, 47], [c for c in range(1, 51) if c not in (3, 47)], paths[name])
    check_same_grid(meshes, "many cases")
    for cases, loaded, empty in (("3,10-12", [3], [10, 11, 12]), ("47,1-2", [47], [1, 2]), ("none", [], []),
                                 ("all", [3, 47], [c for c in range(1, 51) if c not in (3, 47)])):
        for name, options, ending in ENCODINGS:
            path = os.path.join(work, "chosen" + ending)
            run([pnmodel, "vtk", "--cases", cases, *options, model, path], work)
            check_cases(meshio.read(path), "--cases %s, %s" % (cases, name), loaded, empty, path)


def body():
    pngen, pnmodel, source = (os.path.abspath(a) for a in sys.argv[1:4])
    with tempfile.TemporaryDirectory() as tmp:
        for variant, switches in (("SHORT", ()), ("LONG", ("/l",))):
            work = os.path.join(tmp, variant)
            os.mkdir(work)
            shutil.copy(os.path.join(source, "examples", "frame.dat"), work)
            meshes = {}
            for name, path in convert_and_export(pngen, pnmodel, work, "frame.dat", switches).items():
                meshes[name] = meshio.read(path)
                check_grid(meshes[name], "%s variant, %s" % (variant, name), path)
            check_same_grid(meshes, variant + " variant")
        work = os.path.join(tmp, "many")
        os.mkdir(work)
        many_cases(pngen, pnmodel, work)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        sys.exit(2)
    main(body)
