"""The scaled Jacobians that `pnmodel lint` reports agree with VTK's mesh
quality filter (vtkMeshQuality, the Verdict library behind ParaView's Mesh
Quality filter) on the .vtu that `pnmodel vtk` writes, to 1e-5.

usage: verdict_test.py PNGEN PNMODEL SOURCE_DIR

A deck of distorted, inverted and folded bricks, tetrahedra, quads and a
triangle is converted with pngen /l; `pnmodel lint --json --poor 2` then
reports every element's scaled Jacobian (as poor-shape or inverted), and the
filter measures the exported cells. Exits 77 (skipped) when VTK's Python
module (Debian's python3-vtk9) is not there.
"""

import json
import os
import random
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "support")]
import needs  # noqa: E402  (first: it may hide modules)

vtkMeshQuality = needs.module("vtkmodules.vtkFiltersVerdict", "python3-vtk9").vtkMeshQuality
vtkXMLUnstructuredGridReader = needs.module("vtkmodules.vtkIOXML", "python3-vtk9").vtkXMLUnstructuredGridReader
from vtu_support import Failure, check, main, run  # noqa: E402

CUBE = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
TET = [(0, 0, 0), (1, 0, 0), (0.5, 0.9, 0), (0.5, 0.3, 0.8)]
SQUARE = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]


def shaken(points, rng, amount):
    return [tuple(c + rng.uniform(-amount, amount) for c in p) for p in points]


def elements():
    """(element type, list of corner points) in deck order; corners in VTK order."""
    rng = random.Random(7)
    bricks = [shaken(CUBE, rng, a) for a in (0.05, 0.2, 0.35, 0.45)]
    bricks.append([(x * 3.0, y * 0.4, z * 1.7) for x, y, z in CUBE])          # stretched
    bricks.append([(x + 0.9 * z, y, z) for x, y, z in CUBE])                  # sheared
    folded = list(CUBE)
    folded[6] = (0.2, 0.2, 0.3)                                               # one corner pushed through
    bricks.append(folded)
    bricks.append(CUBE[4:] + CUBE[:4])                                        # inverted: top and bottom swapped
    tets = [shaken(TET, rng, a) for a in (0.05, 0.2, 0.3)]
    tets.append([(0, 0, 0), (1, 0, 0), (0, 1, 0), (0.5, 0.5, 0.02)])          # sliver
    tets.append([TET[1], TET[0], TET[2], TET[3]])                             # inverted
    quads = [shaken(SQUARE, rng, a) for a in (0.05, 0.2, 0.3)]
    quads.append([(0, 0, 0), (1, 0, 0.3), (1, 1, 0), (0, 1, 0.3)])            # warped
    quads.append([(0, 0, 0), (2, 0, 0), (0.4, 0.4, 0), (0, 2, 0)])            # not convex
    quads.append([(0, 0, 0), (1, 0.1, 0), (0.3, 0.8, 0)])                     # a triangle (node 4 = node 3)
    return [(5, b) for b in bricks] + [(9, t) for t in tets] + [(6, q) for q in quads]


FACTORS = ["       0.0       0.0       0.0       0.0"]
SOLID = ["    1    3600.0      0.15     0.150   5.5E-06    1500.0"] + FACTORS * 5
SHELL = ["         1      0.00     0.150       0.0   5.5E-06   5.5E-06       0.0",
         "    4000.0    1200.0       0.0    4000.0       0.0    1400.0"] + FACTORS * 5


def write_deck(path, elems):
    points, cells = [], []
    for e, (etype, corners) in enumerate(elems):
        shift = (3.0 * e, 0.0, 0.0)  # every element apart from the others
        first = len(points) + 1
        points += [tuple(c + s for c, s in zip(p, shift)) for p in corners]
        cells.append((etype, list(range(first, first + len(corners)))))
    lines = ["VERDICT AGREEMENT", "%d,3,1,0,0,0" % len(points)]
    for i, p in enumerate(points):
        lines.append("%d 1 1 1 0 0 0 %r %r %r 0 20.0%s" % (i + 1, p[0], p[1], p[2], " 0 0" if i == 0 else ""))
    for etype, cards in ((5, SOLID), (9, SOLID), (6, SHELL)):
        group = [n for t, n in cells if t == etype]
        lines.append("%d,%d,1,0" % (etype, len(group)))
        lines += cards
        for e, n in enumerate(group):
            if etype == 5:
                lines.append("%d %s 2 1 0.0 0 0 0 0 0.0 0.0 60.0" % (e + 1, " ".join(map(str, n))))
            elif etype == 9:
                lines.append("%d %s 0 0 0 0 0 0 2 1 0.0 0 0 0 0 60.0" % (e + 1, " ".join(map(str, n))))
            else:
                if len(n) == 3:
                    n = n + [n[2]]
                lines.append("%d %s 0 1 0.0 0.5 0.0 0.0 0.0" % (e + 1, " ".join(map(str, n))))
    lines += ["1,1,0.0,0.0,-1.0,0.0,0.0,0.0", "0,0", "       1.0       0.0       0.0       0.0",
              "       0.0       0.0       0.0"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def body():
    pngen, pnmodel, _source = (os.path.abspath(a) for a in sys.argv[1:4])
    elems = elements()
    with tempfile.TemporaryDirectory() as work:
        write_deck(os.path.join(work, "verdict.dat"), elems)
        run([pngen, "/l", "verdict.dat"], work)
        model = os.path.join(work, "verdict.qst")
        vtu = os.path.join(work, "verdict.vtu")
        run([pnmodel, "vtk", model, vtu], work)
        p = subprocess.run([pnmodel, "lint", model, "--json", "--poor", "2", "--max", "1000000000"],
                           stdout=subprocess.PIPE, text=True)
        ours = {}
        for line in p.stdout.splitlines():
            f = json.loads(line)
            if f.get("check") in ("poor-shape", "inverted"):
                ours[(f["group"], f["element"])] = f["value"]

        reader = vtkXMLUnstructuredGridReader()
        reader.SetFileName(vtu)
        quality = vtkMeshQuality()
        quality.SetInputConnection(reader.GetOutputPort())
        quality.SetHexQualityMeasureToScaledJacobian()
        quality.SetTetQualityMeasureToScaledJacobian()
        quality.SetQuadQualityMeasureToScaledJacobian()
        quality.SetTriangleQualityMeasureToScaledJacobian()
        quality.Update()
        grid = quality.GetOutput()
        values = grid.GetCellData().GetArray("Quality")
        groups = grid.GetCellData().GetArray("group")
        check(grid.GetNumberOfCells() == len(elems), "%d cells, expected %d" % (grid.GetNumberOfCells(), len(elems)))
        seen = {}
        for c in range(grid.GetNumberOfCells()):
            g = int(groups.GetValue(c))
            seen[g] = seen.get(g, 0) + 1
            key = (g, seen[g])
            want = values.GetValue(c)
            check(key in ours, "group %d element %d: lint reports no scaled Jacobian (VTK: %r)" % (key + (want,)))
            got = ours[key]
            check(abs(got - want) <= 1e-5, "group %d element %d: lint %r, VTK %r" % (key + (got, want)))
        low = sorted(ours.values())
        check(low[0] < 0, "no inverted element among the cases: %r" % low[:3])
        print("%d scaled Jacobians agree with vtkMeshQuality (from %.4f to %.4f)" % (len(ours), low[0], low[-1]))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[4], file=sys.stderr)
        sys.exit(2)
    main(body)
