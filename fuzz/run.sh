#!/usr/bin/env bash
# Builds the fuzz targets with clang (address and undefined-behaviour
# sanitizers) in build-fuzz/ and runs each for the given number of seconds:
#   fuzz/run.sh [SECONDS] [TARGET...]        (default 60 s, every target)
# Each target starts from its seeds in fuzz/corpus/<target>/ (only read) and
# keeps what it finds in build-fuzz/corpus/<target>/; a failing input is
# left in build-fuzz/ as crash-*. A summary line per target comes last,
# with the target's inputs a second; the exit status is 1 when any target
# failed.
set -uo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-60}
shift || true
ALL_TARGETS="table_row link_reply parameter_file value_text view_flags table_load settings_file
             station_list codepage sim_line sim_request favorites_file trend_chart
             trend_define"
TARGETS=${*:-$ALL_TARGETS}

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVRX_BUILD_FUZZ=ON \
  -DVRX_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build build-fuzz --target $(for t in $TARGETS; do printf '%s_fuzz ' "$t"; done) || exit 1

# More seeds from the delivered tables (built in build-fuzz/share), in
# pieces of whole lines that fit the targets' input size: every row of a
# table is in some seed, and the runs stay fast (the table readers' work
# grows with the input).
TABLES=build-fuzz/share/vrx-loader/file/language2
mkdir -p build-fuzz/corpus/table_row build-fuzz/corpus/table_load
# (Whole tables and bigger pieces, as earlier runs put them there, would
# only be cut short.)
rm -f build-fuzz/corpus/table_load/delivered_*
for f in "$TABLES"/*.csv; do
  [ -f "$f" ] && split -C 4000 -d "$f" "build-fuzz/corpus/table_row/$(basename "$f" .csv)."
done
if [ -f "$TABLES/AddContList.csv" ]; then
  # A piece of the definition file with the whole outline and the
  # excluded-value files: byte 0 the classification, parts cut at "@@".
  # Each fits in table_load's input size below.
  pieces=$(mktemp -d)
  split -C 2500 -d "$TABLES/AddContList.csv" "$pieces/control."
  split -C 2500 -d "$TABLES/AddComList.csv" "$pieces/com."
  for p in "$pieces"/control.*; do
    { printf '\0'; cat "$p"; printf '\n@@\n'; cat "$TABLES/FunctionList.csv"
      printf '\n@@\n'; cat "$TABLES/ExInType34.csv"; printf '\n@@\n'; cat "$TABLES/ExAlType.csv"
    } >"build-fuzz/corpus/table_load/delivered_$(basename "$p")"
  done
  for p in "$pieces"/com.*; do
    { printf '\1'; cat "$p"; printf '\n@@\n'; cat "$TABLES/ComList.csv"
    } >"build-fuzz/corpus/table_load/delivered_$(basename "$p")"
  done
  rm -rf "$pieces"
fi

# A table_load input is loaded three times over five lists: at 4 KB it
# still holds a dozen definition rows and a whole outline.
max_len() {
  case $1 in
    table_row) echo 4096 ;;
    table_load) echo 4096 ;;
    parameter_file) echo 8192 ;;
    view_flags) echo 2048 ;;
    link_reply) echo 1200 ;;
    trend_chart) echo 100000 ;;
    *) echo 4096 ;;
  esac
}

# AddressSanitizer's quarantine at 32 MB instead of 256: freed memory is
# still held back long enough to catch a use after free within a run and
# many runs after, but allocations stop taking fresh pages all the time,
# which cost the targets that allocate much a third of each run. A value
# given in ASAN_OPTIONS wins.
export ASAN_OPTIONS="quarantine_size_mb=32${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

SUMMARY=()
FAILED=0
for t in $TARGETS; do
  mkdir -p "build-fuzz/corpus/$t"
  log="build-fuzz/$t.log"
  (cd build-fuzz && "bin/${t}_fuzz" "corpus/$t" "../fuzz/corpus/$t" -max_total_time="$SECONDS_PER_TARGET" \
    -max_len="$(max_len "$t")" -print_final_stats=1) >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ $status -ne 0 ]; then
    FAILED=1
    SUMMARY+=("$t: FAILED after ${runs:-?} runs, see $log, ${rate:-?} inputs/s")
  else
    SUMMARY+=("$t: ${runs:-?} runs, no failure, ${rate:-?} inputs/s")
  fi
done
printf '%s\n' "${SUMMARY[@]}"
exit $FAILED
