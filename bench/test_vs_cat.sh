#!/usr/bin/env bash
# test_vs_cat.sh: the wall time of the whole `morvex -t` process on a full ten-volume archive
# against `cat` of the same ten volumes, which reads the same bytes and does nothing with them:
# the median and range of the ratios of interleaved pairs, with `morvex -v` (start-up, banner
# and exit alone) timed beside them.
#
#   bench/test_vs_cat.sh [PROGRAMS_DIR]
#
# PROGRAMS_DIR holds morvex and morvex-pack (default build/static, the statically linked ones).
# The corpus is MORVEX_CORPUS, else the small one of the source tree, bench/corpus/ (see
# ten_volume_archive.sh). PAIRS (default 41) sets the number of pairs; CORE, when set, pins the
# script, and so every run, to that processor (the script runs again under taskset, so that
# taskset's own start-up is not timed with each command). Target: the ratio at most 1.5.
set -euo pipefail
if [ -n "${CORE:-}" ] && [ -z "${MORVEX_PINNED:-}" ]; then
  MORVEX_PINNED=1 exec taskset -c "$CORE" bash "$0" "$@"
fi
root=$(cd "$(dirname "$0")/.." && pwd)
programs=$(cd "${1:-$root/build/static}" && pwd)
corpus=${MORVEX_CORPUS:-$root/bench/corpus}
pairs=${PAIRS:-41}
for tool in "$programs/morvex" "$programs/morvex-pack"; do
  [ -x "$tool" ] || { echo "test_vs_cat.sh: $tool is not built" >&2; exit 1; }
done
[ -d "$corpus/zx" ] || { echo "test_vs_cat.sh: no corpus at $corpus/zx" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# shellcheck source=bench/ten_volume_archive.sh
source "$root/bench/ten_volume_archive.sh"
packed=$(cat "${volumes[@]}" | wc -c)
echo "archive: $entries entries of 65280 bytes in ${#volumes[@]} volumes, $packed bytes"
morvex_passes

ratios=()
morvexTimes=()
catTimes=()
startTimes=()
for ((pair = 0; pair < pairs; ++pair)); do
  if ((pair % 2 == 0)); then
    m=$(seconds "$programs/morvex" -t GAMES)
    c=$(seconds cat "${volumes[@]}")
  else
    c=$(seconds cat "${volumes[@]}")
    m=$(seconds "$programs/morvex" -t GAMES)
  fi
  startTimes+=("$(seconds "$programs/morvex" -v)")
  morvexTimes+=("$m")
  catTimes+=("$c")
  ratios+=("$(echo "$m / $c" | bc -l)")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
least() { printf '%s\n' "$@" | sort -g | head -1; }
most() { printf '%s\n' "$@" | sort -g | tail -1; }
ms() { echo "$1 * 1000" | bc -l; }
printf 'morvex -t: %.2f ms   cat: %.2f ms   morvex -v: %.2f ms   (medians of %d interleaved pairs)\n' \
  "$(ms "$(median "${morvexTimes[@]}")")" "$(ms "$(median "${catTimes[@]}")")" \
  "$(ms "$(median "${startTimes[@]}")")" "$pairs"
printf 'ratio morvex -t / cat: %.3f (median of the pairs; range %.3f-%.3f)\n' \
  "$(median "${ratios[@]}")" "$(least "${ratios[@]}")" "$(most "${ratios[@]}")"
