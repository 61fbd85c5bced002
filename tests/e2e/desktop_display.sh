#!/usr/bin/env bash
# The desktop player's display on a virtual screen: labels only over the skin before
# any tune; Load, a path typed into the open dialog, Return: the strings appear
# within a second and the time runs; Pause holds the time and Pause again resumes
# it; Stop leaves the labels only; File, Exit ends the program with status 0.
# usage: desktop_display.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/desktop_lib.sh"

tune_make "$work/tune.csv" "$work/tune.zsid" 1500
tarnwell_start
shot idle
cp "$work/idle.png" "$shots/window-idle.png"
menu_height_find "$work/idle.png"
strings_show_skin "$work/idle.png" || fail "before any tune, something is drawn after the colons"
labels_show_skin "$work/idle.png" && fail "before any tune, the labels are missing"
same "$work/idle.png" 0 $((menu + 100)) "$work/skin.png" 0 100 300 20 && fail "the time label is missing"

load_file "$work/tune.zsid"
sleep 1
shot playing1
strings_show_skin "$work/playing1.png" && fail "a second after Return the tune's strings are not shown"
labels_show_skin "$work/playing1.png" && fail "while playing the labels are missing"
sleep 2.6 # the time is repainted only in the first 30 ms of each second: wait for two
shot playing2
times_equal "$work/playing1.png" "$work/playing2.png" && fail "the time does not run"
cp "$work/playing2.png" "$shots/window-playing.png"

click_button 2 # Pause
sleep 0.3
shot paused1
sleep 1.5
shot paused2
times_equal "$work/paused1.png" "$work/paused2.png" || fail "Pause does not hold the time"
strings_show_skin "$work/paused2.png" && fail "the strings vanish while paused"
click_button 2 # resume
sleep 2.5
shot resumed
times_equal "$work/paused2.png" "$work/resumed.png" && fail "Pause again does not resume the time"

click_button 1 # Stop
sleep 0.5
shot stopped
same "$work/stopped.png" 0 "$menu" "$work/idle.png" 0 "$menu" 300 120 ||
    fail "after Stop the display is not the labels-only display of the start"

# File, Exit: Alt+F opens the menu from the keyboard (its mnemonics then work).
xdotool key alt+f
sleep 0.5
xdotool key x
tarnwell_wait_exit 5
[[ $status == 0 ]] || fail "File, Exit: exit status $status, want 0"
finish
