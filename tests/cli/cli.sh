#!/bin/sh
# The grum tool as a user meets it: cli.sh GRUM CASE, one case per test.
# Each case prints what it found wrong and exits 1, or exits 0.
set -u
grum=$1
case_name=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

# status OUT ERR CMD...: runs CMD, keeping its output, and prints its exit status.
run() {
    o=$1 e=$2; shift 2
    "$@" > "$o" 2> "$e"
    echo $?
}

commands="params bars samples plugins render snapshot export-midi learn lv2-ttl songs"

case "$case_name" in
version)
    [ "$(run out err "$grum" --version)" = 0 ] || fail "--version exits non-zero"
    grep -Eq '^grum [0-9]+\.[0-9]+\.[0-9]+$' out || fail "--version printed: $(cat out)"
    ;;
help)
    for c in $commands; do
        [ "$(run out err "$grum" "$c" --help)" = 0 ] || fail "grum $c --help exits non-zero: $(cat err)"
        grep -q '^usage: grum' out || fail "grum $c --help: no usage on standard output"
        [ ! -s err ] || fail "grum $c --help wrote to standard error: $(cat err)"
    done
    [ "$(run out err "$grum" --help)" = 0 ] && grep -q 'export-midi' out || fail "grum --help"
    ;;
unknown_option)
    for c in render export-midi snapshot bars learn params; do
        for args in "--verbose" "--verbose 1"; do
            # shellcheck disable=SC2086
            [ "$(run out err "$grum" $c $args)" = 2 ] || fail "grum $c $args: not exit 2"
            grep -q 'unknown option "--verbose"' err || fail "grum $c $args said: $(cat err)"
        done
    done
    [ "$(run out err "$grum" render --out)" = 2 ] && grep -q -- '--out needs a value' err || fail "render --out: $(cat err)"
    ;;
english)
    # Failures and output that came from the editor's Swedish texts.
    "$grum" learn missing.mid > out 2> err
    grep -q 'Could not read any MIDI file.' err || fail "learn: $(cat err)"
    "$grum" render --bars 1 --plugin BAS=no-such-plug-in > out 2> err
    grep -q 'No plug-in found: no-such-plug-in' err || fail "render --plugin: $(cat err)"
    "$grum" export-midi --seed 5 --bars 8 --out s.mid > /dev/null || fail "export-midi"
    "$grum" learn s.mid > out 2> err || fail "learn s.mid: $(cat err)"
    grep -q '^LEARNED: S' out && grep -q '^Learned from 1 MIDI file: s' out || fail "learn printed: $(head -2 out)"
    for f in out err; do
        ! grep -q 'ä\|å\|ö\|Ä\|Å\|Ö' $f || fail "Swedish in $f: $(cat $f)"
    done
    ;;
choices_by_name)
    # Each pair plays the same song: by name (either language, any case) and by number.
    same() {
        "$grum" render --bars 2 --set "$1" --events a.tsv --midi-out a.mid > /dev/null 2> err || fail "--set $1: $(cat err)"
        "$grum" render --bars 2 --set "$2" --events b.tsv --midi-out b.mid > /dev/null 2> err || fail "--set $2: $(cat err)"
        cmp -s a.tsv b.tsv && cmp -s a.mid b.mid || fail "--set $1 differs from --set $2"
    }
    same "stil=PERLON SKEV" stil=7
    same "stil=perlon  skev" stil=7
    same "stil=fasförskjutning" stil=8
    same "stil=FASFÖRSKJUTNING" stil=8
    same stil=auto stil=0
    same "stil=learned (midi)" stil=17
    same rot=A rot=9
    same "rot=c#" rot=1
    same midiUt=Off midiUt=0
    same midiUt=på midiUt=1
    same "kanaler=one per track" kanaler=1
    same "kanaler=gm (trummor 10)" kanaler=0
    same kit=smedjan kit=1
    same "kit=auto" kit=0
    same kaos=80% kaos=0.8
    same "b1mal=echo throw" b1mal=3
    same b1mal=Eko-kast b1mal=3
    # A factory song by name or number, as a host's preset menu chooses it.
    "$grum" render --bars 2 --program "dimbank" --events a.tsv > /dev/null 2> err || fail "--program dimbank: $(cat err)"
    "$grum" render --bars 2 --program 12 --events b.tsv > /dev/null || fail "--program 12"
    "$grum" render --bars 2 --set seed=609 --set stil=DIMMA --set rot=B --set ekoNiv=85% --events c.tsv > /dev/null || fail "DIMMA by hand"
    cmp -s a.tsv b.tsv && cmp -s a.tsv c.tsv || fail "--program dimbank, --program 12 and its settings differ"
    "$grum" render --bars 2 --set stil=2 --events a.tsv > /dev/null && "$grum" render --bars 2 --set stil=7 --events b.tsv > /dev/null
    ! cmp -s a.tsv b.tsv || fail "the style changes nothing: the comparison proves nothing"
    "$grum" params --values > values.txt || fail "params --values"
    [ "$(wc -l < values.txt)" -eq 107 ] || fail "params --values: $(wc -l < values.txt) lines"
    grep -q '^2	stil	STIL	.*7 PERLON SKEV.*17 LÄRD (MIDI) / LEARNED (MIDI)$' values.txt || fail "stil: $(sed -n 2p values.txt)"
    grep -q '^14	midiUt	MIDI UT	.*	0 Off, 1 On$' values.txt || fail "midiUt: $(sed -n 14p values.txt)"
    grep -q '^8	svang	SVÄNG	15%	GROOVE	0-1 (0%-100%)$' values.txt || fail "svang: $(sed -n 8p values.txt)"
    ;;
ranges)
    check() {
        expect=$1; shift
        [ "$(run out err "$grum" "$@")" = 2 ] || fail "$*: not exit 2"
        grep -qF -- "$expect" err || fail "$*: said $(cat err), not naming $expect"
    }
    check '--seed takes a whole number 1-9999, not "0"' render --seed 0
    check '--bars takes a whole number 1-100000' render --bars 0
    check '--tempo takes 20-400' render --tempo 10
    check 'kaos takes 0-1 (0%-100%); not "3"' render --set kaos=3
    check 'stil takes 0-17' render --set stil=18
    check 'rot takes 0-11: 0 C, 1 C#' render --set rot=H
    check 'kit takes 0-44 or a name' render --set kit=nowhere
    check 'midiUt takes 0 Off, 1 On' render --set midiUt=maybe
    check '--bars takes a whole number 1-100000' export-midi --bars 0 --out x.mid
    check '--seed takes a whole number 1-9999' snapshot --seed 0 --out x.png
    check '--lang takes sv or en' snapshot --lang de --out x.png
    check 'T a track (KICK HAT CLICK PERC BAS STAB, or 0-5)' render --plugin 6=x
    check 'no sample "nosuch" in the library for KICK' render --source KICK=nosuch
    check 'T a track (KICK HAT CLICK PERC BAS STAB, or 0-5)' render --source 6=synt
    check '--program takes 0-16 or a song' render --program "no such song"
    ;;
bad_output)
    # Refused before anything plays: a long render fails at once.
    touch file.txt
    for args in "--out /nonexistent/x.wav" "--midi-out /nonexistent/x.mid" "--events /nonexistent/x.tsv" \
                "--state-out /nonexistent/x.grum" "--stems file.txt/stems" "--out ."; do
        start=$(date +%s%N)
        # shellcheck disable=SC2086
        status=$(run out err "$grum" render --bars 5000 $args)
        ms=$(( ($(date +%s%N) - start) / 1000000 ))
        [ "$status" = 2 ] || fail "render $args: exit $status"
        grep -q 'cannot write\|cannot make\|is a folder' err || fail "render $args said: $(cat err)"
        [ "$ms" -lt 5000 ] || fail "render $args took $ms ms to refuse"
    done
    [ ! -e /nonexistent ] || fail "made /nonexistent"
    [ "$(run out err "$grum" export-midi --bars 5000 --out /nonexistent/x.mid)" = 2 ] || fail "export-midi"
    [ "$(run out err "$grum" snapshot --bars 5000 --out /nonexistent/x.png)" = 2 ] || fail "snapshot"
    ;;
streaming)
    # What a render writes goes out as it plays: the memory a long render
    # needs does not grow with its length, whatever it writes.
    rss() { /usr/bin/time -f %M -o rss.txt "$@" > out 2> err || fail "$*: $(cat err)"; cat rss.txt; }
    short=$(rss "$grum" render --bars 40 --sample-rate 8000 --out a.wav --midi-out a.mid --events a.tsv --stems st)
    long=$(rss "$grum" render --bars 400 --sample-rate 8000 --out a.wav --midi-out a.mid --events a.tsv --stems st)
    [ $((long - short)) -lt 20000 ] || fail "400 bars need $long KB, 40 bars $short KB"
    # The files are whole: the WAV's length, the MIDI track's, the events.
    chunk() { grep -obUa "$2" "$1" | head -1 | cut -d: -f1; }
    word() { od -An -tu"$3" -j"$2" -N"$3" "$1" | tr -d ' '; }
    samples=$(grep -o '([0-9]* samples' out | tr -dc 0-9)
    for f in a.wav st/1_KICK.wav st/7_EKO.wav; do
        data=$(chunk $f data)
        bytes=$(word $f $((data + 4)) 4)
        fmt=$(chunk $f 'fmt ')
        bits=$(word $f $((fmt + 22)) 2)
        [ "$bytes" -eq $((samples * 2 * bits / 8)) ] || fail "$f holds $bytes bytes of $bits-bit audio for $samples samples"
        [ $((data + 8 + bytes)) -eq "$(stat -c %s $f)" ] || fail "$f: its data chunk does not end the file"
    done
    # The mix is 24-bit PCM, a stem 32-bit float (1 is PCM, 3 float).
    [ "$(word a.wav $(( $(chunk a.wav 'fmt ') + 22 )) 2)" = 24 ] || fail "mix not 24-bit"
    [ "$(word st/1_KICK.wav $(( $(chunk st/1_KICK.wav 'fmt ') + 22 )) 2)" = 32 ] || fail "stem not 32-bit"
    [ "$(word st/1_KICK.wav $(( $(chunk st/1_KICK.wav 'fmt ') + 8 )) 2)" = 3 ] || fail "stem not float"
    [ "$(wc -l < a.tsv)" -eq "$(sed -n 's/^events //p' out)" ] || fail "a.tsv lines differ from the count"
    # The MIDI file: one track whose length is the rest of the file.
    track=$(od -An -tu1 -j18 -N4 a.mid | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
    [ $((22 + track)) -eq "$(stat -c %s a.mid)" ] || fail "a.mid: track length $track in $(stat -c %s a.mid) bytes"
    [ "$(tail -c 3 a.mid | od -An -tx1 | tr -d ' ')" = ff2f00 ] || fail "a.mid does not end its track"
    ;;
long_render)
    # 3000 bars (95 minutes at 126 BPM) within 400 MB.
    /usr/bin/time -f %M -o rss.txt "$grum" render --bars 3000 > out 2> err || fail "$(cat err)"
    [ "$(cat rss.txt)" -lt 400000 ] || fail "3000 bars needed $(cat rss.txt) KB"
    grep -q '^loudness -[0-9.]* LUFS' out || fail "no loudness: $(cat out)"
    ;;
summary)
    "$grum" render --bars 2 > out || fail "render"
    grep -q '^cpu [0-9.]* s in processBlock, [0-9.]*x real time (processBlock.s CPU time)$' out || fail "$(cat out)"
    grep -q '^wall [0-9.]* s for the whole render, files and meters included, [0-9.]*x real time$' out || fail "$(cat out)"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
exit 0
