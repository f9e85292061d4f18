#!/bin/sh
# The built LV2 bundle against the LV2 schemas: sord_validate reports no
# error, the plug-in carries the project's version in its manifest, and
# running `grum lv2-ttl` again on the finished bundle changes nothing.
#   validate_bundle.sh SORD_VALIDATE SCHEMA_DIR BUNDLE GRUM VERSION
set -eu
sord_validate=$1 specs=$2 bundle=$3 grum=$4 version=$5

schemas=""
for spec in atom buf-size core data-access dynmanifest event instance-access log midi morph options \
            parameters patch port-groups port-props presets resize-port schemas state time ui units \
            uri-map urid worker; do
    [ -d "$specs/$spec.lv2" ] && schemas="$schemas $(ls "$specs/$spec.lv2"/*.ttl)"
done
# shellcheck disable=SC2086
report=$("$sord_validate" $schemas "$bundle"/*.ttl 2>&1 || true)
summary=$(echo "$report" | tail -n 1)
echo "$summary"
case "$summary" in
    "Found 0 errors"*) ;;
    *) echo "$report" | grep -A3 '^error' | head -n 40; exit 1 ;;
esac

minor=$(echo "$version" | cut -d. -f2)
micro=$(echo "$version" | cut -d. -f3)
grep -q "lv2:minorVersion $minor ;" "$bundle/manifest.ttl"
grep -q "lv2:microVersion $micro ;" "$bundle/manifest.ttl"
grep -q "lv2:minorVersion $minor ;" "$bundle/dsp.ttl"

copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp "$bundle"/*.ttl "$copy"/
"$grum" lv2-ttl --version "$version" "$copy"/*.ttl
for f in "$bundle"/*.ttl; do
    cmp "$f" "$copy/$(basename "$f")"
done
