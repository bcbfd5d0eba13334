#!/usr/bin/env bash
# Releases: `make dist` packages the Windows build of the step before (no second cross build)
# and a Linux build of the tarball's sources; then the .deb is installed on this machine with
# apt-get, its morvex lists the sample archive from the installed path, and after apt-get
# remove none of its files is left.
set -euo pipefail
cd "$(dirname "$0")/../.."
top=$(pwd)
started=$SECONDS
elapsed() { echo "-- dist: $1 after $((SECONDS - started)) s"; }

for package in dpkg-dev zip man-db groff-base bsdextrautils; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$package"
done
if [ -f build/windows/morvex.exe ]; then
  export MORVEX_DIST_WINDOWS_BUILD=$top/build/windows
fi
make dist
elapsed "make dist"
version=$(sed -n 's/^project(morvex VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
deb=dist/morvex_${version}_amd64.deb
(cd dist && sha256sum -c SHA256SUMS)
# The Windows zip carries every program that the Linux build has.
listing=$(unzip -l "dist/morvex-$version-win64.zip")
for program in morvex morvex-pack morvex-image morvex-scan morvex-view; do
  grep -q "morvex-$version-win64/bin/$program.exe" <<<"$listing" ||
    { echo "dist: the Windows zip lacks $program.exe"; exit 1; }
done

if dpkg-query -W -f='${Status}' morvex 2>/dev/null | grep -q "install ok installed"; then
  echo "dist: SKIPPED the install check: a morvex package is installed here already"
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q "./$deb"
files=$(mktemp)
work=$(mktemp -d)
trap 'rm -rf "$work" "$files"' EXIT
dpkg-query -L morvex >"$files"
cp examples/SAMPLE.\$Z* "$work"/
status=0
(cd "$work" && /usr/bin/morvex -v SAMPLE >"$work/listing") || status=$?
installed_version=$(/usr/bin/morvex-pack --version || true)
# The library through its pkg-config file: the C example built against what was installed.
pc_ok=1
if grep -q '/morvex\.pc$' "$files"; then
  command -v pkg-config >/dev/null || apt-get install -y -q pkgconf || true
  if [ "$(pkg-config --modversion morvex 2>/dev/null)" != "$version" ] ||
     ! cc -std=c11 -o "$work/list" examples/list.c $(pkg-config --cflags --libs morvex) ||
     ! (cd "$work" && ./list SAMPLE >/dev/null); then
    pc_ok=0
  fi
fi
apt-get remove -y -q morvex
left=0
while read -r path; do
  if [ -f "$path" ] || [ -L "$path" ]; then
    echo "left behind: $path"
    left=1
  fi
done <"$files"
cat "$work/listing"
[ "$status" = 0 ] || { echo "dist: the installed morvex -v ended with $status"; exit 1; }
grep -q "^Kelpa archive: " "$work/listing" || { echo "dist: no listing"; exit 1; }
[ "$installed_version" = "morvex-pack $version" ] || { echo "dist: $installed_version"; exit 1; }
[ "$pc_ok" = 1 ] || { echo "dist: the installed library does not build and run examples/list.c"; exit 1; }
[ "$left" = 0 ] || { echo "dist: apt-get remove left files behind"; exit 1; }
elapsed "the .deb installs, lists the sample archive and removes cleanly"
