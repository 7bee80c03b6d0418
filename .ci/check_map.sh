#!/usr/bin/env bash
# docs/ARCHITECTURE.md names every file under src/ on a line of its own,
#   - `src/FOLDER/FILE`: what it is
# taken from the file's opening comment. Prints each file that has no
# opening comment, each file the map leaves out and each file the map names
# that is gone; status 1 if there is any.
#   .ci/check_map.sh [REPO_ROOT]           the check
#   .ci/check_map.sh [REPO_ROOT] --lines   the map's line of every file, from its opening comment
set -u
root=.
lines=0
for a in "$@"; do
  case "$a" in
    --lines) lines=1 ;;
    *) root=$a ;;
  esac
done
[ "$root" = . ] && root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 2
map=docs/ARCHITECTURE.md

# The comment mark a file of this name opens with.
mark_of() {
  case "$1" in
    *.h | *.cpp | *.js) echo '//' ;;
    *.css) echo '/\*' ;;
    *.html) echo '<!--' ;;
    *) echo '#' ;;
  esac
}

# The opening comment's first sentence, on one line.
summary() {
  local mark
  mark=$(mark_of "$1")
  awk -v mark="^[[:space:]]*$mark" '
    NR == 1 && $0 !~ mark { exit }
    $0 !~ mark && $0 !~ /^[[:space:]]*\*/ { exit }
    { sub(mark, ""); sub(/^[[:space:]]*\*+\/?/, ""); sub(/-->.*/, ""); sub(/\*\/.*/, ""); gsub(/^[[:space:]]+|[[:space:]]+$/, "");
      text = text (text == "" ? "" : " ") $0 }
    END {
      n = match(text, /[.]( |$)/)
      if (n) text = substr(text, 1, n)
      print text
    }' "$1"
}

files=$(find src -type f | LC_ALL=C sort)
if [ "$lines" = 1 ]; then
  for f in $files; do echo "- \`$f\`: $(summary "$f")"; done
  exit 0
fi

bad=0
[ -f "$map" ] || { echo "$map is missing"; exit 1; }
named=$(grep -o '^- `src/[^`]*`' "$map" | sed 's/^- `//; s/`$//' | LC_ALL=C sort)
for f in $files; do
  if ! head -1 "$f" | grep -q "^[[:space:]]*$(mark_of "$f")"; then
    echo "$f: no opening comment (its first line is no $(mark_of "$f" | tr -d '\\') comment)"
    bad=1
  fi
done
while IFS= read -r f; do
  [ -n "$f" ] || continue
  echo "$f: not in $map (its line, from the opening comment: - \`$f\`: $(summary "$f"))"
  bad=1
done < <(LC_ALL=C comm -23 <(echo "$files") <(echo "$named"))
while IFS= read -r f; do
  [ -n "$f" ] || continue
  echo "$f: named in $map, but there is no such file"
  bad=1
done < <(LC_ALL=C comm -13 <(echo "$files") <(echo "$named" | LC_ALL=C uniq))
dups=$(echo "$named" | LC_ALL=C uniq -d)
[ -n "$dups" ] && { echo "named more than once in $map: $dups"; bad=1; }

[ "$bad" = 0 ] && echo "map: every file under src/ has its opening comment and its line in $map"
exit "$bad"
