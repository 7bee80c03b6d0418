#!/usr/bin/env bash
# Speed and memory of the chain beside a baseline, paired in one run.
#
#   bench/run.sh [--no-elements] [--quick] [--repeat N] [--workdir DIR] [--keep] [--save-checksums]
#
# Builds a release pngen and the bench tools (-O2) with cmake --preset release,
# generates decks of about 27 thousand bricks (fixed format, fits SHORT),
# 1 million and 4 million bricks (free format, so LONG only) and the
# many-load-case deck (2 million loads over 32767 load cases), and prints for
# each deck and run: deck size, wall time (best of N), CPU time, MB/s, peak
# resident memory and the ratio to the baseline. The baseline is the least
# work any converter must do: read the deck in 64 KiB blocks, find the line
# ends with memchr, convert every number with from_chars and write a file of
# the model's size in 64000-byte blocks. Each repetition runs the baseline and
# then every row of the deck, so that all rows see the same machine.
#
# Checks: pngen ends without data errors; the model files of the standard
# work buffer (node cards read once, node records kept in a scratch file) and
# of a buffer that holds the whole node section are the same bytes; SHORT and
# LONG differ; every checksum matches bench/checksums.txt where it has one.
#
#   --no-elements     decks of node and load cards only (no element group)
#   --quick           leave out the 4-million-brick deck
#   --repeat N        timed runs per row, best time kept (default 3)
#   --workdir DIR     where decks and model files go (default: a temp dir)
#   --keep            keep the work directory
#   --save-checksums  write the model checksums of this run to bench/checksums.txt
#   PNGEN=FILE        measure that pngen instead of the release build
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")

elements=1
quick=0
repeat=3
work=""
keep=0
save=0
while [ $# -gt 0 ]; do
  case "$1" in
    --no-elements) elements=0 ;;
    --quick) quick=1 ;;
    --repeat) repeat=$2; shift ;;
    --workdir) work=$2; shift ;;
    --keep) keep=1 ;;
    --save-checksums) save=1 ;;
    -h|--help) sed -n '2,29p' "$0"; exit 0 ;;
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
pngen=${PNGEN:-"$root/build/release/pngen"}
pngen=$(cd "$(dirname "$pngen")" && pwd)/$(basename "$pngen")
bin="$root/build/release/bench"
pnmodel=$(find "$root/build/release/src/pnmodel" -name pnmodel -type f -perm -u+x | head -n 1)
# The first two CPUs the process may use, for the rows of a two-CPU machine.
two_cpus=$(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' | awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); ++c) print c }' | head -n 2 | paste -sd, -)

genopt=()
tag=""
if [ "$elements" = 0 ]; then genopt+=(--no-elements); tag="-noelem"; fi

decks=(s27k l1m)
[ "$quick" = 1 ] || decks+=(l4m)
decks+=(c32k)
[ "$elements" = 1 ] && decks+=(g10k)

echo "== generating decks in $work"
# Fixed-format decks carry their node count in five columns (at most 99999
# nodes), so the larger decks are free format, which always writes LONG.
for deck in "${decks[@]}"; do
  case $deck in
    s27k) "$bin/gendeck" --dims 30 30 30 --fixed "${genopt[@]}" -o "$work/s27k.dat" ;;
    l1m) "$bin/gendeck" --cells 1000000 --free "${genopt[@]}" -o "$work/l1m.dat" ;;
    l4m) "$bin/gendeck" --cells 4000000 --free "${genopt[@]}" -o "$work/l4m.dat" ;;
    c32k) "$bin/gendeck" --dims 30 30 30 --free --no-elements --many-cases -o "$work/c32k.dat" ;;
    g10k) "$bin/gendeck" --dims 100 10 10 --fixed --groups 10000 -o "$work/g10k.dat" ;;
  esac
done

# A work buffer that holds the whole node section, so that the node cards are
# read once without a scratch file: 56 bytes a node, in whole MiB.
whole_buffer() { echo "--memory=$(( (56 * ($1 + 1) + 1048575) / 1048576 + 1 ))M"; }

# The rows of a deck, one "label|kind|arguments" each. The first row makes the
# model file that sets the size of the baseline's output and that the model
# rows read ({model} in their arguments).
rows_of() {
  local deck=$1 nodes=$2
  case $deck in
    s27k) echo "SHORT|pngen|"; echo "LONG|pngen|/l"; echo "LONG whole buffer|pngen|/l $(whole_buffer "$nodes")"
          echo "LONG --memory=1G|pngen|/l --memory=1G" ;;
    l1m|l4m) echo "LONG|pngen|/l"; echo "LONG whole buffer|pngen|/l $(whole_buffer "$nodes")"
             echo "LONG --memory=1G|pngen|/l --memory=1G" ;;
    # The standard buffer holds about 2100 loads; 64M holds 2.2 million.
    c32k) echo "LONG --memory=64M|pngen|/l --memory=64M" ;;
    # 10,000 groups of one brick each: lint's work in many small pieces.
    g10k) echo "LONG|pngen|/l"
          echo "pnmodel lint|pnmodel|lint {model}"
          echo "pnmodel lint, 1 CPU|pnmodel1|lint {model}"
          echo "pnmodel html --lint|pnmodel|html --lint {model} {html}" ;;
  esac
  # An account of eleven lines of the node cards (standard error, into the log).
  if [ "$deck" = l1m ]; then echo "LONG --explain=1000-1010|pngen|/l --explain=1000-1010"; fi
  # The model-file tools, on the model of the first row ({vtu}: an output beside it).
  case $deck in
    s27k|l1m|l4m)
      echo "pnmodel info|pnmodel|info {model}"
      echo "pnmodel check|pnmodel|check {model}"
      echo "pnmodel vtk|pnmodel|vtk {model} {vtu}"
      echo "pnmodel vtk --ascii|pnmodel|vtk --ascii {model} {vtu}.ascii.vtu" ;;
  esac
  if [ "$deck" = l1m ] && [ "$elements" = 1 ]; then
    echo "pnmodel lint|pnmodel|lint {model}"
    echo "pnmodel html|pnmodel|html {model} {html}"
    # The threaded commands where the process may use two CPUs.
    echo "pnmodel vtk, 2 CPUs|pnmodel2|vtk {model} {vtu}.2.vtu"
    echo "pnmodel lint, 2 CPUs|pnmodel2|lint {model}"
    echo "pnmodel html, 2 CPUs|pnmodel2|html {model} {html}"
  fi
}

results="$work/results.txt"
: >"$results"
fail=0

# run_once LOG -- command...: one timed run; sets w r s c (wall, RSS KiB, status, CPU).
run_once() {
  local log=$1
  shift 2
  "$bin/measure" "$work/.m" "$@" >"$log" 2>&1 || true
  read -r w r s c <"$work/.m"
}

row() {  # deck label size_bytes wall rss status cpu baseline_wall
  awk -v d="$1" -v l="$2" -v sz="$3" -v w="$4" -v r="$5" -v s="$6" -v c="$7" -v b="$8" 'BEGIN{
      st = (s == 0) ? "" : " EXIT " s;
      printf "%-6s %-24s %8.1f %8.3f %8.3f %8.1f %8.2f %6.2f%s\n", d, l, sz/1e6, w, c, sz/1e6/w, r/1024, w/b, st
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
less() { awk -v a="$1" -v b="$2" 'BEGIN{exit !(a<b)}'; }

declare -A sums
memory_rows=()

echo
echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')  repeat=$repeat  elements=$elements" | tee -a "$results"
printf '%-6s %-24s %8s %8s %8s %8s %8s %6s\n' deck run "size MB" "wall s" "cpu s" "MB/s" "RSS MB" "ratio" | tee -a "$results"

for deck in "${decks[@]}"; do
  dat="$work/$deck.dat"
  size=$(stat -c %s "$dat")
  nodes=$(sed -n 2p "$dat" | tr ',' ' ' | awk '{print $1}')
  cd "$work"
  mapfile -t rows < <(rows_of "$deck" "$nodes")
  model="$work/$deck.qst"

  # An untimed run first: it reads the deck into the page cache and makes the
  # model file whose size the baseline writes.
  IFS='|' read -r _ _ a0 <<<"${rows[0]}"
  read -r -a args <<<"$a0"
  "$pngen" "${args[@]}" "$dat" >/dev/null 2>&1 </dev/null || true
  msize=$(stat -c %s "$model" 2>/dev/null || echo 0)
  first_model="$work/$deck.first.qst"
  cp "$model" "$first_model" 2>/dev/null || true

  declare -A bw bc br bs
  for ((i = 0; i < repeat; i++)); do
    for ((k = -1; k < ${#rows[@]}; k++)); do
      if [ "$k" = -1 ]; then
        key=baseline
        run_once "$work/$deck.baseline.log" -- "$bin/baseline" "$dat" -o "$work/$deck.base.bin" --bytes "$msize"
      else
        IFS='|' read -r label kind a <<<"${rows[$k]}"
        key=$label
        a=${a//\{model\}/$first_model}
        a=${a//\{vtu\}/$work/$deck.vtu}
        a=${a//\{html\}/$work/$deck.html}
        read -r -a args <<<"$a"
        log="$work/$deck.${label// /_}.log"
        case $kind in
          pngen) run_once "$log" -- "$pngen" "${args[@]}" "$dat" ;;
          pnmodel) run_once "$log" -- "$pnmodel" "${args[@]}" ;;
          pnmodel2) run_once "$log" -- taskset -c "$two_cpus" "$pnmodel" "${args[@]}" ;;
          pnmodel1) run_once "$log" -- taskset -c "${two_cpus%%,*}" "$pnmodel" "${args[@]}" ;;
        esac
        if [ "$kind" = pngen ] && [ "$i" = 0 ]; then
          check_log "$log"
          cp "$model" "$work/$deck.${label// /_}.qst"
          sums["$deck$tag-${label// /_}"]=$(sum_of "$model")
        fi
      fi
      if [ -z "${bw[$key]:-}" ] || less "$w" "${bw[$key]}"; then bw[$key]=$w; fi
      if [ -z "${bc[$key]:-}" ] || less "$c" "${bc[$key]}"; then bc[$key]=$c; fi
      if [ -z "${br[$key]:-}" ] || [ "$r" -gt "${br[$key]}" ]; then br[$key]=$r; fi
      if [ "$s" != 0 ]; then bs[$key]=$s; fi
    done
  done
  base=${bw[baseline]}
  [ "$deck" = l1m ] && l1m_base=$base
  row "$deck" baseline "$size" "$base" "${br[baseline]}" "${bs[baseline]:-0}" "${bc[baseline]}" "$base"
  for r0 in "${rows[@]}"; do
    IFS='|' read -r label _ _ <<<"$r0"
    row "$deck" "$label" "$size" "${bw[$label]}" "${br[$label]}" "${bs[$label]:-0}" "${bc[$label]}" "$base"
  done
  # VTK's XML reader on the binary .vtu, timed inside Python (best of 3), where Python's vtk is there.
  if [ -f "$work/$deck.vtu" ] && /usr/bin/python3 -c 'import vtk' >/dev/null 2>&1; then
    t=$(/usr/bin/python3 "$here/vtu_read.py" "$work/$deck.vtu")
    row "$deck" "VTK XML reader, .vtu" "$size" "$t" 0 0 "$t" "$base"
  fi
  if [ "$deck" = l1m ] && [ -n "${bw[pnmodel lint]:-}" ]; then
    lint_ratio=$(awk -v a="${bw[pnmodel lint]}" -v b="${bw[pnmodel check]}" 'BEGIN{printf "%.2f", a/b}')
  fi
  if [ -n "${bw[pnmodel lint, 2 CPUs]:-}" ]; then
    lint2_ratio=$(awk -v a="${bw[pnmodel lint, 2 CPUs]}" -v b="$base" 'BEGIN{printf "%.2f", a/b}')
    html2_ratio=$(awk -v a="${bw[pnmodel html, 2 CPUs]}" -v b="${bw[pnmodel vtk, 2 CPUs]}" 'BEGIN{printf "%.2f", a/b}')
  fi
  if [ -n "${bw[pnmodel lint, 1 CPU]:-}" ]; then
    groups_ratio=$(awk -v a="${bw[pnmodel lint]}" -v b="${bw[pnmodel lint, 1 CPU]}" 'BEGIN{printf "%.2f", a/b}')
  fi
  if [ -n "${bw[LONG --explain=1000-1010]:-}" ]; then
    explain_ratio=$(awk -v a="${bw[LONG --explain=1000-1010]}" -v b="${bw[LONG]}" 'BEGIN{printf "%.2f", a/b}')
  fi
  for m in "LONG --memory=1G"; do
    [ -n "${bw[$m]:-}" ] || continue
    memory_rows+=("$(awk -v d="$deck" -v a="${bw[$m]}" -v b="${bw[LONG]}" -v ra="${br[$m]}" -v rb="${br[LONG]}" \
      'BEGIN{printf "%s: --memory=1G takes %.2f x the time and %.2f x the peak memory of the standard buffer", d, a/b, ra/rb}')")
  done
  unset bw bc br bs
  rm -f "$work/$deck.base.bin" "$work/$deck.vtu" "$work/$deck.vtu.ascii.vtu" "$work/$deck.vtu.2.vtu" "$work/$deck.html"
done

echo | tee -a "$results"
echo "== model files" | tee -a "$results"
for deck in "${decks[@]}"; do
  a="$work/$deck.LONG.qst"
  for other in LONG_whole_buffer LONG_--memory=1G LONG_--explain=1000-1010; do
    b="$work/$deck.$other.qst"
    [ -f "$a" ] && [ -f "$b" ] || continue
    if cmp -s "$a" "$b"; then
      echo "$deck: standard buffer and ${other//_/ } model files identical ($(stat -c %s "$a") bytes)" | tee -a "$results"
    else
      echo "$deck: standard buffer and ${other//_/ } model files DIFFER" | tee -a "$results"
      fail=1
    fi
  done
done
if cmp -s "$work/s27k.SHORT.qst" "$work/s27k.LONG.qst"; then
  echo "s27k: SHORT and LONG model files are the same bytes: a switch is being ignored" | tee -a "$results"
  fail=1
fi

# pnmodel on the 1M-brick model file: the model checks (lint), whose time is
# meant to stay within 3 x that of the structure walk (check).
if [ -n "${lint_ratio:-}" ]; then
  echo | tee -a "$results"
  echo "l1m: pnmodel lint takes $lint_ratio x the time of pnmodel check (at most 3 is the aim)" | tee -a "$results"
  grep -q '^summary of .*: 0 errors, 0 warnings' "$work/l1m.pnmodel_lint.log" || {
    echo "        ^ lint reports findings on the generated model, see $work/l1m.pnmodel_lint.log" | tee -a "$results"
    fail=1
  }
fi

# The threaded commands on two CPUs: lint against the baseline's time on the
# deck, the page against the binary VTK export of the same model.
if [ -n "${lint2_ratio:-}" ]; then
  echo "l1m, 2 CPUs ($two_cpus): pnmodel lint takes $lint2_ratio x the baseline's time on the deck (at most 0.25 is the aim)" | tee -a "$results"
  echo "l1m, 2 CPUs ($two_cpus): pnmodel html takes $html2_ratio x the time of pnmodel vtk (at most 1.2 is the aim)" | tee -a "$results"
fi
if [ -n "${groups_ratio:-}" ]; then
  echo "g10k: pnmodel lint on all CPUs takes $groups_ratio x its time on one" | tee -a "$results"
fi
if [ -n "${explain_ratio:-}" ]; then
  echo "l1m: --explain=1000-1010 takes $explain_ratio x the time of the run without it" | tee -a "$results"
fi
for line in "${memory_rows[@]}"; do echo "$line" | tee -a "$results"; done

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
