#!/usr/bin/env bash
# Fuzzing: builds the libFuzzer targets under AddressSanitizer and UndefinedBehaviorSanitizer and
# runs each from its seeds for a bounded time, all at once. Any finding fails the step; the input
# is kept under build/fuzz/findings/ (add it to fuzz/regressions/<target>/ with the fix).
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${MORVEX_FUZZ_SECONDS:-60}
cmake --preset fuzz
cmake --build --preset fuzz

targets=$(sed -n 's/^set(MORVEX_FUZZ_TARGETS \(.*\))$/\1/p' fuzz/targets.cmake)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings=build/fuzz/findings
rm -rf "$findings"
mkdir -p "$findings"

for target in $targets; do
  mkdir -p "$work/$target"
  (
    status=0
    build/fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/$target-" \
      "$work/$target" fuzz/corpus/"$target" >"$work/$target.log" 2>&1 || status=$?
    echo "$status" >"$work/$target.status"
  ) &
done
wait

failed=0
for target in $targets; do
  status=$(cat "$work/$target.status")
  echo "-- $target (exit status $status)"
  # libFuzzer's last status line carries the coverage reached: cov (edges) and ft (features).
  grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$target.log" || true
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' \
    "$work/$target.log" || true
  if [ "$status" != 0 ]; then
    failed=1
    echo "FINDING in $target:"
    tail -n 60 "$work/$target.log"
  fi
done
ls "$findings"
[ "$failed" = 0 ] || { echo "fuzzing found a fault"; exit 1; }
echo "fuzzing: no finding"
