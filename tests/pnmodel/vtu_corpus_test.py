"""A varied corpus of models, each grid read by VTK and by meshio in every form.

usage: vtu_corpus_test.py PNGEN PNMODEL SOURCE_DIR

The decks of corpus_decks.py (every element type, groups of many sizes side
by side, models without cells and models of loads alone, load cases with and
without moments, a model whose arrays pass the 1 MiB blocks of --compress)
are converted to SHORT and to LONG model files, and each, and each model file
of the fuzzers' corpus, is
exported with `pnmodel vtk` as raw binary (the default), --base64,
--compress, --compress --base64 and --ascii VTK XML and as the legacy
format. VTK's reader must give the same points, cells and point, cell and
field data from every form, the points being the deck's nodes as single
floats, and in a model with beams every cell its cross-section (number, A,
I2, I3, J) as the deck gives it; meshio must give what VTK gives from every
form (meshio reads no .vtu without cells, so those are VTK's alone, and no
legacy field data). `pnmodel dump --json` of each deck's model must give
JSON lines whose element records name their group and number and whose load
records name their load case. Where meshio is missing its
part is skipped with a line that says so; exits 77 (skipped) when VTK's
Python module (Debian's python3-vtk9) is missing.
"""

import glob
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
needs.module("vtkmodules.vtkIOXML", "python3-vtk9")
meshio = needs.optional_module("meshio")

import corpus_decks  # noqa: E402
from vtu_support import check, grid_by_meshio, grid_by_vtk, grid_differences, main, run  # noqa: E402

FORMS = [("raw", (), ".vtu"), ("base64", ("--base64",), ".vtu"), ("zlib", ("--compress",), ".vtu"),
         ("zlib base64", ("--compress", "--base64"), ".vtu"), ("ascii", ("--ascii",), ".vtu"),
         ("legacy", (), ".vtk")]
if os.environ.get("PNMODEL_ZLIB") == "0":
    FORMS = [f for f in FORMS if not f[0].startswith("zlib")]


def deck_points(text):
    """The node coordinates of a deck of corpus_decks, as single floats."""
    lines = text.split("\n")
    n = int(lines[1][:5])
    return np.array([[float(v) for v in line.split()[7:10]] for line in lines[2:2 + n]], np.float32)


def check_sections(grid, what):
    """A model with beams gives every cell its cross-section: for a beam its section number and the
    values of that section of the deck, for any other cell 0."""
    cd = grid["cell_data"]
    beams = [int(t) == 2 for t in cd["element_type"]]
    names = ["section", "section_A", "section_I2", "section_I3", "section_J"]
    check(all(n in cd for n in names) == any(beams) and any(n in cd for n in names) == any(beams),
          "%s: section arrays %s with beams %s" % (what, [n for n in names if n in cd], any(beams)))
    if not any(beams):
        return
    for c, beam in enumerate(beams):
        s = int(cd["section"][c])
        want = [np.float32(v) for v in corpus_decks.beam_section(s)] if beam else [0.0] * 4
        got = [cd[n][c] for n in names[1:]]
        check((s >= 1) == beam and got == want, "%s: cell %d: section %d %s, expected %s" % (what, c + 1, s, got, want))
        SEEN["beams"] += 1


def check_dump(pnmodel, model, work, what):
    """dump --json gives one JSON object per line; each element record names its group and its number
    in the group, each load record its load case, which counts the loads of the cases in order."""
    p = run([pnmodel, "dump", "--json", model], work)
    cases, loads = [], 0
    for line in p.stdout.splitlines():
        r = json.loads(line)
        if r["section"] == "element":
            check(r["group"] >= 1 and r["element"] == r["index"], "%s: element record %s" % (what, line[:200]))
            SEEN["elements"] += 1
        elif r["section"] == "load_case":
            cases.append(r["fields"]["number"])
        elif r["section"] == "load":
            loads += 1
            k, before = 0, 0
            while k < len(cases) and before + cases[k] < loads:
                before += cases[k]
                k += 1
            check(r["load_case"] == k + 1, "%s: load %d names case %s, expected %d" % (what, loads, r["load_case"], k + 1))
            SEEN["loads"] += 1
        else:
            check("load_case" not in r and "element" not in r, "%s: %s" % (what, line[:200]))


SEEN = {"beams": 0, "elements": 0, "loads": 0}


def read_all_forms(pnmodel, model, work, what, counts, quiet=True):
    """Every form of the model's grid read by VTK (and by meshio where it is there and the grid has
    cells): all alike. @return : VTK's reading of the text form."""
    grids = {}
    for form, options, ending in FORMS:
        path = os.path.join(work, "out." + form.replace(" ", "_") + ending)
        p = run([pnmodel, "vtk", *options, model, path], work)
        check(not quiet or p.stderr == "", "%s, %s: pnmodel vtk complained:\n%s" % (what, form, p.stderr))
        grids[form] = grid_by_vtk(path)
        if meshio is not None and (ending == ".vtk" or grids[form]["cells"]):
            # meshio reads no .vtu without cells, but the legacy file of such a grid; it reads
            # no legacy field data.
            diff = grid_differences(grids[form], grid_by_meshio(path), field_data=ending == ".vtu")
            check(not diff, "%s, %s: meshio reads another grid than VTK: %s" % (what, form, diff))
            counts["meshio reads"] += 1
    ref = grids["ascii"]
    for form, grid in grids.items():
        if form == "legacy":
            # The legacy format has no cell (point) data section where there are no cells (points).
            for part, n in (("cell_data", len(ref["cells"])), ("point_data", len(ref["points"]))):
                if n == 0:
                    grid = dict(grid, **{part: ref[part]})
        diff = grid_differences(ref, grid)
        check(not diff, "%s: VTK reads another grid from %s than from ascii: %s" % (what, form, diff))
    counts["models"] += 1
    counts["cells" if ref["cells"] else "no cells"] += 1
    return ref


def body():
    pngen, pnmodel, source = (os.path.abspath(a) for a in sys.argv[1:4])
    if meshio is None:
        print("meshio's part skipped: no Python module meshio (Debian's python3-meshio)%s"
              % (", or hidden" if needs.hidden("meshio") else ""))
    counts = {"models": 0, "cells": 0, "no cells": 0, "meshio reads": 0}
    with tempfile.TemporaryDirectory() as work:
        for name, text, switches in corpus_decks.decks():
            points = deck_points(text)
            with open(os.path.join(work, name + ".dat"), "w") as f:
                f.write(text)
            for variant, extra in (("SHORT", ()), ("LONG", ("/l",))):
                if variant == "SHORT" and name.startswith("large"):
                    continue  # more nodes than a SHORT file holds
                run([pngen, *switches, *extra, name + ".dat"], work)
                made = glob.glob(os.path.join(work, name + ".q?t"))
                check(len(made) == 1, "%s: pngen made %s" % (name, made))
                model = os.path.join(work, "%s.%s%s" % (name, variant, made[0][-4:]))
                os.replace(made[0], model)
                run([pnmodel, "check", model], work)
                what = "%s (%s)" % (name, variant)
                ref = read_all_forms(pnmodel, model, work, what, counts)
                check(np.array_equal(ref["points"], points), "%s: VTK's points are not the deck's nodes" % what)
                check(list(ref["point_data"]["node"]) == list(range(1, len(points) + 1)), "%s: node numbers" % what)
                check_sections(ref, what)
                check_dump(pnmodel, model, work, what)
                os.remove(model)
        # The fuzzers' model files: small odd models, many with elements whose nodes are outside the
        # model (reported and left out).
        fuzzed = sorted(glob.glob(os.path.join(source, "fuzz", "corpus", "model", "*")))
        for path in fuzzed:
            if subprocess.run([pnmodel, "check", path], stdout=subprocess.DEVNULL).returncode == 0:
                read_all_forms(pnmodel, path, work, "fuzz model " + os.path.basename(path), counts, quiet=False)
    check(counts["no cells"] > 0 and counts["cells"] > 0, "the corpus lacks models with or without cells")
    check(SEEN["beams"] > 0, "no beam among the corpus")
    print("%(models)d models (%(no cells)d without cells): every form read alike by VTK; "
          "%(meshio reads)d files read by meshio as VTK reads them" % counts)
    print("%d cells of models with beams carry their cross-section" % SEEN["beams"])
    print("dump --json: %(elements)d element records name their group and number, %(loads)d loads their case" % SEEN)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        sys.exit(2)
    main(body)
