#!/bin/sh
# install-deps.sh: the Debian packages that each kind of build needs, and their installation when
# some are missing. The lists below are the one place to name a new dependency.
#
#   tools/install-deps.sh [--list] GROUP...
#
# GROUP is `program` (what building the programs needs: `make demo`), `test` (what the test suite
# and its peer tools need: `make test`), `ci` (everything `.ci/run` runs) or `web` (the browser
# page and its browser tests). Installs what is missing with apt-get when run as root, through
# sudo where that exists; otherwise prints the one command to run and fails. --list prints the
# packages of the groups and installs nothing.
set -eu

# Each word is a package; "a|b" is satisfied by either and installs a. GoogleTest counts as
# present when only Debian's sources (googletest) are installed: CMake then builds it from them.
program_packages='cmake ninja-build g++ make pkg-config|pkgconf libarchive-dev libpng-dev nettle-dev libgif-dev'
test_packages='libgtest-dev|googletest zlib1g-dev pkg-config|pkgconf unzip fuse-emulator-utils 7zip jlha-utils gcab xorriso unar zmakebas libdsk-utils'
ci_packages='clang clang-format clang-tidy-14 libclang-rt-14-dev libbenchmark-dev libdeflate-dev valgrind'
# The browser page (make web) and its tests in headless Chromium.
web_packages='emscripten node-acorn chromium chromium-driver python3-selenium'

usage() {
  echo "usage: tools/install-deps.sh [--list] program|test|ci|web..." >&2
  exit 2
}

list=no
groups=
for argument in "$@"; do
  case $argument in
    --list) list=yes ;;
    program | test | ci | web) groups="$groups $argument" ;;
    *) usage ;;
  esac
done
[ -n "$groups" ] || usage

# A CI run needs what the tests need, and the tests need the programs' build.
wanted=
for group in $groups; do
  case $group in
    program) wanted="$wanted $program_packages" ;;
    test) wanted="$wanted $program_packages $test_packages" ;;
    ci) wanted="$wanted $program_packages $test_packages $ci_packages" ;;
    web) wanted="$wanted $web_packages" ;;
  esac
done

if [ "$list" = yes ]; then
  for spec in $wanted; do echo "${spec%%|*}"; done | awk '!seen[$0]++'
  exit 0
fi

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "install-deps: not a Debian system; make sure these (Debian names) are installed:" \
    "$(for spec in $wanted; do printf '%s ' "${spec%%|*}"; done)"
  exit 0
fi

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=
for spec in $wanted; do
  found=no
  for package in $(echo "$spec" | tr '|' ' '); do
    if installed "$package"; then found=yes; fi
  done
  first=${spec%%|*}
  if [ "$found" = no ]; then
    case " $missing " in
      *" $first "*) ;;
      *) missing="$missing $first" ;;
    esac
  fi
done
missing=${missing# }
[ -n "$missing" ] || exit 0

if [ "$(id -u)" = 0 ]; then
  as_root=
elif command -v sudo >/dev/null 2>&1; then
  as_root=sudo
else
  echo "install-deps: missing packages: $missing"
  echo "Run this command (it asks for the root password), then try again:"
  echo "  su -c 'apt-get install -y $missing'"
  exit 1
fi

echo "install-deps: installing $missing"
export DEBIAN_FRONTEND=noninteractive
# A fresh machine's package lists may be stale or absent: refresh them once, then install.
$as_root apt-get update -q || true
# shellcheck disable=SC2086 # one word per package
$as_root apt-get install -y -q $missing
