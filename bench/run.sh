#!/usr/bin/env bash
# Conversion speed and memory of pngen beside a parse-only baseline.
#
#   bench/run.sh [--no-elements] [--repeat N] [--workdir DIR] [--keep] [--save-checksums]
#
# Builds a release pngen and the bench tools (-O2) with cmake --preset release,
# generates decks of about 27 thousand (fixed format, fits SHORT), 130 thousand
# and 1 million bricks (free format, so LONG only), and prints for each deck
# and run: deck size, wall time (best of N), MB/s, peak resident memory and the
# ratio to the baseline measured in the same run. On the 130k deck it checks
# that the model file of the default work buffer and of --memory=16M are the
# same bytes, and compares its checksum with bench/checksums.txt when that
# file has an entry for it.
#
#   --no-elements     decks of node and load cards only (no element group)
#   --repeat N        timed runs per row, best time kept (default 3)
#   --workdir DIR     where decks and model files go (default: a temp dir)
#   --keep            keep the work directory
#   --save-checksums  write the model checksums of this run to bench/checksums.txt
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")

elements=1
repeat=3
work=""
keep=0
save=0
while [ $# -gt 0 ]; do
  case "$1" in
    --no-elements) elements=0 ;;
    --repeat) repeat=$2; shift ;;
    --workdir) work=$2; shift ;;
    --keep) keep=1 ;;
    --save-checksums) save=1 ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    *) echo "run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/pngen-bench.XXXXXX")
  [ "$keep" = 1 ] || trap 'rm -rf "$work"' EXIT
else
  mkdir -p "$work"
fi
work=$(cd "$work" && pwd)

echo "== building release pngen and the bench tools"
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j 4 >/dev/null)
pngen="$root/build/release/pngen"
bin="$root/build/release/bench"

genopt=()
tag=""
if [ "$elements" = 0 ]; then genopt+=(--no-elements); tag="-noelem"; fi

echo "== generating decks in $work"
# Fixed-format decks carry their node count in five columns (at most 99999
# nodes), so the 130k and 1M decks are free format, which always writes LONG.
"$bin/gendeck" --dims 30 30 30 --fixed "${genopt[@]}" -o "$work/s27k.dat"
"$bin/gendeck" --cells 130000 --free "${genopt[@]}" -o "$work/m130k.dat"
"$bin/gendeck" --cells 1000000 --free "${genopt[@]}" -o "$work/l1m.dat"

results="$work/results.txt"
: >"$results"
fail=0

# best_of N RESULT_VAR LOG -- command...: runs N times, keeps the least wall
# time, the least CPU time and the largest peak RSS: "wall rss status cpu".
best_of() {
  local n=$1 var=$2 log=$3
  shift 4
  local best="" bcpu="" rss=0 st=0 i w r s c
  for ((i = 0; i < n; i++)); do
    "$bin/measure" "$work/.m" "$@" >"$log" 2>&1 || true
    read -r w r s c <"$work/.m"
    if [ -z "$best" ] || awk -v a="$w" -v b="$best" 'BEGIN{exit !(a<b)}'; then best=$w; fi
    if [ -z "$bcpu" ] || awk -v a="$c" -v b="$bcpu" 'BEGIN{exit !(a<b)}'; then bcpu=$c; fi
    [ "$r" -gt "$rss" ] && rss=$r
    [ "$s" != 0 ] && st=$s
  done
  printf -v "$var" '%s %s %s %s' "$best" "$rss" "$st" "$bcpu"
}

row() {  # deck label size_bytes "wall rss status cpu" baseline_wall note
  local deck=$1 label=$2 size=$3 m=$4 base=$5 note=${6:-}
  local w r s c
  read -r w r s c <<<"$m"
  awk -v d="$deck" -v l="$label" -v sz="$size" -v w="$w" -v r="$r" -v s="$s" -v c="$c" -v b="$base" -v n="$note" 'BEGIN{
      st = (s == 0) ? "" : " EXIT " s;
      printf "%-7s %-20s %8.1f %8.3f %8.3f %8.1f %8.2f %6.2f%s%s\n", d, l, sz/1e6, w, c, sz/1e6/w, r/1024, w/b, st, (n=="" ? "" : "  " n)
    }' | tee -a "$results"
}

# check_log LOG: pngen must end normally and report no data errors.
check_log() {
  if grep -q -e '^!!' -e '###' -e 'Program aborted' "$1"; then
    echo "        ^ pngen reported errors, see $1:" | tee -a "$results"
    grep -m 3 -e '^!!' -e '###' -e 'Program aborted' "$1" | sed 's/^/          /' | tee -a "$results"
    fail=1
  fi
}

sum_of() { sha256sum "$1" | cut -d' ' -f1; }

# pnmodel_rows DECK SIZE BASELINE_WALL MODEL: pnmodel info, check and vtk
# (binary and --ascii) on the deck's model file, as ratios to the deck's
# baseline; the VTK XML reader's time for the binary .vtu where Python's vtk
# module is there. vtk's memory budget: 64 bytes per node, 48 per element.
pnmodel_rows() {
  local deck=$1 size=$2 base=$3 model=$4 r label m nodes elems note
  local pnmodel="$root/build/release/src/pnmodel/pnmodel"
  nodes=$("$pnmodel" info "$model" | awk '$1 == "nodes" {sub(",", "", $2); print $2}')
  elems=$("$pnmodel" info "$model" | awk '$(NF-1) == "elements" {n += $NF} END {print n + 0}')
  for r in "pnmodel info|info" "pnmodel check|check" "pnmodel vtk|vtk" "pnmodel vtk --ascii|vtk --ascii"; do
    label=${r%%|*}
    read -r -a args <<<"${r#*|}"
    local out=()
    note=""
    case "$label" in
      *vtk*) out=("$work/$deck.${label// /_}.vtu")
             note=$(awk -v n="$nodes" -v e="$elems" 'BEGIN{printf "(budget %.1f MB)", (64*n + 48*e)/1048576}') ;;
      *) note="(budget 8 MB)" ;;
    esac
    best_of "$repeat" m "$work/$deck.${label// /_}.log" -- "$pnmodel" "${args[@]}" "$model" "${out[@]}"
    row "$deck" "$label" "$size" "$m" "$base" "$note"
  done
  if /usr/bin/python3 -c 'import vtk' >/dev/null 2>&1; then
    local t
    t=$(/usr/bin/python3 "$here/vtu_read.py" "$work/$deck.pnmodel_vtk.vtu")
    row "$deck" "VTK XML reader" "$size" "$t 0 0 $t" "$base" "(vtkXMLUnstructuredGridReader on the binary .vtu)"
  fi
}

declare -A sums

echo
echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')  repeat=$repeat  elements=$elements" | tee -a "$results"
printf '%-7s %-20s %8s %8s %8s %8s %8s %6s\n' deck run "size MB" "wall s" "cpu s" "MB/s" "RSS MB" "ratio" | tee -a "$results"

for deck in s27k m130k l1m; do
  dat="$work/$deck.dat"
  size=$(stat -c %s "$dat")
  nodes=$(sed -n 2p "$dat" | tr ',' ' ' | awk '{print $1}')
  cd "$work"
  best_of "$repeat" mb "$work/$deck.baseline.log" -- "$bin/baseline" "$dat"
  read -r bw _ _ <<<"$mb"
  row "$deck" "baseline" "$size" "$mb" "$bw"

  runs=()
  if [ "$deck" = s27k ]; then
    runs+=("SHORT|" "LONG|/l")
  else
    printf '%-7s %-20s n/a: %s nodes (SHORT holds at most 32767; a free-format deck is LONG)\n' "$deck" SHORT "$nodes" |
      tee -a "$results"
    runs+=("LONG|/l" "LONG --memory=16M|/l --memory=16M")
    [ "$deck" = l1m ] && runs+=("LONG --memory=64M|/l --memory=64M")
  fi
  for r in "${runs[@]}"; do
    label=${r%%|*}
    read -r -a args <<<"${r#*|}"
    log="$work/$deck.${label// /_}.log"
    best_of "$repeat" m "$log" -- "$pngen" "${args[@]}" "$dat"
    note=""
    case "$label" in
      *--memory=16M*) [ "$deck" = l1m ] && note="(node cards still read twice: 16M holds ~299k nodes)" ;;
      *--memory=64M*) note="(node cards read once; extra row)" ;;
    esac
    row "$deck" "$label" "$size" "$m" "$bw" "$note"
    check_log "$log"
    model="$work/$deck.qst"
    cp "$model" "$work/$deck.${label// /_}.qst"
    sums["$deck$tag-${label// /_}"]=$(sum_of "$model")
  done
  pnmodel_rows "$deck" "$size" "$bw" "$work/$deck.qst"
done

echo | tee -a "$results"
echo "== model files" | tee -a "$results"
for deck in m130k l1m; do
  a="$work/$deck.LONG.qst"
  b="$work/$deck.LONG_--memory=16M.qst"
  if cmp -s "$a" "$b"; then
    echo "$deck: default and --memory=16M model files identical ($(stat -c %s "$a") bytes)" | tee -a "$results"
  else
    echo "$deck: default and --memory=16M model files DIFFER" | tee -a "$results"
    fail=1
  fi
done
if cmp -s "$work/s27k.SHORT.qst" "$work/s27k.LONG.qst"; then
  echo "s27k: SHORT and LONG model files are the same bytes: a switch is being ignored" | tee -a "$results"
  fail=1
fi

ref="$here/checksums.txt"
for k in $(printf '%s\n' "${!sums[@]}" | sort); do
  want=""
  [ -f "$ref" ] && want=$(awk -v k="$k" '$1 == k {print $2}' "$ref")
  if [ -z "$want" ]; then
    verdict="(no reference)"
  elif [ "$want" = "${sums[$k]}" ]; then
    verdict="matches bench/checksums.txt"
  else
    verdict="DIFFERS from bench/checksums.txt"
    fail=1
  fi
  printf '%-36s sha256 %s %s\n' "$k" "${sums[$k]}" "$verdict" | tee -a "$results"
done
if [ "$save" = 1 ]; then
  tmp=$(mktemp)
  {
    [ -f "$ref" ] && awk 'NR == FNR { skip[$1] = 1; next } !($1 in skip)' <(printf '%s\n' "${!sums[@]}") "$ref"
    for k in "${!sums[@]}"; do echo "$k ${sums[$k]}"; done
  } | sort >"$tmp"
  mv "$tmp" "$ref"
  echo "checksums written to $ref"
fi

echo
if [ "$keep" = 1 ]; then echo "decks, logs, model files and results.txt kept in $work"; fi
exit "$fail"
