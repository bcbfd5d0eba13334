#!/usr/bin/env bash
# Documentation examples: every command shown in the Markdown files (a line of a ```sh block, or a
# line that starts with the prompt "$ " in any code block) and in the EXAMPLES of the man pages
# must run as printed in a POSIX shell, so a file name with `.$` in it (GAMES.$Z, ROBOT.$C) is
# quoted: 'GAMES.$Z' (in a man page \(aqGAMES.$Z\(aq). Names each example that is not.
# Then the examples of the README (its "$ " lines) and of the man pages are run, each document's
# in order in a fresh folder that holds the sample archive and examples/collection/, with the
# built programs first on the PATH (MORVEX_BUILD, else build/release, else build/default): an
# example fails when it ends with a status of 2 or more (a usage error, a fatal error) or prints
# that something cannot be opened or found where neither it nor the README shows that line. And the
# man pages must render without a groff warning, keep the words of an argument apart, and name
# every program in SEE ALSO.
set -euo pipefail
cd "$(dirname "$0")/../.."

# Prints FILE:LINE: TEXT for each command line of a Markdown file or a man page.
commands() {
  case $1 in
    *.md)
      awk '/^ *```/ { if (inside) { inside = 0 } else { inside = 1; shell = ($0 ~ /```(sh|bash|console)$/) }; next }
           inside && (shell || /^ *\$ /) { print FILENAME ":" FNR ": " $0 }' "$1"
      ;;
    *.1)
      awk '/^\.SH/ { examples = ($0 ~ /EXAMPLES?/); next }
           examples && !/^\./ { print FILENAME ":" FNR ": " $0 }' "$1"
      ;;
  esac
}

failed=0
checked=0
while IFS= read -r file; do
  while IFS= read -r line; do
    checked=$((checked + 1))
    text=${line#*: }
    # What is inside single quotes cannot expand; the rest must hold no `.$`.
    unquoted=$(printf '%s\n' "$text" | sed -e "s/\\\\(aq[^\\\\]*\\\\(aq//g" -e "s/'[^']*'//g")
    if printf '%s\n' "$unquoted" | grep -q '\.\$'; then
      echo "unquoted \$ in a name: $line"
      failed=1
    fi
  done < <(commands "$file")
done < <(git ls-files '*.md' 'docs/*.1')

[ "$failed" = 0 ] || { echo "quote each such name ('GAMES.\$Z'), so the example runs as printed"; exit 1; }
echo "documentation examples: $checked command lines, every \$ in a name quoted"

# The man pages as they render.
programs="morvex morvex-scan morvex-pack morvex-image morvex-view"
for page in docs/*.1; do
  if command -v groff >/dev/null 2>&1; then
    warnings=$(groff -man -ww -z "$page" 2>&1 || true)
    if [ -n "$warnings" ]; then
      echo "$page: groff warns: $warnings"
      failed=1
    fi
  fi
  # An alternating-font macro splits its arguments at blanks: "<archive name>" must be quoted.
  if grep -nE '^\.(IR|RI|BR|RB|BI|IB) ' "$page" | sed -e 's/"[^"]*"//g' | grep -E '<[^> ]*( |$)'; then
    echo "$page: an argument with a blank in it is not quoted (the blank is lost)"
    failed=1
  fi
  own=$(basename "$page" .1)
  see_also=$(sed -n '/^\.SH SEE ALSO/,$p' "$page" | sed 's/\\-/-/g')
  for program in $programs; do
    [ "$program" = "$own" ] && continue
    if ! printf '%s\n' "$see_also" | grep -q "^\.BR $program (1)"; then
      echo "$page: SEE ALSO does not name $program"
      failed=1
    fi
  done
done
[ "$failed" = 0 ] || exit 1
echo "manual pages: they render without warnings and name every program"

# The examples, run.
bin=${MORVEX_BUILD:-}
if [ -z "$bin" ]; then
  for candidate in build/release build/default; do
    if [ -x "$candidate/morvex-scan" ]; then
      bin=$candidate
      break
    fi
  done
fi
if [ -z "$bin" ] || [ ! -x "$bin/morvex" ]; then
  echo "documentation examples not run: no built programs (make demo builds them)"
  exit 0
fi
bin=$(cd "$bin" && pwd)
top=$(pwd)

# Prints the examples of a document to run, one command a line, as a shell reads them.
runnable() {
  case $1 in
    *.md)
      awk '/^ *```/ { inside = !inside; next } inside && /^ *\$ / { sub(/^ *\$ /, ""); print }' "$1"
      ;;
    *.1)
      awk '/^\.SH/ { examples = ($0 ~ /EXAMPLES?/); next } examples && !/^\./ { sub(/^\$ /, ""); print }' "$1" |
        sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g"
      ;;
  esac
}

ran=0
for document in README.md docs/*.1; do
  work=$(mktemp -d "${TMPDIR:-/tmp}/morvex-examples-XXXXXX")
  cp "$top"/examples/SAMPLE.* "$work/"
  cp -R "$top/examples/collection/." "$work/"
  while IFS= read -r example; do
    ran=$((ran + 1))
    status=0
    (cd "$work" && PATH="$bin:$PATH" bash -c "$example") >"$work.out" 2>&1 </dev/null || status=$?
    # A peer tool that is not installed (zmakebas) leaves its example out, said so.
    if [ "$status" = 127 ] && grep -q "command not found" "$work.out" &&
      ! grep -q "morvex[-a-z]*: command not found" "$work.out"; then
      echo "$document: not run, a tool it needs is missing: $(grep -m1 'command not found' "$work.out")"
      continue
    fi
    if [ "$status" -ge 2 ]; then
      echo "$document: \$ $example"
      echo "  ended with status $status:"
      sed 's/^/    /' "$work.out" | head -20
      failed=1
      continue
    fi
    while IFS= read -r said; do
      if ! grep -qF -- "$said" "$document" README.md; then
        echo "$document: \$ $example"
        echo "  says what the document does not show: $said"
        failed=1
      fi
    done < <(grep -E "can't open|No such file|not found|cannot open" "$work.out" || true)
  done < <(runnable "$document")
  rm -rf "$work" "$work.out"
done
[ "$failed" = 0 ] || { echo "every example must run as printed, on the files in examples/ or made by an earlier one"; exit 1; }
echo "documentation examples: $ran run as printed"

