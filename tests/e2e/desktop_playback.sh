#!/usr/bin/env bash
# A tune played by the desktop player, captured with SDL's disk audio driver, and
# paused once on the way with the Pause button: the sound equals the offline
# render (tarnwell-play --render) from the tune's first frame on, with the pause's
# silence put in and no sample lost or played twice around it. The close box
# while the tune plays ends the program with status 0, the streaming thread ended
# and the sound device closed.
# usage: desktop_playback.sh BUILD_DIR SOURCE_DIR
export SDL_AUDIODRIVER=disk
source "$(dirname "$0")/desktop_lib.sh"
export SDL_DISKAUDIOFILE=$work/capture.raw
close_request=$build/tests/window_close_request
compare_seconds=2

tune_make "$work/tune.csv" "$work/tune.zsid" 1500
"$build/tarnwell-play" --render "$work/render.wav" --seconds 6 "$work/tune.zsid" ||
    { fail "tarnwell-play --render"; finish; }

tarnwell_start
shot idle
menu_height_find "$work/idle.png"
load_file "$work/tune.zsid"
sleep 1
click_button 2 # Pause
sleep 0.7
click_button 2 # and on
sleep $((compare_seconds + 1))
"$close_request" "$window"
tarnwell_wait_exit 5
[[ $status == 0 ]] || fail "the close box while playing: exit status $status, want 0"
grep -v -e 'CRITICAL: You are using the SDL disk' -e 'CRITICAL:  Writing to file' "$work/stderr" >"$work/errors"
[[ -s $work/errors ]] && fail "the player reported: $(cat "$work/errors")"

# The capture ends where the device was closed: never more than the 4 s buffer
# ahead of what was rendered, and it is no longer written once the program ended.
captured=$(stat -c %s "$work/capture.raw")
"$build/tests/play_capture_check" paused "$work/capture.raw" "$work/render.wav" $((compare_seconds * 64000)) \
    >"$work/check" 2>&1 || fail "the captured sound is not the render with one pause: $(cat "$work/check")"
sleep 0.5
[[ $(stat -c %s "$work/capture.raw") == "$captured" ]] || fail "the capture grows after the program ended"
finish
