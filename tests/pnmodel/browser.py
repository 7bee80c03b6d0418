"""A headless Chromium driven over its DevTools protocol: open a page, wait
for it to report that it has drawn, read attributes, evaluate script, click,
take screenshots, collect console errors. Used by the viewer's tests, the
README screenshot and the benchmark."""

import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request
import zlib

import websocket  # Debian: python3-websocket

# How much longer than usual to wait for the browser: set above 1 for slow builds (the
# sanitizers' tests run pnmodel several times slower, beside the other tests on few cores).
TIME_SCALE = max(1.0, float(os.environ.get("PNGEN_TIME_SCALE") or 1))


def find_chromium():
    """The browser named by PNGEN_CHROMIUM, else chromium or chromium-browser on PATH."""
    named = os.environ.get("PNGEN_CHROMIUM")
    if named:
        return named if os.path.exists(named) else shutil.which(named)
    for name in ("chromium", "chromium-browser", "google-chrome"):
        found = shutil.which(name)
        if found:
            return found
    return None


class BrowserTimeout(RuntimeError):
    """Chromium gave no answer in time."""


class Browser:
    def __init__(self, width=1200, height=800, exe=None):
        self.exe = exe or find_chromium()
        if not self.exe:
            raise RuntimeError("no chromium found")
        self.profile = tempfile.mkdtemp(prefix="pnview-chromium-")
        args = [self.exe, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + self.profile, "--remote-debugging-port=0",
                "--window-size=%d,%d" % (width, height), "--hide-scrollbars", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.time() + 30 * TIME_SCALE
        while not (os.path.exists(port_file) and open(port_file).read().count("\n") >= 1):
            if time.time() > deadline or self.proc.poll() is not None:
                self.close()
                raise RuntimeError("chromium did not start")
            time.sleep(0.05)
        port = int(open(port_file).read().split("\n")[0])
        targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json" % port))
        page = next(t for t in targets if t["type"] == "page")
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=60 * TIME_SCALE,
                                              suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.width, self.height = width, height
        self.call("Runtime.enable")
        self.call("Log.enable")
        self.call("Page.enable")
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1, mobile=False)

    def call(self, method, **params):
        self.next_id += 1
        my = self.next_id
        self.ws.send(json.dumps({"id": my, "method": method, "params": params}))
        while True:
            try:
                msg = json.loads(self.ws.recv())
            except websocket.WebSocketTimeoutException:
                raise BrowserTimeout("%s: no answer from chromium in %.3g s" % (method, self.ws.gettimeout())) from None
            if msg.get("id") == my:
                if "error" in msg:
                    raise RuntimeError("%s: %s" % (method, msg["error"]))
                return msg.get("result", {})
            if "method" in msg:
                self.events.append(msg)

    def errors(self):
        """Console errors and uncaught exceptions seen so far."""
        out = []
        for e in self.events:
            m, p = e["method"], e.get("params", {})
            if m == "Runtime.exceptionThrown":
                d = p["exceptionDetails"]
                out.append("exception: " + d.get("exception", {}).get("description", d.get("text", "")))
            elif m == "Runtime.consoleAPICalled" and p.get("type") in ("error", "assert"):
                out.append("console: " + " ".join(str(a.get("value", a.get("description", ""))) for a in p["args"]))
            elif m == "Log.entryAdded" and p["entry"]["level"] == "error":
                out.append("log: " + p["entry"]["text"])
        return out

    def eval(self, expr):
        r = self.call("Runtime.evaluate", expression=expr, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in r:
            raise RuntimeError("script failed: %s" % r["exceptionDetails"])
        return r["result"].get("value")

    def open(self, path, timeout=60, tries=2):
        """Loads a file and waits for data-ready; returns the seconds it took."""
        return self.open_url("file://" + os.path.abspath(path), timeout, tries)

    def open_url(self, url, timeout=60, tries=2):
        """Loads an address (a file's, with a fragment) and waits for data-ready; returns the
        seconds the load that made it took. A load that only runs out of time (the page
        reported no error) is tried again up to `tries` times in all, and said so on stderr: a
        busy machine can starve the browser. A script error ends it at once."""
        timeout *= TIME_SCALE
        for attempt in range(1, tries + 1):
            t0 = time.time()
            try:
                self.call("Page.navigate", url=url)
                while time.time() - t0 < timeout:
                    if self.eval("document.body && document.body.dataset.ready") == "1":
                        return time.time() - t0
                    if self.errors():
                        raise RuntimeError("page did not become ready: %s" % self.errors())
                    time.sleep(0.05)
                why = "not ready after %.3g s" % timeout
            except BrowserTimeout as e:
                why = str(e)
            if attempt == tries:
                raise RuntimeError("page did not become ready (%d tries): %s" % (tries, why))
            print("browser: %s: %s; loading it again" % (url.split("#")[0], why), file=sys.stderr)
            self.call("Page.navigate", url="about:blank")

    def body(self):
        return self.eval("Object.assign({}, document.body.dataset)")

    def frame(self):
        """Waits for the next two animation frames, so that a change is drawn."""
        self.eval("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)
        self.frame()

    def screenshot(self, path=None):
        self.frame()
        data = base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"])
        if path:
            with open(path, "wb") as f:
                f.write(data)
        return data

    def close(self):
        try:
            if getattr(self, "ws", None):
                self.ws.close()
        finally:
            if self.proc.poll() is None:
                self.proc.terminate()
                try:
                    self.proc.wait(10)
                except subprocess.TimeoutExpired:
                    self.proc.kill()
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def png_pixels(data):
    """(width, height, rows of (r, g, b) tuples) of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        n = int.from_bytes(data[pos:pos + 4], "big")
        kind = data[pos + 4:pos + 8]
        chunk = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height = int.from_bytes(chunk[0:4], "big"), int.from_bytes(chunk[4:8], "big")
            depth, ctype = chunk[8], chunk[9]
            assert depth == 8 and ctype in (2, 6), "only 8-bit RGB/RGBA"
            bpp = 3 if ctype == 2 else 4
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    i = 0
    for _ in range(height):
        ftype = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if ftype == 1:
                line[x] = (line[x] + a) & 255
            elif ftype == 2:
                line[x] = (line[x] + b) & 255
            elif ftype == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, bpp)])
        prev = line
    return width, height, rows
