#!/usr/bin/env bash
# tarnwell-play.exe on a Wine console (a pseudo-terminal from script, util-linux),
# playing through Wine's DirectSound into a private PulseAudio pipe sink: the keys
# come through the console API (space pauses and resumes, q quits, exit status 0)
# and the capture is the engine's render across the pause, sample for sample
# (win_capture_check.exe); then Ctrl+C typed on the console ends it with 130
# (128 + SIGINT, as on Linux) and "Stopped (Interrupt)".
# usage: win_console_play.sh BUILD_DIR SOURCE_DIR
# shellcheck source=tests/e2e/win_lib.sh
source "$(dirname "$0")/win_lib.sh"
win_start
cp "$source_dir/examples/demo.zsid" "$work/"
play_exe=$build/tarnwell-play.exe

# on_console NAME: runs tarnwell-play.exe demo.zsid on a console of its own; what
# it shows goes to NAME.screen, its exit status to NAME.status, and bytes written
# to fd 3 are typed.
on_console() {
    rm -f "$work/$1.keys"
    mkfifo "$work/$1.keys"
    SHELL=/bin/bash script -qec "cd '$work' && wine '$play_exe' demo.zsid; echo \$? >'$work/$1.status'" \
        /dev/null <"$work/$1.keys" >"$work/$1.screen" 2>&1 &
    console_pid=$!
    exec 3>"$work/$1.keys"
}
# screen NAME: the text the console showed. Wine's console draws each character
# between cursor hide and show sequences, and some spaces as erase-then-move-right.
screen() {
    tr -d '\r' <"$work/$1.screen" |
        sed -E $'s/\x1b\\[\\?25[lh]//g; s/\x1b\\[K\x1b\\[1C/ /g; s/\x1b\\[[0-9;?]*[A-Za-z]//g'
}
# wait_screen NAME TEXT: waits (15 s at most) until the console has shown TEXT.
wait_screen() {
    for _ in $(seq 300); do
        screen "$1" | grep -qF -- "$2" && return 0
        sleep 0.05
    done
    fail "$1: the console never showed '$2': $(screen "$1" | tail -c 300)"
    return 1
}
# on_console_end NAME: waits (15 s at most) for the program to end, then closes the keys.
on_console_end() {
    for _ in $(seq 150); do
        kill -0 "$console_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$console_pid" 2>/dev/null && { fail "$1: still running after 15 s"; kill "$console_pid"; }
    wait "$console_pid" 2>/dev/null
    exec 3>&-
    status=$(cat "$work/$1.status" 2>/dev/null)
}

# --- Keys: about 2 s, space, a pause of 1.5 s, space, about 2 s more, q.
pulse_start
on_console keys
wait_screen keys "Playing demo.zsid (h lists the keys)"
sleep 2
printf ' ' >&3
wait_screen keys "paused"
sleep 1.5
printf ' ' >&3
sleep 2
printf 'q' >&3
on_console_end keys
[[ $status == 0 ]] || fail "keys: exit status '$status', want 0: $(screen keys | tail -c 300)"
sleep 0.3
pulse_stop
mv "$work/capture.f32" "$work/keys.f32"
(cd "$work" && wine "$build/win_capture_check.exe" keys.f32 demo.zsid 3 1) >"$work/keys.check" 2>&1 ||
    fail "keys: $(tr -d '\r' <"$work/keys.check")"
tr -d '\r' <"$work/keys.check" | sed 's/^/keys: /'

# --- Ctrl+C: the player's own clean stop, 128 + SIGINT.
pulse_start
on_console ctrl-c
wait_screen ctrl-c "Playing demo.zsid"
sleep 1
printf '\003' >&3
on_console_end ctrl-c
[[ $status == 130 ]] || fail "Ctrl+C: exit status '$status', want 130"
screen ctrl-c | grep -qF "Stopped (Interrupt)" ||
    fail "Ctrl+C: no 'Stopped (Interrupt)': $(screen ctrl-c | tail -c 300)"
pulse_stop
finish
