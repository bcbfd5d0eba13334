#!/usr/bin/env bash
# check_layers_test.sh [ROOT]: shows that check_layers.sh fails on each kind of include that
# breaks the floors, planted one at a time in a copy of the tree (the tree itself is untouched),
# and passes on the copy as it is.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
check="$root/tools/check_layers.sh"
copy=$(mktemp -d "${TMPDIR:-/tmp}/morvex-layers-XXXXXX")
trap 'rm -rf "$copy"' EXIT
cp -R "$root/src" "$copy/src"
[ -d "$root/include" ] && cp -R "$root/include" "$copy/include"

failures=0
if ! bash "$check" "$copy" >/dev/null 2>"$copy/errors"; then
  echo "the unchanged copy fails the check:" >&2
  cat "$copy/errors" >&2
  failures=1
fi

# Each case: the file to plant in, the include planted, a word the check must say.
cases=(
  "src/packer/pack_run.cc|image/image_run.h|program folder packer includes"
  "src/image/image_run.cc|packer/pack_run.h|program folder image includes"
  "src/archive/volume_stream.cc|frontend/session.h|floor 1 (archive) includes"
  "src/platform/platform.cc|archive/fatal_error.h|floor 0 (platform) includes"
  "src/frontend/session.cc|image/image_run.h|floor 3 (frontend) includes"
  "src/salvage/salvage_reader.cc|frontend/session.h|floor 2 (salvage) includes"
  "src/image/archive_input.cc|frontend/run_state.h|past frontend/session.h"
  "src/explode/explode.cc|support/archive_builder.h|only tests include the test helpers"
)
for case in "${cases[@]}"; do
  IFS='|' read -r file header expected <<<"$case"
  if [ ! -f "$copy/$file" ]; then
    echo "no $file to plant in" >&2
    failures=$((failures + 1))
    continue
  fi
  cp "$copy/$file" "$copy/saved"
  printf '#include "%s"\n' "$header" >>"$copy/$file"
  bash "$check" "$copy" >/dev/null 2>"$copy/errors"
  status=$?
  if [ "$status" -ne 1 ] || ! grep -q "$file:.*$expected" "$copy/errors"; then
    echo "planting $header in $file: status $status, not the expected failure:" >&2
    cat "$copy/errors" >&2
    failures=$((failures + 1))
  fi
  mv "$copy/saved" "$copy/$file"
done

if [ -d "$copy/include/morvex" ]; then
  printf '#include "platform/host.h"\n' >>"$copy/include/morvex/morvex.h"
  bash "$check" "$copy" >/dev/null 2>"$copy/errors"
  if ! grep -q "include/morvex/morvex.h:.*public header" "$copy/errors"; then
    echo "a tree header in the public header went unnoticed" >&2
    failures=$((failures + 1))
  fi
fi

if [ "$failures" -gt 0 ]; then
  echo "check_layers_test: $failures case(s) failed" >&2
  exit 1
fi
echo "check_layers_test: every planted include was caught"
