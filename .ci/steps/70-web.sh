#!/usr/bin/env bash
# The browser page: installs Emscripten, Chromium and Selenium when missing, builds the page with
# `make web`, holds it to its size budget and runs the browser tests (ctest -L browser) against
# the programs of the default build.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$(date +%s)

sh tools/install-deps.sh web

make web
budget=$((600 * 1024))
bytes=$(cat build/web/* | wc -c)
echo "page size: $bytes bytes (budget $budget)"
[ "$bytes" -le "$budget" ] || { echo "the page is over its size budget"; exit 1; }

cmake --preset default >/dev/null
cmake --build --preset default
timeout 900 ctest --preset default -L browser --output-on-failure
echo "web step: $(( $(date +%s) - started )) s"
