"""`pnmodel html` pages opened in headless Chromium.

usage: html_browser_test.py PNGEN PNMODEL SOURCE_DIR

For the sample deck, small decks written here and gmsh meshes (as the gmsh
round-trip test makes them): the page must report on <body> the faces, line
segments and markers it drew, counted here from the deck's own elements (a
solid face is outer when no other element has the same corners); raise no
script error; show each group's legend colour in its part of the picture,
and lose it when the group is hidden. A driven session picks nodes and
elements by clicking where they are drawn and switches load cases; with
--lint, the findings of `pnmodel lint` are listed and highlighted. Exits 77
(skipped) when no chromium or no python3-websocket is found.
"""

import collections
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "support")]
import needs  # noqa: E402  (first: it may hide modules)
needs.module("websocket", "python3-websocket")
from browser import Browser, find_chromium, png_pixels  # noqa: E402
if needs.hidden("chromium") or find_chromium() is None:
    needs.skip("no chromium found (Debian's chromium; PATH or PNGEN_CHROMIUM), or hidden")
from vtu_support import Failure, check, main, run  # noqa: E402

CANVAS_LEFT = 360  # the side panel's width in page pixels

HEX_FACES = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
TET_FACES = [(0, 2, 1), (0, 1, 3), (1, 2, 3), (2, 0, 3)]


def expected_counts(groups):
    """faces, lines, markers from (element type, [node tuples]) groups."""
    solid = collections.Counter()
    faces = lines = markers = 0
    for etype, cells in groups:
        for n in cells:
            if etype in (5, 9):
                table = HEX_FACES if etype == 5 else TET_FACES
                for f in table:
                    corners = frozenset(n[i] for i in f)
                    if len(corners) >= 3:
                        solid[corners] += 1
            elif etype in (3, 4, 6):
                faces += 1
            elif etype in (1, 2, 14):
                lines += 1
            elif etype == 7:
                markers += 1
    faces += sum(1 for c in solid.values() if c == 1)
    return faces, lines, markers


def hex_colour(style):
    m = re.search(r"background:\s*#([0-9a-f]{6})", style)
    return tuple(int(m.group(1)[i:i + 2], 16) for i in (0, 2, 4))


def matches(pixel, colour):
    """A lit shade of `colour`: the pixel is k times the colour, k from 0.4 to 1.1."""
    cc = sum(c * c for c in colour)
    k = sum(p * c for p, c in zip(pixel, colour)) / cc
    if not 0.4 <= k <= 1.1:
        return False
    return all(abs(p - min(255.0, k * c)) <= 14 for p, c in zip(pixel, colour))


def colour_pixels(shot, colour, step=2):
    """Canvas pixels of a shade of `colour` (every `step`-th pixel each way)."""
    w, h, rows = shot
    return [(x, y) for y in range(0, h, step) for x in range(CANVAS_LEFT, w, step) if matches(rows[y][x], colour)]


def screen_box(b, nodes):
    pts = [p for p in (b.eval("pnview.nodeOnScreen(%d)" % n) for n in nodes) if p]
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return min(xs) - 6, min(ys) - 6, max(xs) + 6, max(ys) + 6


def check_page(b, page, name, groups, supports):
    b.open(page)
    body = b.body()
    faces, lines, markers = expected_counts(groups)
    got = tuple(int(body[k]) for k in ("faces", "lines", "markers"))
    check(got == (faces, lines, markers), "%s: the page drew faces, lines, markers %s, expected %s"
          % (name, got, (faces, lines, markers)))
    check(int(body["supports"]) == supports, "%s: %s supports drawn, expected %d" % (name, body["supports"], supports))
    check(not b.errors(), "%s: script errors: %s" % (name, b.errors()))
    # Only a model with beams carries cross-sections, and offers to colour by them.
    beams = any(etype == 2 for etype, _ in groups)
    offered = b.eval("!!document.querySelector('#colour-by option[value=section]')")
    carried = b.eval("!!pnview.model.a.elem_section && !!pnview.model.a.elem_area")
    check(offered == beams and carried == beams, "%s: beams %s, colour by section offered %s, sections carried %s"
          % (name, beams, offered, carried))

    # Each group's legend colour is seen, inside the part of the picture where its nodes are.
    b.eval("pnview.setLoadCase(-1)")
    shot = png_pixels(b.screenshot())
    legend = b.eval("[...document.querySelectorAll('#legend .swatch')].map(s => s.getAttribute('style'))")
    for g, (etype, cells) in enumerate(groups):
        if etype == 7:
            continue
        colour = hex_colour(legend[g])
        px = colour_pixels(shot, colour)
        nodes = sorted({v for c in cells for v in c})
        x0, y0, x1, y1 = screen_box(b, nodes)
        inside = [p for p in px if x0 <= p[0] <= x1 and y0 <= p[1] <= y1]
        need = 8 if etype in (1, 2, 14) else 40
        check(len(inside) >= need, "%s: group %d colour %s seen at %d places inside its box %s (%d anywhere)"
              % (name, g + 1, colour, len(inside), (x0, y0, x1, y1), len(px)))
        check(len(inside) >= 0.9 * len(px), "%s: group %d colour %s seen %d times outside its box"
              % (name, g + 1, colour, len(px) - len(inside)))
    # Hidden, a group leaves the picture and the counts.
    for g, (etype, cells) in enumerate(groups):
        if etype == 7:
            continue
        b.eval("document.getElementById('group-%d').click()" % (g + 1))
        shot = png_pixels(b.screenshot())
        left = colour_pixels(shot, hex_colour(legend[g]))
        check(len(left) < 4, "%s: group %d hidden, its colour is still seen %d times" % (name, g + 1, len(left)))
        one = expected_counts([groups[g]])
        rest = tuple(a - c for a, c in zip((faces, lines, markers), one))
        got = tuple(int(b.body()[k]) for k in ("faces", "lines", "markers"))
        check(got == rest, "%s: group %d hidden, counts %s, expected %s" % (name, g + 1, got, rest))
        b.eval("document.getElementById('group-%d').click()" % (g + 1))
    check(not b.errors(), "%s: script errors: %s" % (name, b.errors()))


def picked_table(b, which):
    rows = b.eval("[...document.querySelectorAll('#picked-%s tr')].map(r => [r.cells[0].textContent, r.cells[1].textContent])"
                  % which) or []
    return dict(rows)


def click_node(b, node):
    x, y = b.eval("pnview.nodeOnScreen(%d)" % node)
    b.click(x, y)
    return picked_table(b, "node")


def click_between(b, nodes):
    pts = [b.eval("pnview.nodeOnScreen(%d)" % n) for n in nodes]
    b.click(sum(p[0] for p in pts) / len(pts), sum(p[1] for p in pts) / len(pts))
    return picked_table(b, "element")


def choose_case(b, value):
    """Chooses a load case in the page's list, as a user does."""
    b.eval("{ const s = document.getElementById('load-case'); s.value = '%s'; s.dispatchEvent(new Event('change')); }"
           % value)


# ---- the sample deck --------------------------------------------------------------

FRAME_GROUPS = [
    (2, [(1, 5), (2, 6), (3, 7), (4, 8)]),
    (1, [(5, 6), (6, 7), (7, 8), (8, 5)]),
    (6, [(5, 6, 7, 8)]),
    (5, [(10, 11, 12, 13, 14, 15, 16, 17)]),
]


def sample(pngen, pnmodel, b, tmp):
    shutil.copy(os.path.join(SOURCE, "examples", "frame.dat"), tmp)
    run([pngen, "frame.dat"], tmp)
    page = os.path.join(tmp, "frame.html")
    p = run([pnmodel, "html", "frame.qst", page], tmp)
    check(p.stderr == "", "pnmodel html complained about a sound file:\n" + p.stderr)
    # Nodes 1-4 fixed, 9 held in z, 10-13 held in translation.
    check_page(b, page, "frame", FRAME_GROUPS, supports=9)

    b.open(page)
    # Colour by element type and by material: the legend lists what the model has.
    legend = "[...document.querySelectorAll('#legend li')].map(li => li.textContent.trim())"
    b.eval("pnview.colourBy('type')")
    want = ["type 1  3-D Truss (4 drawn)", "type 2  3-D Beam (4 drawn)", "type 5  3-D Brick (1 drawn)",
            "type 6  3-D Plate/Shell (1 drawn)"]
    check(b.eval(legend) == want, "frame: legend by type %s" % b.eval(legend))
    b.eval("pnview.colourBy('material')")
    want = ["group %d material 1 (%d drawn)" % (g, n) for g, n in ((1, 4), (2, 4), (3, 1), (4, 1))]
    check(b.eval(legend) == want, "frame: legend by material %s" % b.eval(legend))
    # By section: the beams' one cross-section, every other element as having none.
    b.eval("pnview.colourBy('section')")
    want = ["group 1 section 1 (4 drawn)", "no section (6 drawn)"]
    check(b.eval(legend) == want, "frame: legend by section %s" % b.eval(legend))
    # The page's data carry each drawn element's section number and area (for a tube's
    # thickness): the 4 beams section 1 of area 14.7 (as a single float), the rest 0.
    per_elem = b.eval("[...pnview.model.a.elem_group].map((g, e) => [g, pnview.model.a.elem_section[e], "
                      "pnview.model.a.elem_area[e]])")
    a147 = struct.unpack("f", struct.pack("f", 14.7))[0]
    check(sorted(map(tuple, per_elem)) == [(0, 1, a147)] * 4 + [(1, 0, 0)] * 4 + [(2, 0, 0), (3, 0, 0)],
          "frame: section and area per drawn element %s" % per_elem)
    b.eval("pnview.colourBy('group')")
    facts = b.eval("document.getElementById('facts').textContent")
    info = run([pnmodel, "info", "frame.qst"], tmp).stdout
    check(facts.startswith(info), "frame: the facts are not pnmodel info's:\n%s" % facts)
    check("bounding box (-12, -12, -24) to (240, 240, 144)" in facts, "frame: bounding box:\n" + facts)

    # Load cases: case 1 is the 2 lateral loads first shown; case 2 the 3 vertical ones.
    body = b.body()
    check(body["loadCase"] == "1" and body["loads"] == "2", "frame: first case shown %s" % body)
    check([float(v) for v in body["resultant"].split()][:3] == [10000, 0, 0], "frame: case 1 resultant %s" % body)
    red = (0xd0, 0, 0)
    check(len(colour_pixels(png_pixels(b.screenshot()), red)) > 20, "frame: no force arrows seen for case 1")
    choose_case(b, "1")
    body = b.body()
    check(body["loadCase"] == "2" and body["loads"] == "3", "frame: case 2 chosen, page shows %s" % body)
    check([float(v) for v in body["resultant"].split()][:3] == [0, 0, -30000], "frame: case 2 resultant %s" % body)
    text = b.eval("document.getElementById('case-info').textContent")
    check("(0, 0, -30000)" in text, "frame: case 2 resultant not listed: " + text)
    choose_case(b, "-1")
    check(len(colour_pixels(png_pixels(b.screenshot()), red)) == 0, "frame: force arrows seen with no case chosen")

    # Picking, by clicks where the page draws things.
    b.eval("pnview.setLoadCase(1)")
    node = click_node(b, 9)
    want = {"node": "9", "coordinates": "(120, 120, 144)", "restraints": "z held", "temperature": "70",
            "load case 2": "force (0, 0, -20000), moment (0, 0, 0)"}
    check(node == want, "frame: node 9 picked, the page shows %s" % node)
    node = click_node(b, 11)
    check(node.get("restraints") == "x y z held" and node.get("temperature") == "60" and node.get("loads") == "none",
          "frame: node 11 picked, the page shows %s" % node)
    b.eval("pnview.setView('+z')")
    # Between nodes 6 and 7 of the plate (and the truss on that edge), nearer the plate's middle.
    elem = click_between(b, [5, 6, 7, 7, 6, 7])
    check(elem.get("group") == "3: 3-D Plate/Shell" and elem.get("element") == "1 of 1 in group 3"
          and elem.get("nodes") == "5 6 7 8" and elem.get("reference node") == "9" and elem.get("C11") == "4000" and elem.get("G") == "1400",
          "frame: the plate picked, the page shows %s (%s)" % (elem, b.body().get("picked")))
    b.eval("pnview.setView('+x')")
    elem = click_between(b, [2, 6])  # column 2, a beam, seen along x in front of column 3
    check(elem.get("group") == "1: 3-D Beam" and elem.get("element") == "2 of 4 in group 1"
          and elem.get("nodes") == "2 6" and elem.get("reference node") == "9" and elem.get("E") == "29000",
          "frame: a column picked, the page shows %s" % elem)
    # Its cross-section: section card 1 of the deck (A1 14.7, T1 0.57, I2 310, I3 110).
    want = {"section": "1", "A": "14.7", "I2": "310", "I3": "110", "J": "0.57"}
    check({k: elem.get(k) for k in want} == want, "frame: the column's section, the page shows %s" % elem)
    check(not b.errors(), "frame: script errors: %s" % b.errors())
    print("frame     counts, colours, hiding, facts, load cases and picking as expected")


# ---- small decks ------------------------------------------------------------------

SOLID_MAT = ["    1    3600.0      0.15     0.150   5.5E-06    1500.0"]
FACTORS = ["       0.0       0.0       0.0       0.0"]


def small_deck(path, title, points, groups, fixed, moment=0.0):
    """A free-format deck of bricks (type 5), tetrahedra (9), trusses (1) and
    boundary elements (7); groups are (type, [1-based node tuples])."""
    lines = [title, "%d,%d,1,0,0,0" % (len(points), len(groups))]
    for i, (x, y, z) in enumerate(points):
        codes = "1 1 1 1 1 1" if i + 1 in fixed else "0 0 0 1 1 1"
        lines.append("%d %s %r %r %r 0 20.0%s" % (i + 1, codes, x, y, z, " 0 0" if i == 0 else ""))
    for etype, cells in groups:
        if etype == 5:
            lines += ["5,%d,1,0" % len(cells)] + SOLID_MAT + FACTORS * 5
            lines += ["%d %s 2 1 0.0 0 0 0 0 0.0 0.0 60.0" % (e + 1, " ".join(map(str, n))) for e, n in enumerate(cells)]
        elif etype == 9:
            lines += ["9,%d,1,0" % len(cells)] + SOLID_MAT + FACTORS * 5
            lines += ["%d %s 0 0 0 0 0 0 2 1 0.0 0 0 0 0 60.0" % (e + 1, " ".join(map(str, n)))
                      for e, n in enumerate(cells)]
        elif etype == 1:
            lines += ["1,%d,1" % len(cells), "    1   29000.0   6.5E-06       0.0       2.0     0.283"] + FACTORS * 4
            lines += ["%d %d %d 1 70.0" % (e + 1, n[0], n[1]) for e, n in enumerate(cells)]
        elif etype == 7:
            lines += ["7,%d,0" % len(cells)] + FACTORS
            lines += ["%d %d %d 0 0 1 0 0.0 1.0E6 0.0 0.0" % (n[0], n[0], 1 if n[0] != 1 else 2) for n in cells]
    lines += ["%d,1,0.0,0.0,-250.0,0.0,0.0,%r" % (len(points), moment), "0,0"]
    lines += ["       1.0       0.0       0.0       0.0", "       0.0       0.0       0.0"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def grid_bricks(nx, ny, nz):
    """Points and bricks of an nx x ny x nz block (1-based nodes)."""
    idx = lambda i, j, k: 1 + i + (nx + 1) * (j + (ny + 1) * k)
    pts = [(0.5 * i + 0.05 * j, 0.4 * j, 0.3 * k) for k in range(nz + 1) for j in range(ny + 1) for i in range(nx + 1)]
    cells = []
    for k in range(nz):
        for j in range(ny):
            for i in range(nx):
                cells.append((idx(i, j, k), idx(i + 1, j, k), idx(i + 1, j + 1, k), idx(i, j + 1, k),
                              idx(i, j, k + 1), idx(i + 1, j, k + 1), idx(i + 1, j + 1, k + 1), idx(i, j + 1, k + 1)))
    return pts, cells


def small_decks(pngen, pnmodel, b, tmp):
    # A block of 3 x 2 x 2 bricks beside a truss tower, with boundary elements at two fixed nodes.
    pts, bricks = grid_bricks(3, 2, 2)
    n0 = len(pts)
    pts += [(3.0, 0.0, 0.0), (3.0, 0.8, 0.0), (3.0, 0.4, 1.2)]
    trusses = [(n0 + 1, n0 + 3), (n0 + 2, n0 + 3), (n0 + 1, n0 + 2)]
    fixed = {1, 2, 3, n0 + 1, n0 + 2}
    groups = [(5, bricks), (1, trusses), (7, [(1,), (2,)])]
    cases = [("block", groups, fixed)]
    # Two tetrahedra sharing a face, and a brick collapsed to a wedge (repeated nodes) on top of a brick.
    tp = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0.3, 0.3, 1), (0.4, 0.4, -1)]
    cases_tet = [(9, [(1, 2, 3, 4), (1, 3, 2, 5)])]
    cases.append(("tets", cases_tet, {5}))
    for name, groups, fixed in cases:
        points = pts if name == "block" else tp
        deck = os.path.join(tmp, name + ".dat")
        small_deck(deck, "SMALL %s" % name.upper(), points, groups, fixed, moment=40.0)
        run([pngen, name + ".dat"], tmp)
        page = os.path.join(tmp, name + ".html")
        run([pnmodel, "html", name + ".qst", page], tmp)
        check_page(b, page, name, groups, supports=len(fixed))
        if name != "block":  # the tetrahedra's loaded node is under the solid, its arrows inside it
            print("%-9s counts, colours and hiding as expected" % name)
            continue
        # The top of the truss tower carries a force and a moment: a red arrow, a purple double arrow.
        b.eval("pnview.setLoadCase(0)")
        shot = png_pixels(b.screenshot())
        red, purple = colour_pixels(shot, (0xd0, 0, 0)), colour_pixels(shot, (0x80, 0, 0xc0))
        check(len(red) > 10 and len(purple) > 10, "%s: %d force and %d moment arrow pixels" % (name, len(red), len(purple)))
        node = click_node(b, len(points))
        check(node.get("load case 1") == "force (0, 0, -250), moment (0, 0, 40)", "%s: loaded node %s" % (name, node))
        print("%-9s counts, colours, hiding, force and moment arrows as expected" % name)


def lint_page(pngen, pnmodel, b, tmp):
    """--lint: the findings of `pnmodel lint`, each highlighting its element or
    node when chosen, and the histogram of scaled Jacobians."""
    pts, bricks = grid_bricks(3, 3, 3)
    inner = list(bricks[13])  # the middle brick, with no face outside, turned inside out
    bricks[13] = tuple(inner[4:] + inner[:4])
    pts.append((9.0, 9.0, 9.0))  # a node no element uses, loaded
    small_deck(os.path.join(tmp, "bad.dat"), "A BLOCK WITH FAULTS", pts, [(5, bricks)], {1, 2, 3, 4})
    run([pngen, "bad.dat"], tmp)
    page = os.path.join(tmp, "bad.html")
    run([pnmodel, "html", "--lint", "bad.qst", page], tmp)
    p = subprocess.run([pnmodel, "lint", "--json", "bad.qst"], cwd=tmp, stdout=subprocess.PIPE, text=True)
    lines = [json.loads(line) for line in p.stdout.splitlines()]
    findings = [f for f in lines if not f.get("summary")]
    summary = [f for f in lines if f.get("summary")][0]
    check(len(findings) >= 3, "bad: lint found only %s" % findings)

    b.open(page)
    items = b.eval("[...document.querySelectorAll('#findings li.finding')].map(li => li.textContent)")
    check(len(items) == len(findings), "bad: the page lists %d findings, lint has %d" % (len(items), len(findings)))
    for text, f in zip(items, findings):
        check(text.startswith("%s %s: " % (f["severity"], f["check"])) and f["message"] in text,
              "bad: the page lists %r where lint has %s" % (text, f))
    # Choosing the inverted brick highlights it, though none of its faces is drawn.
    k = next(i for i, f in enumerate(findings) if f["check"] == "inverted")
    magenta = (255, 0, 255)
    check(not colour_pixels(png_pixels(b.screenshot()), magenta), "bad: highlight seen before a finding is chosen")
    b.eval("document.querySelectorAll('#findings li.finding')[%d].click()" % k)
    check(b.body().get("picked") == "group 1 element 14", "bad: the inverted brick chosen, %s" % b.body())
    x0, y0, x1, y1 = screen_box(b, inner)
    lit = colour_pixels(png_pixels(b.screenshot()), magenta)
    check(len(lit) > 20 and all(x0 <= x <= x1 and y0 <= y <= y1 for x, y in lit),
          "bad: %d highlight pixels, expected them round the inverted brick at %s" % (len(lit), (x0, y0, x1, y1)))
    # Choosing the unused node picks it.
    k = next(i for i, f in enumerate(findings) if f["check"] == "unused-node")
    b.eval("document.querySelectorAll('#findings li.finding')[%d].click()" % k)
    check(b.body().get("picked") == "node %d" % len(pts), "bad: the unused node chosen, %s" % b.body())
    # 27 bricks: one inverted (scaled Jacobian near -1), 26 nearly cubes.
    bars = b.eval("[...document.querySelectorAll('#quality .bar')].map(d => d.title)")
    counts = [int(t.rsplit(": ", 1)[1]) for t in bars]
    check(len(counts) == 20 and counts[0] == 1 and counts[-1] == 26 and sum(counts) == 27,
          "bad: quality histogram %s" % bars)
    # The page's resultant is the one lint reports, moment about the origin.
    got = [float(v) for v in b.body()["resultant"].split()]
    want = summary["load_cases"][0]["force"] + summary["load_cases"][0]["moment"]
    check(all(abs(g - w) <= 1e-4 * max(1.0, abs(w)) for g, w in zip(got, want)),
          "bad: resultant %s, lint says %s" % (got, want))
    check(not b.errors(), "bad: script errors: %s" % b.errors())
    print("bad       findings listed and highlighted, histogram and resultant as lint has them")


# ---- gmsh meshes ----------------------------------------------------------------------

def gmsh_meshes(pngen, pnmodel, b, tmp):
    try:
        import gmsh_roundtrip_test as gr  # exits 77 without gmsh or meshio
    except SystemExit:
        print("gmsh meshes skipped: no gmsh or meshio")
        return
    import numpy as np
    etypes = {"hexahedron": 5, "tetra": 9, "tetra10": 9, "quad": 6, "triangle": 6}
    for name, (dim, geo) in gr.GEOMETRIES.items():
        work = os.path.join(tmp, name)
        os.mkdir(work)
        msh = gr.mesh_with_gmsh(work, name, dim, geo)
        points = msh.points
        cells = [(blk.type, tuple(int(v) for v in row)) for blk in msh.cells for row in blk.data]
        etype = etypes[cells[0][0]]
        zmin = points[:, 2].min()
        restrained = [abs(p[2] - zmin) < 1e-9 for p in points]
        groups = [(etype, cells)]
        if name == "hexbox":
            groups.append((7, [("vertex", (int(i),)) for i in np.nonzero(restrained)[0][:6]]))
        gr.write_deck(os.path.join(work, name + ".dat"), "GMSH %s MESH" % name.upper(), points, groups,
                      restrained, len(points) - 1)
        run([pngen, "/l", name + ".dat"], work)
        page = os.path.join(work, name + ".html")
        p = run([pnmodel, "html", name + ".qst", page], work)
        check(p.stderr == "", "%s: pnmodel html complained:\n%s" % (name, p.stderr))
        # Counted on the corners: a 10-node tetrahedron's faces are its corner triangles.
        ours = []
        for et, cs in groups:
            one = []
            for t, n in cs:
                n = [v + 1 for v in n]
                if t == "triangle":
                    n = n + [n[2]]
                one.append(tuple(n[:4]) if t == "tetra10" else tuple(n))
            ours.append((et, one))
        # Triangles given as quads with the 4th node repeating the 3rd: one face each.
        check_page(b, page, name, ours, supports=sum(restrained))
        if name == "disc":
            # Click the middle of element 7 of the plate mesh.
            t, n = cells[6]
            elem = click_between(b, [v + 1 for v in n])
            check(elem.get("element") == "7 of %d in group 1" % len(cells),
                  "disc: element 7 clicked, the page shows %s" % elem)
        if name == "hexbox":
            # gmsh numbers the nodes inside the volume last: the loaded node is inside, to be
            # picked once the bricks are hidden.
            b.eval("pnview.setLoadCase(0)")
            b.eval("document.getElementById('group-1').click()")
            node = click_node(b, len(points))
            want = "force (0, 0, -250), moment (0, 0, 0)"
            check(node.get("node") == str(len(points)) and node.get("load case 1") == want,
                  "hexbox: the loaded node clicked, the page shows %s (%s)" % (node, b.body().get("picked")))
        print("%-9s counts, colours and hiding as expected" % name)


def body():
    global SOURCE
    pngen, pnmodel, SOURCE = (os.path.abspath(a) for a in sys.argv[1:4])
    with tempfile.TemporaryDirectory() as tmp, Browser(1200, 800) as b:
        for part in (sample, small_decks, lint_page, gmsh_meshes):
            work = os.path.join(tmp, part.__name__)
            os.mkdir(work)
            part(pngen, pnmodel, b, work)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        sys.exit(2)
    main(body)
