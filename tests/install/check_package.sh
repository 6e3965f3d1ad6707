#!/usr/bin/env bash
# Builds the Debian package from the built tree into a temporary folder and
# checks it without installing it:
#   check_package.sh BUILD_DIR VERSION
set -uo pipefail
build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAILED: $*"; status=1; }

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAILED: cpack could not build the package"
  exit 1
fi
arch=$(dpkg --print-architecture)
deb="$work/out/soramina_${version}_${arch}.deb"
[ -f "$deb" ] || { ls "$work/out"; echo "FAILED: no $deb"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = soramina ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is $(field Architecture)"
description=$(field Description)
grep -q 'vocabulary drill' <<<"$description" || fail "the description has no English text"
grep -q '英単語ドリル' <<<"$description" || fail "the description has no Japanese text"

# Depends: the fonts, and a package for every shared library the program
# links or opens, as the machine that built it has them.
depends=$(field Depends)
echo "Depends: $depends"
depends_on() { tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (|].*//' | grep -qx "$1"; }
depends_on fonts-ipafont-gothic || fail "Depends lacks fonts-ipafont-gothic"
# The program runs through XWayland on Wayland desktops, never as a Wayland client.
! depends_on qt6-wayland || fail "Depends names qt6-wayland, but the program runs through XWayland"
program="$build/app/soramina"
# dpkg knows a library by the path its package shipped, which on a merged /usr
# may be /lib/… or /usr/lib/…, behind links.
owner_of() {
  local path=$1 real candidate
  real=$(readlink -f "$path")
  for candidate in "$path" "$real" "${path#/usr}" "/usr$path" "${real#/usr}" "/usr$real"; do
    dpkg -S "$candidate" 2>/dev/null | head -n1 | cut -d: -f1 | grep . && return
  done
}
# The offline voice and the sound server's client are opened at run time, not linked.
opened_at_run_time="libflite_cmu_us_slt.so.1 libpulse-simple.so.0"
# The linker's cache, read by full path: ldconfig lives in /sbin, which is on root's
# PATH only.
ldconfig=/sbin/ldconfig
if ! cache=$("$ldconfig" -p 2>&1) || [ -z "$cache" ]; then
  echo "FAILED: $ldconfig -p could not list the linker's cache: $cache"
  exit 1
fi
for library in $(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }') $opened_at_run_time; do
  path=$(awk -v lib="$library" '$1 == lib { print $NF; exit }' <<<"$cache")
  if [ -z "$path" ]; then
    fail "$library is not in the linker's cache ($ldconfig -p): its package is not installed"
    continue
  fi
  owner=$(owner_of "$path")
  if [ -z "$owner" ]; then
    fail "no Debian package owns $library ($path)"
  elif ! depends_on "$owner"; then
    fail "Depends lacks $owner, which holds $library"
  fi
done

# Exactly these files, owned by root, with the usual modes.
dpkg-deb -c "$deb" >"$work/contents"
cat >"$work/expected" <<LIST
-rwxr-xr-x root/root ./usr/bin/soramina
-rw-r--r-- root/root ./usr/share/applications/soramina.desktop
-rw-r--r-- root/root ./usr/share/doc/soramina/examples/sample.csv
-rw-r--r-- root/root ./usr/share/icons/hicolor/16x16/apps/soramina.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/256x256/apps/soramina.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/32x32/apps/soramina.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/soramina.svg
-rw-r--r-- root/root ./usr/share/man/man1/soramina.1.gz
-rw-r--r-- root/root ./usr/share/metainfo/org.soramina.soramina.metainfo.xml
LIST
awk '$1 !~ /^d/ { print $1, $2, $6 }' "$work/contents" | LC_ALL=C sort >"$work/files"
LC_ALL=C sort -o "$work/expected" "$work/expected"
if ! diff -u "$work/expected" "$work/files"; then
  fail "the package's files differ from the list above"
fi
if awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root")' "$work/contents" | grep .; then
  fail "folders above are not root's with mode 755"
fi

# What software centres and menus read, as installed.
root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/soramina.desktop" || fail "desktop-file-validate"
for key in 'Name\[ja\]=ソラミナ' 'Comment\[ja\]=.' 'Keywords\[ja\]=.' 'Exec=soramina %f$' 'Icon=soramina$'; do
  grep -q "^$key" "$root/usr/share/applications/soramina.desktop" || fail "the desktop entry lacks $key"
done
metainfo="$root/usr/share/metainfo/org.soramina.soramina.metainfo.xml"
appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli validate"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
grep -q '<launchable type="desktop-id">soramina.desktop</launchable>' "$metainfo" || fail "the metainfo does not launch the desktop entry"

# The manual page: well-formed, and for this version.
zcat "$root/usr/share/man/man1/soramina.1.gz" >"$work/soramina.1" || fail "the manual page is not gzip"
LC_ALL=C.UTF-8 groff -man -ww -z "$work/soramina.1" 2>"$work/groff.log"
[ ! -s "$work/groff.log" ] || { cat "$work/groff.log"; fail "groff warns about the manual page"; }
grep -q "^\.TH SORAMINA 1 .*\"soramina $version\"" "$work/soramina.1" || fail "the manual page is not for $version"

# The program as packaged (stripped) still runs.
got=$(env -u DISPLAY QT_QPA_PLATFORM=xcb "$root/usr/bin/soramina" --version)
[ "$got" = "ソラミナ $version" ] || fail "the packaged program's --version says \"$got\""

exit $status
