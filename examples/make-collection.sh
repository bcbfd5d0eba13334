#!/bin/sh
# Makes examples/collection/: the small files that the examples of the README and the manual
# pages name (archives, Hobeta files, images, a tape, raw files) and a collection coll/ for
# morvex-scan, one archive of it damaged and one image of the wrong size. Everything comes out
# of the sample archive (extracted with morvex, packed again with morvex-pack, put on images
# with morvex-image) and out of the test data's tape and raw files. The result is kept in the
# repository, so that the examples run as printed in a clone; this script says how it was made.
#   usage: examples/make-collection.sh [BUILD-DIR]
set -e
build=${1:-build/release}
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/$build"
out="$top/examples/collection"
work=$(mktemp -d "${TMPDIR:-/tmp}/morvex-collection-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

mkdir files
(cd files && "$bin/morvex" "$top/examples/SAMPLE" >/dev/null)
f=files
mkdir c c/coll c/coll/hob c/coll/disks c/coll/disks/broken
cd c

# Archives of a few files, and two whose volumes are the sample's files again.
"$bin/morvex-pack" -q GAMES "../$f/COME3.\$B" "../$f/NAVIDAD.\$C"
"$bin/morvex-pack" -q DEMO1 "../$f/README.\$C"
"$bin/morvex-pack" -q DEMO2 "../$f/SPED52.\$C"
"$bin/morvex-pack" -q -l BIGSET BIGSET ../$f/*
# Hobeta files, raw files and a tape.
cp "../$f/EDITOR2.\$B" 'boot.$B'
cp "../$f/ROMSTART.\$C" 'robot.$C'
cp "../$f/CURSOR.\$C" 'extra.$C'
cp "../$f/MEMOEDIT.\$C" 'myfile1.$C'
cp "../$f/REALDEBG.\$C" 'myfile1.$C0'
cp "../$f/COME3.\$B" 'COME3.$B'
cp "../$f/NAVIDAD.\$C" 'NAVIDAD.$C'
cp "../$f/README.\$C" 'README.$C'
head -c 2000 "$top/tests/data/zx/text-realdebug.txt" >copy.bin
cp "$top/tests/data/zx/tap-tmsim.tap" tape.tap
cp "$top/tests/data/zx/basic-come3.bas" prog.bas
cp "$top/tests/data/zx/basic-come3.bas" come3.bas
cp "$top/tests/data/zx/screen-navidad.scr" title.scr
cp "$top/tests/data/zx/screen-navidad.scr" screen.scr
cp "$top/tests/data/zx/screen-navidad.scr" navidad.scr
"$bin/morvex-image" -q old.trd "../$f/LINER49.\$B"
"$bin/morvex-image" -q disk1.trd "../$f/OPENSE.\$C"

# The collection: Hobeta archives, a set, a damaged archive, a lost later volume, images.
cd coll/hob
"$bin/morvex-pack" -q -l ALPHA ALPHA "../../../$f/PAINTER.\$B" "../../../$f/ROMSTART.\$C"
"$bin/morvex-pack" -q -l BIG BIG ../../../$f/*
cp 'ALPHA.$Z' 'BAD.$Z'
# The last byte of BAD's stream spoiled: its second entry fails its CRC check.
size=$(wc -c <'BAD.$Z')
length=$(od -An -tu2 -j11 -N2 'BAD.$Z' | tr -d ' ')
at=$((17 + length - 1))
byte=$(od -An -tu1 -j$at -N1 'BAD.$Z' | tr -d ' ')
{ head -c $at 'ALPHA.$Z'; printf "\\$(printf '%03o' $(((byte + 1) % 256)))"; tail -c $((size - at - 1)) 'ALPHA.$Z'; } >'BAD.$Z'
cp 'BIG.$Z1' 'LOST.$Z1'
cd ../disks
"$bin/morvex-image" -q --as-is games.trd '../hob/ALPHA.$Z'
"$bin/morvex-image" -q --as-is games.scl '../hob/ALPHA.$Z'
head -c 1000 games.trd >broken/short.trd
cd ../..

rm -rf "$out"
mkdir "$out"
cp -R . "$out/"
echo "made $(find "$out" -type f | wc -l) files in examples/collection"
