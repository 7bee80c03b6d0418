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
    ("ascii", ("--ascii",), ".vtu"),
    ("zlib", ("--compress",), ".vtu"),
    ("legacy", (), ".vtk"),
    ("legacy ascii", ("--ascii",), ".vtk"),
]
# A pnmodel built without zlib refuses --compress (the build tells the tests).
if os.environ.get("PNMODEL_ZLIB") == "0":
    ENCODINGS = [e for e in ENCODINGS if e[0] != "zlib"]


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
            check((b'compressor="vtkZLibDataCompressor"' in head) == (name == "zlib"), "%s: compressor" % name)
            if appended:
                with open(path, "rb") as f:
                    check(b'<AppendedData encoding="raw">' in f.read(), "%s: appended data not raw" % name)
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
        data[name] = [int(v) for b in blocks for v in b]
    return cells, data


def main(body):
    """Runs body(), turning a Failure into exit status 1 with its text."""
    try:
        body()
    except Failure as f:
        print("FAIL: %s" % f, file=sys.stderr)
        sys.exit(1)
    print("ok")
