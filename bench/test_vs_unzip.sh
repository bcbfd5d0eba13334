#!/usr/bin/env bash
# test_vs_unzip.sh: the wall time of `morvex -t` on a full ten-volume archive against `unzip -t`
# on a ZIP of the same packed streams (zip_of_archive), as the median of interleaved pairs, and
# morvex's peak resident memory.
#
#   bench/test_vs_unzip.sh [PROGRAMS_DIR [TOOLS_DIR]]
#
# PROGRAMS_DIR holds morvex and morvex-pack (default build/static, the statically linked ones);
# TOOLS_DIR holds zip_of_archive (default build/bench/bench). The corpus is MORVEX_CORPUS, else
# the small one of the source tree, bench/corpus/; its zx/ files, end to end and repeated, are cut into raw
# files of 65280 bytes, as many as fill ten volumes when packed. PAIRS (default 31) sets the number of pairs; CORE, when set, pins
# the script, and so every run, to that processor (the script runs again under taskset, so that
# taskset's own start-up is not timed with each command).
set -euo pipefail
if [ -n "${CORE:-}" ] && [ -z "${MORVEX_PINNED:-}" ]; then
  MORVEX_PINNED=1 exec taskset -c "$CORE" bash "$0" "$@"
fi
root=$(cd "$(dirname "$0")/.." && pwd)
programs=$(cd "${1:-$root/build/static}" && pwd)
tools=$(cd "${2:-$root/build/bench/bench}" && pwd)
corpus=${MORVEX_CORPUS:-$root/bench/corpus}
pairs=${PAIRS:-31}
for tool in "$programs/morvex" "$programs/morvex-pack" "$tools/zip_of_archive"; do
  [ -x "$tool" ] || { echo "test_vs_unzip.sh: $tool is not built" >&2; exit 1; }
done
command -v unzip >/dev/null || { echo "test_vs_unzip.sh: unzip is not installed" >&2; exit 1; }
[ -d "$corpus/zx" ] || { echo "test_vs_unzip.sh: no corpus at $corpus/zx" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# shellcheck source=bench/ten_volume_archive.sh
source "$root/bench/ten_volume_archive.sh"
"$tools/zip_of_archive" "${volumes[@]}" GAMES.zip
packed=$(cat "${volumes[@]}" | wc -c)
echo "archive: $entries entries of 65280 bytes in ${#volumes[@]} volumes, $packed bytes;" \
  "GAMES.zip: $(wc -c < GAMES.zip) bytes"

# Both must pass before their times mean anything.
morvex_passes
unzip -tq GAMES.zip > /dev/null

ratios=()
morvexTimes=()
unzipTimes=()
for ((pair = 0; pair < pairs; ++pair)); do
  if ((pair % 2 == 0)); then
    m=$(seconds "$programs/morvex" -t GAMES)
    u=$(seconds unzip -t GAMES.zip)
  else
    u=$(seconds unzip -t GAMES.zip)
    m=$(seconds "$programs/morvex" -t GAMES)
  fi
  morvexTimes+=("$m")
  unzipTimes+=("$u")
  ratios+=("$(echo "$m / $u" | bc -l)")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Without taskset, whose own start-up would count in the high-water mark.
rss=$( { /usr/bin/time -f %M "$programs/morvex" -t GAMES > /dev/null; } 2>&1 )
printf 'morvex -t: %.2f ms   unzip -t: %.2f ms   (medians of %d interleaved pairs)\n' \
  "$(echo "$(median "${morvexTimes[@]}") * 1000" | bc -l)" \
  "$(echo "$(median "${unzipTimes[@]}") * 1000" | bc -l)" "$pairs"
printf 'ratio morvex/unzip: %.3f (median of the pairs)\n' "$(median "${ratios[@]}")"
echo "morvex -t peak RSS: $rss KB"
