#!/usr/bin/env bash
# Builds the Linux plug-in and the command-line host, then runs the bundled example.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g" > /dev/null
cmake --build build/linux -j "$(nproc)"
if [ ! -x build/linux/bin/omfhost ]; then
  echo "The command-line host is not built yet; the plug-in is build/linux/bin/OMF.vesp."
  exit 0
fi
export XDG_DATA_HOME="$root/build/example-appdata"
mkdir -p "$XDG_DATA_HOME"
status=0
build/linux/bin/omfhost export examples/session.json --out build/example.omf --result build/example-result.json || status=$?
log="$XDG_DATA_HOME/Ostrand/Soundloom/7.0/logs/OMF_Log.txt"
if [ -f "$log" ]; then
  echo "--- conversion log ($log) ---"
  cat "$log"
fi
exit "$status"
