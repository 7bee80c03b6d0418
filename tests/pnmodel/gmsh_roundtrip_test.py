"""Meshes of real geometries made by gmsh, written as decks, converted by
pngen and exported by `pnmodel vtk`: the .vtu must give back gmsh's points
exactly as single floats and every element's nodes.

usage: gmsh_roundtrip_test.py PNGEN PNMODEL SOURCE_DIR

Geometries: a skewed box of hexahedra (bricks, type 5), with boundary
elements (type 7) at some of its fixed nodes; a cylinder of linear
tetrahedra and a box of 10-node tetrahedra (type 9); a tilted disc of quads
and triangles (plate/shell, type 6). Each mesh is read from gmsh's .msh with
meshio, written as a free-format deck (a LONG model file), converted with
pngen /l, checked with `pnmodel check`, exported with `pnmodel vtk` in every
form (raw binary and base64, text, zlib and zlib base64 VTK XML, binary and text
legacy .vtk) and read back with meshio; every form gives the same grid. `pnmodel lint` must find no
error and no warning in it. Exits 77 (skipped) when gmsh or meshio is not there.
"""

import contextlib
import io
import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "support")]
import needs  # noqa: E402  (first: it may hide modules)

np = needs.module("numpy", "python3-numpy")
meshio = needs.module("meshio", "python3-meshio")
GMSH = needs.program("gmsh", "gmsh")
from vtu_support import Failure, check, check_same_grid, cells_in_order, convert_and_export, legacy_field_data, main, run  # noqa: E402

# Mid-edge nodes of a 10-node tetrahedron after its four corners, in card
# order: edges 1-2, 2-3, 3-1, 1-4, 2-4, 3-4. VTK's quadratic tetrahedron lists
# its mid-edge nodes in the same order, so the card order is VTK's order.
TETRA10_EDGES = [(0, 1), (1, 2), (2, 0), (0, 3), (1, 3), (2, 3)]

GEOMETRIES = {
    # Hexahedra by extrusion of a skewed parallelogram: no coordinate is a round number.
    "hexbox": (3, """
Point(1) = {0.1, -0.2, 0.3, 1};
l[] = Extrude{1.2, 0.3, 0}{ Point{1}; Layers{5}; };
s[] = Extrude{-0.2, 0.7, 0.1}{ Line{l[1]}; Layers{4}; Recombine; };
v[] = Extrude{0.1, 0, 0.5}{ Surface{s[1]}; Layers{3}; Recombine; };
Physical Volume(1) = {v[1]};
"""),
    "tetcyl": (3, """
SetFactory("OpenCASCADE");
Cylinder(1) = {0, 0, 0, 0, 0, 2, 0.6};
MeshSize{ PointsOf{ Volume{1}; } } = 0.4;
Physical Volume(1) = {1};
"""),
    # Plane faces, so every mid-edge node lies at the middle of its edge.
    "tet10box": (3, """
SetFactory("OpenCASCADE");
Box(1) = {-0.4, 0.25, 0.1, 1.3, 0.7, 0.9};
MeshSize{ PointsOf{ Volume{1}; } } = 0.45;
Mesh.ElementOrder = 2;
Physical Volume(1) = {1};
"""),
    # The simple recombination leaves some triangles among the quads.
    "disc": (2, """
SetFactory("OpenCASCADE");
Disk(1) = {0.5, -0.3, 1.0, 1.0};
Rotate{{1, 0, 0}, {0.5, -0.3, 1.0}, Pi/6}{ Surface{1}; }
MeshSize{ PointsOf{ Surface{1}; } } = 0.25;
Mesh.RecombinationAlgorithm = 0;
Recombine Surface{1};
Physical Surface(1) = {1};
"""),
}

FACTORS = ["       0.0       0.0       0.0       0.0"]

# Per element type: group control card after the type and count, material
# cards (fixed columns) and factor cards.
GROUP_CARDS = {
    5: ("1,0", ["    1    3600.0      0.15     0.150   5.5E-06    1500.0"], FACTORS * 5),
    9: ("1,0", ["    1    3600.0      0.15     0.150   5.5E-06    1500.0"], FACTORS * 5),
    6: ("1", ["         1      0.00     0.150       0.0   5.5E-06   5.5E-06       0.0",
              "    4000.0    1200.0       0.0    4000.0       0.0    1400.0"], FACTORS * 5),
    7: ("0", [], FACTORS),
}
# What the .vtu gives as the material of an element of each type.
MATERIAL = {5: 1, 9: 1, 6: 1, 7: 0}


def element_card(number, etype, vtk_type, nodes):
    """One element card; nodes are 1-based, in VTK order."""
    n = list(nodes)
    if etype == 5:  # elnum, 8 nodes, Iorder, Matid, a real, 4 Sload, 2 reals, Tref
        return "%d %s 2 1 0.0 0 0 0 0 0.0 0.0 60.0" % (number, " ".join(map(str, n)))
    if etype == 9:  # elnum, 10 nodes, Iorder, Matid, a real, 4 Sload, Tref
        if vtk_type == "tetra":
            n += [0] * 6
        return "%d %s 2 1 0.0 0 0 0 0 60.0" % (number, " ".join(map(str, n)))
    if etype == 6:  # elnum, i j k l o, Matid, a real, Thick, Press, TM, TG
        if vtk_type == "triangle":
            n.append(n[2])
        return "%d %s 0 1 0.0 0.5 0.0 0.0 0.0" % (number, " ".join(map(str, n)))
    if etype == 7:  # np, i j k l (direction nodes), Tcode, Rcode, a real, SD, SR, Trace
        np_ = n[0]
        return "%d %d %d 0 0 1 0 0.0 1.0E6 0.0 0.0" % (np_, np_, 1 if np_ != 1 else 2)
    raise ValueError(etype)


def temperature(i):
    return 20.0 + (i % 9) * 0.5


def write_deck(path, title, points, groups, restrained, load_node):
    """A free-format deck; groups are (element type, cells), cells (VTK type, 0-based nodes)."""
    lines = [title, "%d,%d,1,0,0,0" % (len(points), len(groups))]
    for i, p in enumerate(points):
        codes = "1 1 1 0 0 0" if restrained[i] else "0 0 0 0 0 0"
        x, y, z = (repr(float(c)) for c in p)
        first = " 0 0" if i == 0 else ""  # the first card also gives the coordinate system
        lines.append("%d %s %s %s %s 0 %r%s" % (i + 1, codes, x, y, z, temperature(i), first))
    for etype, cells in groups:
        control, materials, factors = GROUP_CARDS[etype]
        lines.append("%d,%d,%s" % (etype, len(cells), control))
        lines += materials + factors
        for e, (t, nodes) in enumerate(cells):
            lines.append(element_card(e + 1, etype, t, [v + 1 for v in nodes]))
    lines += ["%d,1,0.0,0.0,-250.0,0.0,0.0,0.0" % (load_node + 1), "0,0"]
    lines += ["       1.0       0.0       0.0       0.0", "       0.0       0.0       0.0"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def mesh_with_gmsh(work, name, dim, geo):
    with open(os.path.join(work, name + ".geo"), "w") as f:
        f.write(geo)
    run([GMSH, "-%d" % dim, "-v", "2", name + ".geo", "-o", name + ".msh"], work)
    with contextlib.redirect_stdout(io.StringIO()):  # meshio's reader prints a blank line
        return meshio.read(os.path.join(work, name + ".msh"))


def check_midside(points, cells, what):
    """Every mid-edge node of a 10-node tetrahedron of the plane-faced box lies
    at the middle of its edge, in VTK's order of edges."""
    scale = float(np.abs(points).max())
    for t, n in cells:
        if t != "tetra10":
            continue
        p = points[list(n)].astype(np.float64)
        for k, (a, b) in enumerate(TETRA10_EDGES):
            off = np.abs(p[4 + k] - (p[a] + p[b]) / 2).max()
            check(off < 1e-5 * scale, "%s: node %d of cell %s is %g away from the middle of edge %d-%d"
                  % (what, 5 + k, n, off, a + 1, b + 1))


def check_export(got, path, name, points, groups, restrained, load_node):
    """The grid pnmodel wrote gives back gmsh's points as single floats, every
    element's nodes, the cell data and the point data of the deck."""
    check(got.points.dtype.kind == "f" and got.points.dtype.itemsize == 4, "%s: points are %s" % (name, got.points.dtype))
    want = points.astype(np.float32)
    check(got.points.shape == want.shape, "%s: %s points, expected %s" % (name, got.points.shape, want.shape))
    bad = np.nonzero((got.points != want).any(axis=1))[0]
    if len(bad):
        raise Failure("%s: %d points differ from gmsh's as single floats; node %d is %r, expected %r"
                      % (name, len(bad), bad[0] + 1, got.points[bad[0]], want[bad[0]]))

    got_cells, data = cells_in_order(got)
    want_cells = [c for _, cs in groups for c in cs]
    check(len(got_cells) == len(want_cells), "%s: %d cells, expected %d" % (name, len(got_cells), len(want_cells)))
    for e, (g, w) in enumerate(zip(got_cells, want_cells)):
        check(g == w, "%s: cell %d came back as %s %s, expected %s %s" % (name, e + 1, g[0], g[1], w[0], w[1]))
    for field, per_cell in (("group", lambda g, t, e: g + 1), ("element_type", lambda g, t, e: t),
                            ("material", lambda g, t, e: MATERIAL[t]), ("element", lambda g, t, e: e + 1)):
        expected = [per_cell(g, t, e) for g, (t, cs) in enumerate(groups) for e in range(len(cs))]
        check(data[field] == expected, "%s: cell data %s differs" % (name, field))
    if name.startswith("tet10box"):
        check_midside(got.points, got_cells, name)

    pd = got.point_data
    check(list(pd["node"]) == list(range(1, len(points) + 1)), "%s: node numbers" % name)
    check(list(pd["restraint"]) == [56 if r else 0 for r in restrained], "%s: restraint bits" % name)
    check(np.array_equal(pd["temperature"], np.array([temperature(i) for i in range(len(points))], np.float32)),
          "%s: temperature" % name)
    force = np.zeros(want.shape, np.float32)
    force[load_node] = (0.0, 0.0, -250.0)
    check(np.array_equal(pd["force_1"], force) and "moment_1" not in pd, "%s: load vectors" % name)
    fd = {k: [int(v) for v in np.asarray(a).reshape(-1)] for k, a in got.field_data.items()}
    if path.endswith(".vtk"):
        fd = legacy_field_data(path)  # meshio does not read a legacy file's field data
    if fd is not None:
        check(fd == {"cases_without_moments": [1]}, "%s: field data %s" % (name, fd))


def lint_clean(pnmodel, model, what):
    """A clean mesh of a real geometry: `pnmodel lint` finds no error and no warning."""
    p = subprocess.run([pnmodel, "lint", model, "--json"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    lines = [json.loads(t) for t in p.stdout.splitlines()]
    check(lines and lines[-1].get("summary"), "%s: lint gave no summary:\n%s%s" % (what, p.stdout, p.stderr))
    summary = lines[-1]
    bad = [f for f in lines[:-1] if f["severity"] in ("error", "warning")]
    check(p.returncode == 0 and summary["errors"] == 0 and summary["warnings"] == 0,
          "%s: lint (status %d) finds %d errors and %d warnings:\n%s"
          % (what, p.returncode, summary["errors"], summary["warnings"], "\n".join(f["message"] for f in bad[:10])))


def roundtrip(pngen, pnmodel, work, name, dim, geo):
    msh = mesh_with_gmsh(work, name, dim, geo)
    points = msh.points
    etypes = {"hexahedron": 5, "tetra": 9, "tetra10": 9, "quad": 6, "triangle": 6}
    cells = []
    for block in msh.cells:
        check(block.type in etypes, "%s: gmsh made %s cells" % (name, block.type))
        cells += [(block.type, tuple(int(v) for v in row)) for row in block.data]
    kinds = sorted({t for t, _ in cells})
    check(10 <= len(cells) <= 2000, "%s: %d cells, expected a small mesh" % (name, len(cells)))
    if name == "disc":
        check(kinds == ["quad", "triangle"], "disc: gmsh made %s, expected quads and triangles" % kinds)
        # Mix quads and triangles in the deck, so the element order decides the cells' order.
        centre = points.mean(axis=0)
        cells.sort(key=lambda c: tuple(np.round(points[list(c[1])].mean(axis=0) - centre, 9)))
    etype = etypes[cells[0][0]]
    if name == "tet10box":
        check_midside(points, cells, name + " (gmsh mesh, deck order)")

    # Fixed translations in a band at the bottom: nodes that are not all on one line, so that
    # the supports hold every rigid-body motion (the skewed box and the tilted disc have no
    # horizontal bottom face).
    zmin, zmax = points[:, 2].min(), points[:, 2].max()
    restrained = [p[2] - zmin < 0.12 * (zmax - zmin) for p in points]
    load_node = len(points) - 1
    groups = [(etype, cells)]
    if name == "hexbox":
        # Boundary elements (type 7) at the first few restrained nodes: vertices in the .vtu.
        groups.append((7, [("vertex", (int(i),)) for i in np.nonzero(restrained)[0][:6]]))
    write_deck(os.path.join(work, name + ".dat"), "GMSH %s MESH" % name.upper(), points, groups,
               restrained, load_node)
    paths = convert_and_export(pngen, pnmodel, work, name + ".dat", ("/l",))
    lint_clean(pnmodel, os.path.join(work, name + ".qst"), name)
    meshes = {}
    for encoding, vtu in paths.items():
        got = meshes[encoding] = meshio.read(vtu)
        check_export(got, vtu, "%s (%s)" % (name, encoding), points, groups, restrained, load_node)
    check_same_grid(meshes, name)
    want_cells = [c for _, cs in groups for c in cs]
    print("%-9s %5d points, %5d cells (%s): points and nodes come back"
          % (name, len(points), len(want_cells), ", ".join(sorted({t for t, _ in want_cells}))))


def body():
    pngen, pnmodel, _source = (os.path.abspath(a) for a in sys.argv[1:4])
    with tempfile.TemporaryDirectory() as tmp:
        for name, (dim, geo) in GEOMETRIES.items():
            work = os.path.join(tmp, name)
            os.mkdir(work)
            roundtrip(pngen, pnmodel, work, name, dim, geo)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[4], file=sys.stderr)
        sys.exit(2)
    main(body)
