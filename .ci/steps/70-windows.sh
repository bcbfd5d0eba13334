#!/usr/bin/env bash
# Windows: the one cross build (preset windows: MinGW-w64, posix threads, static runtime) with
# its tests run once under Wine: the unit tests, the CLI tests running the .exe programs and the
# Windows-only cases; then the sample archive extracted by both builds must give the same bytes.
# Installs what is missing; without a cross compiler or Wine to be had, the step reports itself
# skipped.
set -euo pipefail
cd "$(dirname "$0")/../.."
top=$(pwd)
started=$SECONDS
elapsed() { echo "-- windows: $1 after $((SECONDS - started)) s"; }

packages=(g++-mingw-w64-x86-64-posix wine64 libz-mingw-w64-dev googletest dpkg-dev xz-utils)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "== installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -q "${missing[@]}" || { apt-get update -q && apt-get install -y -q "${missing[@]}"; } ||
    true
fi
wine=/usr/lib/wine/wine64
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || [ ! -x "$wine" ]; then
  echo "windows: SKIPPED (no MinGW-w64 compiler or no wine64)"
  exit 0
fi

# A Wine prefix of the build's own, made once; no display is needed.
export WINEPREFIX=$top/build/wine-prefix WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot --init >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w || true
fi
elapsed "Wine prefix ready"

# What MinGW lacks, cross-built from Debian's sources once and kept in build/windows-libs.
bash tools/windows-libs.sh
elapsed "libraries"
cmake --preset windows >/dev/null
cmake --build --preset windows
elapsed "cross build"
# One Wine server for the whole run, in place of one started and ended by each test (a minute in
# all, and a test started while the last one's server shut down failed to start). Wine's own
# background programs start with it here, apart from the tests' output, which they would otherwise
# hold open.
/usr/lib/wine/wineserver -k 2>/dev/null || true  # one the build's checks may have left
/usr/lib/wine/wineserver -w 2>/dev/null || true
/usr/lib/wine/wineserver -p
"$wine" wineboot </dev/null >/dev/null 2>&1 || true
# Now and then Wine fails to start a test at all (no output, no time); a test that fails three times
# running is a failure.
ctest --preset windows --repeat until-pass:3
/usr/lib/wine/wineserver -k || true
elapsed "tests under Wine"

# The same bytes as the Linux build (built by the earlier steps; built here if not).
cmake --preset default >/dev/null
cmake --build --preset default --target morvex
ctest --preset default -L windows
elapsed "done"
