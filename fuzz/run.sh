#!/usr/bin/env bash
# Builds the fuzz targets with clang (address and undefined-behaviour
# sanitizers) in build-fuzz/ and runs each for the given number of seconds:
#   fuzz/run.sh [SECONDS] [TARGET...]        (default 60 s, every target)
# Each target starts from its seeds in fuzz/corpus/<target>/ (only read) and
# keeps what it finds in build-fuzz/corpus/<target>/; a failing input is
# left in build-fuzz/ as crash-*. A summary line per target comes last;
# the exit status is 1 when any target failed.
set -uo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-60}
shift || true
ALL_TARGETS="table_row link_reply parameter_file value_text view_flags table_load settings_file
             station_list codepage sim_line sim_request favorites_file trend_chart"
TARGETS=${*:-$ALL_TARGETS}

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVRX_BUILD_FUZZ=ON \
  -DVRX_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build build-fuzz --target $(for t in $TARGETS; do printf '%s_fuzz ' "$t"; done) || exit 1

# More seeds from the delivered tables (built in build-fuzz/share).
TABLES=build-fuzz/share/vrx-loader/file/language2
mkdir -p build-fuzz/corpus/table_row build-fuzz/corpus/table_load
cp -n "$TABLES"/*.csv build-fuzz/corpus/table_row/ 2>/dev/null || true
if [ -f "$TABLES/AddContList.csv" ]; then
  { printf '\0'; cat "$TABLES/AddContList.csv"; printf '\n@@\n'; cat "$TABLES/FunctionList.csv"
    printf '\n@@\n'; cat "$TABLES/ExInType34.csv"; printf '\n@@\n'; cat "$TABLES/ExAlType.csv"
  } >build-fuzz/corpus/table_load/delivered_control
  { printf '\1'; cat "$TABLES/AddComList.csv"; printf '\n@@\n'; cat "$TABLES/ComList.csv"
  } >build-fuzz/corpus/table_load/delivered_com
fi

max_len() {
  case $1 in
    table_row | table_load) echo 32768 ;;
    parameter_file) echo 8192 ;;
    view_flags) echo 2048 ;;
    link_reply) echo 1200 ;;
    trend_chart) echo 100000 ;;
    *) echo 4096 ;;
  esac
}

SUMMARY=()
FAILED=0
for t in $TARGETS; do
  mkdir -p "build-fuzz/corpus/$t"
  log="build-fuzz/$t.log"
  (cd build-fuzz && "bin/${t}_fuzz" "corpus/$t" "../fuzz/corpus/$t" -max_total_time="$SECONDS_PER_TARGET" \
    -max_len="$(max_len "$t")" -print_final_stats=1) >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ $status -ne 0 ]; then
    FAILED=1
    SUMMARY+=("$t: FAILED after ${runs:-?} runs, see $log")
  else
    SUMMARY+=("$t: ${runs:-?} runs, no failure")
  fi
done
printf '%s\n' "${SUMMARY[@]}"
exit $FAILED
