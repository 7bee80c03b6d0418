#!/usr/bin/env python3
"""Opens `pnmodel html` pages in headless Chromium and prints, per page: its
size, the time from navigation to the first drawn frame (the page's own
performance.now() when that frame had been read back), the wall time until
the page said data-ready, and the mean and worst time of a drawn frame while
the view turns (30 frames, each drawn and read back at once, as the page
draws them while it is being turned: the coarser view of a large model) and
the mean time of a full frame (what the page draws once the view stands).

usage: bench/html_frame.py PAGE.html...
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "pnmodel"))
from browser import Browser  # noqa: E402


def main(pages):
    print("%-24s %9s %8s %9s %9s %9s %10s %10s %10s %8s" % ("page", "size MB", "faces", "supports", "first ms",
                                                           "ready s", "turn ms", "worst ms", "still ms", "turn/s"))
    for page in pages:
        with Browser(1200, 800) as b:
            ready = b.open(page, timeout=300)
            body = b.body()
            times = [b.eval("pnview.turnAndDraw(0.05, true)") for _ in range(30)]
            still = [b.eval("pnview.turnAndDraw(0.05, false)") for _ in range(10)]
            errors = b.errors()
        mean = sum(times) / len(times)
        print("%-24s %9.2f %8s %9s %9s %9.2f %10.1f %10.1f %10.1f %8.1f" % (
            os.path.basename(page), os.path.getsize(page) / 1e6, body["faces"], body["supports"],
            body["firstFrameMs"], ready, mean, max(times), sum(still) / len(still), 1000 / mean))
        if errors:
            print("  script errors: %s" % errors)
            return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1:]))
