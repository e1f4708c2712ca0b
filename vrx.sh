#!/usr/bin/env bash
# Set-up, build and run of VRX loader on Debian 12.
#   ./vrx.sh run    install what is missing, build, start vrx-loader
#   ./vrx.sh test   install what is missing, build, run the whole test suite
# Installing needs root (or sudo); building and running do not.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
BUILD=${VRX_BUILD_DIR:-$ROOT/build}

PACKAGES=(g++ cmake ninja-build ccache pkg-config
          qt6-base-dev libx11-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          xvfb xauth socat python3-pymodbus python3-serial-asyncio mbpoll
          fonts-vlgothic)
# python3-serial-asyncio: pymodbus's server imports it but only recommends it.
# fonts-vlgothic: the Japanese texts of language 1 (the default language).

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

build() {
  # Warnings are errors in CI; elsewhere the build folder keeps its choice,
  # so switching between the two commands never rebuilds everything.
  local flags=()
  [ "${CI:-}" = "true" ] && flags+=(-DVRX_WERROR=ON)
  cmake -S "$ROOT" -B "$BUILD" -G Ninja "${flags[@]}" >/dev/null
  cmake --build "$BUILD" -j "$(nproc)"
}

case "${1:-}" in
  run)
    install_missing
    build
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
    build
    cd "$BUILD"
    exec ctest -j "$(nproc)" --output-on-failure --timeout 300
    ;;
  *)
    echo "usage: $0 run [vrx-loader options] | test" >&2
    exit 2
    ;;
esac
