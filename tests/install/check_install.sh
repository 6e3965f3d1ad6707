#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that the program, its
# desktop entry and its icons land where desktops look for them.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
expect_file() {
    if [ ! -s "$prefix/$1" ]; then
        echo "missing: $1"
        status=1
    fi
}
expect_file bin/soramina
expect_file share/applications/soramina.desktop
expect_file share/icons/hicolor/16x16/apps/soramina.png
expect_file share/icons/hicolor/32x32/apps/soramina.png
expect_file share/icons/hicolor/256x256/apps/soramina.png
expect_file share/icons/hicolor/scalable/apps/soramina.svg
expect_file share/metainfo/org.soramina.soramina.metainfo.xml
expect_file share/man/man1/soramina.1.gz
[ -x "$prefix/bin/soramina" ] || { echo "bin/soramina is not executable"; status=1; }

desktop-file-validate "$prefix/share/applications/soramina.desktop" || status=1
# It takes a file ("Open with" a word book) without claiming any file type for itself.
grep -qx 'Exec=soramina %f' "$prefix/share/applications/soramina.desktop" || { echo "Exec is not the program with a file"; status=1; }
! grep -q '^MimeType=' "$prefix/share/applications/soramina.desktop" || { echo "the entry claims file types"; status=1; }
expect_file share/doc/soramina/examples/sample.csv
grep -qx 'Icon=soramina' "$prefix/share/applications/soramina.desktop" || { echo "Icon is not the installed icon"; status=1; }

# The PNGs are the sizes their folders promise.
for size in 16 32 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/soramina.png"
    [ -s "$png" ] || continue
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
    if [ "$dims" != "${size}x${size}" ]; then
        echo "$png is $dims"
        status=1
    fi
done
exit $status
