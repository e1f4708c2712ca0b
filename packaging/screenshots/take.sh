#!/usr/bin/env bash
# Takes main-window.png, the screenshot of the metainfo, from the running
# loader: the demo plant of vrx-sim read online, English texts, on a virtual
# screen of 1024x768 with a window manager for the title bar.
#   packaging/screenshots/take.sh [BIN_DIR]     (default build/bin)
# Needs xvfb, openbox, xdotool and imagemagick.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${1:-$here/../../build/bin}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME/Talvenko Systems" && mkdir -m 700 "$XDG_RUNTIME_DIR"
printf '[VRX_Support]\nLanguage=1\n' >"$XDG_CONFIG_HOME/Talvenko Systems/VRX loader.conf"
export BIN=$bin WORK=$work OUT=$here/main-window.png
xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
  openbox & wm=$!
  "$BIN/vrx-sim" --link "$WORK/line" >/dev/null 2>&1 & sim=$!
  sleep 1
  "$BIN/vrx-loader" --port "$WORK/line" --classification 0 --start online >/dev/null 2>&1 & loader=$!
  # The online start-up reads the seven stations of the demo plant.
  sleep 12
  win=$(xdotool search --sync --onlyvisible --name "VRX" | head -n1)
  xdotool windowsize "$win" 1000 620
  sleep 2
  import -window "$win" "$OUT"
  kill $loader $sim $wm
'
echo "$OUT"
