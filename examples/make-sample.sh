#!/bin/sh
# Makes the sample archive examples/SAMPLE.$Z with morvex-pack out of files under tests/data/zx/
# (their origin is in tests/data/SOURCES.md): a BASIC program, a machine-code block, a screen and
# two texts, each with the TR-DOS values it would have on a disk.
set -e
build=${1:-build/release}
top=$(cd "$(dirname "$0")/.." && pwd)
data=$top/tests/data/zx
work=$(mktemp -d "${TMPDIR:-/tmp}/morvex-sample-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
# A TR-DOS BASIC file: the program, then 0x80 0xAA and its autostart line, 9000.
cat "$data/basic-come3.bas" >COME3
printf '\200\252\050\043' >>COME3
cp "$data/code-memoedit4.bin" MEMOEDIT
cp "$data/screen-navidad.scr" NAVIDAD
cp "$data/text-sped52.txt" SPED52
cp "$data/text-realdebug.txt" REALDEBG
"$top/$build/morvex-pack" -n SAMPLE SAMPLE -t B COME3 -t C -s 59891 MEMOEDIT -s 16384 NAVIDAD \
  -s 32768 SPED52 REALDEBG
cp 'SAMPLE.$Z' "$top/examples/"
