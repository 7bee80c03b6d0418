#!/bin/sh
# The picture of the editor service in the README: Neovim in an xterm on a
# virtual X display (Xvfb), with the Lua snippet of editors/nvim, showing
# the diagnostics of a deck with two faults and the hover over a node of an
# element card, captured with ImageMagick's import.
#
#   docs/lsp_screenshot.sh PNGEN OUT.png
#
# Needs xvfb, xterm, neovim and imagemagick (apt-get install xvfb xterm neovim imagemagick).
set -eu
pngen=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
out=$2
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/pngen-shot.XXXXXX")
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT

# The sample deck with the truss material's E one column late ("29000.0x"
# reads as 29000 with a warning) and the brick's nodes top face first.
sed -e '31s/.*/    1  29000.0x   6.5E-06       0.0       2.0     0.283/' \
    -e '56s/.*/ 1  14 15 16 17 10 11 12 13  2  1  0.0  0 0 0 0  0.0 0.0  60.0/' \
    "$root/examples/frame.dat" >"$work/frame.dat"

cat >"$work/init.lua" <<LUA
vim.opt.runtimepath:append("$root/editors/nvim")
vim.opt.termguicolors = true
vim.opt.number = true
vim.opt.signcolumn = "yes"
vim.opt.colorcolumn = "5,10,15,20,25,30,35,40,45,50,55,60,65,70,75,80"
vim.cmd("colorscheme desert")
vim.cmd("highlight ColorColumn guibg=#393939")
vim.cmd("highlight NormalFloat guibg=#202020 guifg=#e8e8e8")
vim.cmd("highlight FloatBorder guibg=#202020 guifg=#87afd7")
vim.lsp.handlers["textDocument/hover"] = vim.lsp.with(vim.lsp.handlers.hover, { border = "rounded" })
vim.diagnostic.config({ virtual_text = { spacing = 2 }, underline = true, signs = true, severity_sort = true })
require("pngen").setup({ cmd = { "$pngen", "--lsp" } })
vim.api.nvim_create_autocmd("User", { pattern = "PngenShot", callback = function() end })
local function shoot()
  local buf = vim.api.nvim_get_current_buf()
  if #vim.diagnostic.get(buf) < 2 then return vim.defer_fn(shoot, 100) end
  vim.api.nvim_win_set_cursor(0, { 17, 0 })
  vim.cmd("normal! zt")
  vim.api.nvim_win_set_cursor(0, { 26, 7 })
  vim.lsp.buf.hover()
  vim.defer_fn(function() vim.fn.writefile({ "ready" }, "$work/ready") end, 1500)
end
vim.defer_fn(shoot, 300)
LUA

Xvfb :57 -screen 0 1600x820x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
cd "$work"
DISPLAY=:57 xterm -fa "DejaVu Sans Mono" -fs 11 -geometry 172x42+0+0 -bg '#333333' -fg '#dddddd' \
  -e nvim -u "$work/init.lua" "$work/frame.dat" &
for _ in $(seq 100); do [ -f "$work/ready" ] && break; sleep 0.2; done
[ -f "$work/ready" ] || { echo "lsp_screenshot.sh: the editor did not get its diagnostics" >&2; exit 1; }
DISPLAY=:57 import -window root -crop "$(DISPLAY=:57 xdotool search --class xterm getwindowgeometry | awk '/Geometry/{print $2}')+0+0" "$out"
echo "wrote $out"
