#!/usr/bin/env bash
# omfhost on a missing OMF file: the conversion log it leaves behind, the rotation on a second
# run, and a failing exit status. Usage: omfhost-log.sh OMFHOST SYSTEM (CMake's system name).
set -euo pipefail
omfhost=$1
system=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAILED: $*"; exit 1; }

if [ "$system" = Windows ]; then
  export WINEPREFIX="$work/wine" WINEDEBUG=-all
  run() { /usr/lib/wine/wine64 "$omfhost" "$@"; }
  missing='Z:'$(tr / '\\' <<<"$work/missing.omf")
  # The loaded library asks the system for its application-data folder.
  logs() { find "$WINEPREFIX/drive_c/users" -path '*AppData/Roaming/Ostrand/Soundloom/7.0/logs' -type d 2>/dev/null | head -n 1; }
else
  export XDG_DATA_HOME="$work/appdata"
  mkdir -p "$XDG_DATA_HOME"
  run() { "$omfhost" "$@"; }
  missing="$work/missing.omf"
  logs() { echo "$XDG_DATA_HOME/Ostrand/Soundloom/7.0/logs"; }
fi

status=0
run import "$missing" --appdata "$work/appdata" > "$work/out1.txt" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "omfhost answered 0 for a missing file"
grep -q 'selector 4 (import): -4' "$work/out1.txt" || { cat "$work/out1.txt"; fail "no failure result in the summary"; }
dir=$(logs)
log="$dir/OMF_Log.txt"
[ -f "$log" ] || { cat "$work/out1.txt"; fail "no log at $log"; }
header=$(head -n 1 "$log")
[[ "$header" =~ ^OMF\ log\ Version\ 7\.0\.0\.1\ Date:\ [0-9]{2}/[0-9]{2}/[0-9]{2}\ \ [0-9]{2}:[0-9]{2}:[0-9]{2}\ $'\r'$ ]] ||
  fail "header line: $header"
grep -qF "SessionOpen \"$missing\"" "$log" || fail "no SessionOpen line for $missing in: $(cat "$log")"
first=$(cat "$log")

status=0
run import "$missing" --appdata "$work/appdata" > "$work/out2.txt" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "second run answered 0"
[ -f "$dir/OMF_Log_Last.txt" ] || fail "the first log was not kept as OMF_Log_Last.txt"
[ "$(cat "$dir/OMF_Log_Last.txt")" = "$first" ] || fail "OMF_Log_Last.txt is not the first run's log"
echo "omfhost log checks passed ($system)"
