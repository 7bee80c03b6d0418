"""The .vtu that `pnmodel vtk` writes, opened in ParaView itself (pvpython).

usage: pvpython paraview_test.py PNGEN PNMODEL SOURCE_DIR

ParaView's own reader opens the sample deck's grid (SHORT and LONG, in every
form pnmodel writes) and meshes of real geometries made by gmsh (as the gmsh
round-trip test makes them): the cell types, the point, cell and field data
arrays with their number types and values. ParaView's Mesh Quality filter
(scaled Jacobian for hexahedra, tetrahedra, quads and triangles) then measures
every cell of a deck of distorted, inverted and folded elements and of the
gmsh meshes, and must give the scaled Jacobian that `pnmodel lint` reports
for the element, to 1e-5. Exits 77 (skipped) when run by an interpreter
without ParaView's modules (Debian's python3-paraview has pvpython).
"""

import contextlib
import io
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "support")]
import needs  # noqa: E402  (first: it may hide modules)

pv = needs.module("paraview.simple", "python3-paraview")
servermanager = needs.module("paraview.servermanager", "python3-paraview")

from vtu_support import ENCODINGS, check, convert, export_all, main, run  # noqa: E402

VTK_LINE, VTK_QUAD, VTK_HEXAHEDRON = 3, 9, 12

# The sample deck: its cells in file order (VTK type), and what each cell-data array holds.
SAMPLE_TYPES = [VTK_LINE] * 8 + [VTK_QUAD, VTK_HEXAHEDRON]
SAMPLE_CELL_DATA = {
    "group": [1, 1, 1, 1, 2, 2, 2, 2, 3, 4],
    "element_type": [2, 2, 2, 2, 1, 1, 1, 1, 6, 5],
    "material": [1] * 10,
    "element": [1, 2, 3, 4, 1, 2, 3, 4, 1, 1],
    "section": [1, 1, 1, 1, 0, 0, 0, 0, 0, 0],  # the beams' cross-section number
}
# The beams' section values (section card 1: A1 14.7, T1 0.57, I2 310, I3 110), 0 for the other cells.
SAMPLE_SECTIONS = {"section_A": 14.7, "section_I2": 310.0, "section_I3": 110.0, "section_J": 0.57}
# Point data: name -> (VTK data type name, components).
SAMPLE_POINT_DATA = {"node": ("int", 1), "restraint": ("unsigned char", 1), "temperature": ("float", 1),
                     "force_1": ("float", 3), "force_2": ("float", 3)}


def read(path):
    """The grid as ParaView's reader for the file's kind gives it."""
    if path.endswith(".vtk"):
        reader = pv.LegacyVTKReader(FileNames=[path])
    else:
        reader = pv.XMLUnstructuredGridReader(FileName=[path])
    reader.UpdatePipeline()
    return reader, servermanager.Fetch(reader)


def values(array):
    return [array.GetTuple(i) if array.GetNumberOfComponents() > 1 else array.GetTuple(i)[0]
            for i in range(array.GetNumberOfTuples())]


def arrays(data):
    return {data.GetAbstractArray(i).GetName(): data.GetAbstractArray(i) for i in range(data.GetNumberOfArrays())}


def cell_types(grid):
    return [grid.GetCellType(i) for i in range(grid.GetNumberOfCells())]


def check_sample(path, what):
    _, grid = read(path)
    check(grid.GetNumberOfPoints() == 17, "%s: %d points" % (what, grid.GetNumberOfPoints()))
    check(cell_types(grid) == SAMPLE_TYPES, "%s: cell types %s" % (what, cell_types(grid)))
    cd = arrays(grid.GetCellData())
    check(sorted(cd) == sorted(list(SAMPLE_CELL_DATA) + list(SAMPLE_SECTIONS)), "%s: cell data %s" % (what, sorted(cd)))
    for name, want in SAMPLE_CELL_DATA.items():
        a = cd[name]
        check(a.GetDataTypeAsString() == "int", "%s: cell data %s is %s" % (what, name, a.GetDataTypeAsString()))
        check([int(v) for v in values(a)] == want, "%s: cell data %s = %s" % (what, name, values(a)))
    for name, value in SAMPLE_SECTIONS.items():
        a = cd[name]
        check(a.GetDataTypeAsString() == "float", "%s: cell data %s is %s" % (what, name, a.GetDataTypeAsString()))
        got = values(a)
        want = [float(struct.unpack("f", struct.pack("f", value))[0])] * 4 + [0.0] * 6
        check(got == want, "%s: cell data %s = %s, expected %s" % (what, name, got, want))
    pd = arrays(grid.GetPointData())
    check(sorted(pd) == sorted(SAMPLE_POINT_DATA), "%s: point data %s" % (what, sorted(pd)))
    for name, (kind, components) in SAMPLE_POINT_DATA.items():
        a = pd[name]
        check((a.GetDataTypeAsString(), a.GetNumberOfComponents()) == (kind, components),
              "%s: point data %s is %s x %d" % (what, name, a.GetDataTypeAsString(), a.GetNumberOfComponents()))
    check([int(v) for v in values(pd["node"])] == list(range(1, 18)), "%s: node numbers" % what)
    check(values(pd["force_2"])[8] == (0.0, 0.0, -20000.0), "%s: force_2 at node 9 %s" % (what, values(pd["force_2"])[8]))
    fd = arrays(grid.GetFieldData())
    got = {k: [int(v) for v in values(a)] for k, a in fd.items()}
    check(got == {"cases_without_moments": [1, 2]}, "%s: field data %s" % (what, got))


def sample(pngen, pnmodel, source, tmp):
    for variant, switches in (("SHORT", ()), ("LONG", ("/l",))):
        work = os.path.join(tmp, variant)
        os.mkdir(work)
        shutil.copy(os.path.join(source, "examples", "frame.dat"), work)
        model = convert(pngen, pnmodel, work, "frame.dat", switches)
        for name, path in export_all(pnmodel, model, work).items():
            check_sample(path, "sample, %s, %s" % (variant, name))
    print("sample: %d forms in both variants read by ParaView as written" % len(ENCODINGS))


def lint_jacobians(pnmodel, model):
    """{(group, element): scaled Jacobian} as `pnmodel lint` reports it for every measured element."""
    p = subprocess.run([pnmodel, "lint", model, "--json", "--poor", "2", "--max", "1000000000"],
                           stdout=subprocess.PIPE, text=True)
    out = {}
    for line in p.stdout.splitlines():
        f = json.loads(line)
        if f.get("check") in ("poor-shape", "inverted"):
            out[(f["group"], f["element"])] = f["value"]
    return out


def check_quality(pnmodel, model, vtu, what):
    """ParaView's Mesh Quality filter gives every measured cell lint's scaled Jacobian."""
    reader, _ = read(vtu)
    quality = pv.MeshQuality(Input=reader)
    quality.TriangleQualityMeasure = "Scaled Jacobian"
    quality.QuadQualityMeasure = "Scaled Jacobian"
    quality.TetQualityMeasure = "Scaled Jacobian"
    quality.HexQualityMeasure = "Scaled Jacobian"
    # A 10-node tetrahedron is measured on its corners, as lint does: ParaView gives that as the
    # linear approximation, in an array of its own (its "Quality" of a quadratic cell is nan).
    quality.LinearApproximation = 1
    quality.UpdatePipeline()
    grid = servermanager.Fetch(quality)
    measured = values(grid.GetCellData().GetArray("Quality"))
    linear = values(grid.GetCellData().GetArray("Quality (Linear Approx)"))
    group = values(grid.GetCellData().GetArray("group"))
    element = values(grid.GetCellData().GetArray("element"))
    ours = lint_jacobians(pnmodel, model)
    n = 0
    for c, t in enumerate(cell_types(grid)):
        if t not in (5, 9, 10, 12, 24):
            continue
        key = (int(group[c]), int(element[c]))
        value = linear[c] if t == 24 else measured[c]
        check(key in ours, "%s: group %d element %d: lint reports no scaled Jacobian (ParaView: %r)"
              % ((what,) + key + (value,)))
        check(abs(ours[key] - value) <= 1e-5, "%s: group %d element %d: lint %r, ParaView %r"
              % ((what,) + key + (ours[key], value)))
        n += 1
    check(n > 0, "%s: no cell measured" % what)
    return n, min(ours.values())


def distorted(pngen, pnmodel, tmp):
    import verdict_test as vt
    work = os.path.join(tmp, "verdict")
    os.mkdir(work)
    vt.write_deck(os.path.join(work, "verdict.dat"), vt.elements())
    model = convert(pngen, pnmodel, work, "verdict.dat", ("/l",))
    vtu = os.path.join(work, "verdict.vtu")
    run([pnmodel, "vtk", model, vtu], work)
    n, low = check_quality(pnmodel, model, vtu, "distorted elements")
    check(low < 0, "no inverted element among the distorted ones")
    print("distorted elements: %d scaled Jacobians from Mesh Quality agree with lint" % n)


def real_meshes(pngen, pnmodel, tmp):
    try:
        with contextlib.redirect_stdout(io.StringIO()) as said:
            import gmsh_roundtrip_test as gr  # exits 77 without gmsh or meshio
    except SystemExit:
        print("gmsh meshes skipped: %s" % said.getvalue().strip())
        return
    import numpy as np
    etypes = {"hexahedron": 5, "tetra": 9, "tetra10": 9, "quad": 6, "triangle": 6}
    vtk_types = {"hexahedron": VTK_HEXAHEDRON, "tetra": 10, "tetra10": 24, "quad": VTK_QUAD, "triangle": 5,
                 "vertex": 1}
    for name, (dim, geo) in gr.GEOMETRIES.items():
        work = os.path.join(tmp, name)
        os.mkdir(work)
        msh = gr.mesh_with_gmsh(work, name, dim, geo)
        points = msh.points
        cells = [(b.type, tuple(int(v) for v in row)) for b in msh.cells for row in b.data]
        zmin, zmax = points[:, 2].min(), points[:, 2].max()
        restrained = [p[2] - zmin < 0.12 * (zmax - zmin) for p in points]
        groups = [(etypes[cells[0][0]], cells)]
        if name == "hexbox":
            groups.append((7, [("vertex", (int(i),)) for i in np.nonzero(restrained)[0][:6]]))
        gr.write_deck(os.path.join(work, name + ".dat"), "GMSH %s MESH" % name.upper(), points, groups,
                      restrained, len(points) - 1)
        model = convert(pngen, pnmodel, work, name + ".dat", ("/l",))
        vtu = os.path.join(work, name + ".vtu")
        run([pnmodel, "vtk", model, vtu], work)
        _, grid = read(vtu)
        what = "gmsh %s" % name
        check(grid.GetNumberOfPoints() == len(points), "%s: %d points" % (what, grid.GetNumberOfPoints()))
        want = [vtk_types[t] for _, cs in groups for t, _ in cs]
        check(cell_types(grid) == want, "%s: cell types differ from the mesh's" % what)
        for c, (t, nodes) in enumerate(c for _, cs in groups for c in cs):
            ids = grid.GetCell(c).GetPointIds()
            got = tuple(ids.GetId(k) for k in range(ids.GetNumberOfIds()))
            check(got == nodes, "%s: cell %d has nodes %s, expected %s" % (what, c + 1, got, nodes))
        cd = arrays(grid.GetCellData())
        check(sorted(cd) == ["element", "element_type", "group", "material"], "%s: cell data %s" % (what, sorted(cd)))
        check([int(v) for v in values(cd["group"])] == [g + 1 for g, (_, cs) in enumerate(groups) for _ in cs],
              "%s: groups" % what)
        pd = arrays(grid.GetPointData())
        check(sorted(pd) == ["force_1", "node", "restraint", "temperature"], "%s: point data %s" % (what, sorted(pd)))
        got = {k: [int(v) for v in values(a)] for k, a in arrays(grid.GetFieldData()).items()}
        check(got == {"cases_without_moments": [1]}, "%s: field data %s" % (what, got))
        n, _ = check_quality(pnmodel, model, vtu, what)
        print("%s: %d cells read by ParaView as meshed, %d scaled Jacobians agree with lint" % (what, len(want), n))


def body():
    pngen, pnmodel, source = (os.path.abspath(a) for a in sys.argv[1:4])
    with tempfile.TemporaryDirectory() as tmp:
        for part in (lambda t: sample(pngen, pnmodel, source, t), lambda t: distorted(pngen, pnmodel, t),
                     lambda t: real_meshes(pngen, pnmodel, t)):
            work = tempfile.mkdtemp(dir=tmp)
            part(work)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        sys.exit(2)
    main(body)
