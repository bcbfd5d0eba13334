#!/bin/sh
# The main job on the bundled sample archive: list it, test it and extract it, in a fresh
# temporary directory (never in the source tree); then a round trip through morvex-pack.
set -e
build=${1:-build/release}
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/$build"
work=$(mktemp -d "${TMPDIR:-/tmp}/morvex-demo-XXXXXX")
cd "$work"
if ! ls "$top"/examples/SAMPLE.* >/dev/null 2>&1; then
  echo "\$ morvex"
  "$bin/morvex" || true
  exit 0
fi
cp "$top"/examples/SAMPLE.* .

run() {
  echo
  echo "\$ $*" | sed "s|$bin/||g"
  "$@"
}

run ls SAMPLE.*
run "$bin/morvex" -v SAMPLE
run "$bin/morvex" -t SAMPLE
mkdir files
cd files
run "$bin/morvex" ../SAMPLE
run ls -l
cd ..
echo
echo "The extracted Hobeta files are in $work/files"

# The same files as disk images for emulators.
run "$bin/morvex-image" -v SAMPLE.trd SAMPLE
run "$bin/morvex-image" -v SAMPLE.scl SAMPLE
run ls -l SAMPLE.trd SAMPLE.scl
echo
echo "The disk images are $work/SAMPLE.trd and $work/SAMPLE.scl"

# A round trip: the extracted files packed again with morvex-pack, the new archive tested and
# extracted, and every file compared with the first extraction.
mkdir again
cd again
run "$bin/morvex-pack" AGAIN ../files/*
run "$bin/morvex" -t AGAIN
mkdir files
cd files
run "$bin/morvex" ../AGAIN
for file in *; do cmp "$file" "../../files/$file"; done
echo
echo "The files extracted from AGAIN are the same as those from SAMPLE, byte for byte."
