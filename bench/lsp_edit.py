#!/usr/bin/env python3
"""Times pngen --lsp on one deck as an editor drives it: the deck is opened,
then edited N times in a line half way down (a blank added at its end, then
taken away again), each edit sent as an incremental didChange. For each edit
the time from writing the didChange to reading its publishDiagnostics is
taken. Prints one line: deck bytes, open time, best and median edit time,
the server's peak resident memory (VmHWM) in MB and its diagnostics count.

    lsp_edit.py PNGEN DECK [--edits N]
"""
import json
import os
import subprocess
import sys
import time


class Server:
    def __init__(self, pngen):
        self.p = subprocess.Popen([pngen, "--lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.out = self.p.stdout
        self.id = 0

    def send(self, obj):
        body = json.dumps(obj).encode()
        self.p.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body))
        self.p.stdin.write(body)
        self.p.stdin.flush()

    def recv(self):
        length = None
        while True:
            line = self.out.readline()
            if not line:
                return None
            if line == b"\r\n":
                break
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":")[1])
        return json.loads(self.out.read(length))

    def request(self, method, params):
        self.id += 1
        self.send({"jsonrpc": "2.0", "id": self.id, "method": method, "params": params})
        while True:
            m = self.recv()
            if m is None or m.get("id") == self.id:
                return m

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def diagnostics(self):
        while True:
            m = self.recv()
            if m is None:
                raise SystemExit("the server ended")
            if m.get("method") == "textDocument/publishDiagnostics":
                return m["params"]

    def peak_mb(self):
        # The server is pngen-lsp, which pngen started in its own place.
        with open("/proc/%d/status" % self.p.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024.0
        return 0.0


def main():
    pngen, deck = sys.argv[1], os.path.abspath(sys.argv[2])
    edits = int(sys.argv[sys.argv.index("--edits") + 1]) if "--edits" in sys.argv else 5
    with open(deck, "rb") as f:
        text = f.read().decode("latin-1")
    s = Server(pngen)
    s.request("initialize", {"processId": os.getpid(), "rootUri": None,
                             "capabilities": {"general": {"positionEncodings": ["utf-8"]}}})
    s.notify("initialized", {})
    uri = "file://" + deck
    t0 = time.perf_counter()
    s.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "pngen", "version": 1, "text": text}})
    p = s.diagnostics()
    opened = time.perf_counter() - t0
    del text
    line = sum(1 for _ in open(deck, "rb")) // 2
    width = len(open(deck, "rb").readlines()[line].rstrip(b"\r\n")) if os.path.getsize(deck) < 50e6 else None
    if width is None:
        with open(deck, "rb") as f:
            for k, l in enumerate(f):
                if k == line:
                    width = len(l.rstrip(b"\r\n"))
                    break
    times = []
    for v in range(2, 2 + edits):
        add = v % 2 == 0
        rng = {"start": {"line": line, "character": width if add else width},
               "end": {"line": line, "character": width if add else width + 1}}
        t0 = time.perf_counter()
        s.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": v},
                                            "contentChanges": [{"range": rng, "text": " " if add else ""}]})
        p = s.diagnostics()
        times.append(time.perf_counter() - t0)
        assert p["version"] == v, p
    peak = s.peak_mb()
    s.request("shutdown", None)
    s.notify("exit", None)
    s.p.wait()
    times.sort()
    print("%d %.3f %.3f %.3f %.1f %d" % (os.path.getsize(deck), opened, times[0], times[len(times) // 2], peak,
                                         len(p["diagnostics"])))


if __name__ == "__main__":
    main()
