"""The sample deck's .vtu, opened with meshio.

usage: vtu_meshio_test.py PNGEN PNMODEL SOURCE_DIR

Converts examples/frame.dat (a copy in a temporary directory) to a SHORT and
to a LONG model file, exports each with `pnmodel vtk` and reads the grid back
with meshio: 17 points at the deck's coordinates, the 4 beams and 4 trusses
as lines, the floor plate as a quad, the footing brick as a hexahedron, each
with its nodes, group, element type and material, and the point data taken
from the node and load cards. Exits 77 (skipped) when meshio is not there.
"""

import os
import shutil
import sys
import tempfile

try:
    import meshio
    import numpy as np
except ImportError as e:
    print("skipped: %s" % e)
    sys.exit(77)

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from vtu_support import check, cells_in_order, convert_and_export, main  # noqa: E402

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


# (VTK cell type, 1-based nodes, group, element type, material), in group and card order.
CELLS = [
    ("line", (1, 5), 1, 2, 1),
    ("line", (2, 6), 1, 2, 1),
    ("line", (3, 7), 1, 2, 1),
    ("line", (4, 8), 1, 2, 1),
    ("line", (5, 6), 2, 1, 1),
    ("line", (6, 7), 2, 1, 1),
    ("line", (7, 8), 2, 1, 1),
    ("line", (8, 5), 2, 1, 1),
    ("quad", (5, 6, 7, 8), 3, 6, 1),
    ("hexahedron", (10, 11, 12, 13, 14, 15, 16, 17), 4, 5, 1),
]

# Load cards: (node, load case, force vector); no moments.
LOADS = [(5, 1, (5000.0, 0, 0)), (6, 1, (5000.0, 0, 0)), (9, 2, (0, 0, -20000.0)),
         (7, 2, (0, 0, -5000.0)), (8, 2, (0, 0, -5000.0))]


def check_grid(vtu, variant):
    mesh = meshio.read(vtu)
    what = "%s variant: " % variant

    check(mesh.points.shape == (17, 3), what + "points %s, expected 17 × 3" % (mesh.points.shape,))
    want = np.array([n[0] for n in NODES], dtype=np.float32)
    check(np.array_equal(mesh.points, want), what + "points\n%s\nexpected\n%s" % (mesh.points, want))

    cells, data = cells_in_order(mesh)
    counts = {}
    for t, _ in cells:
        counts[t] = counts.get(t, 0) + 1
    check(counts == {"line": 8, "quad": 1, "hexahedron": 1}, what + "cell counts %s" % counts)
    want_cells = [(t, tuple(v - 1 for v in nodes)) for t, nodes, _, _, _ in CELLS]
    check(cells == want_cells, what + "cells\n%s\nexpected\n%s" % (cells, want_cells))
    for name, col in (("group", 2), ("element_type", 3), ("material", 4)):
        check(data.get(name) == [c[col] for c in CELLS],
              what + "cell data %s = %s, expected %s" % (name, data.get(name), [c[col] for c in CELLS]))

    pd = mesh.point_data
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
        check(not np.any(pd["moment_%d" % case]), what + "moment_%d not zero" % case)
    check(sorted(pd) == ["force_1", "force_2", "moment_1", "moment_2", "restraint", "temperature"],
          what + "point data %s" % sorted(pd))


def body():
    pngen, pnmodel, source = (os.path.abspath(a) for a in sys.argv[1:4])
    with tempfile.TemporaryDirectory() as tmp:
        for variant, switches in (("SHORT", ()), ("LONG", ("/l",))):
            work = os.path.join(tmp, variant)
            os.mkdir(work)
            shutil.copy(os.path.join(source, "examples", "frame.dat"), work)
            check_grid(convert_and_export(pngen, pnmodel, work, "frame.dat", switches), variant)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        sys.exit(2)
    main(body)
