#!/bin/sh
# Makes the sample archive examples/SAMPLE.$Z0 and SAMPLE.$Z1 with morvex-pack out of real
# ZX Spectrum files of the sample corpus (see the corpus's SOURCES.md for their origin): BASIC
# programs, machine code, a screen and texts, each with the TR-DOS values it would have on a
# disk. The archive needs two volumes and holds entries of every kind morvex reads: stored, and
# imploded in the binary, short-text and long-text table sets.
#   usage: examples/make-sample.sh [BUILD-DIR] [CORPUS-DIR]
# Without a corpus (CORPUS-DIR or $MORVEX_CORPUS, a folder with zx/ in it; the corpus is not part
# of the repository), it makes the archive again out of the files the sample holds, extracted
# with morvex: the same bytes, which it checks.
set -e
build=${1:-build/release}
top=$(cd "$(dirname "$0")/.." && pwd)
corpus=${2:-${MORVEX_CORPUS:-}}
work=$(mktemp -d "${TMPDIR:-/tmp}/morvex-sample-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

if [ -z "$corpus" ] || [ ! -d "$corpus/zx" ]; then
  mkdir files
  (cd files && "$top/$build/morvex" "$top/examples/SAMPLE" >/dev/null)
  # In the archive's order, each with the TR-DOS values its Hobeta header carries.
  "$top/$build/morvex-pack" -q -l SAMPLE SAMPLE \
    files/'COME3.$B' files/'EDITOR2.$B' files/'PAINTER.$B' files/'LINER49.$B' \
    files/'OPENSE.$C' files/'ROMSTART.$C' files/'SPED52.$C' files/'CURSOR.$C' \
    files/'MEMOEDIT.$C' files/'NAVIDAD.$C' files/'GPL3.$C' files/'README.$C' files/'REALDEBG.$C'
  for volume in SAMPLE.'$Z'*; do
    cmp "$volume" "$top/examples/$volume"
  done
  echo "made SAMPLE.\$Z0 and SAMPLE.\$Z1 again from the files they hold: the same bytes"
  exit 0
fi
corpus=$corpus/zx

# The BASIC programs as a tape holds them; morvex-pack adds what TR-DOS keeps after a program:
# 0x80 0xAA and the autostart line that -a gives.
cp "$corpus/basic-come3.bas" COME3
cp "$corpus/basic-editor2.bas" EDITOR2
cp "$corpus/basic-thepainter47.bas" PAINTER
cp "$corpus/basic-theliner49.bas" LINER49
cp "$corpus/code-opense-rom.bin" OPENSE
head -c 256 "$corpus/code-opense-rom.bin" >ROMSTART  # too short to shrink: stored
cp "$corpus/code-sped52.bin" SPED52
cp "$corpus/code-cursordraw.bin" CURSOR
cp "$corpus/code-memoedit4.bin" MEMOEDIT
cp "$corpus/screen-navidad.scr" NAVIDAD
cp "$corpus/text-license-gpl3.txt" GPL3
cp "$corpus/text-readme-sped52-en.txt" README
cp "$corpus/text-realdebug.txt" REALDEBG

"$top/$build/morvex-pack" --label SAMPLE SAMPLE \
  -t B -a 9000 COME3 -a 1 EDITOR2 PAINTER -a 9910 LINER49 \
  -t C -s 0 OPENSE ROMSTART -s 49152 SPED52 -s 58068 CURSOR -s 59891 MEMOEDIT \
  -s 16384 NAVIDAD -s 32768 GPL3 README REALDEBG
rm -f "$top"/examples/SAMPLE.'$Z'*
cp SAMPLE.'$Z'* "$top/examples/"
