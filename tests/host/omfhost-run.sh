#!/usr/bin/env bash
# omfhost with a stand-in plug-in that succeeds: exit status 0, progress lines, the summary and
# the result document. Usage: omfhost-run.sh OMFHOST FAKE_PLUGIN EXAMPLE_SESSION SYSTEM
set -euo pipefail
omfhost=$1
plugin=$2
session=$3
system=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$session" "$work/session.json"

fail() { echo "FAILED: $*"; exit 1; }

if [ "$system" = Windows ]; then
  export WINEPREFIX="$work/wine" WINEDEBUG=-all
  native() { echo "Z:$(tr / '\\' <<<"$1")"; }
  run() { /usr/lib/wine/wine64 "$omfhost" "$@"; }
else
  native() { echo "$1"; }
  run() { "$omfhost" "$@"; }
fi
export XDG_DATA_HOME="$work/appdata"

run export "$(native "$work/session.json")" --plugin "$(native "$plugin")" --out "$(native "$work/mix.omf")" \
  --result "$(native "$work/export.json")" > "$work/out.txt" 2> "$work/err.txt" || {
  cat "$work/out.txt" "$work/err.txt"
  fail "export with the stand-in plug-in did not succeed"
}
# stderr is no terminal here: one plain line per report.
[ "$(grep -c '^progress ' "$work/err.txt")" -eq 3 ] || { cat "$work/err.txt"; fail "expected three progress lines"; }
grep -q '^progress 50/100 Fake export' "$work/err.txt" || fail "progress line text"
grep -q 'warning 3508:' "$work/out.txt" || { cat "$work/out.txt"; fail "no host message in the summary"; }
grep -q 'the export succeeded' "$work/out.txt" || fail "no success line"
grep -q '"format": "refhost-result/1"' "$work/export.json" || fail "no result document"
grep -q '"omfWritten": false' "$work/export.json" || fail "the stand-in writes no file"
[ -f "$work/media/dialog.wav" ] || fail "the example's source files were not synthesised"

run import "$(native "$work/show.omf")" --plugin "$(native "$plugin")" --result "$(native "$work/import.json")" \
  > "$work/out.txt" 2> "$work/err.txt" || { cat "$work/out.txt" "$work/err.txt"; fail "import did not succeed"; }
grep -q '^progress 60/100 message 3402' "$work/err.txt" || { cat "$work/err.txt"; fail "caption number not shown"; }
grep -q '"description": "OMFI 2"' "$work/import.json" || fail "import result lacks the description"

status=0
run export "$(native "$work/none.json")" --plugin "$(native "$plugin")" > "$work/out.txt" 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "a missing session document gave $status, not 2"
status=0
run import "$(native "$work/show.omf")" --plugin "$(native "$work/none.vesp")" > "$work/out.txt" 2>&1 || status=$?
[ "$status" -eq 3 ] || fail "a missing plug-in gave $status, not 3"

if [ "$system" != Windows ] && command -v script > /dev/null; then
  # On a terminal the progress is one redrawn bar.
  script -qec "$omfhost export $work/session.json --plugin $plugin --out $work/mix.omf" /dev/null > "$work/tty.txt" || true
  grep -q '\[###############...............\]  50% Fake export' "$work/tty.txt" || { cat -v "$work/tty.txt"; fail "no progress bar"; }
fi
echo "omfhost run checks passed ($system)"
