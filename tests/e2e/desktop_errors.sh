#!/usr/bin/env bash
# Tunes that do not load, in the desktop player: a wrong magic shows "Failed to read
# zSID" and then "Unknown format. \nFile might be damaged?", a bad version "Failed to
# read zSID" and then "Bad version of zsid-file.", each box titled "Error!" and
# photographed against the same box drawn with the expected text, and a line on
# standard error names the file and the reason. While a box is
# up the main window takes commands. Afterwards the display shows its labels only,
# and Stop does nothing.
# usage: desktop_errors.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/desktop_lib.sh"

zeros=$(printf '0%.0s' {1..120})
zsid_file "$work/magic.zsid" "5a534958${zeros}"     # "ZSIX"
zsid_file "$work/version.zsid" "5a5349440100${zeros}" # "ZSID", version 1

tarnwell_start
shot idle
menu_height_find "$work/idle.png"

load_file "$work/magic.zsid"
box_check magic-1 "Failed to read zSID"
box_check magic-2 $'Unknown format. \nFile might be damaged?'
sleep 0.5
wait_window "Error!" 1 >/dev/null && fail "wrong magic: a third box"

load_file "$work/version.zsid"
# While a box is up the main window stays usable: Help, About opens over it.
wait_window "Error!" 5 >/dev/null
xdotool mousemove --window "$window" 150 $((menu + 80))
xdotool key alt+h
sleep 0.5
xdotool key Return
if about=$(wait_window "About Tarnwell" 5); then
    xdotool windowfocus --sync "$about" key Escape
    wait_gone "$about" || fail "the About box over a message box does not close"
else
    fail "the main window takes no commands while a message box is up"
fi
box_check version-1 "Failed to read zSID"
box_check version-2 "Bad version of zsid-file."
sleep 0.5
wait_window "Error!" 1 >/dev/null && fail "bad version: a third box"

# Each failed load has its line on standard error: the file and the reason.
grep -qx "tarnwell: $work/magic.zsid: the image does not begin with \"ZSID\"" "$work/stderr" &&
    grep -qx "tarnwell: $work/version.zsid: the version is below 2" "$work/stderr" ||
    fail "no line with the file and the reason for each failed load: $(cat "$work/stderr")"

# Nothing is open: labels only, and Stop shows nothing and changes nothing.
click_button 1
sleep 0.5
wait_window "Error!" 1 >/dev/null && fail "Stop after a failed load shows a box"
shot after
same "$work/after.png" 0 "$menu" "$work/idle.png" 0 "$menu" 300 120 ||
    fail "after a failed load the display is not the labels-only display"
finish
