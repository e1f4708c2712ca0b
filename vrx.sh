#!/usr/bin/env bash
# Set-up, build and run of VRX loader on Debian 12.
#   ./vrx.sh run    install what is missing, build, start vrx-loader
#   ./vrx.sh test   install what is missing, build, run the whole test suite;
#                   then again built with AddressSanitizer and UBSan (in
#                   build-asan beside the build folder), and check that the
#                   C++ sources are formatted as .clang-format says
#   ./vrx.sh package  install what is missing, build, make the .deb
#                   (vrx-loader_<version>_<arch>.deb in the build folder)
#   ./vrx.sh tsan   install what is missing, build the tests of the threaded
#                   parts with ThreadSanitizer (in build-tsan beside the build
#                   folder) and run them; before a change to threads (slow:
#                   not part of test)
# Installing needs root (or sudo); building and running do not.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
BUILD=${VRX_BUILD_DIR:-$ROOT/build}
ASAN_BUILD=${VRX_ASAN_BUILD_DIR:-$BUILD-asan}
TSAN_BUILD=${VRX_TSAN_BUILD_DIR:-$BUILD-tsan}

PACKAGES=(g++ cmake ninja-build ccache pkg-config
          qt6-base-dev qt6-svg-dev libx11-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          xvfb xauth socat python3-pymodbus python3-serial-asyncio mbpoll
          fonts-vlgothic clang-format
          scdoc librsvg2-bin desktop-file-utils appstream dpkg-dev file lintian
          man-db bsdextrautils)
# python3-serial-asyncio: pymodbus's server imports it but only recommends it.
# fonts-vlgothic: the Japanese texts of language 1 (the default language).
# scdoc, librsvg2-bin: the manual pages and the icons' PNG sizes are made in
# the build. dpkg-dev (dpkg-shlibdeps) and file: the .deb's dependencies.
# desktop-file-utils, appstream, lintian, man-db, bsdextrautils (col): the
# checks of the desktop entries, the metainfo, the package and the pages.
# qt6-svg-dev: the build renders the delivered pictures from their SVG drawings.

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build FOLDER [cmake options...]
build() {
  local dir=$1
  shift
  # Warnings are errors in CI; elsewhere the build folder keeps its choice,
  # so switching between the two commands never rebuilds everything.
  local flags=("$@")
  [ "${CI:-}" = "true" ] && flags+=(-DVRX_WERROR=ON)
  # (Called in && lists, where set -e does not act: each step checks.)
  cmake -S "$ROOT" -B "$dir" -G Ninja "${flags[@]}" >/dev/null || return 1
  cmake --build "$dir" -j "$(nproc)"
}

# run_tests FOLDER
run_tests() {
  (cd "$1" && ctest -j "$(nproc)" --output-on-failure --timeout 300)
}

# Every C++ source and header of the project, formatted as .clang-format
# says (by Debian 12's clang-format, 14); prints the places that are not.
check_format() {
  local listed=() files=() f
  if git -C "$ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # New files too, before they are added; none of the build folders.
    mapfile -t listed < <(git -C "$ROOT" ls-files --cached --others --exclude-standard \
                            '*.cpp' '*.h')
  else
    mapfile -t listed < <(cd "$ROOT" && find . -path './build*' -prune -o \
                            \( -name '*.cpp' -o -name '*.h' \) -print)
  fi
  for f in "${listed[@]}"; do [ -f "$ROOT/$f" ] && files+=("$f"); done
  (cd "$ROOT" && clang-format --dry-run --Werror "${files[@]}")
}

case "${1:-}" in
  run)
    install_missing
    build "$BUILD"
    shift
    # The loader talks to a simulated line of modules (the demo plant of
    # share/vrx-loader/sim/demo-line.txt) on a pseudo-terminal.
    SIM_OUT=$(mktemp)
    "$BUILD/bin/vrx-sim" >"$SIM_OUT" 2>/dev/null &
    SIM_PID=$!
    trap 'kill $SIM_PID 2>/dev/null; rm -f "$SIM_OUT"' EXIT
    for _ in $(seq 100); do [ -s "$SIM_OUT" ] && break; sleep 0.05; done
    LINE=$(head -n1 "$SIM_OUT")
    if [ -z "$LINE" ]; then echo "vrx-sim did not start" >&2; exit 1; fi
    echo "Simulated line on $LINE"
    # Without a display (a server, CI) the window opens on a virtual screen.
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      xvfb-run -a "$BUILD/bin/vrx-loader" --port "$LINE" "$@"
    else
      "$BUILD/bin/vrx-loader" --port "$LINE" "$@"
    fi
    ;;
  test)
    install_missing
    # All three steps run, so one report shows every failure.
    failed=()
    build "$BUILD" && run_tests "$BUILD" || failed+=("tests")
    # The same tests with memory errors, leaks and undefined behaviour made
    # fatal. Its own folder, so neither build undoes the other.
    build "$ASAN_BUILD" -DVRX_SANITIZE=ON && run_tests "$ASAN_BUILD" ||
      failed+=("tests under AddressSanitizer and UBSan")
    check_format || failed+=("formatting (clang-format -i FILE fixes it)")
    if [ ${#failed[@]} -ne 0 ]; then
      printf 'FAILED: %s\n' "${failed[@]}" >&2
      exit 1
    fi
    echo "All tests passed, sources formatted."
    ;;
  package)
    install_missing
    build "$BUILD"
    # The programs are stripped into the package; the build keeps its own.
    (cd "$BUILD" && cpack -G DEB >/dev/null) || { echo "cpack failed" >&2; exit 1; }
    DEB=$(ls -t "$BUILD"/vrx-loader_*.deb | head -n1)
    echo "Package: $DEB"
    echo "Install it with: sudo apt install $DEB"
    ;;
  tsan)
    install_missing
    # Only the tests labelled "threads" and what they start. The build runs
    # its own tools (tables, pictures), built with ThreadSanitizer as well:
    # they are not what this looks at (their reports are Qt's pooled
    # threads, which the sanitizer cannot see into).
    cmake -S "$ROOT" -B "$TSAN_BUILD" -G Ninja -DVRX_TSAN=ON >/dev/null &&
      TSAN_OPTIONS=report_bugs=0 cmake --build "$TSAN_BUILD" -j "$(nproc)" \
        --target vrx_threaded_tests ||
      { echo "the ThreadSanitizer build failed" >&2; exit 1; }
    # Every process writes its reports to tsan-reports/ (children too,
    # whose stderr a test may not show).
    rm -rf "$TSAN_BUILD/tsan-reports"
    mkdir -p "$TSAN_BUILD/tsan-reports"
    status=0
    # ThreadSanitizer's shadow memory needs the address layout of a process
    # without randomisation on kernels with many random address bits;
    # setarch -R gives that to ctest and everything it starts.
    (cd "$TSAN_BUILD" && setarch "$(uname -m)" -R \
       ctest -L threads -j "$(nproc)" --output-on-failure --timeout 900) || status=1
    # (A death test's deliberate crash leaves a report of its own; the test
    # tells whether the crash was wanted.)
    mapfile -t reports < <(grep -l "WARNING: ThreadSanitizer" "$TSAN_BUILD"/tsan-reports/report.* \
                             2>/dev/null)
    if [ ${#reports[@]} -ne 0 ]; then
      cat "${reports[@]}"
      echo "ThreadSanitizer reports: $TSAN_BUILD/tsan-reports/" >&2
      status=1
    fi
    [ $status -eq 0 ] && echo "No data race found in the threaded tests."
    exit $status
    ;;
  *)
    echo "usage: $0 run [vrx-loader options] | test | package | tsan" >&2
    exit 2
    ;;
esac
