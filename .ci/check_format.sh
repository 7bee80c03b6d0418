#!/usr/bin/env bash
# Every C++ file of the repository is laid out as .clang-format says.
# Prints the files that are not; status 1 if any is not.
#   .ci/check_format.sh [REPO_ROOT]
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2
command -v clang-format >/dev/null 2>&1 || { echo "clang-format is not installed"; exit 2; }
bad=0
while IFS= read -r f; do
  if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
    echo "$f: not formatted (clang-format -i $f)"; bad=1
  fi
done < <(git ls-files '*.cpp' '*.h')
[ "$bad" = 0 ] && echo "format: every C++ file is as .clang-format lays it out"
exit "$bad"
