#!/bin/sh
# The main job on the bundled sample archive, in a fresh temporary directory.
set -e
build=${1:-build/release}
top=$(cd "$(dirname "$0")/.." && pwd)
morvex="$top/$build/morvex"
work=$(mktemp -d "${TMPDIR:-/tmp}/morvex-demo-XXXXXX")
cd "$work"
echo "\$ morvex"
"$morvex" || true
echo
echo "Working in $work"
