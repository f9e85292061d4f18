#!/bin/sh
# The guide's pictures, made by the editor itself with `grum snapshot`:
#   pictures.sh GRUM FOLDER [FIXTURES]
# FIXTURES: the build's folder of test LV2 plug-ins, for the track strip with
# an instrument and an effect hosted.
# Each shows the default song after 40 bars, in English (the guide's
# language), with fixed dice faces so that the pictures stay the same.
set -eu
grum=$1 folder=$2 fixtures=${3:-}
mkdir -p "$folder"
wrap=""
[ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null && wrap="xvfb-run -a"
shot() { name=$1; shift; $wrap "$grum" snapshot --out "$folder/$name.png" --lang en --bars 40 "$@" > /dev/null; echo "$folder/$name.png"; }
shot conductor --tab dirigent
shot lanes --tab banor
shot mess --tab stok
shot about --about
shot conductor-sv --tab dirigent --lang sv
if [ -n "$fixtures" ]; then
    export LV2_PATH="$fixtures"
    shot strip --tab dirigent --plugin BAS=https://dovhammar.se/plugins/test/sine \
        --fx STAB=https://dovhammar.se/plugins/test/gain --link BAS
fi
