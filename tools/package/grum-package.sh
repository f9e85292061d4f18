#!/bin/sh
# Installs GRUM from a build, or packs it as a Debian package.
#
#   grum-package.sh install ARTEFACTS GRUM ROOT PREFIX
#       copies the VST3 and LV2 bundles, the grum tool, the stand-alone app,
#       the guide and the licence under ROOT/PREFIX (ROOT is DESTDIR: empty
#       for the real system)
#   grum-package.sh deb ARTEFACTS GRUM OUTDIR VERSION
#       the same under /usr in a scratch folder, then OUTDIR/grum_VERSION_ARCH.deb
#       with its library dependencies worked out by dpkg-shlibdeps
#
# ARTEFACTS is the build's GRUM_artefacts/<type> folder, GRUM the built tool.
# The window loads the X11 libraries at run time and draws with DejaVu, so
# the package names them beside what dpkg-shlibdeps finds.
set -eu

here=$(cd "$(dirname "$0")/../.." && pwd)

install_to() {
    artefacts=$1 tool=$2 root=$3 prefix=$4
    lib="$root$prefix/lib" bin="$root$prefix/bin" doc="$root$prefix/share/doc/grum"
    mkdir -p "$lib/vst3" "$lib/lv2" "$bin" "$doc"
    rm -rf "$lib/vst3/GRUM.vst3" "$lib/lv2/GRUM.lv2"
    cp -R "$artefacts/VST3/GRUM.vst3" "$lib/vst3/"
    cp -R "$artefacts/LV2/GRUM.lv2" "$lib/lv2/"
    install -m 755 "$tool" "$bin/grum"
    install -m 755 "$artefacts/Standalone/GRUM" "$bin/grum-standalone"
    install -m 644 "$here/docs/guide.md" "$doc/guide.md"
    mkdir -p "$doc/pictures"
    for p in "$here"/docs/pictures/*.png; do
        [ -e "$p" ] && install -m 644 "$p" "$doc/pictures/"
    done
    install -m 644 "$here/LICENCE" "$doc/copyright"
    # The bundles' files are data, their binaries programs.
    find "$lib/vst3/GRUM.vst3" "$lib/lv2/GRUM.lv2" -type d -exec chmod 755 {} +
    find "$lib/vst3/GRUM.vst3" "$lib/lv2/GRUM.lv2" -type f -exec chmod 644 {} +
    find "$lib/vst3/GRUM.vst3" "$lib/lv2/GRUM.lv2" -type f -name '*.so' -exec chmod 755 {} +
}

case "${1:-}" in
install)
    [ $# -eq 5 ] || { echo "usage: $0 install ARTEFACTS GRUM ROOT PREFIX" >&2; exit 2; }
    install_to "$2" "$3" "$4" "$5"
    echo "Installed under $4$5: lib/vst3/GRUM.vst3, lib/lv2/GRUM.lv2, bin/grum, bin/grum-standalone, share/doc/grum"
    ;;
deb)
    [ $# -eq 5 ] || { echo "usage: $0 deb ARTEFACTS GRUM OUTDIR VERSION" >&2; exit 2; }
    artefacts=$2 tool=$3 out=$4 version=$5
    arch=$(dpkg --print-architecture)
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    root="$scratch/root"
    install_to "$artefacts" "$tool" "$root" /usr
    # What the binaries need, in Debian's own terms.
    mkdir -p "$scratch/debian"
    printf 'Source: grum\n\nPackage: grum\nArchitecture: any\n' > "$scratch/debian/control"
    depends=$(cd "$scratch" && dpkg-shlibdeps -O -e"$root/usr/bin/grum" -e"$root/usr/bin/grum-standalone" \
        $(find "$root/usr/lib" -name '*.so' | sed 's/^/-e/') 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
    [ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependencies" >&2; exit 1; }
    size=$(du -sk "$root" | cut -f1)
    mkdir -p "$root/DEBIAN"
    cat > "$root/DEBIAN/control" <<CONTROL
Package: grum
Version: $version
Architecture: $arch
Maintainer: Dovhammar <grum@dovhammar.se>
Installed-Size: $size
Depends: $depends, libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, fonts-dejavu-core
Recommends: libjack-jackd2-0 | libjack0
Section: sound
Priority: optional
Homepage: https://dovhammar.se
Description: minimal techno conductor: an instrument that builds the track while it plays
 GRUM plays minimal techno by itself: a conductor builds the song bar by bar
 from a seed, a style and a key, and six tracks play it. VST3 and LV2
 plug-ins, a stand-alone app (grum-standalone) and the grum command-line
 tool, which renders songs offline.
CONTROL
    mkdir -p "$out"
    deb="$out/grum_${version}_${arch}.deb"
    # GRUM_DEB_COMPRESSION=none packs quickly (the tests); xz is the default.
    dpkg-deb --root-owner-group -Z"${GRUM_DEB_COMPRESSION:-xz}" --build "$root" "$deb" > /dev/null
    echo "Wrote $deb"
    ;;
*)
    echo "usage: $0 install ARTEFACTS GRUM ROOT PREFIX | deb ARTEFACTS GRUM OUTDIR VERSION" >&2
    exit 2
    ;;
esac
