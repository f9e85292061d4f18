#!/bin/sh
# The Debian package as a machine would install it, without installing it:
#   deb_unpacks.sh PACKAGER ARTEFACTS GRUM VERSION LV2URI
# builds the .deb, unpacks it into a scratch root and checks that an LV2 host
# (lv2ls, with LV2_PATH there), the VST3 folder and `grum --version` find
# what it installed, and that it declares what it needs.
set -eu
packager=$1 artefacts=$2 grum=$3 version=$4 uri=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

GRUM_DEB_COMPRESSION=none "$packager" deb "$artefacts" "$grum" "$work/out" "$version" > /dev/null
deb=$(ls "$work"/out/grum_"$version"_*.deb) || fail "no package written"
dpkg-deb -x "$deb" "$work/root"

LV2_PATH="$work/root/usr/lib/lv2" lv2ls | grep -qx "$uri" || fail "lv2ls does not find $uri in the package"
LV2_PATH="$work/root/usr/lib/lv2" lv2info "$uri" | grep -q 'GRUM 126 (start)' || fail "lv2info lists no factory songs"
[ -f "$work/root/usr/lib/vst3/GRUM.vst3/Contents/x86_64-linux/GRUM.so" ] || fail "no VST3 binary"
"$work/root/usr/bin/grum" --version | grep -qx "grum $version" || fail "grum --version: $("$work/root/usr/bin/grum" --version)"
[ -x "$work/root/usr/bin/grum-standalone" ] || fail "no stand-alone app"
[ -s "$work/root/usr/share/doc/grum/guide.md" ] || fail "no guide"
[ -s "$work/root/usr/share/doc/grum/copyright" ] || fail "no licence"

dpkg-deb -f "$deb" Package | grep -qx grum || fail "package name"
dpkg-deb -f "$deb" Version | grep -qx "$version" || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libasound2 libfreetype6 libx11-6 fonts-dejavu-core; do
    echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done
# Every file belongs to root, whoever built it.
[ -z "$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')" ] || fail "files not owned by root"
