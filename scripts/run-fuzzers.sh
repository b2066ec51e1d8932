#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, seeded from its corpus folder.
set -euo pipefail
dir=${1:?fuzz build folder}
seconds=${FUZZ_SECONDS:-20}
shopt -s nullglob
for target in "$dir"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$dir/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$dir/seeds/$name" ] && seeds=("$dir/seeds/$name")
  echo "fuzzing $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    "$corpus" "${seeds[@]}" > "$dir/$name.log" 2>&1 || { tail -n 60 "$dir/$name.log"; exit 1; }
done
