#!/usr/bin/env bash
# Runs the built plug-in through omfhost on fixed sessions and keeps what reaches the user: the
# listing of every exported file, the conversion logs, the result documents and the converted
# audio of every import, with what varies from run to run masked (dates, the snapshot's own
# folder, mob IDs made from the clock, source keys made from object addresses) so that two
# snapshots compare with diff.
#
#   scripts/output-snapshot.sh BUILD_DIR OUT_DIR            take a snapshot
#   scripts/output-snapshot.sh BUILD_DIR OUT_DIR BASE_DIR   take one and compare it with BASE_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
out=$2
base=${3:-}
host="$build/bin/omfhost"
lister="$build/tests/toolkit/read/omf-listing"
[ -x "$lister" ] || lister=$(find "$build" -name omf-listing -type f -perm -u+x | head -n 1)

rm -rf "$out"
mkdir -p "$out/work"
out=$(cd "$out" && pwd)
work="$out/work"

mask() {
  sed -E -e "s#$out#<OUT>#g" \
    -e 's#[0-9]{2}/[0-9]{2}/[0-9]{2}  [0-9]{2}:[0-9]{2}:[0-9]{2}#<DATE>#g' \
    -e 's#\b[0-9]+-1[0-9]{9}-[0-9]+\b#<MOBID>#g' \
    -e 's#\b(S[CF]): [0-9a-f]{1,8}:#\1 <KEY>:#g' "$@"
}

run() {  # name command...: runs omfhost with its own log folder, keeps status, log and result
  local name=$1
  shift
  local appdata="$work/appdata-$name"
  mkdir -p "$appdata"
  local status=0
  "$host" "$@" --appdata "$appdata" --result "$work/$name.result.json" > "$work/$name.stdout" 2>&1 || status=$?
  echo "$status" > "$out/$name.status"
  mask "$appdata/Ostrand/Soundloom/7.0/logs/OMF_Log.txt" > "$out/$name.log" 2>/dev/null || true
  [ -f "$work/$name.result.json" ] && mask "$work/$name.result.json" > "$out/$name.result.json"
  mask "$work/$name.stdout" > "$out/$name.stdout"
}

import_and_keep() {  # name file.omf
  local name=$1 file=$2
  run "$name-import" import "$file" --assets "$work/$name-assets"
  (cd "$work" && find "$name-assets" -type f -exec sha256sum {} + 2>/dev/null | mask | sort) > "$out/$name-import.assets" || true
}

export_and_import() {  # name session.json
  local name=$1 session=$2
  run "$name-export" export "$session" --out "$work/$name.omf"
  if [ -f "$work/$name.omf" ]; then
    mask <("$lister" "$work/$name.omf") > "$out/$name.listing" || true
    import_and_keep "$name" "$work/$name.omf"
  fi
}

cp "$root/examples/session.json" "$work/example-ref.json"
jq '.session.embedMedia = true' "$root/examples/session.json" > "$work/example-emb.json"
python3 "$root/scripts/make-clip-session.py" 300 "$work/clips-ref.json"
python3 "$root/scripts/make-clip-session.py" 300 "$work/clips-emb.json" --embed
python3 "$root/scripts/make-clip-session.py" 120 "$work/clips24-emb.json" --embed --bits 24
for name in example-ref example-emb clips-ref clips-emb clips24-emb; do
  export_and_import "$name" "$work/$name.json"
done
for sample in Complx2x Complx1x ManyO2x Media2x SimpFX1x SimpFX2x; do
  [ -f "$root/../shared/samples/omf/$sample.omf" ] && import_and_keep "sample-$sample" "$root/../shared/samples/omf/$sample.omf"
done

if [ -n "$base" ]; then
  if diff -r -q -x work "$base" "$out" > /dev/null; then
    echo "outputs identical to $base"
  else
    diff -r -u -x work "$base" "$out" | head -n 60
    echo "outputs DIFFER from $base"
    exit 1
  fi
fi
