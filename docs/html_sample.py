#!/usr/bin/env python3
"""The README's pictures of the browser viewer, made with `pnmodel html` in
headless Chromium:

- html-sample.png: the sample deck, load case 2 shown and node 9 picked;
- html-frame.png: examples/space_frame.dat, its beams as tubes coloured by
  section, node numbers on, and the nodes that only orient the beams shown;
- html-cut.png: a gmsh mesh of 10-node tetrahedra (a ring), cut across z at
  mid-height, with the findings and the quality histogram (--lint).

usage: docs/html_sample.py PNGEN PNMODEL OUTDIR
(from the repository root; e.g. build/release/pngen build/release/src/pnmodel/pnmodel docs)
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path[:0] = [os.path.join(root, "tests", "pnmodel"), os.path.join(root, "tests", "support")]
from browser import Browser  # noqa: E402

RING = """
SetFactory("OpenCASCADE");
Cylinder(1) = {0, 0, 0, 0, 0, 1.2, 1.0};
Cylinder(2) = {0, 0, 0, 0, 0, 1.2, 0.55};
BooleanDifference(3) = { Volume{1}; Delete; }{ Volume{2}; Delete; };
MeshSize{ PointsOf{ Volume{3}; } } = 0.16;
Mesh.ElementOrder = 2;
Physical Volume(1) = {3};
"""


def run(cmd, cwd):
    subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL)


def shoot(b, page, out, steps):
    b.open(page)
    for js in steps:
        b.eval(js)
    if b.errors():
        raise SystemExit("script errors: %s" % b.errors())
    b.screenshot(out)


def click_node(b, node):
    x, y = b.eval("pnview.nodeOnScreen(%d)" % node)
    b.click(x, y)


def main(pngen, pnmodel, out):
    with tempfile.TemporaryDirectory() as tmp, Browser(1400, 860) as b:
        for deck in ("frame.dat", "space_frame.dat"):
            shutil.copy(os.path.join(root, "examples", deck), tmp)
            run([pngen, deck], tmp)
        run([pnmodel, "html", "frame.qst", "frame.html"], tmp)
        shoot(b, os.path.join(tmp, "frame.html"), os.path.join(out, "html-sample.png"),
              ["pnview.setLoadCase(1)", "pnview.setView([-1, 1.5, -0.8])"])
        click_node(b, 9)
        b.screenshot(os.path.join(out, "html-sample.png"))

        run([pnmodel, "html", "space_frame.qst", "space_frame.html"], tmp)
        b.open(os.path.join(tmp, "space_frame.html"))
        for js in ("document.getElementById('tube-scale').value = '2'",
                   "document.getElementById('tube-scale').dispatchEvent(new Event('change'))",
                   "document.getElementById('show-tubes').click()", "pnview.colourBy('section')",
                   "document.getElementById('show-reference').click()",
                   "document.getElementById('show-node-labels').click()", "pnview.setLoadCase(-1)",
                   "pnview.setView([-0.8, 1, -0.55])"):
            b.eval(js)
        b.eval("pnview.setView('fit')")
        b.eval("pnview.drawLabels()")
        if b.errors():
            raise SystemExit("script errors: %s" % b.errors())
        b.screenshot(os.path.join(out, "html-frame.png"))

        import gmsh_roundtrip_test as gr  # needs gmsh and meshio
        msh = gr.mesh_with_gmsh(tmp, "ring", 3, RING)
        cells = [(blk.type, tuple(int(v) for v in row)) for blk in msh.cells if blk.type == "tetra10"
                 for row in blk.data]
        pts = msh.points
        restrained = [abs(p[2]) < 1e-9 for p in pts]
        gr.write_deck(os.path.join(tmp, "ring.dat"), "GMSH RING OF 10-NODE TETRAHEDRA", pts, [(9, cells)],
                      restrained, len(pts) - 1)
        run([pngen, "/l", "ring.dat"], tmp)
        run([pnmodel, "html", "--lint", "ring.qst", "ring.html"], tmp)
        shoot(b, os.path.join(tmp, "ring.html"), os.path.join(out, "html-cut.png"),
              ["pnview.setView([-0.6, -0.85, -0.7])", "pnview.setCut({axis: 'y', value: 0.05, flip: false})",
               "pnview.setView('fit')"])


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        sys.exit(2)
    main(*(os.path.abspath(a) for a in sys.argv[1:]))
