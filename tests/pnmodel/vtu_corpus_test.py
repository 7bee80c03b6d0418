"""A varied corpus of models, each grid read by VTK and by meshio in every form.

usage: vtu_corpus_test.py PNGEN PNMODEL SOURCE_DIR

The decks of corpus_decks.py (every element type, groups of many sizes side
by side, models without cells and models of loads alone, load cases with and
without moments) are converted to SHORT and to LONG model files, and each is
exported with `pnmodel vtk` as raw binary (the default), --base64,
--compress, --compress --base64 and --ascii VTK XML and as the legacy
format. VTK's reader must give the same points, cells and point, cell and
field data from every form, the points being the deck's nodes as single
floats, and in a model with beams every cell its cross-section (number, A,
I2, I3, J) as the deck gives it; meshio must give what VTK gives from every VTK XML form (meshio reads
no grid without cells, so those are VTK's alone). Where meshio is missing its
part is skipped with a line that says so; exits 77 (skipped) when VTK's
Python module (Debian's python3-vtk9) is missing.
"""

import glob
import os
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


SEEN = {"beams": 0}


def body():
    pngen, pnmodel = (os.path.abspath(a) for a in sys.argv[1:3])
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
                run([pngen, *switches, *extra, name + ".dat"], work)
                made = glob.glob(os.path.join(work, name + ".q?t"))
                check(len(made) == 1, "%s: pngen made %s" % (name, made))
                model = os.path.join(work, "%s.%s%s" % (name, variant, made[0][-4:]))
                os.replace(made[0], model)
                run([pnmodel, "check", model], work)
                what = "%s (%s)" % (name, variant)
                grids = {}
                for form, options, ending in FORMS:
                    path = os.path.join(work, "out." + form.replace(" ", "_") + ending)
                    p = run([pnmodel, "vtk", *options, model, path], work)
                    check(p.stderr == "", "%s, %s: pnmodel vtk complained:\n%s" % (what, form, p.stderr))
                    grids[form] = grid_by_vtk(path)
                    if meshio is not None and ending == ".vtu" and grids[form]["cells"]:
                        diff = grid_differences(grids[form], grid_by_meshio(path))
                        check(not diff, "%s, %s: meshio reads another grid than VTK: %s" % (what, form, diff))
                        counts["meshio reads"] += 1
                ref = grids["ascii"]
                check(np.array_equal(ref["points"], points), "%s: VTK's points are not the deck's nodes" % what)
                check(list(ref["point_data"]["node"]) == list(range(1, len(points) + 1)), "%s: node numbers" % what)
                check_sections(ref, what)
                for form, grid in grids.items():
                    if form == "legacy":
                        # The legacy format has no cell (point) data section where there are no cells (points).
                        for part, count in (("cell_data", len(ref["cells"])), ("point_data", len(points))):
                            if count == 0:
                                grid = dict(grid, **{part: ref[part]})
                    diff = grid_differences(ref, grid)
                    check(not diff, "%s: VTK reads another grid from %s than from ascii: %s" % (what, form, diff))
                counts["models"] += 1
                counts["cells" if ref["cells"] else "no cells"] += 1
    check(counts["no cells"] > 0 and counts["cells"] > 0, "the corpus lacks models with or without cells")
    check(SEEN["beams"] > 0, "no beam among the corpus")
    print("%(models)d models (%(no cells)d without cells): every form read alike by VTK; "
          "%(meshio reads)d files read by meshio as VTK reads them" % counts)
    print("%d cells of models with beams carry their cross-section" % SEEN["beams"])


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        sys.exit(2)
    main(body)
