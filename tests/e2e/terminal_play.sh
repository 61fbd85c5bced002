#!/usr/bin/env bash
# tarnwell-play as a terminal player: --seconds through SDL's disk driver, its
# capture against the offline render and its plain time lines; several tunes, a
# bad one among them; and the keys on a terminal of its own (script(1) gives the
# player a pseudo-terminal and passes our bytes to it): space pauses with the time
# held, the arrows seek, n goes on to the next tune, q quits, Ctrl+C quits, and
# the terminal's settings come back every time.
# usage: terminal_play.sh BUILD_DIR [SOURCE_DIR]
set -uo pipefail
# shellcheck source=tests/e2e/play_lib.sh
source "$(dirname "$0")/play_lib.sh"
play_lib_init "$1" terminal_play.sh

# Two busy tunes: 90 frames looping to frame 30, and 120 frames looping to 40.
"$check" tune tune.zsid 90 && "$check" tune other.zsid 120 ||
    { echo "FAIL: cannot write the tunes" >&2; exit 1; }
printf 'not a tune at all' >garbage.zsid

# The whole-second lines of the 90-frame tune: 50 frames a second, and from frame
# 90 on the loop of frames 30 .. 89.
line0="00:00 frame 0/90" line1="00:01 frame 50/90" line2="00:02 frame 40/90"
line3="00:03 frame 30/90"

# ---- --seconds through the disk driver ----
expect 0 "--seconds 3 to the disk driver" env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/capture.raw" \
    "$play" --seconds 3 tune.zsid
want=$(printf '%s\n' "Title:     Busy Test" "Composer:  Tarnwell Tests" "Copyright: 2026 Tarnwell" \
    "Playing tune.zsid (Ctrl+C stops)" "$line0" "$line1" "$line2" "$line3")
[[ $(cat out) == "$want" ]] || fail "--seconds 3: output is"$'\n'"$(cat out)"$'\n'"want"$'\n'"$want"
capture_check capture.raw 2 tune.zsid

# ---- several tunes, a bad and a missing one among them ----
start=$(date +%s%N)
expect 1 "a bad tune among good ones" env SDL_AUDIODRIVER=dummy \
    "$play" --seconds 1 tune.zsid garbage.zsid missing.zsid other.zsid
took_ms=$((($(date +%s%N) - start) / 1000000))
want=$(printf '%s\n' "Title:     Busy Test" "Composer:  Tarnwell Tests" "Copyright: 2026 Tarnwell" \
    "Playing tune.zsid (Ctrl+C stops)" "$line0" "$line1" \
    "Title:     Busy Test" "Composer:  Tarnwell Tests" "Copyright: 2026 Tarnwell" \
    "Playing other.zsid (Ctrl+C stops)" "00:00 frame 0/120" "00:01 frame 50/120")
[[ $(cat out) == "$want" ]] || fail "several tunes: output is"$'\n'"$(cat out)"$'\n'"want"$'\n'"$want"
grep -q "cannot load garbage.zsid: the declared image size is 0 or above 256 MiB" err ||
    fail "bad tune: no reason: $(cat err)"
grep -q "cannot load missing.zsid: the file cannot be opened or read" err ||
    fail "missing tune: no reason: $(cat err)"
[[ $(grep -c "Failed to read zSID" err) == 2 ]] || fail "bad tunes: not one loader message each: $(cat err)"
((took_ms >= 2000)) || fail "two tunes of --seconds 1 took only $took_ms ms"
expect 0 "all tunes good" env SDL_AUDIODRIVER=dummy "$play" --seconds 0.5 tune.zsid other.zsid
[[ $(grep -c "^Playing" out) == 2 ]] || fail "two good tunes: $(cat out)"

# ---- keys, on a pseudo-terminal ----

# pty_start NAME COMMAND: runs the bash command line COMMAND on a terminal of its
# own; what it shows goes to NAME.screen, and bytes written to fd 3 are typed.
pty_start() {
    rm -f "$1.keys"
    mkfifo "$1.keys"
    SHELL=/bin/bash SDL_AUDIODRIVER=dummy script -q -e -c "$2" /dev/null <"$1.keys" >"$1.screen" 2>&1 &
    pty_pid=$!
    exec 3>"$1.keys"
}

# pty_end NAME: waits (15 s at most) for the terminal's command to end, then
# closes the keys.
pty_end() {
    wait_exit "$pty_pid" 15
    exec 3>&-
    [[ $exit_status == 0 ]] || fail "$1: script ended with $exit_status: $(cat -A "$1.screen")"
}

# wait_for PATTERN FILE [COUNT]: waits (15 s at most) until an extended regular
# expression matches COUNT (default 1) lines of FILE; then true.
wait_for() {
    local count=${3:-1} found
    for _ in $(seq 1500); do
        found=$(grep -a -c -E -- "$1" "$2" 2>/dev/null)
        ((${found:-0} >= count)) && return 0
        sleep 0.01
    done
    fail "not $count of '$1' in $2 after 15 s: $(cat -A "$2" 2>/dev/null | tail -c 2000)"
    return 1
}

# The command line's end in every session: the status, then the terminal's
# settings as the player left them.
after='; echo "status=$?"; stty -a'

# terminal_restored NAME: line editing and echo are on again.
terminal_restored() {
    local settings
    settings=$(tr -s ' \r\n' '\n\n\n' <"$1.screen")
    grep -qx icanon <<<"$settings" && grep -qx echo <<<"$settings" ||
        fail "$1: terminal settings not restored: $(grep -a -E 'icanon|echo' "$1.screen")"
}

# Space: pause for two seconds and resume. Plain lines (stdout is a file, stdin
# the terminal), one at the pause and one at the resume, both at the same time
# and frame: the time holds while paused, and --seconds leaves the pause out.
start=$(date +%s%N)
pty_start pause "'$play' --seconds 3 tune.zsid >pause.out$after"
wait_for "^00:01 " pause.out && {
    printf ' ' >&3
    wait_for "paused$" pause.out
    sleep 2
    printf ' ' >&3
}
wait_for "^status=" pause.screen
pty_end pause
took_ms=$((($(date +%s%N) - start) / 1000000))
grep -q "^status=0" pause.screen || fail "pause: $(grep -a status= pause.screen)"
held=$(grep -x -E "00:0[12] frame [0-9]+/90 paused" pause.out)
held=${held% paused}
if [[ -z $held ]]; then
    fail "pause: no paused line: $(cat pause.out)"
elif [[ $held == 00:01* ]]; then
    want=$(printf '%s\n' "$line0" "$line1" "$held paused" "$held" "$line2" "$line3")
else
    want=$(printf '%s\n' "$line0" "$line1" "$line2" "$held paused" "$held" "$line3")
fi
[[ -z $held || $(grep -v '^[A-Z]' pause.out) == "$want" ]] ||
    fail "pause: the time line is"$'\n'"$(cat pause.out)"$'\n'"want"$'\n'"$want"
((took_ms >= 4900)) || fail "pause: 3 s of playing and 2 s of pause took only $took_ms ms"
terminal_restored pause

# The arrows: 10 s on, 10 s back, 10 s back again (to the start), each with a line
# for the new position at once; the whole-second lines then go on from there.
pty_start seek "'$play' tune.zsid >seek.out$after"
wait_for "^00:01 " seek.out && printf '\033[C' >&3
wait_for "^00:12 " seek.out && printf '\033[D' >&3
wait_for "^00:03 " seek.out && printf '\033[D' >&3
wait_for "^00:01 " seek.out 2 && printf q >&3
wait_for "^status=" seek.screen
pty_end seek
seconds=$(grep -v '^[A-Z]' seek.out | cut -c1-5 | tr '\n' ' ')
[[ $seconds == "00:00 00:01 00:11 00:12 00:02 00:03 00:00 00:01 " ]] ||
    fail "seek: the time line went $seconds:"$'\n'"$(cat seek.out)"
for landmark in "00:12 frame 60/90" "$line3" "$line1"; do
    grep -q -x "$landmark" seek.out || fail "seek: no '$landmark': $(cat seek.out)"
done
grep -q "^status=0" seek.screen || fail "seek: $(grep -a status= seek.screen)"
terminal_restored seek

# n goes on to the next tune, q quits before the third; the time line is rewritten
# in place on the terminal.
pty_start keys "'$play' tune.zsid other.zsid tune.zsid$after"
wait_for "00:01 frame" keys.screen && printf n >&3
wait_for "Playing other.zsid" keys.screen && printf q >&3
wait_for "^status=" keys.screen
pty_end keys
grep -a -q "^status=0" keys.screen || fail "n and q: $(grep -a status= keys.screen)"
[[ $(grep -a -c "^Playing" keys.screen) == 2 ]] || fail "n and q: not two tunes: $(cat -A keys.screen)"
grep -a -q "Playing tune.zsid (space pauses, n next, q quits" keys.screen || fail "n and q: no keys hint"
grep -a -q $'\r00:00 frame 0/90\033\\[K' keys.screen || fail "n and q: no line rewritten in place"
grep -a -q $'\r00:00 frame 0/120\033\\[K' keys.screen || fail "n and q: the second tune has no time line"
terminal_restored keys

# Ctrl+C: a clean stop, exit 0, the terminal as it was.
pty_start interrupt "'$play' tune.zsid$after"
wait_for "00:00 frame" interrupt.screen && printf '\003' >&3
wait_for "^status=" interrupt.screen
pty_end interrupt
grep -a -q "^Stopped (Interrupt)" interrupt.screen || fail "Ctrl+C: no clean stop: $(cat -A interrupt.screen)"
grep -a -q "^status=0" interrupt.screen || fail "Ctrl+C: $(grep -a status= interrupt.screen)"
terminal_restored interrupt

play_lib_finish
