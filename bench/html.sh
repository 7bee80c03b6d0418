#!/usr/bin/env bash
# The browser viewer on the benchmark's brick models: time and memory of
# `pnmodel html` beside `pnmodel vtk` on the same model file (on all cores and
# under `taskset -c 0,1`), the page's size, and in headless Chromium the time
# to the first drawn frame and per frame while the view turns and when it
# stands (bench/html_frame.py).
#
#   bench/html.sh [--repeat N] [--workdir DIR] [--keep] [--no-l4m]
#
# l4m (4 million bricks, a 289 MB model) is written and timed, not opened in
# the browser: its page is for the time and memory of writing one.
# Needs chromium and python3-websocket for the browser columns.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
repeat=3
work=""
keep=0
l4m=1
while [ $# -gt 0 ]; do
  case "$1" in
    --repeat) repeat=$2; shift ;;
    --workdir) work=$2; shift ;;
    --keep) keep=1 ;;
    --no-l4m) l4m=0 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) echo "html.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/pnview-bench.XXXXXX")
  [ "$keep" = 1 ] || trap 'rm -rf "$work"' EXIT
else
  mkdir -p "$work"
fi
work=$(cd "$work" && pwd)

echo "== building release pngen, pnmodel and the bench tools"
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j 4 >/dev/null)
pngen="$root/build/release/pngen"
pnmodel="$root/build/release/src/pnmodel/pnmodel"
bin="$root/build/release/bench"

echo "== generating and converting decks in $work"
"$bin/gendeck" --dims 30 30 30 --fixed -o "$work/s27k.dat"
"$bin/gendeck" --cells 1000000 --free -o "$work/l1m.dat"
models=(frame s27k l1m)
if [ "$l4m" = 1 ]; then
  "$bin/gendeck" --cells 4000000 --free -o "$work/l4m.dat"
  models+=(l4m)
fi
cp "$root/examples/frame.dat" "$work/frame.dat"
for d in "${models[@]}"; do (cd "$work" && "$pngen" "$d.dat" >/dev/null && rm "$d.dat"); done

# best WALL_VAR RSS_VAR -- command...: least wall time and largest peak RSS (MB) of N runs.
best() {
  local wv=$1 rv=$2 i w r s c bw="" br=0
  shift 3
  for ((i = 0; i < repeat; i++)); do
    "$bin/measure" "$work/.m" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    read -r w r s c <"$work/.m"
    if [ -z "$bw" ] || awk -v a="$w" -v b="$bw" 'BEGIN{exit !(a<b)}'; then bw=$w; fi
    if [ "$r" -gt "$br" ]; then br=$r; fi
  done
  printf -v "$wv" '%s' "$bw"
  printf -v "$rv" '%.1f' "$(awk -v k="$br" 'BEGIN{print k/1024}')"
}

# table [PREFIX...]: html beside vtk for every model, each command run under PREFIX.
table() {
  local d q vw vr hw hr
  printf '%-8s %10s %9s %9s %9s %9s %9s %9s\n' model "model MB" "vtk s" "vtk RSS" "html s" "html RSS" "html/vtk" \
    "page MB"
  for d in "${models[@]}"; do
    q="$work/$d.qst"
    best vw vr -- "$@" "$pnmodel" vtk "$q" "$work/$d.vtu"
    best hw hr -- "$@" "$pnmodel" html "$q" "$work/$d.html"
    printf '%-8s %10.1f %9.3f %9s %9.3f %9s %9.2f %9.2f\n' "$d" "$(awk -v b="$(stat -c %s "$q")" 'BEGIN{print b/1e6}')" \
      "$vw" "$vr" "$hw" "$hr" "$(awk -v a="$hw" -v b="$vw" 'BEGIN{print a/b}')" \
      "$(awk -v b="$(stat -c %s "$work/$d.html")" 'BEGIN{print b/1e6}')"
    rm -f "$work/$d.vtu"
  done
}

echo
echo "== all cores (RSS in MB)"
table
if command -v taskset >/dev/null 2>&1; then
  echo
  echo "== taskset -c 0,1"
  table taskset -c 0,1
fi
pages=("$work/frame.html" "$work/s27k.html" "$work/l1m.html")

echo
if command -v chromium >/dev/null 2>&1 && /usr/bin/python3 -c 'import websocket' 2>/dev/null; then
  /usr/bin/python3 "$here/html_frame.py" "${pages[@]}"
else
  echo "(no chromium or python3-websocket: browser timings skipped)"
fi
