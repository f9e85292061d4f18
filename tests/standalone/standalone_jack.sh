#!/bin/sh
# The stand-alone app on JACK: a JACK server with the dummy backend, the app
# started with --play and no saved settings, its two outputs recorded by our
# probe client, which checks that they are audible. Every process is started
# here and ended here by its PID; every wait has a time limit.
#
#   standalone_jack.sh JACKD JACK_CONNECT JACK_LSP PROBE APP
set -u
JACKD=$1 CONNECT=$2 LSP=$3 PROBE=$4 APP=$5

work=$(mktemp -d)
server="grumapp$$"
export JACK_DEFAULT_SERVER=$server JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
export HOME=$work                 # no saved device or state from a user's own runs
jackd_pid= app_pid= probe_pid= xvfb_pid=

finish() {
    for pid in $probe_pid $app_pid $jackd_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null
        timeout 5 sh -c "while kill -0 $pid 2>/dev/null; do sleep 0.1; done" || kill -9 "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap finish EXIT
fail() { echo "FAILED: $*"; for f in "$work"/*.log; do echo "--- $f"; tail -n 20 "$f"; done; exit 1; }

# A window needs a display: a virtual one of our own when there is none.
if [ -z "${DISPLAY:-}" ]; then
    command -v Xvfb > /dev/null || fail "no display and no Xvfb"
    display=":$(( ($$ % 30000) + 2000 ))"
    Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    export DISPLAY=$display
    sleep 1
fi

"$JACKD" --no-realtime -n "$server" -d dummy -r 48000 -p 2048 > "$work/jackd.log" 2>&1 &
jackd_pid=$!
sleep 1

"$APP" --play > "$work/app.log" 2>&1 &
app_pid=$!

# The app opens JACK on its own (no device was chosen before): wait for its ports.
ok=
for i in $(seq 1 150); do
    kill -0 "$app_pid" 2>/dev/null || fail "the app exited"
    if "$LSP" 2>/dev/null | grep -qx 'GRUM:out_2'; then ok=1; break; fi
    sleep 0.2
done
[ -n "$ok" ] || fail "the app did not open JACK (no port GRUM:out_2)"

"$PROBE" 126 4 free > "$work/probe.out" 2> "$work/probe.log" &
probe_pid=$!
connected() { "$LSP" -c "$1" 2>/dev/null | grep -q "^ *$2\$"; }
ok=
for i in $(seq 1 100); do
    connected GRUM:out_1 grumprobe:in_l || "$CONNECT" GRUM:out_1 grumprobe:in_l 2>/dev/null
    connected GRUM:out_2 grumprobe:in_r || "$CONNECT" GRUM:out_2 grumprobe:in_r 2>/dev/null
    if connected GRUM:out_1 grumprobe:in_l && connected GRUM:out_2 grumprobe:in_r; then ok=1; break; fi
    sleep 0.2
done
[ -n "$ok" ] || fail "could not connect GRUM:out_1/out_2 to the probe"

timeout 60 sh -c "while kill -0 $probe_pid 2>/dev/null; do sleep 0.2; done" || fail "the probe did not finish"
wait "$probe_pid"; rc=$?
probe_pid=
cat "$work/probe.out"
[ "$rc" -eq 0 ] || fail "probe exit status $rc"
echo "the stand-alone app played on JACK"
