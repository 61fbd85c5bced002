#!/usr/bin/env bash
# tarnwell-play's keys beyond the arrows, on a terminal of its own (script(1)
# passes our bytes to it): ctrl+arrows, page up and down, Home, End and Alt+digit
# at exact positions, and several in one read making one seek; the gain keys,
# held at -96 and 48 dB, with the clip count; the voice keys, shown in the status
# line and, with the gain, heard in the captured sound exactly as the render with
# --mute and --gain gives it; --mute played as it renders, from a --start that
# restores a snapshot; the file counter; Esc alone quits, while an arrow's ESC or
# Alt+digit's does not.
# usage: terminal_keys.sh BUILD_DIR [SOURCE_DIR]
set -uo pipefail
# shellcheck source=tests/e2e/play_lib.sh
source "$(dirname "$0")/play_lib.sh"
play_lib_init "$1" terminal_keys.sh

# The busy tune: 90 frames looping to frame 30, its voices through the filter in
# every frame. flat.zsid is the same with the filter routed nowhere, so that what
# follows a change of the mix while playing does not hang on the filter's memory.
"$check" tune tune.zsid 90 || { echo "FAIL: cannot write the tune" >&2; exit 1; }
"$build/zsid" unpack tune.zsid -o tune.csv &&
    awk -F, -v OFS=, 'columns { $19 = "0x00" } /^frame,/ { columns = $19 == "routing" } { print }' tune.csv >flat.csv &&
    grep -q '^frame,.*,routing,' flat.csv && "$build/zsid" pack flat.csv -o flat.zsid ||
    { echo "FAIL: cannot write the unfiltered tune" >&2; exit 1; }

# --mute through the sound device: exactly the render with --mute, from a --start
# whose state is a snapshot's (frame 50, after frames that route voice 2 through
# the filter), the filter's memory included; the status line says what is muted.
expect 0 "--mute 2 --start 1" env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/mute.raw" \
    "$play" --mute 2 --start 1 --seconds 2 tune.zsid
grep -q -x "0:03 / 0:03 \[####################\] frame 89/90 loop 1/1 mute 2" out || fail "--mute 2: $(cat out)"
capture_check mute.raw 1 tune.zsid 0 --start 1 --seconds 2 --mute 2

# The jumps, paused so that every position is exact, a line each as stdout is a
# file: ctrl+right and page down a minute on (3000 frames), page up and ctrl+left
# a minute back, Alt+5 to half of the 2:01.8 play (60.9 s: frame 3045), End to
# 10 s before its end (frame 5590), Alt+0 to the start, Alt+9 to 90 % (frame
# 5481), Home to the start, two ctrl+rights and "," in one write (one seek of
# 119 s), Alt+9 and left in one write (99.62 s), End in its other spelling.
pty_start jumps "'$play' --loops 100 tune.zsid >jumps.out$after"
sleep 0.5
printf ' ' >&3
jumps=($'\e[1;5C' $'\e[5~' $'\e[6~' $'\e[1;5D' $'\e5' $'\e[F' $'\e0' $'\e9' $'\e[H' $'\e[1;5C\e[1;5C,' $'\e9\e[D'
    $'\e[4~')
if wait_for "paused$" jumps.out; then
    n=1
    for keys in "${jumps[@]}"; do
        n=$((n + 1))
        printf '%s' "$keys" >&3
        wait_for "^[0-9]" jumps.out "$n" || break
    done
    # The gain keys keep within -96 and 48 dB: 60 ups from 0, then 200 downs.
    printf '%s' "$(printf '+%.0s' $(seq 60))" >&3
    wait_for "gain \+48 dB paused$" jumps.out
    printf '%s' "$(printf -- '-%.0s' $(seq 200))" >&3
    wait_for "gain -96 dB paused$" jumps.out
    printf q >&3
fi
wait_for "^status=" jumps.screen
pty_end jumps
grep -a -q "^status=0" jumps.screen || fail "jumps: $(grep -a status= jumps.screen)"
mapfile -t lines < <(grep "^[0-9]" jumps.out)
if ((${#lines[@]} != 16)); then
    fail "jumps: not one line per write: $(cat jumps.out)"
else
    p=$(linear "${lines[0]}")
    got=""
    for line in "${lines[@]:1:12}"; do got+="$(linear "$line") "; done
    want="$((p + 3000)) $p $((p + 3000)) $p 3045 5590 0 5481 0 5950 4981 5590 "
    [[ $got == "$want" ]] || fail "jumps: frames $got, want $want:"$'\n'"$(cat jumps.out)"
fi
# At 48 dB the busy tune leaves 16 bits: the clips are counted as --gain's are.
grep -q -E "^tune\.zsid: [1-9][0-9]* samples clipped by --gain$" jumps.out ||
    fail "gain keys: no clip count: $(tail -n 2 jumps.out)"
terminal_restored jumps

# The mix while playing: paused, voice 2 off and 1 dB down in one write, then the
# sample channel off and 1 dB up, then the sample channel on again and the gain
# down, down and up: one line for each write, and after the pause the capture is
# the render of the tune from there with --mute 2 --gain -1.
pty_start mix "'$play' --loops inf flat.zsid >mix.out$after" disk
sleep 0.5
printf ' ' >&3
if wait_for "paused$" mix.out; then
    printf '2-' >&3
    wait_for "^[0-9]" mix.out 2
    printf '4*' >&3
    wait_for "^[0-9]" mix.out 3
    printf '4//=' >&3
    wait_for "^[0-9]" mix.out 4
    sleep 1.2 # over half a second of silence in the capture
    printf ' ' >&3
    wait_for "^[0-9]" mix.out 5
    sleep 2.5
    printf q >&3
fi
wait_for "^status=" mix.screen
pty_end mix
mapfile -t lines < <(grep "^[0-9]" mix.out)
if ((${#lines[@]} != 6)); then
    fail "mix: not one line per write: $(cat mix.out)"
else
    frame=$(linear "${lines[0]}")
    got=""
    for line in "${lines[@]:1:4}"; do got+="$(sed -E 's/.* loop [0-9]+//' <<<"$line")|"; done
    want=" gain -1 dB mute 2 paused| mute 2,4 paused| gain -1 dB mute 2 paused| gain -1 dB mute 2|"
    [[ $got == "$want" ]] || fail "mix: the lines end '$got', want '$want'"
    [[ $(linear "${lines[4]}") == "$frame" ]] || fail "mix: a change of the mix moved the position: $(cat mix.out)"
    capture_check mix.raw 1 flat.zsid 1 --start "$(awk -v f="$frame" 'BEGIN { printf "%.2f", f * 0.02 }')" \
        --seconds 10 --mute 2 --gain -1
fi

# The file counter, on the terminal's status line: file 1/2, and after n 2/2.
cp tune.zsid second.zsid
pty_start files "'$play' --loops inf tune.zsid second.zsid$after"
wait_for "loop 0 file 1/2" files.screen && printf n >&3
wait_for "loop 0 file 2/2" files.screen && printf q >&3
wait_for "^status=" files.screen
pty_end files
grep -a -q "^status=0" files.screen || fail "file counter: $(grep -a status= files.screen)"

# Esc: an arrow's ESC (its sequence in one write) seeks and does not quit, nor
# does Alt+digit; an ESC alone quits as q does, the terminal as it was.
pty_start escape "'$play' --loops inf tune.zsid >escape.out$after"
sleep 0.5
printf '\e[C' >&3
wait_for "^0:1[0-9] " escape.out
printf '\e5' >&3
wait_for "^[0-9]" escape.out 2
sleep 0.5 # five times Esc's wait
grep -a -q "^status=" escape.screen && fail "Esc: an arrow or Alt+5 quit: $(cat escape.out)"
printf '\e' >&3
wait_for "^status=" escape.screen
pty_end escape
grep -a -q "^status=0" escape.screen || fail "Esc: $(grep -a status= escape.screen)"
terminal_restored escape

play_lib_finish
