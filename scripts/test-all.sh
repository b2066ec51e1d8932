#!/usr/bin/env bash
# Builds and tests everything: Linux native, Linux with ASan+UBSan, Windows x64 under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh

jobs=${JOBS:-$(nproc)}
flags=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g" -DOMF_WERROR=ON)

step() { printf '\n=== %s ===\n' "$*"; }

step "Linux native build"
cmake -S . -B build/linux "${flags[@]}" -DOMF_BUILD_BENCH=ON > /dev/null
cmake --build build/linux -j "$jobs"
step "Linux native tests"
ctest --test-dir build/linux -j "$jobs" --output-on-failure

step "Linux AddressSanitizer + UndefinedBehaviorSanitizer build"
cmake -S . -B build/asan "${flags[@]}" -DOMF_SANITIZE=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" > /dev/null
cmake --build build/asan -j "$jobs"
step "Linux sanitizer tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan -j "$jobs" --output-on-failure

step "Fuzz targets (clang, libFuzzer), bounded runs"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DOMF_BUILD_TESTS=OFF -DOMF_BUILD_FUZZ=ON > /dev/null
cmake --build build/fuzz -j "$jobs"
bash scripts/run-fuzzers.sh build/fuzz

step "Windows x64 build (MinGW-w64)"
cmake -S . -B build/windows "${flags[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake > /dev/null
cmake --build build/windows -j "$jobs"
step "Windows tests under Wine"
WINEPREFIX=$(mktemp -d /tmp/omf-wine.XXXXXX)
export WINEPREFIX WINEDEBUG=-all
/usr/lib/wine/wine64 wineboot --init > /dev/null 2>&1 || true
ctest --test-dir build/windows -j "$jobs" --output-on-failure
/usr/lib/wine/wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"

step "All three builds passed"
