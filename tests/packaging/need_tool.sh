# Sourced by the packaging checks. need_tool PROGRAM PACKAGE: a check whose
# tool is missing is skipped on a developer's machine (exit 77, which CTest
# counts as skipped) but fails in CI, where vrx.sh installs every tool, so
# that a missing install step cannot pass unseen.
need_tool() {
  command -v "$1" >/dev/null 2>&1 && return 0
  if [ "${CI:-}" = "true" ]; then
    echo "FAIL: $1 is missing (Debian package $2)" >&2
    exit 1
  fi
  echo "SKIP: $1 is missing (Debian package $2)" >&2
  exit 77
}
