#!/usr/bin/env bash
# scan_same.sh LINUX_BUILD WINDOWS_BUILD WINE SOURCE: scans one collection (the sample archive
# loose, in a .zip and a .tar.gz, some under Cyrillic names, and where Debian's 7-Zip is
# installed a .7z inside a .zip) with the Linux morvex-scan and with morvex-scan.exe under Wine,
# and fails unless both print the same report and JSON and extract the same files with the same
# bytes (line ends and the report's path separator aside). Exits 77 (skipped) when there is no Windows build or no python3 to write
# the containers with.
set -euo pipefail
[ -z "${SCAN_SAME_DEBUG:-}" ] || set -x
linux=$(realpath "$1") windows=$(realpath "$2") wine=$3 source=$(realpath "$4")
exe=$windows/morvex-scan.exe
[ -f "$exe" ] || { echo "no Windows build in $windows"; exit 77; }
command -v python3 >/dev/null || { echo "python3 writes the containers: not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/coll/loose" "$work/coll/zips"
cp "$source"/examples/SAMPLE.\$Z* "$work/coll/loose/"
(
  cd "$work/coll/loose"
  python3 - <<'PYTHON'
import tarfile, zipfile
with zipfile.ZipFile("../zips/set.zip", "w", zipfile.ZIP_DEFLATED) as z:
    for name in ("SAMPLE.$Z0", "SAMPLE.$Z1"):
        z.write(name, "inner/" + name)
        z.write(name, "\u0438\u0433\u0440\u044b/" + name)  # a UTF-8 name, flagged as one
with tarfile.open("../zips/set.tar.gz", "w:gz") as t:
    for name in ("SAMPLE.$Z0", "SAMPLE.$Z1"):
        t.add(name, "tar/" + name)
        t.add(name, "\u0434\u0438\u0441\u043a/" + name)
PYTHON
)
seven=$(command -v 7zz || command -v 7z || true)
if [ -n "$seven" ]; then
  (cd "$work/coll/loose" && "$seven" a -bso0 -bsp0 "$work/inner.7z" 'SAMPLE.$Z0' 'SAMPLE.$Z1' >/dev/null)
  (cd "$work" && python3 -c "import zipfile; zipfile.ZipFile('coll/zips/nested.zip','w').write('inner.7z','deep/inner.7z')")
fi
# The report shows paths with the host's separator; the JSON keeps '/' on every system.
normal() {
  if [ "$2" = json ]; then tr -d '\r' <"$1"; else tr -d '\r' <"$1" | tr '\\' '/'; fi
}
for form in report json extract; do
  case $form in
    report) arguments=(coll) ;;
    json) arguments=(--json - coll) ;;
    extract) arguments=(-q -x "out-$form" coll) ;;
  esac
  (cd "$work" && "$linux/morvex-scan" "${arguments[@]}" >"$work/linux.$form" 2>/dev/null) || true
  mv "$work/out-$form" "$work/linux-out" 2>/dev/null || true
  (cd "$work" && WINEDEBUG=-all "$wine" "$exe" "${arguments[@]}" >"$work/windows.$form" 2>/dev/null) || true
  normal "$work/windows.$form" "$form" >"$work/windows.$form.lf"
  diff -u "$work/linux.$form" "$work/windows.$form.lf"
  if [ "$form" = extract ]; then
    [ -n "$(ls -A "$work/linux-out")" ] || { echo "nothing extracted"; exit 1; }
    diff -r "$work/linux-out" "$work/out-$form"
  fi
done
echo "the same report, JSON and files from both builds: $(grep -c . "$work/linux.report") report lines"
