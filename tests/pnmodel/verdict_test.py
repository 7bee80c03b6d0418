"""The shape measures that `pnmodel lint` reports agree with VTK's mesh
quality filter (vtkMeshQuality, the Verdict library behind ParaView's Mesh
Quality filter) on the .vtu that `pnmodel vtk` writes, to 1e-5 (relative for
the unbounded ones).

usage: verdict_test.py PNGEN PNMODEL SOURCE_DIR

A deck of distorted, stretched, skewed, tapered, inverted and folded bricks,
tetrahedra, quads and triangles is converted with pngen /l; `pnmodel lint
--json` with limits that every element breaks then reports every element's
scaled Jacobian (as poor-shape or inverted), aspect ratio, skew, taper,
smallest and largest angle and warping, and the filter measures the exported
cells. Exits 77 (skipped) when VTK's Python module (Debian's python3-vtk9) is
not there.
"""

import json
import math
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
    bricks.append([(x * 100.0, y * 100.0, z * 0.1) for x, y, z in CUBE])      # a plate of one brick
    bricks.append([(x * (1 - 0.8 * z), y, z) for x, y, z in CUBE])            # tapered
    bricks.append([(x + 0.95 * y, y, z + 0.3 * x) for x, y, z in CUBE])       # skewed two ways
    tets = [shaken(TET, rng, a) for a in (0.05, 0.2, 0.3)]
    tets.append([(0, 0, 0), (1, 0, 0), (0, 1, 0), (0.5, 0.5, 0.02)])          # sliver
    tets.append([TET[1], TET[0], TET[2], TET[3]])                             # inverted
    tets.append([(0, 0, 0), (10, 0, 0), (0, 0.3, 0), (0, 0, 0.2)])            # a needle
    quads = [shaken(SQUARE, rng, a) for a in (0.05, 0.2, 0.3)]
    quads.append([(0, 0, 0), (1, 0, 0.3), (1, 1, 0), (0, 1, 0.3)])            # warped
    quads.append([(0, 0, 0), (2, 0, 0), (0.4, 0.4, 0), (0, 2, 0)])            # not convex
    quads.append([(0, 0, 0), (1, 0.1, 0), (0.3, 0.8, 0)])                     # a triangle (node 4 = node 3)
    quads.append([(0, 0, 0), (10, 0, 0), (10, 0.01, 0), (0, 0.01, 0)])        # a panel of 0.01 x 10
    quads.append([(0, 0, 0), (1, 0, 0), (0.55, 0.4, 0), (0.45, 0.4, 0)])      # a trapezoid
    quads.append([(0, 0, 0), (1, 0, 0), (1.9, 0.3, 0), (0.9, 0.3, 0)])        # a thin parallelogram
    quads.append([(0, 0, 0), (1, 0, 0), (0.5, 0.02, 0)])                      # a flat triangle
    quads.append([(0, 0, 0), (1, 0, 0), (1.02, 1, 0), (0.4, 0.05, 0)])        # a corner of nearly 180 degrees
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
        limits = "aspect-ratio=0,skew=-1,taper=-1,min-angle=1000,max-angle=-1,warped=-1"
        p = subprocess.run([pnmodel, "lint", model, "--json", "--poor", "2", "--max", "1000000000", "--limit", limits],
                           stdout=subprocess.PIPE, text=True)
        ours = {}
        for line in p.stdout.splitlines():
            f = json.loads(line)
            if "check" in f:
                check_name = "scaled-jacobian" if f["check"] in ("poor-shape", "inverted") else f["check"]
                ours.setdefault(check_name, {})[(f["group"], f["element"])] = f["value"]
        check("scaled-jacobian" in ours, "lint reports no scaled Jacobian:\n" + p.stdout)

        reader = vtkXMLUnstructuredGridReader()
        reader.SetFileName(vtu)
        reader.Update()
        cells = reader.GetOutput()
        check(cells.GetNumberOfCells() == len(elems),
              "%d cells, expected %d" % (cells.GetNumberOfCells(), len(elems)))
        groups = cells.GetCellData().GetArray("group")
        keys, seen = [], {}
        for c in range(cells.GetNumberOfCells()):
            g = int(groups.GetValue(c))
            seen[g] = seen.get(g, 0) + 1
            keys.append((g, seen[g]))
        # Per lint check: the filter's measure of each cell kind (None: lint has no such measure there).
        measures = {
            "scaled-jacobian": dict(Hex="ScaledJacobian", Tet="ScaledJacobian", Quad="ScaledJacobian",
                                    Triangle="ScaledJacobian"),
            "aspect-ratio": dict(Hex="MaxEdgeRatio", Tet="AspectRatio", Quad="AspectRatio", Triangle="AspectRatio"),
            "skew": dict(Hex="Skew", Quad="Skew"),
            "taper": dict(Hex="Taper", Quad="Taper"),
            "min-angle": dict(Tet="MinAngle", Quad="MinAngle", Triangle="MinAngle"),
            "max-angle": dict(Quad="MaxAngle", Triangle="MaxAngle"),
            "warped": dict(Quad="Warpage"),
        }
        kind_of = {12: "Hex", 10: "Tet", 24: "Tet", 9: "Quad", 5: "Triangle"}
        compared = 0
        for name, by_kind in measures.items():
            values = {}
            for kind, measure in by_kind.items():
                quality = vtkMeshQuality()
                quality.SetInputConnection(reader.GetOutputPort())
                getattr(quality, "Set%sQualityMeasureTo%s" % (kind if kind != "Triangle" else "Triangle", measure))()
                quality.Update()
                q = quality.GetOutput().GetCellData().GetArray("Quality")
                for c in range(cells.GetNumberOfCells()):
                    if kind_of.get(cells.GetCellType(c)) == kind:
                        values[keys[c]] = q.GetValue(c)
            mine = ours.get(name, {})
            for key, want in values.items():
                if name != "scaled-jacobian" and key not in mine:
                    continue  # not measured: an inverted or degenerate element, which the scaled Jacobian shows
                check(key in mine, "%s: group %d element %d: lint reports none (VTK: %r)" % ((name,) + key + (want,)))
                got = mine[key]
                if name == "warped":
                    got = math.cos(math.radians(got)) ** 3  # Verdict's warpage: the cube of the angle's cosine
                check(abs(got - want) <= 1e-5 * max(1.0, abs(want)),
                      "%s: group %d element %d: lint %r, VTK %r" % ((name,) + key + (got, want)))
                compared += 1
            if name != "scaled-jacobian":
                check(len(mine) >= 3, "%s: lint measured only %d elements" % (name, len(mine)))
        low = sorted(ours["scaled-jacobian"].values())
        check(low[0] < 0, "no inverted element among the cases: %r" % low[:3])
        stretched = ours["aspect-ratio"]
        check(max(stretched.values()) >= 500, "no stretched element among the cases: %r" % stretched)
        print("%d shape measures agree with vtkMeshQuality (scaled Jacobians from %.4f to %.4f)"
              % (compared, low[0], low[-1]))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[4], file=sys.stderr)
        sys.exit(2)
    main(body)
