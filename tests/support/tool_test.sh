#!/bin/sh
# Runs a test that needs programs beyond the compiler and CMake:
#   tool_test.sh [--need NAME]... PROGRAM [ARGUMENTS...]
# runs PROGRAM with the ARGUMENTS when it and every NAME are on the PATH, and
# otherwise prints a line naming what is missing and exits 77, which CTest
# counts as a skip. PNGEN_TEST_HIDE lists names (separated by spaces or
# commas, or "all") that the tests take as missing, as on a machine without
# them; a program is known by the last part of its path.
hidden() {
  for h in $(printf '%s' "${PNGEN_TEST_HIDE:-}" | tr ',' ' '); do
    if [ "$h" = all ] || [ "$h" = "$1" ]; then return 0; fi
  done
  return 1
}
need() {
  name=$(basename "$1")
  if hidden "$name"; then
    echo "skipped: no $name (hidden by PNGEN_TEST_HIDE)"
    exit 77
  fi
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "skipped: no $name ($1 not found)"
    exit 77
  fi
}
while [ "${1:-}" = --need ]; do
  need "$2"
  shift 2
done
need "$1"
exec "$@"
