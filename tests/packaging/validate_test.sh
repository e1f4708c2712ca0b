#!/usr/bin/env bash
# The desktop entries and the AppStream metainfo as the desktop's tools read
# them: desktop-file-validate, appstreamcli validate (without the network;
# the screenshot's address is checked for form only).
#   validate_test.sh METAINFO DESKTOP_FILE...
set -u
. "$(dirname "$0")/need_tool.sh"
need_tool desktop-file-validate desktop-file-utils
need_tool appstreamcli appstream
metainfo=$1
shift
failed=0
for entry in "$@"; do
  # Hints are advice; anything else it prints is an error or a warning.
  out=$(desktop-file-validate --no-hints "$entry" 2>&1)
  if [ $? -ne 0 ] || [ -n "$out" ]; then
    echo "desktop-file-validate $entry:" >&2
    echo "$out" >&2
    failed=1
  fi
  # Every entry names itself and its icon in both languages' menus.
  for key in 'Name=' 'Name\[ja\]=' 'Comment=' 'Comment\[ja\]=' 'Icon=' 'Exec='; do
    grep -q "^$key" "$entry" || { echo "$entry: no $key" >&2; failed=1; }
  done
done
if ! appstreamcli validate --no-net "$metainfo"; then
  failed=1
fi
exit $failed
