#!/usr/bin/env bash
# tarnwell-play through SDL for real: SDL's disk driver captures what the audio
# callback handed out while the program played, and the capture must hold, from
# where the tune's first frame was played, exactly the offline render of the tune
# (tests/e2e/play_capture_check.cpp says what may come before and after). Then a
# clean end on SIGINT and SIGTERM with 128 + the signal, a tune that does not
# load, bad arguments, and no usable sound device.
# usage: play_sdl.sh BUILD_DIR [SOURCE_DIR]
set -uo pipefail
# shellcheck source=tests/e2e/play_lib.sh
source "$(dirname "$0")/play_lib.sh"
# shellcheck source=tests/e2e/pulse_lib.sh
source "$(dirname "$0")/pulse_lib.sh"
play_lib_init "$1" play_sdl.sh
trap 'pulse_down; rm -rf "$work"' EXIT

# A 90-frame tune that loops to frame 30: five seconds cross the loop twice.
"$check" tune tune.zsid 90 && "$check" tune other.zsid 120 ||
    { echo "FAIL: cannot write the tunes" >&2; exit 1; }

# Five seconds: heard to the last sample, though the disk driver runs slower than
# real time.
expect 0 "play to the disk driver" env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/capture.raw" \
    "$play" --seconds 5 tune.zsid
grep -q "^Title:     Busy Test$" out || fail "no title: $(cat out)"
grep -q "^Composer:  Tarnwell Tests$" out || fail "no composer: $(cat out)"
grep -q "^Copyright: 2026 Tarnwell$" out || fail "no copyright: $(cat out)"
capture_whole capture.raw "tune.zsid --seconds 5"

# Two tunes in a row, and the first again: each to its last sample, the next from
# the very sample after it.
expect 0 "three tunes to the disk driver" env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/row.raw" \
    "$play" --seconds 2.5 tune.zsid other.zsid tune.zsid
[[ $(grep -c "^Playing" out) == 3 ]] || fail "three tunes: $(cat out)"
capture_whole row.raw "tune.zsid --seconds 2.5" "other.zsid --seconds 2.5" "tune.zsid --seconds 2.5"

# Ctrl+C and SIGTERM while playing: the thread ends, the device closes, exit 130
# and 143, so that a shell loop over tunes stops.
set -m # background jobs of their own, which get SIGINT like a foreground program
for signal in INT TERM; do
    want=$((128 + $(kill -l "$signal")))
    SDL_AUDIODRIVER=dummy "$play" --loops inf tune.zsid >"out-$signal" 2>"err-$signal" &
    pid=$!
    for _ in $(seq 500); do
        grep -q "^Playing" "out-$signal" && break
        sleep 0.01
    done
    grep -q "^Playing" "out-$signal" || fail "SIG$signal: never started playing: $(cat "err-$signal")"
    kill -s "$signal" "$pid"
    wait_exit "$pid" 5
    [[ $exit_status == "$want" ]] || fail "SIG$signal: exit status $exit_status, want $want; stderr: $(cat "err-$signal")"
    grep -q "^Stopped" "out-$signal" || fail "SIG$signal: no clean stop: $(cat "out-$signal")"
done
set +m

# A tune that does not load: one line, the file and the reason.
printf 'not a tune at all' >garbage.zsid
expect 1 "garbage tune" env SDL_AUDIODRIVER=dummy "$play" garbage.zsid
[[ $(cat err) == "tarnwell-play: garbage.zsid: not a zsid tune: the declared image size is 0 or above 256 MiB" ]] || fail "garbage tune: $(cat err)"

# Bad arguments: the reason, a line pointing at --help, exit 2.
for args in "--seconds" "--seconds 0 tune.zsid" "--seconds x tune.zsid" "--loud tune.zsid" \
    "--seconds 1 --seconds 2 tune.zsid" "--seconds 1"; do
    # shellcheck disable=SC2086
    expect 2 "$args" env SDL_AUDIODRIVER=dummy "$play" $args
    [[ $(head -n 1 err) == tarnwell-play:* ]] || fail "$args: no reason first: $(cat err)"
    [[ $(tail -n +2 err) == "Try 'tarnwell-play --help'." ]] || fail "$args: not one line pointing at --help: $(cat err)"
done

# No usable sound device: ALSA with no card (this machine has none; where one
# exists, the check is skipped) and a driver that does not exist.
drivers=(no-such-driver)
[[ -e /proc/asound/cards ]] && grep -q '^ *[0-9]' /proc/asound/cards || drivers+=(alsa)
for driver in "${drivers[@]}"; do
    timeout 60 env SDL_AUDIODRIVER="$driver" "$play" tune.zsid >out 2>err
    status=$?
    [[ $status == 3 ]] || fail "driver $driver: exit status $status, want 3 (no crash, no hang)"
    grep -q "^tarnwell-play: no usable sound device: ..*;" err || fail "driver $driver: no reason: $(cat err)"
    grep -q "DirectSound" err && fail "driver $driver: Windows words: $(cat err)"
    grep -q -- "--render" err || fail "driver $driver: no hint to render: $(cat err)"
    grep -q "^Playing" out && fail "driver $driver: claims to play"
done

# The sound device lost while playing: the sound server killed under the player.
# A line says so at once; a server that comes back within a few seconds gets the
# tune from where it was, to its end (parec records what reaches it); one that
# does not leaves the player ending with 3, as with no device at all, instead of
# playing on into nothing.
# lost_play NAME: starts the player on a 6 s tune and kills the server 1 s in.
lost_play() {
    "$play" --seconds 6 tune.zsid >"$1-out" 2>"$1-err" &
    pid=$!
    for _ in $(seq 500); do
        grep -q "^Playing" "$1-out" && break
        sleep 0.01
    done
    grep -q "^Playing" "$1-out" || fail "$1: never started playing: $(cat "$1-err")"
    sleep 1
    pulse_down
    lost_at=$(date +%s%N)
    for _ in $(seq 300); do
        grep -q "has gone" "$1-err" && break
        sleep 0.01
    done
    echo "$1: the player said so $((($(date +%s%N) - lost_at) / 1000000)) ms after the server went"
}
if pulse_up "$work/pulse"; then
    lost_play back
    pulse_up "$work/pulse" || fail "the sound server does not start again"
    parec -d null.monitor --raw >back.raw 2>/dev/null &
    parec_pid=$!
    wait_exit "$pid" 20
    kill "$parec_pid" 2>/dev/null
    wait "$parec_pid" 2>/dev/null
    [[ $exit_status == 0 ]] || fail "device back: exit status $exit_status, want 0; stderr: $(cat back-err)"
    want=$(printf '%s\n' "tarnwell-play: the sound device has gone" "tarnwell-play: the sound device is back")
    [[ $(cat back-err) == "$want" ]] || fail "device back: stderr is: $(cat back-err)"
    [[ $(tr -d '\0' <back.raw | head -c 1 | wc -c) == 1 ]] || fail "device back: the new server got only silence"

    lost_play lost
    wait_exit "$pid" 20
    [[ $exit_status == 3 ]] || fail "lost device: exit status $exit_status, want 3; stderr: $(cat lost-err)"
    [[ $(cat lost-err) == "tarnwell-play: the sound device has gone" ]] ||
        fail "lost device: stderr is: $(cat lost-err)"
else
    fail "no private sound server"
fi
unset PULSE_SERVER SDL_AUDIODRIVER

play_lib_finish
