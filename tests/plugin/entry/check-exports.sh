#!/usr/bin/env bash
# Checks that the plug-in library exports exactly its entry points and the progress object's
# public operations, and nothing of its internals. Usage: check-exports.sh LIBRARY SYSTEM
# [MEMBERS_FILE], SYSTEM being CMake's system name (Linux or Windows), MEMBERS_FILE one demangled
# member a line that must be exported.
set -euo pipefail
library=$1
system=$2
required_members=()
if [ $# -ge 3 ]; then
  while IFS= read -r line; do
    [[ -z "$line" || "$line" == "#"* ]] || required_members+=("$line")
  done <"$3"
fi

case "$system" in
  Windows)
    objdump=x86_64-w64-mingw32-objdump
    dump=$("$objdump" -p "$library")
    grep -q 'file format pei-x86-64' <<<"$dump" || { echo "not a 64-bit PE image"; exit 1; }
    grep -Eq '^Magic[[:space:]]+020b' <<<"$dump" || { echo "not PE32+"; exit 1; }
    # The DLL flag is listed under the image characteristics.
    awk '/^Characteristics/ {on=1; next} on && /^[^[:space:]]/ {exit} on && $1 == "DLL" {found=1} END {exit !found}' \
      <<<"$dump" || { echo "not a DLL"; exit 1; }
    names=$(awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^[[:space:]]*\[/ {print $NF; next} on {exit}' \
      <<<"$dump")
    ;;
  *)
    names=$(nm -D --defined-only "$library" | awk '{print $NF}')
    ;;
esac
demangled=$(c++filt <<<"$names")

status=0
while IFS= read -r name; do
  [ -n "$name" ] || continue
  case "$name" in
    SessionInterface | omfGetVersion | CreateProgressDlgObj | DeleteProgressDlgObj) ;;
    "CProgressDlg::SetCaption("* | "CProgressDlg::SetErrorText("*) echo "exported but internal: $name"; status=1 ;;
    "CProgressDlg::"* | "typeinfo for CProgressDlg" | "typeinfo name for CProgressDlg" | "vtable for CProgressDlg") ;;
    *) echo "exported but internal: $name"; status=1 ;;
  esac
done <<<"$demangled"

for name in SessionInterface omfGetVersion CreateProgressDlgObj DeleteProgressDlgObj "${required_members[@]}"; do
  grep -qxF -- "$name" <<<"$demangled" || { echo "missing export: $name"; status=1; }
done

if [ "$status" -eq 0 ]; then
  echo "exports of $(basename "$library"): $(wc -l <<<"$demangled") names, all expected"
fi
exit "$status"
