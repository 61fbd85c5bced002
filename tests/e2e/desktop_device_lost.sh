#!/usr/bin/env bash
# The sound device lost while the desktop player plays: a private PulseAudio server
# killed under it. The player stops (the display shows its labels only, as after
# Stop) and says so in a box titled "Error!"; with the server back, Play plays
# again on a new device.
# usage: desktop_device_lost.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/desktop_lib.sh"
source "$(dirname "$0")/pulse_lib.sh"
trap 'pulse_down; cleanup' EXIT
pulse_up "$work/pulse" || finish

tune_make "$work/tune.csv" "$work/tune.zsid" 1500
tarnwell_start "$work/tune.zsid"
shot playing
menu_height_find "$work/playing.png"
strings_show_skin "$work/playing.png" && fail "the tune named on the command line does not play"

pulse_down
box_check lost "The sound device has gone: the tune was stopped."
shot stopped
strings_show_skin "$work/stopped.png" && labels_show_skin "$work/stopped.png" &&
    fail "after the box the display shows no labels"
strings_show_skin "$work/stopped.png" || fail "after the device has gone the tune is still shown"
kill -0 "$pid" 2>/dev/null || fail "the player ended when the device went"

pulse_up "$work/pulse" || finish
click_button 0
sleep 2 # past the second after which a standing cursor would count as a device gone
wait_window "Error!" 1 >/dev/null && fail "Play with the server back shows a box"
shot again
strings_show_skin "$work/again.png" && fail "Play with the server back does not play"
finish
