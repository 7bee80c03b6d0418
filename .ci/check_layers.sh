#!/usr/bin/env bash
# The folders of src/ are layers that point one way:
#   model <- run <- cards <- passes <- lsp <- driver,   and   model <- pnmodel <- lsp.
# The editor service (lsp) stands above the passes and pnmodel's checks; the
# driver starts it for --lsp and hands it the program's run as a function, so
# that lsp never includes the driver.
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
  [lsp]="model run cards passes pnmodel lsp"
  [driver]="model run cards passes lsp driver"
  [pnmodel]="model pnmodel"
)

bad=0
while IFS= read -r f; do
  layer=${f%%/*}
  if [ -z "${may[$layer]+x}" ]; then
    echo "$f: folder $layer is in no layer"; bad=1; continue
  fi
  while IFS= read -r line; do
    inc=${line#*\"}; inc=${inc%%\"*}
    case "$inc" in */*) ;; *) continue ;; esac
    target=${inc%%/*}
    case " ${may[$layer]} " in
      *" $target "*) ;;
      *) echo "$f: includes $inc ($layer may include: ${may[$layer]})"; bad=1 ;;
    esac
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$f")
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)

[ "$bad" = 0 ] && echo "layers: every include points down"
exit "$bad"
