#!/usr/bin/env bash
# The .deb as CPack builds it: its name, version and dependencies (computed
# from the programs' libraries), the files a desktop and a shell look for,
# and lintian with no errors, no warnings and no program without Debian's
# hardening (the one warning kept on purpose is overridden in the package,
# with the reason beside it).
#   deb_test.sh BUILD_DIR VERSION PROGRAM...
set -u
. "$(dirname "$0")/need_tool.sh"
need_tool dpkg-shlibdeps dpkg-dev
need_tool lintian lintian
# The PNG icons are rendered only where rsvg-convert is.
need_tool rsvg-convert librsvg2-bin
build=$1 version=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
failed=0

if ! (cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log" >&2
  exit 1
fi
deb=$work/vrx-loader_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$work" >&2; echo "FAIL: no $deb" >&2; exit 1; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

[ "$(dpkg-deb -f "$deb" Package)" = vrx-loader ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libqt6widgets6 libqt6core6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
grep -q fonts-vlgothic <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "fonts-vlgothic not recommended"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
want=(./usr/share/applications/com.talvenko.VrxLoader.desktop
      ./usr/share/icons/hicolor/scalable/apps/com.talvenko.VrxLoader.svg
      ./usr/share/icons/hicolor/48x48/apps/com.talvenko.VrxLoader.png
      ./usr/share/metainfo/com.talvenko.VrxLoader.metainfo.xml
      ./usr/share/bash-completion/completions/vrxctl
      ./usr/share/doc/vrx-loader/copyright
      ./usr/share/doc/vrx-loader/changelog.gz
      ./usr/share/vrx-loader/sim/demo-line.txt
      ./usr/share/vrx-loader/file/language1/NameStringTBL.csv
      ./usr/share/vrx-loader/file/language2/NameStringTBL.csv)
for program in "$@"; do
  want+=("./usr/bin/$program" "./usr/share/man/man1/$program.1.gz")
done
for file in "${want[@]}"; do
  grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done
# Nothing of the build machine goes along.
if grep -E '/work/|/build|/home/' <<<"$contents"; then
  fail "the package holds build paths"
fi

# With the informational tags, among which lintian reports programs built
# without Debian's hardening flags (hardening-no-bindnow, -no-fortify-functions,
# -no-relro, -no-pie).
lintian --no-tag-display-limit --display-info "$deb" >"$work/lintian.txt" 2>&1
cat "$work/lintian.txt"
if grep -Eq '^[EW]: ' "$work/lintian.txt"; then
  fail "lintian reports errors or warnings"
fi
if grep -Eq '^[EWI]: [^ ]+: hardening-' "$work/lintian.txt"; then
  fail "programs built without Debian's hardening"
fi
exit $failed
