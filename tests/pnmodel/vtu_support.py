"""Shared pieces of the .vtu tests: run pngen and pnmodel on a deck, read the
grid back with meshio, compare.

A test script imports this module after it has made sure meshio imports, and
exits with SKIP when it does not.
"""

import os
import subprocess
import sys

SKIP = 77


class Failure(Exception):
    pass


def check(cond, text):
    if not cond:
        raise Failure(text)


def run(cmd, cwd):
    """Runs a program, fails with its output when it does not end with status 0."""
    p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if p.returncode != 0:
        raise Failure("%s ended with status %d\n--- stdout\n%s--- stderr\n%s"
                      % (" ".join(cmd), p.returncode, p.stdout, p.stderr))
    return p


# The forms `pnmodel vtk` writes: (name, options, file ending). The first is
# the default; every other must give back the same grid.
ENCODINGS = [
    ("raw", (), ".vtu"),
    ("base64", ("--base64",), ".vtu"),
    ("ascii", ("--ascii",), ".vtu"),
    ("zlib", ("--compress",), ".vtu"),
    ("zlib base64", ("--compress", "--base64"), ".vtu"),
    ("legacy", (), ".vtk"),
    ("legacy ascii", ("--ascii",), ".vtk"),
]
# A pnmodel built without zlib refuses --compress (the build tells the tests).
if os.environ.get("PNMODEL_ZLIB") == "0":
    ENCODINGS = [e for e in ENCODINGS if not e[0].startswith("zlib")]


def convert(pngen, pnmodel, workdir, deck_name, switches=()):
    """Converts workdir/deck_name with pngen, checks the model file with
    `pnmodel check` and returns its path."""
    run([pngen, *switches, deck_name], workdir)
    model = os.path.join(workdir, deck_name.split(".")[0] + ".qst")
    check(os.path.isfile(model), "pngen wrote no %s" % model)
    run([pnmodel, "check", model], workdir)
    return model


def export_all(pnmodel, model, workdir):
    """Exports the model in every encoding; returns {encoding: path}. pnmodel
    must not complain on standard error about a sound file, and each file
    must say in its header how its data are held."""
    out = {}
    for name, options, ending in ENCODINGS:
        path = model[:-4] + "." + name.replace(" ", "_") + ending
        p = run([pnmodel, "vtk", *options, model, path], workdir)
        check(p.stderr == "", "pnmodel vtk %s complained about a sound file:\n%s" % (name, p.stderr))
        with open(path, "rb") as f:
            head = f.read(4096)
        if ending == ".vtk":
            want = b"# vtk DataFile Version"
            check(head.startswith(want), "%s: not the legacy format: %r" % (name, head[:40]))
            check((b"\nASCII\n" if options else b"\nBINARY\n") in head[:400], "%s: wrong data form" % name)
        else:
            check(head.startswith(b"<?xml"), "%s: not VTK XML: %r" % (name, head[:40]))
            check(b'header_type="UInt64"' in head, "%s: header_type is not UInt64" % name)
            appended = b'format="appended"' in head
            check(appended == (name != "ascii"), "%s: appended data %s" % (name, appended))
            check((b'compressor="vtkZLibDataCompressor"' in head) == name.startswith("zlib"), "%s: compressor" % name)
            if appended:
                encoding = b"base64" if "--base64" in options else b"raw"
                with open(path, "rb") as f:
                    check(b'<AppendedData encoding="' + encoding + b'">' in f.read(),
                          "%s: appended data not %s" % (name, encoding.decode()))
        out[name] = path
    return out


def convert_and_export(pngen, pnmodel, workdir, deck_name, switches=()):
    """convert() and export_all(): {encoding: path}."""
    return export_all(pnmodel, convert(pngen, pnmodel, workdir, deck_name, switches), workdir)


def same_values(a, b):
    """Equal shapes and values, and the same number type whatever its byte order."""
    return a.shape == b.shape and a.dtype.kind == b.dtype.kind and a.dtype.itemsize == b.dtype.itemsize and \
        bool((a == b).all())


def check_same_grid(meshes, what):
    """Every mesh of {encoding: meshio mesh} has the points, cells, point,
    cell and field data of the first, exactly."""
    names = list(meshes)
    ref = meshes[names[0]]
    for name in names[1:]:
        m = meshes[name]
        w = "%s: %s against %s: " % (what, name, names[0])
        check(same_values(m.points, ref.points), w + "points differ")
        check([c.type for c in m.cells] == [c.type for c in ref.cells], w + "cell kinds differ")
        for a, b in zip(m.cells, ref.cells):
            check(a.data.shape == b.data.shape and (a.data == b.data).all(), w + "%s cells differ" % a.type)
        check(sorted(m.point_data) == sorted(ref.point_data), w + "point data %s" % sorted(m.point_data))
        for k in ref.point_data:
            check(same_values(m.point_data[k], ref.point_data[k]), w + "point data %s differs" % k)
        check(sorted(m.cell_data) == sorted(ref.cell_data), w + "cell data %s" % sorted(m.cell_data))
        for k in ref.cell_data:
            for x, y in zip(m.cell_data[k], ref.cell_data[k]):
                check(same_values(x, y), w + "cell data %s differs" % k)
        if name.startswith("legacy"):
            continue  # meshio does not read the legacy format's field data: see legacy_field_data
        check(sorted(m.field_data) == sorted(ref.field_data), w + "field data %s" % sorted(m.field_data))
        for k in ref.field_data:
            check(same_values(m.field_data[k].reshape(-1), ref.field_data[k].reshape(-1)), w + "field data %s" % k)


def legacy_field_data(path):
    """The field data arrays of a legacy .vtk file as VTK's own reader gives
    them ({name: list of values}), or None where VTK's Python module is missing."""
    try:
        import vtk
    except ImportError:
        return None
    r = vtk.vtkUnstructuredGridReader()
    r.SetFileName(path)
    r.Update()
    fd = r.GetOutput().GetFieldData()
    out = {}
    for i in range(fd.GetNumberOfArrays()):
        a = fd.GetAbstractArray(i)
        out[a.GetName()] = [a.GetVariantValue(k).ToInt() for k in range(a.GetNumberOfValues())]
    return out


def cells_in_order(mesh):
    """The cells of a meshio mesh as a list of (cell type, node tuple), in file
    order (meshio splits the cells into blocks of one type, keeping the order),
    and each cell-data array flattened in the same order."""
    cells = []
    for block in mesh.cells:
        cells.extend((block.type, tuple(int(v) for v in row)) for row in block.data)
    data = {}
    for name, blocks in mesh.cell_data.items():
        data[name] = [float(v) if b.dtype.kind == "f" else int(v) for b in blocks for v in b]
    return cells, data


def main(body):
    """Runs body(), turning a Failure into exit status 1 with its text."""
    try:
        body()
    except Failure as f:
        print("FAIL: %s" % f, file=sys.stderr)
        sys.exit(1)
    print("ok")


# ---- the same grid through two readers ---------------------------------------------------

def grid_by_vtk(path):
    """What VTK's own reader (XML or legacy, by the file's ending) gives: {points, cells
    [(VTK cell type, node ids)], point_data, cell_data, field_data {name: numpy array}}."""
    import numpy as np
    from vtkmodules.util.numpy_support import vtk_to_numpy
    from vtkmodules.vtkIOLegacy import vtkUnstructuredGridReader
    from vtkmodules.vtkIOXML import vtkXMLUnstructuredGridReader
    r = vtkUnstructuredGridReader() if path.endswith(".vtk") else vtkXMLUnstructuredGridReader()
    r.SetFileName(path)
    r.Update()
    g = r.GetOutput()
    if g.GetPoints() is not None and g.GetNumberOfPoints():
        points = vtk_to_numpy(g.GetPoints().GetData())
    else:
        points = np.zeros((0, 3), np.float32)
    cells = []
    for i in range(g.GetNumberOfCells()):
        ids = g.GetCell(i).GetPointIds()
        cells.append((g.GetCellType(i), tuple(ids.GetId(k) for k in range(ids.GetNumberOfIds()))))

    def arrays(d):
        return {d.GetAbstractArray(i).GetName(): vtk_to_numpy(d.GetAbstractArray(i))
                for i in range(d.GetNumberOfArrays())}
    return {"points": points, "cells": cells, "point_data": arrays(g.GetPointData()),
            "cell_data": arrays(g.GetCellData()), "field_data": arrays(g.GetFieldData())}


def grid_by_meshio(path):
    """What meshio gives, in the form of grid_by_vtk."""
    import contextlib
    import io
    import meshio
    import numpy as np
    from meshio._vtk_common import meshio_to_vtk_type
    with contextlib.redirect_stdout(io.StringIO()):
        m = meshio.read(path)
    cells = []
    for b in m.cells:
        cells.extend((meshio_to_vtk_type[b.type], tuple(int(v) for v in row)) for row in b.data)
    return {"points": m.points, "cells": cells, "point_data": dict(m.point_data),
            "cell_data": {k: np.concatenate([np.asarray(x) for x in v]) for k, v in m.cell_data.items()},
            "field_data": {k: np.asarray(v) for k, v in m.field_data.items()}}


def grid_differences(a, b, field_data=True):
    """How two grids of the form of grid_by_vtk differ: a list of texts, empty when they are the same
    (the same values, number types and sizes, whatever the byte order)."""
    import numpy as np

    def flat(x):
        x = np.asarray(x)
        return x.reshape(-1) if x.ndim == 2 and x.shape[1] == 1 else x

    def same(x, y):
        x, y = flat(x), flat(y)
        if x.shape != y.shape or x.dtype.kind != y.dtype.kind or x.dtype.itemsize != y.dtype.itemsize:
            return False
        return bool(np.array_equal(x, y, equal_nan=x.dtype.kind == "f"))
    out = []
    if not same(np.asarray(a["points"]).reshape(-1, 3), np.asarray(b["points"]).reshape(-1, 3)):
        out.append("points")
    if a["cells"] != b["cells"]:
        out.append("cells")
    for part in ("point_data", "cell_data") + (("field_data",) if field_data else ()):
        if sorted(a[part]) != sorted(b[part]):
            out.append("%s names %s against %s" % (part, sorted(a[part]), sorted(b[part])))
            continue
        for name in a[part]:
            x, y = flat(a[part][name]), flat(b[part][name])
            if not same(x, y):
                out.append("%s %s: %s %s against %s %s" % (part, name, x.dtype, x.shape, y.dtype, y.shape))
    return out
