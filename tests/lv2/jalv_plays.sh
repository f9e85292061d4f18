#!/bin/sh
# GRUM.lv2 in a real LV2 host: jalv on a JACK server with the dummy backend,
# the transport rolled by grum_jack_probe at a set tempo, the output recorded.
# Every process is started here and ended here by its PID; every wait has a
# time limit, so a host that fails cannot hang the test run.
#
#   jalv_plays.sh JACKD JALV JACK_CONNECT PROBE LV2_DIR PLUGIN_URI
set -u
JACKD=$1 JALV=$2 CONNECT=$3 PROBE=$4 LV2_DIR=$5 URI=$6

work=$(mktemp -d)
server="grumtest$$"
export JACK_DEFAULT_SERVER=$server JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
export LV2_PATH=$LV2_DIR HOME=$work          # no installed copy can stand in for the bundle
jackd_pid= jalv_pid=

finish() {
    [ -n "$jalv_pid" ] && kill "$jalv_pid" 2>/dev/null
    [ -n "$jalv_pid" ] && { timeout 5 sh -c "while kill -0 $jalv_pid 2>/dev/null; do sleep 0.1; done" || kill -9 "$jalv_pid" 2>/dev/null; }
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null
    [ -n "$jackd_pid" ] && { timeout 5 sh -c "while kill -0 $jackd_pid 2>/dev/null; do sleep 0.1; done" || kill -9 "$jackd_pid" 2>/dev/null; }
    rm -rf "$work"
}
trap finish EXIT
fail() { echo "FAILED: $*"; for f in "$work"/*.log; do echo "--- $f"; tail -n 20 "$f"; done; exit 1; }

# Periods of 2048 samples leave a loaded machine time to finish each cycle.
"$JACKD" --no-realtime -n "$server" -d dummy -r 48000 -p 2048 > "$work/jackd.log" 2>&1 &
jackd_pid=$!

# jalv reads commands from its standard input; a FIFO that nobody writes keeps it waiting quietly.
mkfifo "$work/in"
sleep 1
"$JALV" -n grum "$URI" < "$work/in" > "$work/jalv.log" 2>&1 &
jalv_pid=$!
exec 3> "$work/in"

"$PROBE" 126 6 > "$work/probe.out" 2> "$work/probe.log" &
probe_pid=$!

# Connect GRUM's two audio outputs to the probe as soon as both clients exist.
ok=
for i in $(seq 1 150); do
    kill -0 "$jalv_pid" 2>/dev/null || fail "jalv exited"
    if "$CONNECT" grum:audio_out_1 grumprobe:in_l 2>/dev/null && "$CONNECT" grum:audio_out_2 grumprobe:in_r 2>/dev/null; then
        ok=1; break
    fi
    sleep 0.2
done
[ -n "$ok" ] || { kill "$probe_pid" 2>/dev/null; fail "could not connect grum:audio_out_1/out_2 to the probe"; }

timeout 90 sh -c "while kill -0 $probe_pid 2>/dev/null; do sleep 0.2; done" || { kill "$probe_pid" 2>/dev/null; fail "the probe did not finish"; }
wait "$probe_pid"; rc=$?
cat "$work/probe.out"
[ "$rc" -eq 0 ] || fail "probe exit status $rc"
echo "GRUM.lv2 played in jalv"
