#!/usr/bin/env bash
# dist.sh: the release files, made from the committed tree (what `git archive HEAD` holds), into
# dist/:
#   morvex-VERSION.tar.gz          the source tarball, by git archive
#   morvex_VERSION_amd64.deb       the programs, manual pages and library, by CPack
#   morvex-VERSION-win64.zip       bin/ (the .exe programs and the DLL), include/ and lib/ (its
#                                  header, import library and packages), README and the
#                                  manual pages as text, for 64-bit Windows
#   SHA256SUMS                     the SHA-256 sums of the three
# VERSION is the project version in CMakeLists.txt. Both builds are made from the tarball's
# contents, so what is shipped is what the tarball holds. Set MORVEX_DIST_LINUX_BUILD or
# MORVEX_DIST_WINDOWS_BUILD to a build directory of this same clean tree (as CI does) to package
# that build instead of building again.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
started=$SECONDS

if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "dist: note: the tree has uncommitted changes; the release holds the last commit only" >&2
  if [ -n "${MORVEX_DIST_LINUX_BUILD:-}${MORVEX_DIST_WINDOWS_BUILD:-}" ]; then
    echo "dist: a build of a changed tree is no build of the release; commit first" >&2
    exit 1
  fi
fi

version=$(sed -n 's/^project(morvex VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "dist: no project version in CMakeLists.txt" >&2; exit 1; }
dist=$top/dist
work=$top/build/dist
rm -rf "$dist" "$work"
mkdir -p "$dist" "$work"
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs

# Source tarball, and the tree the builds are made from.
tarball=morvex-$version.tar.gz
git archive --format=tar.gz --prefix="morvex-$version/" -o "$dist/$tarball" HEAD
tar -xzf "$dist/$tarball" -C "$work"
source=$work/morvex-$version

# .deb
linux=${MORVEX_DIST_LINUX_BUILD:-}
if [ -z "$linux" ]; then
  linux=$work/linux
  cmake -S "$source" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVEX_TESTS=OFF >/dev/null
  cmake --build "$linux"
fi
(cd "$linux" && cpack -G DEB -B "$work/cpack" >/dev/null)
deb=morvex_${version}_amd64.deb
cp "$work/cpack/$deb" "$dist/$deb"

# Windows zip: what the install rules of a cross build put in place, in one folder.
windows=${MORVEX_DIST_WINDOWS_BUILD:-}
if [ -z "$windows" ]; then
  if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    echo "dist: the MinGW-w64 compiler is missing (apt-get install g++-mingw-w64-x86-64-posix)" >&2
    exit 1
  fi
  windows=$work/windows
  bash "$top/tools/windows-libs.sh" "$top/build/windows-libs"
  cmake -S "$source" -B "$windows" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVEX_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" \
    -DMORVEX_WINDOWS_LIBS="$top/build/windows-libs" >/dev/null
  cmake --build "$windows"
fi
folder=morvex-$version-win64
stage=$work/zip/$folder
cmake --install "$windows" --prefix "$work/windows-install" --strip >/dev/null
# The install tree as it is: bin/ (the programs beside the DLL, where Windows looks for it),
# include/ and lib/ (the import library, the static library, the CMake package and the
# pkg-config file, whose paths are relative to this layout).
mkdir -p "$(dirname "$stage")"
cp -r "$work/windows-install" "$stage"
rm -rf "$stage/share"  # the manual pages, as text below
# Texts with the line ends of Windows.
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }
crlf "$source/README.md" "$stage/README.txt"
for page in "$source"/docs/*.1; do
  name=$(basename "$page" .1)
  MANWIDTH=80 MAN_KEEP_FORMATTING= man -l "$page" 2>/dev/null | col -bx >"$work/$name.txt"
  crlf "$work/$name.txt" "$stage/$name.txt"
done
zipfile=$folder.zip
(cd "$work/zip" && zip -q -r -X "$dist/$zipfile" "$folder")

(cd "$dist" && sha256sum "$tarball" "$deb" "$zipfile" >SHA256SUMS)
echo "dist: morvex $version in $((SECONDS - started)) s:"
(cd "$dist" && ls -l "$tarball" "$deb" "$zipfile" && cat SHA256SUMS)
