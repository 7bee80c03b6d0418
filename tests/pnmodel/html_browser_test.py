"""`pnmodel html` pages opened in headless Chromium.

usage: html_browser_test.py PNGEN PNMODEL SOURCE_DIR

For the sample deck, small decks written here and gmsh meshes (as the gmsh
round-trip test makes them): the page must report on <body> the faces, line
segments and markers it drew, counted here from the deck's own elements (a
solid face is outer when no other element has the same corners); raise no
script error; show each group's legend colour in its part of the picture,
and lose it when the group is hidden. A driven session picks nodes and
elements by clicking where they are drawn and switches load cases; with
--lint, the findings of `pnmodel lint` are listed by kind and highlighted.
Then: the nodes that only orient beams (their count, their marker, no
support at them, the fit and both boxes); find by number (the card and a
highlight on screen, an element inside a solid too); the cut of a brick
block, whose faces drawn are counted here from the bricks it keeps; node
and element labels, all of a small grid and at most the bound of a large
one; the histogram's bins against lint's own values of every element, and a
bar that highlights its elements; the measure of a distance, a vector and an
angle between picked nodes; the saved PNG at the view's size; and the
address's fragment, which reopens the same view to the same pixels. Exits 77
(skipped) when no chromium or no python3-websocket is found.
"""

import collections
import json
import math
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
from browser import TIME_SCALE, Browser, find_chromium, png_pixels  # noqa: E402
if needs.hidden("chromium") or find_chromium() is None:
    needs.skip("no chromium found (Debian's chromium; PATH or PNGEN_CHROMIUM), or hidden")
from vtu_support import Failure, check, main, run  # noqa: E402
from corpus_decks import cols, i5  # noqa: E402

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


def free_edge_count(cells):
    """The edges of shell elements (corner tuples, a triangle's 4th corner repeating its 3rd)
    that no other of them has."""
    edges = collections.Counter()
    for n in cells:
        k = 3 if len(n) == 3 or n[3] == n[2] else 4
        edges.update(frozenset((n[i], n[(i + 1) % k])) for i in range(k) if n[i] != n[(i + 1) % k])
    return sum(1 for c in edges.values() if c == 1)


def check_free_edges(b, name, group, cells):
    """The page's free edges of shell group `group` (1-based) are the ones counted here; on
    the toggle they are seen in their colour, about the group's nodes, and leave with the group."""
    want = free_edge_count(cells)
    got = b.eval("pnview.model.meta.freeEdges && pnview.model.meta.freeEdges.edges")
    check(got == want > 0, "%s: %s free edges in the page, counted %d" % (name, got, want))
    check(not b.eval("document.getElementById('show-free-edges').disabled"), "%s: the free edges' toggle is off" % name)
    red = (0xe0, 0x30, 0x1e)  # (the axes' x in the corner has a pixel or two of it)
    check(len(colour_pixels(png_pixels(b.screenshot()), red)) < 4, "%s: free edges seen before they are asked for" % name)
    b.eval("document.getElementById('show-free-edges').click()")
    x0, y0, x1, y1 = screen_box(b, sorted({v for c in cells for v in c}))
    seen = colour_pixels(png_pixels(b.screenshot()), red)
    inside = [(x, y) for x, y in seen if x0 <= x <= x1 and y0 <= y <= y1]
    check(len(inside) >= 4 * want and len(inside) >= 0.95 * len(seen),
          "%s: %d free-edge pixels inside %s (%d anywhere), expected at least %d"
          % (name, len(inside), (x0, y0, x1, y1), len(seen), 4 * want))
    b.eval("document.getElementById('group-%d').click()" % group)
    check(len(colour_pixels(png_pixels(b.screenshot()), red)) < 4,
          "%s: the group hidden, its free edges are still seen" % name)
    b.eval("document.getElementById('group-%d').click()" % group)
    b.eval("document.getElementById('show-free-edges').click()")
    check(len(colour_pixels(png_pixels(b.screenshot()), red)) < 4, "%s: free edges seen once turned off" % name)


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
    # Node 9 only orients the beams and the plate: it is no support.
    check_page(b, page, "frame", FRAME_GROUPS, supports=8)
    # The plate's four edges are free (the trusses along them are no shells).
    check_free_edges(b, "frame", 3, FRAME_GROUPS[2][1])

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
    want = ["group 1 section 1, A 14.7 (4 drawn)", "no section (6 drawn)"]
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
    check("elements' box  (-12, -12, -24) to (240, 240, 144)\nall nodes' box (-12, -12, -24) to (240, 240, 144)" in facts,
          "frame: bounding boxes:\n" + facts)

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
            "role": "only orients elements (a reference or direction node)",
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
    # Grouped by kind, errors first, each kind with lint's count; within a kind, lint's order.
    kinds = b.eval("[...document.querySelectorAll('#findings details')].map(d => [d.className.split(' ')[1], "
                   "d.dataset.check, +d.dataset.count, [...d.querySelectorAll('li.finding')].map(li => li.textContent)])")
    severities = [k[0] for k in kinds]
    check(severities == sorted(severities, key=["error", "warning", "note"].index), "bad: kinds in the order %s" % severities)
    for sev, check_name, count, texts in kinds:
        own = [f for f in findings if f["severity"] == sev and f["check"] == check_name]
        check(count == len(own) == len(texts), "bad: %s %s: %d listed, count %d, lint has %d"
              % (sev, check_name, len(texts), count, len(own)))
        for text, f in zip(texts, own):
            check(text.startswith("%s %s: " % (f["severity"], f["check"])) and f["message"] in text,
                  "bad: the page lists %r where lint has %s" % (text, f))
    check(sum(len(k[3]) for k in kinds) == len(findings), "bad: the page lists %s, lint has %d findings"
          % ([len(k[3]) for k in kinds], len(findings)))
    # Choosing the inverted brick highlights it, though none of its faces is drawn.
    def choose(check_name):
        b.eval("document.querySelector('#findings details[data-check=\"%s\"]').open = true;"
               "document.querySelector('#findings details[data-check=\"%s\"] li.finding').click()"
               % (check_name, check_name))
    magenta = (255, 0, 255)
    check(not colour_pixels(png_pixels(b.screenshot()), magenta), "bad: highlight seen before a finding is chosen")
    choose("inverted")
    check(b.body().get("picked") == "group 1 element 14", "bad: the inverted brick chosen, %s" % b.body())
    x0, y0, x1, y1 = screen_box(b, inner)
    lit = colour_pixels(png_pixels(b.screenshot()), magenta)
    check(len(lit) > 20 and all(x0 <= x <= x1 and y0 <= y <= y1 for x, y in lit),
          "bad: %d highlight pixels, expected them round the inverted brick at %s" % (len(lit), (x0, y0, x1, y1)))
    # Choosing the unused node picks it.
    choose("unused-node")
    check(b.body().get("picked") == "node %d" % len(pts), "bad: the unused node chosen, %s" % b.body())
    # 27 bricks: one inverted (scaled Jacobian near -1), 26 nearly cubes.
    counts = b.eval("[...document.querySelectorAll('#quality .bar')].map(d => +d.dataset.count)")
    check(len(counts) == 20 and counts[0] == 1 and counts[-1] == 26 and sum(counts) == 27,
          "bad: quality histogram %s" % counts)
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
            # Its rim: the edges of one element only.
            b.eval("pnview.select(null)")
            check_free_edges(b, name, 1, ours[0][1])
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


# ---- finding, cutting, labelling, measuring, saving --------------------------------

def wait_for(b, expr, timeout=20):
    """Waits until the page's `expr` is true; its value."""
    import time
    timeout *= TIME_SCALE
    t0 = time.time()
    while time.time() - t0 < timeout:
        v = b.eval(expr)
        if v:
            return v
        time.sleep(0.05)
    raise Failure("waited %ds for %s" % (timeout, expr))


def find(b, text):
    """Types `text` into the find box and presses Enter, as a user does."""
    b.eval("{ const f = document.getElementById('find'); f.value = %s; "
           "f.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true})); }" % json.dumps(text))
    b.frame()


def frame_deck(path):
    """Two columns and a girder of beams. The columns are oriented by one far node, held in
    every direction as engineers often do, the girder by a node above its middle."""
    pts = [(0, 0, 0), (0, 0, 100), (200, 0, 100), (200, 0, 0), (5000, 300, 40), (100, 0, 130)]
    fixed = {1, 4, 5}
    lines = ["TWO COLUMNS, A GIRDER, REFERENCE NODES", "%d,1,1,0,0,0" % len(pts)]
    for i, (x, y, z) in enumerate(pts):
        codes = "1 1 1 1 1 1" if i + 1 in fixed else "0 0 0 0 0 0"
        lines.append("%d %s %r %r %r 0 20.0%s" % (i + 1, codes, float(x), float(y), float(z), " 0 0" if i == 0 else ""))
    lines += ["    2    3    2    0    1    0",
              "    1   29000.0   11200.0       0.0     0.283 6.5E-06 6.5E-06 6.5E-06    70.0",
              "    1      14.7      4.64      4.64      0.57     310.0     110.0 10.0 10.0       0.0       0.0",
              "    2      52.0      4.64      4.64       8.0    1200.0     400.0 10.0 10.0       0.0       0.0"]
    lines += ["       0.0       0.0       0.0       0.0"] * 3
    lines += ["1 1 2 5 1 2 0 0 0 0  0 0  0 0", "2 4 3 5 1 2 0 0 0 0  0 0  0 0", "3 2 3 6 1 1 0 0 0 0  0 0  0 0"]
    lines += ["2,1,500.0,0.0,0.0,0.0,0.0,0.0", "0,0", "       1.0       0.0       0.0       0.0",
              "       0.0       0.0       0.0"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return pts


def reference_nodes(pngen, pnmodel, b, tmp):
    """Nodes that only orient beams: a marker of their own (hidden at first), never a
    support, left out of the fit; the facts give the elements' box and all nodes' box."""
    pts = frame_deck(os.path.join(tmp, "refs.dat"))
    run([pngen, "refs.dat"], tmp)
    run([pnmodel, "html", "refs.qst", "refs.html"], tmp)
    b.open(os.path.join(tmp, "refs.html"))
    body = b.body()
    check(body["referenceNodes"] == "2", "refs: %s reference nodes, expected 2 (5 and 6)" % body.get("referenceNodes"))
    check(body["supports"] == "2", "refs: %s supports, expected 2: node 5 orients, it is no support" % body["supports"])
    facts = b.eval("document.getElementById('facts').textContent")
    check("elements' box  (0, 0, 0) to (200, 0, 100)\nall nodes' box (0, 0, 0) to (5000, 300, 130)" in facts,
          "refs: the boxes in the facts:\n" + facts)
    # The fit frames the elements: the columns' feet are far apart on screen.
    (x1, y1), (x4, y4) = b.eval("pnview.nodeOnScreen(1)"), b.eval("pnview.nodeOnScreen(4)")
    width = b.eval("pnview.renderer.domElement.clientWidth")
    check(abs(x4 - x1) > 0.4 * width, "refs: the fit makes the frame %.0f of %d pixels wide" % (abs(x4 - x1), width))
    # Seen whole, with the reference markers on: one at node 5, and no support there.
    b.eval("pnview.fitAll()")
    green = (0x0b, 0x6e, 0x4f)
    x5, y5 = b.eval("pnview.nodeOnScreen(5)")
    near = lambda px: [(x, y) for x, y in px if abs(x - x5) < 12 and abs(y - y5) < 12]
    check(not near(colour_pixels(png_pixels(b.screenshot()), green, 1)), "refs: a support is drawn at node 5")
    check(b.eval("document.querySelector('#legend-extra') && document.querySelector('#legend-extra').textContent")
          .count("reference") >= 1, "refs: the legend does not list the reference nodes")
    b.eval("document.getElementById('show-reference').click()")
    ref = hex_colour(b.eval("[...document.querySelectorAll('#legend-extra li')].find(li => li.textContent.includes("
                            "'reference')).querySelector('.swatch').getAttribute('style')"))
    check(len(near(colour_pixels(png_pixels(b.screenshot()), ref, 1))) >= 6, "refs: no reference marker at node 5")
    check(not near(colour_pixels(png_pixels(b.screenshot()), green, 1)), "refs: a support is drawn at node 5")
    # A picked beam names its reference node and shows its section.
    b.eval("pnview.setView('fit')")
    elem = click_between(b, [2, 3])
    check(elem.get("reference node") == "6" and elem.get("section") == "1" and elem.get("A") == "14.7",
          "refs: the girder picked, the page shows %s" % elem)
    check(not b.errors(), "refs: script errors: %s" % b.errors())
    print("refs      reference nodes marked, not supports, out of the fit; both boxes given")


def kept_by_cut(points, cells, axis, value, flip):
    """The cells a cut keeps whole: those with a corner on the kept side."""
    d = "xyz".index(axis)
    side = (lambda c: c > value) if flip else (lambda c: c < value)
    return [n for n in cells if any(side(points[v - 1][d]) for v in n)]


def block_page(pngen, pnmodel, b, tmp, name, nx, ny, nz):
    pts, bricks = grid_bricks(nx, ny, nz)
    small_deck(os.path.join(tmp, name + ".dat"), "BLOCK %d X %d X %d" % (nx, ny, nz), pts, [(5, bricks)], {1, 2, 3})
    run([pngen, name + ".dat"], tmp)
    run([pnmodel, "html", name + ".qst", name + ".html"], tmp)
    b.open(os.path.join(tmp, name + ".html"))
    return pts, bricks


def find_and_cut(pngen, pnmodel, b, tmp):
    """Find by number opens the card and highlights; the cut keeps whole bricks and shows
    the faces inside, as many as counted here."""
    pts, bricks = block_page(pngen, pnmodel, b, tmp, "block", 4, 3, 5)
    magenta = (255, 0, 255)
    # Element 30 lies inside the block: none of its faces is outside.
    find(b, "E 1:30")
    elem = picked_table(b, "element")
    check(elem.get("element") == "30 of 60 in group 1" and b.body().get("found") == "element 1:30",
          "find: E 1:30 gives %s (%s)" % (elem, b.body()))
    x0, y0, x1, y1 = screen_box(b, bricks[29])
    lit = colour_pixels(png_pixels(b.screenshot()), magenta)
    check(len(lit) > 20 and all(x0 <= x <= x1 and y0 <= y <= y1 for x, y in lit),
          "find: %d highlight pixels, expected them round element 30 at %s" % (len(lit), (x0, y0, x1, y1)))
    check(x0 > CANVAS_LEFT and x1 < 1200 and y0 > 0 and y1 < 800, "find: element 30 is not centred in view")
    for text, want in (("N 7", "node 7"), ("7", "node 7"), ("e 12", "element 1:12"), ("1:12", "element 1:12")):
        find(b, text)
        check(b.body().get("found") == want, "find: %r gives %s, expected %s" % (text, b.body().get("found"), want))
    find(b, "N 7")
    check(picked_table(b, "node").get("node") == "7", "find: N 7 opens %s" % picked_table(b, "node"))
    for text in ("E 1:61", "N 999", "E 2:1", "twelve"):
        find(b, text)
        check(b.body().get("found") == "" and b.body().get("findError"), "find: %r gives %s" % (text, b.body()))
    b.eval("pnview.select(null)")

    # The cut at mid-height keeps the three lower layers: the faces drawn are their outer ones.
    zs = [p[2] for p in pts]
    for axis, value, flip in (("z", (min(zs) + max(zs)) / 2, False), ("z", (min(zs) + max(zs)) / 2, True),
                              ("x", 0.9, False), ("y", 0.5, True)):
        b.eval("pnview.setCut({axis: %s, value: %r, flip: %s})" % (json.dumps(axis), value, json.dumps(flip)))
        b.frame()
        kept = kept_by_cut(pts, bricks, axis, value, flip)
        want = expected_counts([(5, kept)])[0]
        got = int(b.body()["facesCut"])
        check(got == want, "cut %s %s %s: %d faces drawn, expected %d (of %d bricks kept)"
              % (axis, value, "flipped" if flip else "", got, want, len(kept)))
    # The faces inside are seen: from above, the cut at mid-height shows the group's colour
    # where the block's top was, and no background there.
    b.eval("pnview.setCut({axis: 'z', value: %r, flip: false})" % ((min(zs) + max(zs)) / 2))
    b.eval("pnview.setView('-z')")
    colour = hex_colour(b.eval("document.querySelector('#legend .swatch').getAttribute('style')"))
    x0, y0, x1, y1 = screen_box(b, [1, len(pts)])
    inside = [p for p in colour_pixels(png_pixels(b.screenshot()), colour) if x0 <= p[0] <= x1 and y0 <= p[1] <= y1]
    check(len(inside) > 200, "cut: the cut block's inside is not seen from above (%d pixels)" % len(inside))
    b.eval("pnview.setCut(null)")
    body = b.body()
    check("facesCut" not in body and int(body["faces"]) == expected_counts([(5, bricks)])[0], "cut removed: %s" % body)
    check(not b.errors(), "cut: script errors: %s" % b.errors())
    print("block     find by number, cut with the faces inside as counted")


def plate_grid_deck(path, nx, ny, size=10.0):
    """A flat grid of nx x ny membrane quads (type 3) in the plane z = 0."""
    pts = [(i * size, j * size, 0.0) for j in range(ny + 1) for i in range(nx + 1)]
    idx = lambda i, j: 1 + i + (nx + 1) * j
    quads = [(idx(i, j), idx(i + 1, j), idx(i + 1, j + 1), idx(i, j + 1)) for j in range(ny) for i in range(nx)]
    lines = ["FLAT GRID %d X %d" % (nx, ny), "%d,1,1,0,0,0" % len(pts)]
    for k, (x, y, z) in enumerate(pts):
        lines.append("%d %s %r %r %r 0 20.0%s" % (k + 1, "1 1 1 1 1 1" if k == 0 else "0 0 0 1 1 1", x, y, z,
                                                " 0 0" if k == 0 else ""))
    lines += [i5(3) + i5(len(quads)) + i5(1) + i5(0) + i5(7), i5(1) + i5(1) + cols(10, ["0.2", "0.", "0.5"]),
              cols(10, ["10.", "1.", "2.", "3.", "4.", "5.", "6.", "7."]), cols(10, ["8.", "9.", "0.5"])]
    lines += [cols(10, ["1.", "2.", "3.", "4.", "5."])] * 4
    lines += ["%d %d %d %d %d 1 70. 3.5 0. 0. 0.125" % ((e + 1,) + q) for e, q in enumerate(quads)]
    lines += ["%d,1,0.0,0.0,-10.0,0.0,0.0,0.0" % len(pts), "0,0", "       1.0       0.0       0.0       0.0",
              "       0.0       0.0       0.0"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return pts, quads


def labels(pngen, pnmodel, b, tmp):
    """Numbers on nodes and elements: every one of a small grid seen square on; of a large
    one, no more than the bound."""
    plate_grid_deck(os.path.join(tmp, "grid.dat"), 3, 2)
    run([pngen, "grid.dat"], tmp)
    run([pnmodel, "html", "grid.qst", "grid.html"], tmp)
    b.open(os.path.join(tmp, "grid.html"))
    count = lambda: int(b.eval("pnview.drawLabels()"))
    check(count() == 0, "labels: drawn before they are asked for")
    b.eval("document.getElementById('show-node-labels').click()")
    check(count() == 12 and b.body()["labels"] == "12", "labels: %d node labels of 12" % count())
    b.eval("document.getElementById('show-element-labels').click()")
    check(count() == 18, "labels: %d node and element labels of 18" % count())
    b.eval("document.getElementById('show-node-labels').click()")
    check(count() == 6, "labels: %d element labels of 6" % count())
    b.eval("document.getElementById('show-element-labels').click()")
    # Membranes are no shells: no free edges to show.
    check(b.eval("!pnview.model.meta.freeEdges && document.getElementById('show-free-edges').disabled"),
          "grid: free edges offered for membranes")
    # A large grid: as many labels as the bound lets in, none over another.
    plate_grid_deck(os.path.join(tmp, "big.dat"), 120, 80, 1.0)
    run([pngen, "/l", "big.dat"], tmp)
    run([pnmodel, "html", "big.qst", "big.html"], tmp)
    b.open(os.path.join(tmp, "big.html"))
    b.eval("document.getElementById('show-node-labels').click()")
    b.eval("document.getElementById('show-element-labels').click()")
    n, limit = count(), int(b.eval("pnview.labelLimit"))
    check(0 < n <= limit < 121 * 81 + 120 * 80, "labels: %d drawn on the large grid, the bound %d" % (n, limit))
    check(not b.errors(), "labels: script errors: %s" % b.errors())
    print("labels    %d of 12 nodes and 6 elements; %d on a grid of 19 401 nodes and elements" % (18, n))


def histogram_and_measure(pngen, pnmodel, b, tmp):
    """The histogram's bins hold the scaled Jacobians that lint gives, with the mark at
    --poor; a bar chosen highlights its elements. The measure gives the distance, the vector
    and the angle of picked nodes."""
    import random
    rng = random.Random(25)
    pts, bricks = grid_bricks(5, 4, 3)
    pts = [(x + rng.uniform(-0.12, 0.12), y + rng.uniform(-0.12, 0.12), z + rng.uniform(-0.08, 0.08)) for x, y, z in pts]
    small_deck(os.path.join(tmp, "jitter.dat"), "A JITTERED BLOCK", pts, [(5, bricks)], {1, 2, 3})
    run([pngen, "jitter.dat"], tmp)
    # Every brick is "poor" below 1.01: lint then gives the scaled Jacobian of each.
    run([pnmodel, "html", "--lint", "--poor", "1.01", "jitter.qst", "jitter.html"], tmp)
    p = subprocess.run([pnmodel, "lint", "--json", "--max", "1000", "--poor", "1.01", "jitter.qst"], cwd=tmp,
                       stdout=subprocess.PIPE, text=True)
    values = [json.loads(t)["value"] for t in p.stdout.splitlines() if '"check":"poor-shape"' in t]
    check(len(values) == len(bricks), "histogram: lint gave %d values for %d bricks" % (len(values), len(bricks)))
    want = [0] * 20
    for q in values:
        want[min(19, max(0, int(math.floor((q + 1) / 2 * 20))))] += 1
    b.open(os.path.join(tmp, "jitter.html"))
    got = [int(v) for v in b.eval("document.getElementById('quality').dataset.counts").split()]
    check(got == want, "histogram: the page's bins %s, lint's values give %s" % (got, want))
    bars = b.eval("[...document.querySelectorAll('#quality .bar')].map(d => [+d.dataset.count, +d.dataset.lo, +d.dataset.hi])")
    check([c for c, _, _ in bars] == want and bars[0][1] == -1 and bars[-1][2] == 1,
          "histogram: bars %s" % bars)
    check(b.eval("document.getElementById('quality').dataset.poor") == "1.01", "histogram: the limit mark")
    low = next(i for i, c in enumerate(want) if c)
    b.eval("document.querySelectorAll('#quality .bar')[%d].click()" % low)
    check(b.body().get("highlighted") == str(want[low]), "histogram: bar %d chosen, %s highlighted, expected %d"
          % (low, b.body().get("highlighted"), want[low]))

    # Measure: corner 1 to the far top corner, then the angle at a third corner.
    b.eval("pnview.select(null)")
    b.eval("document.getElementById('measure').click()")
    n_far = len(pts)
    b.eval("pnview.setView('iso')")
    for n in (1, n_far, 6):
        x, y = b.eval("pnview.nodeOnScreen(%d)" % n)
        b.click(x, y)
    f32 = lambda v: struct.unpack("f", struct.pack("f", v))[0]
    pa, pb, pc = ([f32(c) for c in pts[n - 1]] for n in (1, n_far, 6))
    vec = [q - p for p, q in zip(pa, pb)]
    dist = math.sqrt(sum(v * v for v in vec))
    u, w = [p - c for p, c in zip(pa, pc)], [q - c for q, c in zip(pb, pc)]
    cosang = sum(x * y for x, y in zip(u, w)) / math.sqrt(sum(x * x for x in u) * sum(y * y for y in w))
    angle = math.degrees(math.acos(cosang))
    body = b.body()
    check(body.get("measured") == "1 %d 6" % n_far, "measure: nodes %s picked" % body.get("measured"))
    check(abs(float(body["distance"]) - dist) <= 1e-5 * dist, "measure: distance %s, expected %r" % (body["distance"], dist))
    check(all(abs(float(g) - v) <= 1e-5 * dist for g, v in zip(body["vector"].split(), vec)),
          "measure: vector %s, expected %s" % (body["vector"], vec))
    check(abs(float(body["angle"]) - angle) < 1e-3, "measure: angle %s, expected %r" % (body["angle"], angle))
    text = b.eval("document.getElementById('measure-card').textContent")
    check(("%.4g" % dist) in text.replace(",", ""), "measure: the card says %r" % text)
    b.eval("document.getElementById('measure').click()")
    check(not b.errors(), "histogram: script errors: %s" % b.errors())
    print("jitter    histogram bins as lint's values, a bar highlights its %d bricks; distance and angle" % want[low])


def picture_and_link(pngen, pnmodel, b, tmp):
    """The picture saved is a PNG of the view's size; the address keeps the view, the
    colouring, the hidden groups, the cut and the load case, and reopens them to the same pixels."""
    shutil.copy(os.path.join(SOURCE, "examples", "frame.dat"), tmp)
    run([pngen, "frame.dat"], tmp)
    run([pnmodel, "html", "frame.qst", "frame.html"], tmp)
    page = os.path.join(tmp, "frame.html")
    b.open(page)
    downloads = os.path.join(tmp, "downloads")
    os.mkdir(downloads)
    b.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
    b.eval("document.getElementById('save-png').click()")
    import time
    t0 = time.time()
    while not [f for f in os.listdir(downloads) if f.endswith(".png")] and time.time() - t0 < 20 * TIME_SCALE:
        time.sleep(0.1)
    saved = [f for f in os.listdir(downloads) if f.endswith(".png")]
    check(saved == ["frame.png"], "picture: downloads %s" % os.listdir(downloads))
    w, h, _ = png_pixels(open(os.path.join(downloads, "frame.png"), "rb").read())
    size = b.eval("[pnview.renderer.domElement.width, pnview.renderer.domElement.height]")
    check([w, h] == size, "picture: %d x %d saved, the view is %s" % (w, h, size))

    b.eval("pnview.setView([0.3, -1, 0.5])")
    b.eval("pnview.camera.position.lerp(pnview.controls.target, 0.25); pnview.controls.update()")
    b.eval("pnview.colourBy('material')")
    b.eval("document.getElementById('group-2').click()")
    b.eval("pnview.setCut({axis: 'x', value: 150, flip: false})")
    choose_case(b, "1")
    url = wait_for(b, "location.hash.includes('case=2') && location.hash.includes('cut=') && location.href")
    before = b.screenshot()
    b.call("Page.navigate", url="about:blank")
    b.open_url(url)
    check(b.body()["colourBy"] == "material" and b.body()["loadCase"] == "2", "link: reopened as %s" % b.body())
    check(not b.eval("document.getElementById('group-2').checked"), "link: group 2 shown again")
    after = b.screenshot()
    check(png_pixels(before) == png_pixels(after), "link: %s reopened to other pixels" % url)
    check(not b.errors(), "link: script errors: %s" % b.errors())
    print("frame     picture saved at the view's size; the address reopens the same view")


def body():
    global SOURCE
    pngen, pnmodel, SOURCE = (os.path.abspath(a) for a in sys.argv[1:4])
    with tempfile.TemporaryDirectory() as tmp, Browser(1200, 800) as b:
        for part in (sample, small_decks, lint_page, reference_nodes, find_and_cut, labels, histogram_and_measure,
                     picture_and_link, gmsh_meshes):
            work = os.path.join(tmp, part.__name__)
            os.mkdir(work)
            part(pngen, pnmodel, b, work)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        sys.exit(2)
    main(body)
