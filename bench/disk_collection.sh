#!/usr/bin/env bash
# disk_collection.sh: a collection of TR-DOS disk images shaped like the large public ones (three
# .scl containers to each .trd image, a quarter of the .trd images cut after their last used
# track, one Hobeta file to about six images, one image in ten carrying a Kelpa archive), made
# with the built programs, then scanned by morvex-scan with one worker and with N: images per
# second and MB/s for each.
#
#   bench/disk_collection.sh [PROGRAMS] [IMAGES] [JOBS]
#
# PROGRAMS is the folder of the built programs (default build/release), IMAGES the number of
# images (default 300), JOBS the workers of the second scan (default: the processors). The
# collection goes to a temporary folder (TMPDIR), which is checked for room first and removed at
# the end. Every figure is for that machine at that moment: run it on a quiet one, more than once.
set -euo pipefail

programs=$(cd "${1:-build/release}" && pwd)
images=${2:-300}
jobs=${3:-$(nproc)}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
corpus=${MORVEX_CORPUS:-$source_dir/bench/corpus}
for program in morvex morvex-pack morvex-image morvex-scan; do
  if [ ! -x "$programs/$program" ]; then
    echo "disk_collection.sh: no $program in $programs (build it first)" >&2
    exit 2
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# At most a full disk (640 KB) an image, the base files besides: refuse before writing any.
needed=$(( (images + 20) * 655360 ))
available=$(df --output=avail -B1 "$work" | tail -1 | tr -d ' ')
if [ "$available" -lt "$needed" ]; then
  echo "disk_collection.sh: $images images need about $((needed / 1048576)) MB;" \
       "$((available / 1048576)) MB are free under $work" >&2
  exit 2
fi

# The base files: the corpus's files as Hobeta files (from an archive packed and unpacked), two
# archives, and images of each kind with files and with an archive.
mkdir "$work/base" "$work/coll"
cd "$work/base"
mapfile -t sources < <(find "$corpus/zx" -type f | sort | head -12)
"$programs/morvex-pack" -q PLAIN "${sources[@]}" > /dev/null 2>&1
"$programs/morvex" PLAIN > /dev/null
rm -f 'PLAIN.$Z'
mapfile -t hobeta < <(ls -- *.\$* | sort)
"$programs/morvex-pack" -q GAMES "${sources[@]:0:6}" > /dev/null 2>&1
"$programs/morvex-image" -q plain.trd "${hobeta[@]:0:6}" > /dev/null
"$programs/morvex-image" -q plain.scl "${hobeta[@]:0:6}" > /dev/null
"$programs/morvex-image" -q other.scl "${hobeta[@]:6}" > /dev/null
"$programs/morvex-image" -q --as-is archive.trd 'GAMES.$Z' "${hobeta[0]}" > /dev/null
"$programs/morvex-image" -q --as-is archive.scl 'GAMES.$Z' "${hobeta[0]}" > /dev/null
# Cut after its last used track: the catalogue and the files, the rest of the disk left off.
used=$(( ( $(stat -c %s plain.scl) / 4096 + 2 ) * 4096 ))

for ((n = 0; n < images; ++n)); do
  name=$(printf '%s/coll/%04d' "$work" "$n")
  case $((n % 8)) in
    0 | 2 | 4) cp plain.scl "$name.scl" ;;
    6) cp other.scl "$name.scl" ;;
    1 | 5) cp plain.trd "$name.trd" ;;
    3) head -c "$used" plain.trd > "$name.trd" ;;  # a quarter of the .trd images
    7) if ((n % 16 == 7)); then cp archive.scl "$name.scl"; else cp archive.trd "$name.trd"; fi ;;
  esac
  # About one Hobeta file to six images.
  if ((n % 6 == 0)); then cp -- "${hobeta[$((n % ${#hobeta[@]}))]}" "$name.\$C"; fi
done
bytes=$(du -sb "$work/coll" | cut -f1)
files=$(find "$work/coll" -type f | wc -l)
disks=$(find "$work/coll" -type f \( -name '*.trd' -o -name '*.scl' \) | wc -l)

cd "$work"
# What the scan finds, once, as a check that it read the collection.
"$programs/morvex-scan" -j "$jobs" coll 2>/dev/null | tail -1 || true
echo "collection: $disks images and $((files - disks)) Hobeta files, $bytes bytes"
echo "processor: $(lscpu | sed -n 's/^Model name: *//p' | head -1)"
for workers in 1 "$jobs"; do
  # Once to warm the page cache, then timed.
  "$programs/morvex-scan" -q -j "$workers" coll > /dev/null 2>&1 || true
  start=$(date +%s.%N)
  "$programs/morvex-scan" -q -j "$workers" coll > /dev/null 2>&1 || true
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -v n="$disks" -v b="$bytes" -v j="$workers" 'BEGIN {
    t = e - s; printf "-j%-3d %.3f s  %.0f images/s  %.1f MB/s\n", j, t, n / t, b / t / 1e6 }'
done
