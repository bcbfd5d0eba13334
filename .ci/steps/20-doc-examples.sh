#!/usr/bin/env bash
# Documentation examples: every command shown in the Markdown files (a line of a ```sh block, or a
# line that starts with the prompt "$ " in any code block) and in the EXAMPLES of the man pages
# must run as printed in a POSIX shell, so a file name with `.$` in it (GAMES.$Z, ROBOT.$C) is
# quoted: 'GAMES.$Z' (in a man page \(aqGAMES.$Z\(aq). Names each example that is not.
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
