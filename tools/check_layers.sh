#!/usr/bin/env bash
# check_layers.sh [ROOT]: holds the floors of the tree to their rule; exits 1 and names every
# include that breaks it. The floors, each using only those below it:
#   0  src/platform                                  the host
#   1  src/archive src/explode src/implode src/trdos src/zxfiles: the format libraries (one floor)
#   2  src/salvage                                   the salvage reader, over the formats
#   3  src/frontend                                  the session layer
#   4  src/capi, include/morvex                      the C API
#   5  every other folder of src/                    one program each: packer, image, ...
# A program never includes another program's header, and reaches src/frontend through
# frontend/session.h alone (the rest of src/frontend is morvex's own). Test helpers
# (tests/support, "support/...") are for the tests beside the sources (*_test.cc) only. The C
# API's public header includes none of the tree's headers.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
format_floor=" archive explode implode trdos zxfiles "

floor_of() {
  case "$1" in
    platform) echo 0 ;;
    salvage) echo 2 ;;
    frontend) echo 3 ;;
    capi | morvex) echo 4 ;;
    *) if [[ $format_floor == *" $1 "* ]]; then echo 1; else echo 5; fi ;;
  esac
}

failures=0
fail() {
  echo "$1: $2" >&2
  failures=$((failures + 1))
}

if [ ! -d "$root/src" ]; then
  echo "check_layers: no src/ under $root" >&2
  exit 2
fi

include_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)"'
while IFS= read -r line; do
  relative=${line%%:*}
  rest=${line#*:}
  number=${rest%%:*}
  text=${rest#*:}
  [[ $text =~ $include_pattern ]] || continue
  header=${BASH_REMATCH[1]}
  target=${header%%/*}
  [ "$target" = "$header" ] && continue  # a header beside the file, without a folder
  folder=${relative#src/}
  folder=${folder%%/*}
  where="$relative:$number"
  if [ "$target" = support ]; then
    [[ $relative == *_test.cc ]] || fail "$where" "only tests include the test helpers ($header)"
    continue
  fi
  [ "$target" = "$folder" ] && continue
  own=$(floor_of "$folder")
  theirs=$(floor_of "$target")
  if [ "$theirs" -gt "$own" ]; then
    fail "$where" "floor $own ($folder) includes $header of the higher floor $theirs ($target)"
  elif [ "$own" -eq 5 ] && [ "$theirs" -eq 5 ]; then
    fail "$where" "program folder $folder includes $header of the program folder $target"
  elif [ "$own" -ge 4 ] && [ "$target" = frontend ] && [ "$header" != frontend/session.h ]; then
    fail "$where" "$folder reaches into the session layer past frontend/session.h ($header)"
  fi
done < <(cd "$root" && grep -rnE "$include_pattern" --include='*.h' --include='*.cc' \
           --include='*.c' src | LC_ALL=C sort)

if [ -d "$root/include/morvex" ]; then
  while IFS= read -r -d '' file; do
    relative=${file#"$root"/}
    while IFS= read -r line; do
      fail "$relative:${line%%:*}" "the public header includes a header of the tree"
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
  done < <(find "$root/include/morvex" -type f -name '*.h' -print0)
fi

if [ "$failures" -gt 0 ]; then
  echo "check_layers: $failures include(s) break the floors" >&2
  exit 1
fi
echo "check_layers: every include keeps to its floor"
