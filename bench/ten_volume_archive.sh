# ten_volume_archive.sh: sourced by the benchmarks that time a whole run of morvex on a full
# ten-volume archive. In the current folder, cuts the zx/ files of $corpus, end to end and
# repeated, into raw files of 65280 bytes and packs as many as fill ten volumes with
# $programs/morvex-pack into GAMES.$Z0 to GAMES.$Z9; sets `entries` (the parts packed) and
# `volumes` (the volume names), and gives the timing scripts `seconds` and `morvex_passes`.
for _ in $(seq 8); do cat "$corpus"/zx/*; done > corpus.bin
split -b 65280 -d -a 2 corpus.bin part
# Packs the first $1 parts into GAMES; prints the number of volumes, 0 when it did not fit.
pack() {
  rm -f GAMES.\$Z*
  local inputs=()
  for ((n = 0; n < $1; ++n)); do inputs+=("$(printf 'part%02d' "$n")"); done
  if "$programs/morvex-pack" GAMES "${inputs[@]}" > /dev/null 2>&1; then
    ls GAMES.\$Z? | wc -l
  else
    echo 0
  fi
}
entries=24
count=$(pack $entries)
# Grow the archive part by part until it fills ten volumes, or shrink it when it overflowed.
while [ "$count" != 10 ]; do
  if [ "$count" = 0 ]; then entries=$((entries - 1)); else entries=$((entries + 1)); fi
  if [ "$entries" -lt 1 ] || [ ! -e "$(printf 'part%02d' "$entries")" ]; then
    echo "${0##*/}: the corpus does not fill ten volumes" >&2
    exit 1
  fi
  count=$(pack $entries)
done
volumes=(GAMES.\$Z?)

# Fails the script unless `morvex -t GAMES` passes every entry: a time means nothing before that.
morvex_passes() {
  "$programs/morvex" -t GAMES > morvex.out
  if [ "$(grep -c '   OK$' morvex.out)" != "$entries" ]; then
    echo "${0##*/}: morvex -t did not pass every entry" >&2
    exit 1
  fi
}

# Seconds of one run of the command, from bash's clock.
seconds() {
  local start=$EPOCHREALTIME
  "$@" > /dev/null
  local end=$EPOCHREALTIME
  echo "$end - $start" | bc -l
}
