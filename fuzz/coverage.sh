#!/usr/bin/env bash
# Line coverage of src/ reached by the fuzz targets' saved inputs: builds the replays with clang's
# source-based coverage, replays fuzz/corpus/<target>/ and fuzz/regressions/<target>/ (and, for
# each further folder given, FOLDER/<target>/ too, e.g. the corpora a longer fuzzing run grew),
# and prints llvm-cov's summary for each target.
#   bash fuzz/coverage.sh [FOLDER...]
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
profdata=$(command -v llvm-profdata-14 || command -v llvm-profdata || true)
cov=$(command -v llvm-cov-14 || command -v llvm-cov || true)
if [ -z "$profdata" ] || [ -z "$cov" ]; then
  echo "llvm-profdata and llvm-cov are needed (Debian package llvm-14)"
  exit 1
fi

build=$top/build/coverage
flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
targets=$(sed -n 's/^set(MORVEX_FUZZ_TARGETS \(.*\))$/\1/p' fuzz/targets.cmake)
replays=()
for target in $targets; do replays+=("${target}_replay"); done
cmake --build "$build" --target "${replays[@]}" >/dev/null

for target in $targets; do
  folders=("fuzz/corpus/$target" "fuzz/regressions/$target")
  for extra in "$@"; do [ -d "$extra/$target" ] && folders+=("$extra/$target"); done
  rm -f "$build/$target".*.profraw
  LLVM_PROFILE_FILE="$build/$target.%p.profraw" "$build/tests/${target}_replay" "${folders[@]}" |
    tail -n 1
  "$profdata" merge -sparse "$build/$target".*.profraw -o "$build/$target.profdata"
  echo "-- $target: coverage of src/ (regions, functions, lines, branches)"
  "$cov" report "$build/tests/${target}_replay" -instr-profile="$build/$target.profdata" \
    -ignore-filename-regex='(fuzz|tests)/|_test\.cc$' "$top/src" | sed -n '1p;$p'
done
