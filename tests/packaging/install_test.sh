#!/usr/bin/env bash
# The installation on its own: cmake --install into a DESTDIR, the tree moved
# elsewhere, then, with the build and source trees out of reach (an empty
# file system mounted over them in a private mount namespace), the installed
# programs alone: vrxctl --help and --version, vrx-sim on its own tables and
# demo line, vrxctl upload from it with the working folder filled from the
# installed tables on first use, and vrxctl list of the uploaded file.
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -u
build=$(realpath "$1") source=$(realpath "$2") version=$3
. "$source/tests/packaging/need_tool.sh"
need_tool unshare util-linux

work=$(mktemp -d /tmp/vrx-install-test.XXXXXX)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if ! DESTDIR=$work/stage cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  exit 1
fi
# The tree as a user might unpack it anywhere: no longer where it was
# installed to.
mv "$work/stage/usr" "$work/moved"

# A sanitizer build's leak suppressions live in the source tree, which is
# about to be hidden: they go along.
case ${LSAN_OPTIONS:-} in
  *suppressions=*)
    supp=$(sed -n 's/\(^\|.*:\)suppressions=\([^:]*\).*/\2/p' <<<"$LSAN_OPTIONS")
    cp "$supp" "$work/lsan.supp" && export LSAN_OPTIONS=${LSAN_OPTIONS/$supp/$work/lsan.supp}
    ;;
esac

# The part that runs without the build tree. It is copied out of the source
# tree, which is hidden too.
cat >"$work/installed.sh" <<'INNER'
set -u
build=$1 source=$2 version=$3 work=$4
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# The build folder first: it may be inside the source tree.
for hidden in "$build" "$source"; do
  mount -t tmpfs -o size=1m vrx-hidden "$hidden" || fail "cannot hide $hidden"
done
[ -e "$build/bin/vrxctl" ] && fail "the build tree is still reachable"
prefix=$work/moved
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export XDG_RUNTIME_DIR=$work/run PATH=/usr/bin:/bin
unset VRX_SHARE_DIR
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
cd "$HOME" || exit 1

"$prefix/bin/vrxctl" --help >"$work/help.txt" || fail "vrxctl --help exits with $?"
grep -q '^Usage: vrxctl' "$work/help.txt" || fail "vrxctl --help prints no usage"
[ "$("$prefix/bin/vrxctl" --version)" = "vrxctl $version" ] || fail "vrxctl --version"
[ "$("$prefix/bin/vrx-loader" --version)" = "VRX loader Version $version" ] ||
  fail "vrx-loader --version"

"$prefix/bin/vrx-sim" --link "$work/line" >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 200); do
  [ -e "$work/line" ] && break
  kill -0 $sim_pid 2>/dev/null || { cat "$work/sim.err" >&2; fail "vrx-sim ended"; }
  sleep 0.05
done
[ -e "$work/line" ] || fail "vrx-sim made no line"

"$prefix/bin/vrxctl" --port "$work/line" --language 2 upload --stations 1-5,17,18 \
  --out "$work/plant.dat" >"$work/upload.out" 2>"$work/upload.err" ||
  { cat "$work/upload.err" >&2; kill $sim_pid; fail "vrxctl upload exits with $?"; }
kill $sim_pid
wait $sim_pid 2>/dev/null
[ "$(stat -c %s "$work/plant.dat")" = 1602304 ] || fail "the uploaded file is not a parameter file"
# The first use filled the working folder from the installed tables.
for table in language1/NameStringTBL.csv language2/AddContList.csv; do
  cmp -s "$prefix/share/vrx-loader/file/$table" "$XDG_DATA_HOME/vrx-loader/file/$table" ||
    fail "the working folder was not filled with $table"
done

"$prefix/bin/vrxctl" --language 2 list "$work/plant.dat" --kind 1 >"$work/list.csv" \
  2>"$work/list.err" || { cat "$work/list.err" >&2; fail "vrxctl list exits with $?"; }
# The demo plant's 4-loop controller (station 1), as its line sets it: the
# setpoints and process values of loops 1 and 2 came through the upload.
grep -q '^,,Set value (SV),1250,800,' "$work/list.csv" || fail "the list lacks station 1's SV"
grep -q '^,,Process value (PV),1187,795,' "$work/list.csv" || fail "the list lacks station 1's PV"
echo "installed tree alone: help, version, upload, list of $(wc -l <"$work/list.csv") lines"
INNER

# A private mount namespace; as a user without root, in a user namespace too.
if [ "$(id -u)" -eq 0 ]; then
  ns=(unshare --mount --propagation private)
else
  ns=(unshare --user --map-root-user --mount --propagation private)
fi
if ! "${ns[@]}" true 2>/dev/null; then
  if [ "${CI:-}" = "true" ]; then
    echo "FAIL: no private mount namespace (unshare)" >&2
    exit 1
  fi
  echo "SKIP: no private mount namespace here (unshare)" >&2
  exit 77
fi
"${ns[@]}" bash "$work/installed.sh" "$build" "$source" "$version" "$work"
