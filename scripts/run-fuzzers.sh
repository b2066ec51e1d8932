#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, side by side, each seeded from its
# seeds folder and keeping its corpus in the build folder.
set -euo pipefail
dir=${1:?fuzz build folder}
seconds=${FUZZ_SECONDS:-60}
# A fixed seed and a fixed number of runs make a run repeatable: CI meets exactly what a local
# run of the same commit met. FUZZ_SEED=0 picks a new seed each time, for longer hunts.
seed=${FUZZ_SEED:-1}
runs=${FUZZ_RUNS:-20000}
shopt -s nullglob
pids=()
names=()
for target in "$dir"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$dir/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$dir/seeds/$name" ] && seeds=("$dir/seeds/$name")
  echo "fuzzing $name: $runs runs, seed $seed, at most ${seconds}s"
  "$target" -seed="$seed" -runs="$runs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$corpus" "${seeds[@]}" > "$dir/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done
failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "fuzz target ${names[$i]} found a failure:"
    tail -n 60 "$dir/${names[$i]}.log"
    failed=1
  else
    grep -E 'stat::number_of_executed_units' "$dir/${names[$i]}.log" | sed "s/^/${names[$i]}: /" || true
  fi
done
exit "$failed"
