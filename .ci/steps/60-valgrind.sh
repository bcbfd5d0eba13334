#!/usr/bin/env bash
# Memory checking: the morvex binary of the plain (unsanitized) debug build under valgrind
# memcheck, over good and broken archives in list, test and extract mode and over the runs that
# end early; the fuzz replays, which drive whole runs from memory; and the CLI tests with the
# programs they run. Any error or leak fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
top=$(pwd)

cmake --preset default >/dev/null
cmake --build --preset default
build=$top/build/default
morvex=$build/morvex

work=$(mktemp -d)
trap 'chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
"$build/tests/morvex_fuzz_seeds" "$top" archives "$work/archives"

runs=0
failed=0
# check WHAT EXPECTED-STATUS DIR COMMAND...: runs COMMAND in DIR under memcheck; with
# file_limit set, under that file size limit (in blocks of 1024 bytes) as on a full disk.
file_limit=
check() {
  local what=$1 expected=$2 dir=$3
  shift 3
  local log=$work/valgrind-$runs.log status=0
  (
    cd "$dir"
    # The signal that the limit raises is left at its default: morvex must cope with it.
    if [ -n "$file_limit" ]; then ulimit -f "$file_limit"; fi
    exec valgrind -q --vgdb=no --error-exitcode=99 --leak-check=full \
      --errors-for-leak-kinds=definite,indirect --log-file="$log" "$@" >"$log.out"
  ) || status=$?
  runs=$((runs + 1))
  if [ "$status" != "$expected" ]; then
    failed=1
    echo "FAILED: $what: exit status $status, expected $expected"
    cat "$log"
    tail -n 5 "$log.out"
  fi
}

# fresh DIR ARCHIVE: a new directory holding a copy of the archive's volumes.
fresh() {
  rm -rf "$1"
  mkdir -p "$1"
  cp "$work/archives/$2"/* "$1"/
}

declare -A expected=([mixed]=0 [small]=0 [volumes]=0 [oversized]=0 [missing]=4 [truncated]=3)
# The sample archive of examples/, when there is one.
[ -d "$work/archives/sample" ] && expected[sample]=0
for archive in "${!expected[@]}"; do
  for option in -v -t ""; do
    run=$work/run/$archive$option
    fresh "$run" "$archive"
    check "$archive ${option:-extract}" "${expected[$archive]}" "$run" "$morvex" $option GAME
  done
done

# The runs that end early: usage, no archive, a name too long, a broken volume header.
mkdir -p "$work/empty"
check "usage" 255 "$work/empty" "$morvex"
check "no archive" 1 "$work/empty" "$morvex" -t NONE
check "name too long" 1 "$work/empty" "$morvex" "$(printf 'N%.0s' $(seq 300))"
fresh "$work/broken" small
printf '\001' | dd of="$work/broken/GAME.\$Z" bs=1 seek=15 conv=notrunc status=none
check "bad checksum" 2 "$work/broken" "$morvex" -t GAME

# Extraction that cannot finish: a directory in the way, and a full disk (file size limit).
fresh "$work/in-the-way" small
mkdir "$work/in-the-way/SHORT.\$T"
check "directory in the way" 8 "$work/in-the-way" "$morvex" GAME
fresh "$work/full" mixed
file_limit=4
check "full disk" 8 "$work/full" "$morvex" GAME
file_limit=
# Whatever was written before the disk filled is whole: 17 + 256 x sectors bytes.
for file in "$work/full"/*; do
  case $file in */GAME.*) continue ;; esac
  size=$(stat -c %s "$file")
  if [ $(((size - 17) % 256)) != 0 ]; then
    failed=1
    echo "FAILED: full disk left a partial file: $file ($size bytes)"
  fi
done

# The fuzz replays: every seed and regression through whole runs, the decoder and the encoder.
targets=$(sed -n 's/^set(MORVEX_FUZZ_TARGETS \(.*\))$/\1/p' fuzz/targets.cmake)
for target in $targets; do
  check "$target replay" 0 "$top" "$build/tests/${target}_replay" "fuzz/corpus/$target" \
    "fuzz/regressions/$target"
done

# The CLI tests, with every program they start traced as well (a child's error makes it exit
# with 99, which its test sees as a wrong exit status; the logs say more). The tests' own helpers
# (sh, chmod, rm) are left untraced.
mkdir -p "$work/cli-logs"
cli_status=0
valgrind -q --vgdb=no --trace-children=yes --trace-children-skip='/bin/*,/usr/bin/*,*/sh' \
  --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  --log-file="$work/cli-logs/%p.log" "$build/tests/morvex_tests" \
  --gtest_filter='MorvexProgram.*:MorvexImageProgram.*:PackProgram.*' >"$work/cli.out" 2>&1 || cli_status=$?
runs=$((runs + $(find "$work/cli-logs" -name '*.log' | wc -l)))
if [ "$cli_status" != 0 ] || [ -n "$(find "$work/cli-logs" -name '*.log' -size +0)" ]; then
  failed=1
  echo "FAILED: the CLI tests under valgrind (exit status $cli_status)"
  tail -n 30 "$work/cli.out"
  find "$work/cli-logs" -name '*.log' -size +0 -exec cat {} +
fi

[ "$failed" = 0 ] || { echo "valgrind found errors"; exit 1; }
echo "valgrind: $runs runs, no memory error and no leak"
