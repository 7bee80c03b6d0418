#!/usr/bin/env bash
# The editor service on the benchmark's brick decks: the time from an edit
# (an incremental didChange) to its diagnostics (publishDiagnostics), beside
# a plain run of pngen on the same deck in the same repetition, and the
# server's peak memory. Each repetition runs pngen, then one server session
# that opens the deck and edits it (bench/lsp_edit.py); the best of each is
# kept, so that a busy machine slows both alike.
#
#   bench/lsp.sh [--repeat N] [--edits N] [--large] [--workdir DIR] [--keep]
#
#   --large   also the 4-million-brick deck (597 MB; the client holds it too)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
repeat=3
edits=5
large=0
work=""
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --repeat) repeat=$2; shift ;;
    --edits) edits=$2; shift ;;
    --large) large=1 ;;
    --workdir) work=$2; shift ;;
    --keep) keep=1 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) echo "lsp.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/pngen-lsp-bench.XXXXXX")
  [ "$keep" = 1 ] || trap 'rm -rf "$work"' EXIT
else
  mkdir -p "$work"
fi
work=$(cd "$work" && pwd)

echo "== building release pngen, pngen-lsp and the bench tools"
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j 4 >/dev/null)
pngen="$root/build/release/pngen"
bin="$root/build/release/bench"
[ -x "$root/build/release/pngen-lsp" ] || { echo "lsp.sh: pngen-lsp is not built (nlohmann-json missing)" >&2; exit 1; }

echo "== generating decks in $work"
decks=(s27k m80k l1m)
"$bin/gendeck" --dims 30 30 30 --fixed -o "$work/s27k.dat" >/dev/null
"$bin/gendeck" --dims 43 43 43 --free -o "$work/m80k.dat" >/dev/null
"$bin/gendeck" --cells 1000000 --free -o "$work/l1m.dat" >/dev/null
if [ "$large" = 1 ]; then
  "$bin/gendeck" --cells 4000000 --free -o "$work/l4m.dat" >/dev/null
  decks+=(l4m)
fi

printf '%-6s %9s %9s %9s %9s %9s %7s %9s\n' deck "size MB" "plain s" "open s" "edit s" "median s" ratio "RSS MB"
for d in "${decks[@]}"; do
  deck="$work/$d.dat"
  bp="" be="" bm="" bo="" peak=0
  for ((i = 0; i < repeat; i++)); do
    "$bin/measure" "$work/.m" "$pngen" "$deck" >/dev/null 2>&1 || { echo "pngen failed on $d" >&2; exit 1; }
    read -r w _ _ _ <"$work/.m"
    if [ -z "$bp" ] || awk -v a="$w" -v b="$bp" 'BEGIN{exit !(a<b)}'; then bp=$w; fi
    read -r size open best median rss ndiag < <(/usr/bin/python3 "$here/lsp_edit.py" "$pngen" "$deck" --edits "$edits")
    [ "$ndiag" = 0 ] || { echo "lsp.sh: $d has $ndiag diagnostics" >&2; exit 1; }
    if [ -z "$be" ] || awk -v a="$best" -v b="$be" 'BEGIN{exit !(a<b)}'; then be=$best; fi
    if [ -z "$bm" ] || awk -v a="$median" -v b="$bm" 'BEGIN{exit !(a<b)}'; then bm=$median; fi
    if [ -z "$bo" ] || awk -v a="$open" -v b="$bo" 'BEGIN{exit !(a<b)}'; then bo=$open; fi
    peak=$(awk -v a="$rss" -v b="$peak" 'BEGIN{print (a>b)?a:b}')
  done
  printf '%-6s %9.1f %9.3f %9.3f %9.3f %9.3f %7.2f %9.1f\n' "$d" "$(awk -v s="$size" 'BEGIN{print s/1e6}')" \
    "$bp" "$bo" "$be" "$bm" "$(awk -v a="$be" -v b="$bp" 'BEGIN{print a/b}')" "$peak"
  rm -f "$work"/"$d".q?t
done
