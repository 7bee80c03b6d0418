#!/usr/bin/env python3
"""A real client of pngen --lsp: headless Neovim with the Lua snippet of
editors/nvim opens a deck with a faulty field, waits for its diagnostics,
asks for a hover over an element's node and writes what it got to a file,
which is compared line by line. Skipped where nvim is missing.

    nvim_test.py PNGEN SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import needs  # noqa: E402

SCRIPT = r"""
local out = vim.env.PNGEN_OUT
local function run()
require("pngen").setup({ cmd = { vim.env.PNGEN, "--lsp" } })
vim.cmd("edit " .. vim.fn.fnameescape(vim.env.PNGEN_DECK))
local buf = vim.api.nvim_get_current_buf()
local lines = {}
local got = vim.wait(20000, function() return #vim.diagnostic.get(buf) > 0 end, 20)
if not got then table.insert(lines, "no diagnostics") end
local ds = vim.diagnostic.get(buf)
table.sort(ds, function(a, b) return a.lnum < b.lnum or (a.lnum == b.lnum and a.col < b.col) end)
for _, d in ipairs(ds) do
  local msg = d.message:gsub("\n", " | ")
  table.insert(lines, string.format("diagnostic %d:%d-%d:%d severity %d source %s: %s", d.lnum, d.col,
    d.end_lnum, d.end_col, d.severity, d.source or "", msg))
end
local params = { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = { line = 25, character = 7 } }
local replies = vim.lsp.buf_request_sync(buf, "textDocument/hover", params, 20000) or {}
for _, r in pairs(replies) do
  if r.result then
    local value = r.result.contents.value:gsub("\n", " | ")
    table.insert(lines, "hover " .. value)
  end
end
vim.fn.writefile(lines, out)
end
local ok, err = xpcall(run, debug.traceback)
if not ok then vim.fn.writefile({ "error " .. tostring(err) }, out) end
vim.cmd("qa!")
"""

# Line 31 of the sample deck, the truss material card, with a letter after E
# (columns 6-15): the run goes on, and warns of the field.
WANT = [
    'diagnostic 30:5-30:15 severity 2 source pngen: the field is not a number as it stands: it is read as 29000, '
    'the rest of it is dropped | material card 1 of group 2 (3-D Truss), columns 6-15 (E): "29000.0x"',
    "hover **element card 1 (element 1) of group 1 (3-D Beam)**, line 26 |  | **j, end node j** (value 3, column 8) "
    "|  | text `5`, stored `5` |  | **node 5**: x 0, y 0, z 144; free; node card 5 (node 5), line 7",
]


def main():
    pngen, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[-1])
    nvim = needs.program("nvim", "neovim")
    with tempfile.TemporaryDirectory() as work:
        lines = open(os.path.join(source, "examples", "frame.dat")).read().split("\n")
        assert lines[30].startswith("    1   29000.0 ")
        lines[30] = "    1  29000.0x   6.5E-06       0.0       2.0     0.283"
        deck = os.path.join(work, "frame.dat")
        with open(deck, "w") as f:
            f.write("\n".join(lines))
        script = os.path.join(work, "test.lua")
        with open(script, "w") as f:
            f.write(SCRIPT)
        out = os.path.join(work, "got.txt")
        env = dict(os.environ, PNGEN=pngen, PNGEN_DECK=deck, PNGEN_OUT=out, XDG_STATE_HOME=work,
                   XDG_DATA_HOME=work, XDG_CONFIG_HOME=work, XDG_CACHE_HOME=work)
        rtp = os.path.join(source, "editors", "nvim")
        r = subprocess.run([nvim, "--headless", "--clean", "-u", "NONE", "--cmd", "set rtp+=" + rtp,
                            "-c", "luafile " + script], env=env, cwd=work, timeout=120,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if not os.path.exists(out):
            print("nvim wrote nothing (status %d):\n%s" % (r.returncode, r.stdout))
            return 1
        got = open(out).read().splitlines()
        if got != WANT:
            print("nvim got:\n  " + "\n  ".join(got) + "\nwanted:\n  " + "\n  ".join(WANT))
            return 1
        # Nothing but the deck and the test's own files were written beside the deck.
        extra = sorted(set(os.listdir(work)) - {"frame.dat", "test.lua", "got.txt", "nvim"})
        if extra:
            print("files left beside the deck: %s" % extra)
            return 1
    print("neovim: diagnostics and hover as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
