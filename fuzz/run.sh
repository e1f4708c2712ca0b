#!/usr/bin/env bash
# Builds the fuzz targets with clang (address and undefined-behaviour
# sanitizers) in build-fuzz/ and runs each for the given number of seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-60}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVRX_BUILD_FUZZ=ON \
  -DVRX_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target table_row_fuzz
mkdir -p build-fuzz/corpus/table_row
cp -n data/src/language2/*.csv build-fuzz/corpus/table_row/ 2>/dev/null || true
build-fuzz/bin/table_row_fuzz build-fuzz/corpus/table_row -max_total_time="$SECONDS_PER_TARGET" \
  -max_len=8192 -print_final_stats=1
