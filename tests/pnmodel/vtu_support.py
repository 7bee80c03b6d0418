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


def convert_and_export(pngen, pnmodel, workdir, deck_name, switches=()):
    """Converts workdir/deck_name with pngen, checks the model file with
    `pnmodel check`, exports it with `pnmodel vtk` and returns the .vtu path.
    pnmodel must not complain on standard error about a sound file."""
    run([pngen, *switches, deck_name], workdir)
    model = os.path.join(workdir, deck_name.split(".")[0] + ".qst")
    check(os.path.isfile(model), "pngen wrote no %s" % model)
    run([pnmodel, "check", model], workdir)
    vtu = model[:-4] + ".vtu"
    p = run([pnmodel, "vtk", model, vtu], workdir)
    check(p.stderr == "", "pnmodel vtk complained about a sound file:\n" + p.stderr)
    return vtu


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
