#!/usr/bin/env python3
"""The README's picture of the browser viewer: the sample deck converted,
written with `pnmodel html`, opened in headless Chromium with load case 2
shown and node 9 picked, and the page saved as a PNG.

usage: docs/html_sample.py PNGEN PNMODEL OUT.png
(from the repository root; e.g. build/release/pngen build/release/src/pnmodel/pnmodel docs/html-sample.png)
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "pnmodel"))
from browser import Browser  # noqa: E402


def main(pngen, pnmodel, out):
    with tempfile.TemporaryDirectory() as tmp:
        shutil.copy(os.path.join(root, "examples", "frame.dat"), tmp)
        subprocess.run([pngen, "frame.dat"], cwd=tmp, check=True, stdout=subprocess.DEVNULL)
        subprocess.run([pnmodel, "html", "frame.qst", "frame.html"], cwd=tmp, check=True)
        with Browser(1400, 860) as b:
            b.open(os.path.join(tmp, "frame.html"))
            b.eval("pnview.setLoadCase(1)")
            b.eval("pnview.setView([1, -1.5, 0.8])")
            x, y = b.eval("pnview.nodeOnScreen(9)")
            b.click(x, y)
            if b.errors():
                raise SystemExit("script errors: %s" % b.errors())
            b.screenshot(out)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        sys.exit(2)
    main(*(os.path.abspath(a) for a in sys.argv[1:]))
