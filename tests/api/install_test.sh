#!/usr/bin/env bash
# install_test.sh BUILD_DIR SOURCE_DIR: installs the build into a fresh prefix with
# `cmake --install`, then builds examples/list.c against what was installed, as a user would:
# through pkg-config (when it is there) and through the CMake package, shared and static; each
# program must list the sample archive as morvex -v does.
set -euo pipefail
build=$1
source=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/morvex-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix/usr" >/dev/null
libdir=$(find "$prefix/usr" -name 'libmorvex.so.1' -printf '%h\n' | head -n 1)
for file in "$libdir/libmorvex.so.1" "$libdir/libmorvex.a" "$libdir/pkgconfig/morvex.pc" \
            "$libdir/cmake/morvex/morvexConfig.cmake" "$prefix/usr/include/morvex/morvex.h"; do
  [ -e "$file" ] || { echo "not installed: ${file#"$prefix"/}" >&2; exit 1; }
done

work="$prefix/work"
mkdir -p "$work"
cp "$source"/examples/SAMPLE.* "$work"/
expected=$(cd "$work" && "$prefix/usr/bin/morvex" -v SAMPLE | tail -n +3)

check() {
  local what=$1 program=$2 listed
  listed=$(cd "$work" && LD_LIBRARY_PATH="$libdir" "$program" SAMPLE)
  if [ "$listed" != "$expected" ]; then
    echo "$what lists the sample archive otherwise than morvex -v:" >&2
    echo "$listed" >&2
    exit 1
  fi
  echo "$what: lists as morvex -v does"
}

if command -v pkg-config >/dev/null; then
  flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs morvex)
  # shellcheck disable=SC2086
  cc -std=c11 -Wall -Wextra -Wpedantic -Werror "$source/examples/list.c" $flags -o "$work/list-pc"
  check "pkg-config, shared" "$work/list-pc"
  # Statically: the archive itself, with what --static adds for it (the C++ run-time).
  static_flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --static --libs morvex)
  static_flags=${static_flags/-lmorvex/-l:libmorvex.a}
  # shellcheck disable=SC2086
  cc -std=c11 -Wall -Wextra -Wpedantic -Werror "$source/examples/list.c" \
    $(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags morvex) $static_flags \
    -o "$work/list-pc-static"
  if readelf -d "$work/list-pc-static" | grep -q 'libmorvex'; then
    echo "pkg-config --static: the program still needs the shared libmorvex" >&2
    exit 1
  fi
  check "pkg-config --static" "$work/list-pc-static"
else
  echo "pkg-config is not installed: its part is skipped"
fi

mkdir -p "$work/consumer"
cp "$source/examples/list.c" "$work/consumer/"
cat >"$work/consumer/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(consumer LANGUAGES C CXX)
find_package(morvex 1.0 REQUIRED)
add_executable(list-shared list.c)
target_link_libraries(list-shared PRIVATE morvex::morvex)
add_executable(list-static list.c)
target_link_libraries(list-static PRIVATE morvex::morvex_static)
set_target_properties(list-shared list-static PROPERTIES C_STANDARD 11 C_EXTENSIONS OFF)
CMAKE
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$work/consumer" -B "$work/consumer/build" "${generator[@]}" \
  -DCMAKE_PREFIX_PATH="$prefix/usr" >/dev/null
cmake --build "$work/consumer/build" >/dev/null
check "CMake package, shared" "$work/consumer/build/list-shared"
check "CMake package, static" "$work/consumer/build/list-static"

# A project of C alone: CMake then links with the C compiler, and the static target must bring
# the C++ run-time itself.
mkdir -p "$work/c-only"
cp "$source/examples/list.c" "$work/c-only/"
cat >"$work/c-only/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(c_only LANGUAGES C)
find_package(morvex 1.0 REQUIRED)
add_executable(list-static list.c)
target_link_libraries(list-static PRIVATE morvex::morvex_static)
add_executable(list-shared list.c)
target_link_libraries(list-shared PRIVATE morvex::morvex)
set_target_properties(list-shared list-static PROPERTIES C_STANDARD 11 C_EXTENSIONS OFF)
CMAKE
cmake -S "$work/c-only" -B "$work/c-only/build" "${generator[@]}" \
  -DCMAKE_PREFIX_PATH="$prefix/usr" >/dev/null
cmake --build "$work/c-only/build" >/dev/null
check "C-only CMake project, static" "$work/c-only/build/list-static"
check "C-only CMake project, shared" "$work/c-only/build/list-shared"
