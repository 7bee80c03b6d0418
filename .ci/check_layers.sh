#!/usr/bin/env bash
# The folders of src/ are layers that point one way:
#   model <- run <- cards <- passes <- lsp <- driver,   and   model <- pnmodel.
# pnmodel's own folders are layers too: read/ (the model file) and write/
# (output streams, JSON) at the bottom, the command families above them,
# html/ over lint/ and examine/ (its page lists findings and facts), cli/ on top:
#   read, write <- examine, lint, vtk <- html <- cli.
# The editor service (lsp) stands above the passes and pnmodel's checks
# (read, lint, html) and below the driver: the driver's pngen-lsp starts it and
# hands it the program's run as a function, so that lsp never includes the driver.
# A file may include its own folder and the folders below it, never one above
# or beside it. Prints every #include that breaks this; status 1 if any does.
#   .ci/check_layers.sh [REPO_ROOT]
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root/src" || exit 2

declare -A may=(
  [model]="model"
  [run]="model run"
  [cards]="model run cards"
  [passes]="model run cards passes"
  [lsp]="model run cards passes pnmodel/read pnmodel/write pnmodel/lint pnmodel/examine pnmodel/html lsp"
  [driver]="model run cards passes lsp driver"
  [pnmodel/read]="model pnmodel/read"
  [pnmodel/write]="model pnmodel/write"
  [pnmodel/examine]="model pnmodel/read pnmodel/write pnmodel/examine"
  [pnmodel/lint]="model pnmodel/read pnmodel/write pnmodel/lint"
  [pnmodel/vtk]="model pnmodel/read pnmodel/write pnmodel/vtk"
  [pnmodel/html]="model pnmodel/read pnmodel/write pnmodel/examine pnmodel/lint pnmodel/html"
  [pnmodel/cli]="model pnmodel/read pnmodel/write pnmodel/examine pnmodel/lint pnmodel/vtk pnmodel/html pnmodel/cli"
)

# The layer of a path under src/: its folder, or for pnmodel the folder inside it.
layer_of() {
  case "$1" in
    pnmodel/*/*) local rest=${1#pnmodel/}; echo "pnmodel/${rest%%/*}" ;;
    */*) echo "${1%%/*}" ;;
    *) echo "$1" ;;
  esac
}

bad=0
while IFS= read -r f; do
  layer=$(layer_of "$f")
  if [ -z "${may[$layer]+x}" ]; then
    echo "$f: folder $layer is in no layer"; bad=1; continue
  fi
  while IFS= read -r line; do
    inc=${line#*\"}; inc=${inc%%\"*}
    case "$inc" in */*) ;; *) continue ;; esac
    target=$(layer_of "$inc")
    case " ${may[$layer]} " in
      *" $target "*) ;;
      *) echo "$f: includes $inc ($layer may include: ${may[$layer]})"; bad=1 ;;
    esac
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$f")
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)

[ "$bad" = 0 ] && echo "layers: every include points down"
exit "$bad"
