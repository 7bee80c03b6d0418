#!/bin/sh
# The manual pages as man shows them: rendered by groff (man -l runs the
# same), they must keep every word apart and every example as written.
#   man_pages_test.sh SOURCE_DIR
# For each page of man/:
# - groff gives no warning;
# - every word of the rendered text is a word of the source (two words that
#   run together, as after a macro that takes the rest of its line, make a
#   word the source does not have);
# - no sentence runs into the next ("none.Every") unless the source has it so;
# - every command of EXAMPLES comes out as the source spells it, quotes and
#   all.
# Hyphenation is off (-rHY=0), so that no word is split at a line's end.
set -u
src=${1:?usage: man_pages_test.sh SOURCE_DIR}
export LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() {
  echo "FAIL: $*"
  fail=1
}
# The words of a roff source with its font and character escapes undone.
plain() {
  sed -e 's/\\f[BIRP]//g' -e 's/\\(dq/"/g' -e "s/\\\\(aq/'/g" -e 's/\\-/-/g' -e 's/\\e/\\/g' "$1"
}
for page in "$src"/man/*.1; do
  name=$(basename "$page")
  if ! groff -man -Tutf8 -rHY=0 -ww -z "$page" 2>"$work/warnings" || [ -s "$work/warnings" ]; then
    bad "$name: groff warns:"
    cat "$work/warnings"
  fi
  groff -man -Tutf8 -rHY=0 -P-cbou "$page" >"$work/out" 2>/dev/null
  plain "$page" >"$work/src"
  # The page's running heads are made by the macros, and the macros that
  # alternate fonts (.BR, .IR, ...) join their arguments: those words are
  # allowed too, from a macro of up to six arguments (more are text that
  # has been put on the macro's line).
  {
    grep -oE '[A-Za-z]+' "$work/src"
    printf 'General\nCommands\nManual\n'
    awk '/^\.(BR|BI|IB|IR|RB|RI) / { line = substr($0, 5); out = ""; n = 0
           while (length(line) > 0) {
             n++
             sub(/^ +/, "", line)
             if (substr(line, 1, 1) == "\"") { line = substr(line, 2); i = index(line, "\"")
               if (i == 0) i = length(line) + 1
               out = out substr(line, 1, i - 1); line = substr(line, i + 1) }
             else { i = index(line, " "); if (i == 0) i = length(line) + 1
               out = out substr(line, 1, i - 1); line = substr(line, i) } }
           if (n <= 6) print out }' "$work/src" | grep -oE '[A-Za-z]+'
  } | sort -u >"$work/src.words"
  grep -oE '[A-Za-z]+' "$work/out" | sort -u >"$work/out.words"
  joined=$(comm -13 "$work/src.words" "$work/out.words")
  if [ -n "$joined" ]; then
    bad "$name: words that the source does not have (run together?):" $joined
    grep -nwF "$(echo "$joined" | head -n 1)" "$work/out" | head -n 3
  fi
  grep -oE '[a-z][.;:][A-Z][a-z]*' "$work/out" | sort -u >"$work/joins"
  while read -r join; do
    grep -qF "$join" "$work/src" || bad "$name: a sentence runs into the next: $join"
  done <"$work/joins"
  awk '/^\.SH/ { ex = ($0 ~ /EXAMPLES/); next } ex && /^\.B / { print substr($0, 4) }' "$work/src" >"$work/examples"
  while IFS= read -r cmd; do
    sed 's/^ *//; s/ *$//' "$work/out" | grep -qxF "$cmd" || {
      bad "$name: the example"
      echo "    $cmd"
      echo "  comes out as"
      sed 's/^ *//' "$work/out" | grep -F "$(echo "$cmd" | cut -c1-20)" | head -n 1 | sed 's/^/    /'
    }
  done <"$work/examples"
  [ -s "$work/examples" ] || [ "$name" = pngen.1 ] || bad "$name: no examples found"
done
[ "$fail" = 0 ] && echo "ok"
exit "$fail"
