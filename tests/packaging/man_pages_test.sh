#!/usr/bin/env bash
# Every program answers --version with the project's version, and its manual
# page renders without warnings, has the sections a reader looks for and
# names every option (and, for vrxctl, every command) that its --help names.
#   man_pages_test.sh VERSION BIN_DIR MAN_DIR PROGRAM...
set -u
. "$(dirname "$0")/need_tool.sh"
need_tool man man-db
# The pages are built only where scdoc is.
need_tool scdoc scdoc
version=$1 bin=$2 mandir=$3
shift 3
export LC_ALL=C.UTF-8 MANWIDTH=1000 MAN_KEEP_FORMATTING=
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

for program in "$@"; do
  # --version: the loader keeps the About box's line; the viewer keeps its
  # own (its About box's), so it only has to answer.
  got=$("$bin/$program" --version 2>&1)
  rc=$?
  case $program in
    vrx-loader) want="VRX loader Version $version" ;;
    vrx-trend) want="" ;;
    *) want="$program $version" ;;
  esac
  [ $rc -eq 0 ] || fail "$program --version exits with $rc"
  if [ -n "$want" ]; then
    [ "$got" = "$want" ] || fail "$program --version prints '$got', not '$want'"
  else
    [ -n "$got" ] || fail "$program --version prints nothing"
  fi

  page=$mandir/$program.1.gz
  if [ ! -f "$page" ]; then
    fail "no manual page $page"
    continue
  fi
  warnings=$(man --warnings=all -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$program(1) renders with warnings: $warnings"
  text=$(man -l "$page" 2>/dev/null | col -b)
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES \
                 "SEE ALSO"; do
    grep -q "^$section\$" <<<"$text" || fail "$program(1) has no $section section"
  done

  help=$("$bin/$program" --help 2>&1)
  for option in $(grep -o -- '--[a-z][a-z-]*[a-z]' <<<"$help" | sort -u); do
    grep -q -- "$option\\b" <<<"$text" || fail "$program(1) does not name $option"
  done
  if [ "$program" = vrxctl ]; then
    # The commands are the help's lines "  name ARGUMENTS..."; the page's
    # COMMANDS section starts a paragraph with each.
    commands=$(sed -n 's/^  \([a-z][a-z-]*\)\( .*\)\{0,1\}$/\1/p' <<<"$help" | sort -u)
    [ -n "$commands" ] || fail "no commands found in vrxctl --help"
    section=$(sed -n '/^COMMANDS$/,/^[A-Z]/p' <<<"$text")
    for command in $commands; do
      grep -Eq "^ +$command( |\$)" <<<"$section" || fail "vrxctl(1) does not describe $command"
    done
  fi
done
exit $failed
