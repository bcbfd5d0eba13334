#!/bin/sh
# Makes the sample archive examples/SAMPLE.$Z0 and SAMPLE.$Z1 with morvex-pack out of real
# ZX Spectrum files of the sample corpus (see the corpus's SOURCES.md for their origin): BASIC
# programs, machine code, a screen and texts, each with the TR-DOS values it would have on a
# disk. The archive needs two volumes and holds entries of every kind morvex reads: stored, and
# imploded in the binary, short-text and long-text table sets.
#   usage: examples/make-sample.sh [BUILD-DIR] [CORPUS-DIR]
set -e
build=${1:-build/release}
top=$(cd "$(dirname "$0")/.." && pwd)
corpus=${2:-${MORVEX_CORPUS:-$top/../shared/corpus}}/zx
work=$(mktemp -d "${TMPDIR:-/tmp}/morvex-sample-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# A TR-DOS BASIC file is the program followed by 0x80 0xAA and its autostart line.
basic() {  # basic NAME SOURCE LINE
  cp "$corpus/$2" "$1"
  printf "\\200\\252\\$(printf %03o $(($3 % 256)))\\$(printf %03o $(($3 / 256)))" >>"$1"
}
basic COME3 basic-come3.bas 9000
basic EDITOR2 basic-editor2.bas 1
basic PAINTER basic-thepainter47.bas 1
basic LINER49 basic-theliner49.bas 9910
cp "$corpus/code-opense-rom.bin" OPENSE
head -c 256 "$corpus/code-opense-rom.bin" >ROMSTART  # too short to shrink: stored
cp "$corpus/code-sped52.bin" SPED52
cp "$corpus/code-cursordraw.bin" CURSOR
cp "$corpus/code-memoedit4.bin" MEMOEDIT
cp "$corpus/screen-navidad.scr" NAVIDAD
cp "$corpus/text-license-gpl3.txt" GPL3
cp "$corpus/text-readme-sped52-en.txt" README
cp "$corpus/text-realdebug.txt" REALDEBG

"$top/$build/morvex-pack" -n SAMPLE SAMPLE \
  -t B COME3 EDITOR2 PAINTER LINER49 \
  -t C -s 0 OPENSE ROMSTART -s 49152 SPED52 -s 58068 CURSOR -s 59891 MEMOEDIT \
  -s 16384 NAVIDAD -s 32768 GPL3 README REALDEBG
rm -f "$top"/examples/SAMPLE.'$Z'*
cp SAMPLE.'$Z'* "$top/examples/"
