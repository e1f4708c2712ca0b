#!/usr/bin/env bash
# Builds the fuzz targets with clang (address and undefined-behaviour
# sanitizers) in build-fuzz/ and runs each for the given number of seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-60}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVRX_BUILD_FUZZ=ON \
  -DVRX_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target table_row_fuzz link_reply_fuzz

mkdir -p build-fuzz/corpus/table_row
cp -n data/src/language2/*.csv build-fuzz/corpus/table_row/ 2>/dev/null || true
build-fuzz/bin/table_row_fuzz build-fuzz/corpus/table_row -max_total_time="$SECONDS_PER_TARGET" \
  -max_len=8192 -print_final_stats=1

# Seeds for the link: good replies of each kind (see link_reply_fuzz.cpp for
# the layout: mode, count, station, register, then the line's bytes).
LINK_CORPUS=build-fuzz/corpus/link_reply
mkdir -p "$LINK_CORPUS"
seed() { [ -e "$LINK_CORPUS/$1" ] || printf '%b' "$2" >"$LINK_CORPUS/$1"; }
seed rtu_read '\x00\x01\x03\x00\x03\x03\x04\x12\x34\x56\x78\xa2\xc7'
seed rtu_write '\x02\x01\x03\x00\x03\x10\x00\x00\x00\x02\x40\x2a'
seed rtu_exception '\x00\x00\x03\x00\x03\x83\x02\x61\x31'
seed rtu_read_17 '\x00\x10\x03\x00\x03\x03\x20\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f\xa3\x79\xfd\x01\x03\x03\x02\x00\x01\x00\x44'
seed gw_read '\x01\x01\x03\x00\x5a\x1a\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x03\x03\x04\x12\x34\x56\x78\xa2\xc7\x5f'
seed gw_write '\x03\x01\x03\x00\x5a\x19\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x03\x10\x00\x00\x00\x02\x40\x2a\x68'
seed gw_status '\x01\x01\x03\x00\x5a\x11\x00\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xea'
build-fuzz/bin/link_reply_fuzz "$LINK_CORPUS" -max_total_time="$SECONDS_PER_TARGET" \
  -max_len=1200 -print_final_stats=1
