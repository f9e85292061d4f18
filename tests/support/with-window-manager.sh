#!/bin/sh
# Runs a command (the test run) on the current display with a small window
# manager beside it, so that tests may put plug-in windows on the desktop: a
# bare X server has no window manager, and the framework's windows then die on
# properties nobody defined. The manager is started and stopped by its PID.
# Without evilwm the command runs as it is and the window tests skip.
wm=
if command -v evilwm >/dev/null 2>&1; then
    evilwm -fn fixed >/dev/null 2>&1 &
    wm=$!
    # Ready once it names itself on the root window (or after two seconds).
    for _ in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
        if command -v xprop >/dev/null 2>&1; then
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        fi
        sleep 0.1
    done
    if kill -0 "$wm" 2>/dev/null; then
        GRUM_WINDOW_TESTS=1
        export GRUM_WINDOW_TESTS
    else
        wm=
    fi
fi
"$@"
status=$?
[ -n "$wm" ] && kill "$wm" 2>/dev/null
exit $status
