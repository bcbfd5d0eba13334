#!/usr/bin/env bash
# same_bytes.sh LINUX_MORVEX WINDOWS_BUILD WINE SOURCE: extracts the sample archive of examples/
# with the Linux morvex and with the Windows morvex.exe under Wine, each in a fresh directory,
# and fails unless both write the same files with the same bytes and the same report (line ends
# aside). Exits 77 (skipped) when there is no Windows build to compare with.
set -euo pipefail
linux=$1 windows=$2 wine=$3 source=$4
exe=$windows/morvex.exe
if [ ! -x "$exe" ] && [ ! -f "$exe" ]; then
  echo "no Windows build in $windows (cmake --preset windows && cmake --build --preset windows)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/linux" "$work/windows"
cp "$source"/examples/SAMPLE.\$Z* "$work/linux"/
cp "$source"/examples/SAMPLE.\$Z* "$work/windows"/
(cd "$work/linux" && "$linux" SAMPLE >"$work/linux.out")
(cd "$work/windows" && WINEDEBUG=-all "$wine" "$exe" SAMPLE >"$work/windows.out")
tr -d '\r' <"$work/windows.out" >"$work/windows.lf"
cmp "$work/linux.out" "$work/windows.lf"
files=$(cd "$work/linux" && ls | grep -c .)
diff -r "$work/linux" "$work/windows"
echo "the same $files files and report from both builds"
