#!/usr/bin/env bash
# windows-libs.sh: cross-builds for 64-bit Windows the libraries that MinGW-w64 lacks and the
# programs need (liblzma, bzip2, libarchive, libpng, giflib, nettle), from Debian's own source packages,
# with Debian's patches applied, as static libraries in one prefix that the `windows` preset
# finds. zlib comes from Debian's libz-mingw-w64-dev.
#
#   tools/windows-libs.sh [PREFIX]      default: build/windows-libs
#
# The sources come from the Debian archive the machine already uses, through a source list of
# this script's own (the system's apt files are never touched); nothing is fetched from anywhere
# else. The prefix is a cache: a stamp records the recipe and the source versions it was built
# from, and a second run with the same ones does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

prefix=$(realpath -m "${1:-build/windows-libs}")
work=$prefix.work
host=x86_64-w64-mingw32
cc=$host-gcc-posix
jobs=$(nproc)
packages=(xz-utils bzip2 libarchive libpng1.6 giflib nettle)
started=$SECONDS
elapsed() { echo "-- windows-libs: $1 after $((SECONDS - started)) s"; }

for tool in "$cc" "$host-ar" "$host-ranlib" dpkg-source cmake; do
  command -v "$tool" >/dev/null || { echo "windows-libs: $tool is missing" >&2; exit 2; }
done
[ -f /usr/$host/include/zlib.h ] || { echo "windows-libs: libz-mingw-w64-dev is missing" >&2; exit 2; }

# A source list of our own beside the system's: the same archives, as deb-src.
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
: >"$apt_dir/sources.list"
write_sources() {
  local file uris suites
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # Only the Debian archives: other vendors' lists carry no sources we want.
    uris=$(sed -n 's/^URIs: *//p' "$file" | head -n 1)
    case "$uris" in *debian.org*|*debian*) ;; *) continue ;; esac
    awk 'BEGIN { RS=""; ORS="\n\n" } /Types:/ && /debian/ { sub(/Types: *[^\n]*/, "Types: deb-src"); print }' \
      "$file" >>"$apt_dir/sources.list.d/debian-src.sources"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list >>"$apt_dir/sources.list"
  fi
  [ -s "$apt_dir/sources.list.d/debian-src.sources" ] || [ -s "$apt_dir/sources.list" ] || {
    echo "windows-libs: no Debian archive found in the system's apt sources" >&2
    exit 2
  }
}
rm -f "$apt_dir/sources.list.d/debian-src.sources"
write_sources
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=root")

# The versions the archive offers now, read from the index (updated when older than a day).
if [ -z "$(find "$apt_dir/lists" -name '*Sources' -mtime -1 2>/dev/null | head -n 1)" ]; then
  apt-get "${apt_options[@]}" -q update >/dev/null
fi
versions=
for package in "${packages[@]}"; do
  version=$(apt-cache "${apt_options[@]}" showsrc "$package" 2>/dev/null |
    sed -n 's/^Version: //p' | sort -V | tail -n 1)
  [ -n "$version" ] || { echo "windows-libs: no source package $package" >&2; exit 2; }
  versions="$versions $package=$version"
done
stamp="recipe $(sha256sum "$0" | cut -c1-16)$versions"
if [ -f "$prefix/stamp" ] && [ "$(cat "$prefix/stamp")" = "$stamp" ]; then
  echo "windows-libs: up to date in $prefix ($versions )"
  exit 0
fi

rm -rf "$prefix" "$work/src"
mkdir -p "$prefix/include" "$prefix/lib" "$work/src" "$work/dl"
for entry in $versions; do
  package=${entry%%=*}
  version=${entry#*=}
  (cd "$work/dl" && apt-get "${apt_options[@]}" -q source --download-only "$package=$version" >/dev/null 2>&1) ||
    { echo "windows-libs: could not fetch the source of $package $version" >&2; exit 2; }
  dsc=$(ls "$work/dl/${package}_${version#*:}.dsc")
  # dpkg-source checks the files against the .dsc and applies Debian's patches.
  (cd "$work/src" && dpkg-source -x "$dsc" "$package" >>"$work/sources.log" 2>&1) ||
    { tail -n 20 "$work/sources.log"; exit 1; }
done
elapsed "sources unpacked"

toolchain=$top/cmake/mingw-w64-x86_64.cmake
cmake_library() {
  local source=$1
  shift
  cmake -S "$source" -B "$work/build/$(basename "$source")" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix;/usr/$host" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >"$work/$(basename "$source").log" 2>&1 ||
    { tail -n 30 "$work/$(basename "$source").log"; exit 1; }
  cmake --build "$work/build/$(basename "$source")" -j "$jobs" >>"$work/$(basename "$source").log" 2>&1 ||
    { tail -n 30 "$work/$(basename "$source").log"; exit 1; }
  cmake --install "$work/build/$(basename "$source")" >>"$work/$(basename "$source").log" 2>&1
}
# A library whose own build is a plain makefile: its C files compiled straight into an archive.
plain_library() {
  local name=$1 source=$2
  shift 2
  local objects=() file
  mkdir -p "$work/build/$name"
  for file in "$@"; do
    "$cc" -O2 -c "$source/$file" -I"$source" -o "$work/build/$name/${file%.c}.o"
    objects+=("$work/build/$name/${file%.c}.o")
  done
  "$host-ar" rcs "$prefix/lib/lib$name.a" "${objects[@]}"
}

cmake_library "$work/src/xz-utils" -DCMAKE_C_FLAGS="-DLZMA_API_STATIC"
elapsed "liblzma"

plain_library bz2 "$work/src/bzip2" blocksort.c huffman.c crctable.c randtable.c compress.c \
  decompress.c bzlib.c
cp "$work/src/bzip2/bzlib.h" "$prefix/include/"
elapsed "bzip2"

plain_library gif "$work/src/giflib" dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c \
  gif_hash.c openbsd-reallocarray.c quantize.c
cp "$work/src/giflib/gif_lib.h" "$prefix/include/"
elapsed "giflib"

cmake_library "$work/src/libpng1.6" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY=/usr/$host/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$host/include
elapsed "libpng"

# libarchive's configure runs test programs: the toolchain's CMAKE_CROSSCOMPILING_EMULATOR
# (Wine) runs them. Only what morvex-scan reads is built: no tools, no tests, no OpenSSL, no
# XML (xar), no zstd, lz4 or libb2, which MinGW does not have.
cmake_library "$work/src/libarchive" -DENABLE_TEST=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF \
  -DENABLE_CAT=OFF -DENABLE_OPENSSL=OFF -DENABLE_NETTLE=OFF -DENABLE_LIBXML2=OFF \
  -DENABLE_EXPAT=OFF -DENABLE_ZSTD=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_LIBB2=OFF \
  -DENABLE_CNG=OFF -DENABLE_ICONV=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF -DENABLE_LZMA=ON \
  -DENABLE_BZip2=ON -DENABLE_ZLIB=ON -DLIBLZMA_INCLUDE_DIR="$prefix/include" \
  -DLIBLZMA_LIBRARY="$prefix/lib/liblzma.a" -DBZIP2_INCLUDE_DIR="$prefix/include" \
  -DBZIP2_LIBRARIES="$prefix/lib/libbz2.a" -DZLIB_LIBRARY=/usr/$host/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$host/include \
  -DCMAKE_C_FLAGS="-DLZMA_API_STATIC -DLIBARCHIVE_STATIC"
# Only the static library is wanted; the DLL and its import library go.
rm -f "$prefix"/lib/libarchive.dll.a "$prefix"/bin/libarchive*.dll
elapsed "libarchive"

# nettle's hashes alone (morvex-scan's SHA-1): no public-key half, which would need GMP.
(
  cd "$work/src/nettle"
  ./configure --host=$host CC="$cc" --prefix="$prefix" --disable-shared --enable-static \
    --disable-public-key --disable-documentation --disable-openssl --disable-assembler \
    >"$work/nettle.log" 2>&1 && make -j "$jobs" libnettle.a >>"$work/nettle.log" 2>&1 &&
    make install-headers >>"$work/nettle.log" 2>&1
) || { tail -n 30 "$work/nettle.log"; exit 1; }
cp "$work/src/nettle/libnettle.a" "$prefix/lib/"
elapsed "nettle"

echo "$stamp" >"$prefix/stamp"
echo "windows-libs: built in $prefix ($versions ) in $((SECONDS - started)) s"
