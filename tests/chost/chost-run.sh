#!/usr/bin/env bash
# The C host and the reference host drive the same documents through the same OMF.vesp; their
# journals must agree entry by entry (every value the plug-in passed and every answer it got),
# what the plug-in wrote for each host must be the same (the exported file as the listing shows
# it, the converted audio of an import byte for byte), and every reference the plug-in took from
# the C host must be given back.
# Usage: chost-run.sh CHOST CHOST_ANSWERS OMFHOST PLUGIN EXAMPLE_SESSION SAMPLES_DIR SYSTEM LISTING
set -euo pipefail
chost=$1
answers=$2
omfhost=$3
plugin=$4
example=$5
samples=$6
system=$7
listing=$8
sample="$samples/Complx2x.omf"  # a composition over embedded audio
if [ ! -f "$sample" ]; then
  echo "no sample OMF files in $samples"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$system" = Windows ]; then
  export WINEPREFIX="$work/wine" WINEDEBUG=-all
  native() { echo "Z:$(tr / '\\' <<<"$1")"; }
  exe() { /usr/lib/wine/wine64 "$@"; }
else
  native() { echo "$1"; }
  exe() { "$@"; }
fi
export XDG_DATA_HOME="$work/appdata"
# The C host's objects are no C++ objects: the sanitizer's check of a C++ object's dynamic type
# (vptr) cannot know them, nor would it know a host built by another C++ compiler. Here it is off
# for the plug-in's calls; every test with the C++ reference host keeps it.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}suppressions=$(dirname "$0")/ubsan-host-objects.supp"

fail() { echo "FAILED: $*"; exit 1; }

# The journal shows what the host gave, not what the plug-in made of it: a value misread across
# the boundary shows only in what the plug-in writes.
same_export() {
  local name=$1 chost_omf=$2 ref_omf=$3
  [ -f "$chost_omf" ] && [ -f "$ref_omf" ] || fail "$name: an export wrote no file"
  exe "$listing" "$(native "$chost_omf")" > "$chost_omf.txt" || fail "$name: the C host's file has no listing"
  exe "$listing" "$(native "$ref_omf")" > "$ref_omf.txt" || fail "$name: the reference host's file has no listing"
  diff "$ref_omf.txt" "$chost_omf.txt" || fail "$name: the C host's file differs from the reference host's"
}

same_import() {
  local name=$1 chost_assets=$2 ref_assets=$3
  diff -r "$ref_assets" "$chost_assets" || fail "$name: the C host's converted audio differs from the reference host's"
}

# run NAME export|import DOCUMENT PRODUCT: both hosts on one document, then the comparisons.
# PRODUCT is what the plug-in writes (the OMF file, or the asset folder); the C host's is moved
# aside so that the reference host starts from the same state.
run() {
  local name=$1 direction=$2 doc=$3 product=$4 dir
  dir=$(dirname "$doc")
  exe "$answers" "$direction" "$(native "$doc")" "$(native "$dir/answers.txt")" ||
    fail "$name: no answer file"
  local status=0
  exe "$chost" "$(native "$plugin")" "$direction" "$(native "$dir/answers.txt")" "$(native "$dir/chost-journal.txt")" ||
    status=$?
  [ "$status" -eq 0 ] || fail "$name: the C host exited with $status"
  if [ -e "$product" ]; then mv "$product" "$product.chost"; fi
  if [ "$direction" = import ]; then mkdir -p "$product"; fi
  exe "$omfhost" "$direction" "$(native "$doc")" --plugin "$(native "$plugin")" --result "$(native "$dir/result.json")" \
    > "$dir/omfhost.txt" 2>&1 || { cat "$dir/omfhost.txt"; fail "$name: the reference host's run failed"; }
  exe "$answers" compare "$(native "$dir/result.json")" "$(native "$dir/chost-journal.txt")" ||
    fail "$name: the C host's journal differs from the reference host's"
  if [ "$direction" = export ]; then
    same_export "$name" "$product.chost" "$product"
  else
    same_import "$name" "$product.chost" "$product"
  fi
  echo "$name: the C host and the reference host agree"
}

export_case() {
  local name=$1 embed=$2
  mkdir -p "$work/$name"
  sed "s/\"embedMedia\": false/\"embedMedia\": $embed/" "$example" > "$work/$name/session.json"
  grep -q "\"embedMedia\": $embed" "$work/$name/session.json" || fail "$name: the example has no embedMedia flag"
  run "$name" export "$work/$name/session.json" "$work/$name/example.omf"
}

import_case() {
  local name=$1 omf=$2
  mkdir -p "$work/$name/assets"
  cat > "$work/$name/config.json" <<JSON
{ "format": "refhost-import/1", "path": "$(native "$omf" | sed 's/\\/\\\\/g')",
  "importSession": { "assetFolder": "assets" } }
JSON
  run "$name" import "$work/$name/config.json" "$work/$name/assets"
}

export_case export-linked false
export_case export-embedded true
[ -f "$work/export-linked/example.omf" ] || fail "the linked export wrote no file"
import_case import-sample "$sample"
import_case import-linked-export "$work/export-linked/example.omf"
echo "C host checks passed ($system)"
