#!/usr/bin/env bash
# Under a window manager that frames its windows (twm, whose frame has a title bar
# and an X border, and which publishes no frame extents), the main window's outer
# size, frame and border included, is still 300 x 200: the client area shrinks.
# usage: desktop_frame.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/desktop_lib.sh"
close_request=$build/tests/window_close_request

printf 'RandomPlacement\nUsePPosition "on"\nNoGrabServer\n' >"$work/twmrc"
# twm reads its fonts as an X fontset for the locale; the core fonts have none for
# UTF-8, so it runs in the C locale whatever the test was started with.
LC_ALL=C twm -f "$work/twmrc" >"$work/twm.log" 2>&1 &
wm=$!
sleep 1
kill -0 "$wm" 2>/dev/null || { fail "twm did not start: $(tail -3 "$work/twm.log")"; finish; }

tarnwell_start
sleep 1
# The frame: the window's ancestor that is a child of the root.
frame=$window
for ((i = 0; i < 10; ++i)); do
    parent=$(xwininfo -tree -id "$frame" | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    root=$(xwininfo -tree -id "$frame" | sed -n 's/.*Root window id: \(0x[0-9a-f]*\).*/\1/p')
    [[ $parent == "$root" ]] && break
    frame=$parent
done
[[ $frame != "$window" ]] || fail "the window manager did not frame the window"
geometry() { xwininfo -id "$1" | sed -n "s/.*$2: *\([0-9]*\).*/\1/p"; }
border=$(geometry "$frame" "Border width")
outer="$(($(geometry "$frame" Width) + 2 * border))x$(($(geometry "$frame" Height) + 2 * border))"
[[ $outer == 300x200 ]] || fail "outer size with the frame is $outer, want 300x200"
inner="$(geometry "$window" Width)x$(geometry "$window" Height)"
[[ $inner != 300x200 ]] || fail "the client area did not shrink for the frame"

"$close_request" "$window"
tarnwell_wait_exit 5
[[ $status == 0 ]] || fail "the close box: exit status $status, want 0"
kill "$wm" 2>/dev/null
finish
