#!/usr/bin/env bash
# Static analysis: clang-tidy-14 with the checks of .clang-tidy (all errors) over every file of
# the source tree that the default build compiles, as compile_commands.json lists them, one
# process per core. The test files get every check but the path-sensitive analyzer's, which
# would take four fifths of the step's time on GoogleTest's expansions and test nothing that
# ships. Any finding fails the step.
set -euo pipefail
cd "$(dirname "$0")/../.."
top=$(pwd)

tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
[ -n "$tidy" ] || { echo "clang-tidy-14 not found (Debian package clang-tidy-14)"; exit 1; }

cmake --preset default >/dev/null
database=build/default/compile_commands.json

# CMake writes one `"file": "..."` line per translation unit; sources built from outside the tree
# (GoogleTest built from its sources) are not ours to check.
files=$(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$database" | grep "^$top/" |
  grep -v "^$top/build/" | sort -u)
count=$(echo "$files" | wc -l)
jobs=$(nproc 2>/dev/null || echo 2)
echo "clang-tidy: $count files, $jobs at once ($("$tidy" --version | grep -o 'version [0-9.]*'))"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
tests='(_test\.cc|/tests/.*\.cc|/fuzz/replay_main\.cc)$'
status=0
echo "$files" | { grep -v -E "$tests" || true; } |
  xargs -r -P "$jobs" -n 1 "$tidy" -p build/default --quiet >"$log" 2>&1 || status=$?
echo "$files" | { grep -E "$tests" || true; } |
  xargs -r -P "$jobs" -n 1 "$tidy" -p build/default --quiet --checks='-clang-analyzer-*' \
    >>"$log" 2>&1 || status=$?
# clang-tidy reports how many warnings it suppressed in system headers on standard error; only
# the findings matter.
grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Use -system-headers' \
  "$log" || true
if [ "$status" != 0 ]; then
  echo "clang-tidy found problems (exit status $status)"
  exit 1
fi
echo "clang-tidy: no finding"
