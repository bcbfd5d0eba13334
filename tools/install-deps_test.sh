#!/usr/bin/env bash
# install-deps_test.sh [ROOT]: runs tools/install-deps.sh against stand-ins for dpkg-query, id,
# sudo and apt-get on a PATH of their own, and checks what it does in each case: nothing when all
# is installed; apt-get itself as root; sudo apt-get where sudo exists; else the one command to
# run, and failure. GoogleTest counts as present when only its sources are installed.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
work=$(mktemp -d "${TMPDIR:-/tmp}/install-deps-test-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The stand-ins' PATH: the few tools the script uses, and the fakes.
mkdir -p "$work/bin"
for tool in sh grep tr awk cat; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/sh
# dpkg-query -W -f=... PACKAGE: installed when PACKAGE is in $INSTALLED.
for package; do :; done
case " $INSTALLED " in *" $package "*) printf 'install ok installed' ;; *) exit 1 ;; esac
EOF
cat >"$work/bin/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $*" >>"$CALLS"
EOF
# shellcheck disable=SC2016 # the stand-ins expand their variables when they run
printf '#!/bin/sh\necho "$FAKE_UID"\n' >"$work/bin/id"
# shellcheck disable=SC2016
printf '#!/bin/sh\necho "sudo $1" >>"$CALLS"\n"$@"\n' >"$work/sudo"
chmod +x "$work/bin/"* "$work/sudo"

# Every package of the programs' and the tests' groups, as the script itself lists them.
everything=" $(sh "$root/tools/install-deps.sh" --list program test | tr '\n' ' ')"
failures=0
# expect WHAT STATUS CALLS OUTPUT-PATTERN GROUP: runs the script for GROUP; its exit status, the
# commands it ran (one line each, in order) and a pattern of its output must be as given.
expect() {
  local what=$1 status=$2 calls=$3 pattern=$4 group=$5 actual=0 output
  : >"$work/calls"
  output=$(PATH="$work/bin" CALLS="$work/calls" "$work/bin/sh" "$root/tools/install-deps.sh" \
    "$group" 2>&1) || actual=$?
  local ran
  ran=$(cat "$work/calls")
  if [ "$actual" != "$status" ] || [ "$ran" != "$calls" ] || ! grep -q -e "$pattern" <<<"$output"; then
    echo "FAILED: $what: status $actual (expected $status)"
    echo "  ran: ${ran:-nothing}"
    echo "  expected to run: ${calls:-nothing}"
    echo "  output: $output"
    failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

export FAKE_UID INSTALLED
FAKE_UID=1000 INSTALLED=$everything
expect "all installed: nothing to do" 0 "" "" test
FAKE_UID=1000 INSTALLED=${everything/ libgtest-dev / googletest }
expect "GoogleTest's sources stand for the package" 0 "" "" test
FAKE_UID=0 INSTALLED=${everything/ unzip / }
expect "as root: apt-get installs what is missing" 0 \
  "$(printf 'apt-get update -q\napt-get install -y -q unzip')" "installing unzip" test
FAKE_UID=0 INSTALLED=${everything/ unzip / }
expect "the programs do not need the tests' tools" 0 "" "" program
ln -s "$work/sudo" "$work/bin/sudo"
FAKE_UID=1000 INSTALLED=${everything/ libgtest-dev / }
expect "not root, with sudo: through sudo" 0 \
  "$(printf 'sudo apt-get\napt-get update -q\nsudo apt-get\napt-get install -y -q libgtest-dev')" \
  "installing libgtest-dev" test
rm "$work/bin/sudo"
FAKE_UID=1000 INSTALLED=${everything/ libgtest-dev / }
INSTALLED=${INSTALLED/ unzip / }
expect "not root, no sudo: the one command, and failure" 1 "" \
  "su -c 'apt-get install -y libgtest-dev unzip'" test

[ "$failures" = 0 ] || exit 1
