#!/usr/bin/env bash
# Builds the browser page into one folder (default build/web): index.html, its script and style,
# the core compiled with Emscripten into morvex-core.js, and its WebAssembly as a script of its
# own (morvex-wasm.js, the module in base64), which the page hands to the core as bytes: so the
# page works opened straight from the file system, and the module is compiled as WebAssembly
# without a request that the page's policy would refuse. Run by `make web`.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/web}
mkdir -p "$out"

if ! command -v em++ >/dev/null; then
  echo "make web needs Debian's emscripten: apt-get install emscripten node-acorn" >&2
  exit 1
fi

# Emscripten's optimiser runs under node, which must find Debian's acorn.
if [ -z "${NODE_PATH:-}" ]; then
  acorn=$(dpkg -L node-acorn 2>/dev/null | grep '/acorn/package.json$' | head -n 1 || true)
  [ -n "$acorn" ] && export NODE_PATH=$(dirname "$(dirname "$acorn")")
fi

# The core as the page needs it: the in-memory host, the archive reader, the decoder, the
# session layer, the disk image writers, the salvage and the renderers.
sources=(web/page_core.cc)
for folder in platform archive explode frontend trdos salvage zxfiles capi; do
  for source in src/$folder/*.cc; do
    case "$source" in *_test.cc | */main.cc | */windows_host.cc) continue ;; esac
    sources+=("$source")
  done
done

# The one version, the project's in CMakeLists.txt, as the CMake build hands it over.
version=$(sed -n 's/^project(morvex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }

exports=_malloc,_free
for name in $(sed -n 's/^PAGE_EXPORT [^(]* \**\(page_[a-z_]*\)(.*/\1/p' web/page_core.cc); do
  exports+=",_$name"
done

em++ -std=c++20 -Oz -flto -Isrc -Iinclude -include web/emscripten_compat.h -DNDEBUG \
  -DMORVEX_VERSION="\"$version\"" -DMORVEX_LIBRARY_VERSION="\"$version\"" -Wall -Wextra -Werror "${sources[@]}" \
  -sMODULARIZE=1 -sEXPORT_NAME=MorvexCore -sENVIRONMENT=web \
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16777216 -sFILESYSTEM=0 \
  -sEXPORTED_FUNCTIONS="$exports" -sEXPORTED_RUNTIME_METHODS=UTF8ToString \
  -o "$out/morvex-core.js"
{
  printf '// morvex-wasm.js: the core'"'"'s WebAssembly module, in base64, made by web/build.sh.\n'
  printf "'use strict';\nvar MorvexWasm = '"
  base64 -w 0 "$out/morvex-core.wasm"
  printf "';\n"
} > "$out/morvex-wasm.js"
rm -f "$out/morvex-core.wasm"
cp web/index.html web/page.js web/page.css "$out/"
bytes=$(cat "$out"/index.html "$out"/page.js "$out"/page.css "$out"/morvex-core.js "$out"/morvex-wasm.js | wc -c)
echo "web page in $out: $bytes bytes"
