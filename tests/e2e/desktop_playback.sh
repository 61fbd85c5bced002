#!/usr/bin/env bash
# A tune played by the desktop player, captured with SDL's disk audio driver: the
# sound equals the offline render (tarnwell-play --render) from the tune's first
# frame on. The close box while the tune plays ends the program with status 0,
# the streaming thread ended and the sound device closed.
# usage: desktop_playback.sh BUILD_DIR SOURCE_DIR
export SDL_AUDIODRIVER=disk
source "$(dirname "$0")/desktop_lib.sh"
export SDL_DISKAUDIOFILE=$work/capture.raw
close_request=$build/tests/window_close_request
compare_seconds=2

tune_make "$work/tune.csv" "$work/tune.zsid" 1500
"$build/tarnwell-play" --render "$work/render.wav" --seconds 6 "$work/tune.zsid" ||
    { fail "tarnwell-play --render"; finish; }
tail -c +45 "$work/render.wav" >"$work/render.raw"

tarnwell_start
shot idle
menu_height_find "$work/idle.png"
load_file "$work/tune.zsid"
sleep $((compare_seconds + 2))
"$close_request" "$window"
tarnwell_wait_exit 5
[[ $status == 0 ]] || fail "the close box while playing: exit status $status, want 0"
grep -v -e 'CRITICAL: You are using the SDL disk' -e 'CRITICAL:  Writing to file' "$work/stderr" >"$work/errors"
[[ -s $work/errors ]] && fail "the player reported: $(cat "$work/errors")"

# first_sound FILE: the offset of the first non-zero byte.
first_sound() { od -An -v -tu1 -w1 "$1" | grep -n -m1 -v '^ *0$' | cut -d: -f1 | awk '{print $1 - 1}'; }
capture_start=$(first_sound "$work/capture.raw")
render_start=$(first_sound "$work/render.raw")
bytes=$((compare_seconds * 32000 * 2))
captured=$(stat -c %s "$work/capture.raw")
if [[ -z $capture_start || -z $render_start ]]; then
    fail "no sound: capture starts at '$capture_start', render at '$render_start'"
else
    offset=$((capture_start - render_start)) # the tune's first frame in the capture
    if ((offset < 0 || captured < offset + bytes)); then
        fail "the capture ($captured bytes, sound from byte $capture_start) holds no $compare_seconds s of the tune"
    elif ! cmp -s <(tail -c +$((offset + 1)) "$work/capture.raw" | head -c "$bytes") <(head -c "$bytes" "$work/render.raw"); then
        fail "the captured sound differs from the render: $(cmp <(tail -c +$((offset + 1)) "$work/capture.raw" | head -c "$bytes") <(head -c "$bytes" "$work/render.raw") 2>&1 | head -1)"
    fi
    # The capture ends where the device was closed: never more than the 4 s buffer
    # ahead of what was rendered, and it is no longer written once the program ended.
    sleep 0.5
    [[ $(stat -c %s "$work/capture.raw") == "$captured" ]] || fail "the capture grows after the program ended"
fi
finish
