#!/usr/bin/env bash
# The bash completion of vrxctl as a shell user meets it: Tab after vrxctl
# offers every command its --help names, options complete, parameter files
# and folders are offered after a file command, ports and folders after
# their options.
#   completion_test.sh BIN_DIR COMPLETION_FILE
set -u
bin=$1 completion=$2
export PATH=$bin:$PATH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch plant.dat line2.da4 notes.txt
mkdir sub
ln -s /dev/null line

# shellcheck source=/dev/null
. "$completion"
failed=0
# expect WANTED WORDS...: the completion of the last word is exactly WANTED
# (sorted, one blank between).
expect() {
  local want=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _vrxctl
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" != "$want" ]; then
    echo "FAIL: [$*] offers '$got', not '$want'" >&2
    failed=1
  fi
}

commands=$(vrxctl --help | sed -n 's/^  \([a-z][a-z-]*\)\( .*\)\{0,1\}$/\1/p' | sort -u | tr '\n' ' ')
commands=${commands% }
case " $commands " in
  *" upload "*" "*) ;;
  *) echo "FAIL: vrxctl --help names no commands: '$commands'" >&2; exit 1 ;;
esac
expect "$commands" vrxctl ""
expect "$commands" vrxctl --port /dev/ttyUSB0 --gateway ""
expect "diff download" vrxctl d
expect "--poll-timeout --port" vrxctl --po
expect "--kind" vrxctl list plant.dat --ki
expect "line2.da4 plant.dat sub" vrxctl list ""
expect "line2.da4 plant.dat sub" vrxctl --port line download ""
expect "sub" vrxctl --workdir ""
expect "9600" vrxctl --baud 96
expect "line line2.da4" vrxctl --port li
# A command's own words after the file are not files.
expect "" vrxctl read ""
exit $failed
