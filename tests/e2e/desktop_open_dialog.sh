#!/usr/bin/env bash
# The open dialog of Load on a 1024 x 768 screen: it fits the screen, buttons and
# all; a typed name of a file that does not exist keeps it open (the file must
# exist) with a note "File not found", and nothing is played; Escape then cancels it.
# usage: desktop_open_dialog.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/desktop_lib.sh"

tarnwell_start
shot idle
menu_height_find "$work/idle.png"

click_button 3
dialog=$(wait_window "Open") || { fail "the open dialog did not appear"; finish; }
sleep 1
geometry=$(xwininfo -id "$dialog")
x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
w=$(awk '/Width:/ {print $2}' <<<"$geometry")
h=$(awk '/Height:/ {print $2}' <<<"$geometry")
((x >= 0 && y >= 0 && x + w <= 1024 && y + h <= 768)) ||
    fail "the open dialog (${w}x${h} at $x,$y) does not fit the 1024x768 screen"

xdotool windowfocus --sync "$dialog"
xdotool key ctrl+l
sleep 0.3
xdotool type --delay 40 "$work/no-such-tune.zsid"
sleep 0.3
xdotool key Return
if note=$(wait_window "File not found" 3); then
    xdotool windowfocus --sync "$note" key Return
    wait_gone "$note" || fail "the note on the missing file does not close on Return"
else
    fail "no note that the typed file does not exist"
fi
sleep 0.5
xwininfo -id "$dialog" 2>/dev/null | grep -q IsViewable ||
    fail "the open dialog returned a file that does not exist"
wait_window "Error!" 1 >/dev/null && fail "a file that does not exist was played"
# The first Escape may only close the name entry's completion list.
for escapes in 1 2 3; do
    xdotool windowfocus --sync "$dialog" key Escape
    wait_gone "$dialog" 1 && break
done
wait_gone "$dialog" 1 || fail "the open dialog does not close on Escape"
# The window repaints what the dialog covered once the toolkit has taken the
# exposure, some passes after the dialog is gone: a busy machine may take a while.
for ((tries = 0; tries < 20; ++tries)); do
    shot after
    same "$work/after.png" 0 "$menu" "$work/idle.png" 0 "$menu" 300 120 && break
    sleep 0.1
done
((tries < 20)) || fail "after the cancelled dialog the display is not the labels-only display"
finish
