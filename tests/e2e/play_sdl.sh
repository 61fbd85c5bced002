#!/usr/bin/env bash
# tarnwell-play through SDL for real: SDL's disk driver captures what the audio
# callback handed out while the program played, and the capture must hold, from
# where the tune's first frame was played, exactly the offline render of the tune
# (tests/e2e/play_capture_check.cpp says what may come before and after). Then a
# clean end on SIGINT and SIGTERM, a tune that does not load, bad arguments, and
# no usable sound device.
# usage: play_sdl.sh BUILD_DIR [SOURCE_DIR]
set -uo pipefail
build=$(cd "$1" && pwd)
play=$build/tarnwell-play
check=$build/tests/play_capture_check
work=$(mktemp -d /tmp/tarnwell-play-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
cd "$work"

# expect STATUS WHAT COMMAND...: runs the command (60 s at most), output in out and err.
expect() {
    local want=$1 what=$2
    shift 2
    timeout 60 "$@" >out 2>err
    local status=$?
    [[ $status == "$want" ]] || fail "$what: exit status $status, want $want; stderr: $(cat err)"
}

# A 90-frame tune that loops to frame 30: five seconds cross the loop twice.
"$check" tune tune.zsid 90 || { echo "FAIL: cannot write the tune" >&2; exit 1; }

# Five seconds captured; the render covers more than that.
expect 0 "play to the disk driver" env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/capture.raw" \
    "$play" --seconds 5 tune.zsid
grep -q "^Title:     Busy Test$" out || fail "no title: $(cat out)"
grep -q "^Composer:  Tarnwell Tests$" out || fail "no composer: $(cat out)"
grep -q "^Copyright: 2026 Tarnwell$" out || fail "no copyright: $(cat out)"
expect 0 "offline render" "$play" --render render.wav --seconds 8 tune.zsid
# At least 3 of the 5 s: the disk driver runs slower than real time.
"$check" compare capture.raw render.wav $((3 * 64000)) || fail "the capture is not the render"

# Ctrl+C and SIGTERM while playing: the thread ends, the device closes, exit 0.
set -m # background jobs of their own, which get SIGINT like a foreground program
for signal in INT TERM; do
    SDL_AUDIODRIVER=dummy "$play" tune.zsid >"out-$signal" 2>"err-$signal" &
    pid=$!
    for _ in $(seq 500); do
        grep -q "^Playing" "out-$signal" && break
        sleep 0.01
    done
    grep -q "^Playing" "out-$signal" || fail "SIG$signal: never started playing: $(cat "err-$signal")"
    kill -s "$signal" "$pid"
    status=timeout
    for _ in $(seq 500); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            status=$?
            break
        fi
        sleep 0.01
    done
    if [[ $status == timeout ]]; then
        fail "SIG$signal: still running 5 s after the signal"
        kill -s KILL "$pid"
        wait "$pid"
    fi
    [[ $status == 0 ]] || fail "SIG$signal: exit status $status, want 0; stderr: $(cat "err-$signal")"
    grep -q "^Stopped" "out-$signal" || fail "SIG$signal: no clean stop: $(cat "out-$signal")"
done
set +m

# A tune that does not load: the loader's message and the reason.
printf 'not a tune at all' >garbage.zsid
expect 1 "garbage tune" env SDL_AUDIODRIVER=dummy "$play" garbage.zsid
grep -q "Failed to read zSID" err || fail "garbage tune: no loader message: $(cat err)"
grep -q "cannot load garbage.zsid: the declared image size is 0 or above 256 MiB" err ||
    fail "garbage tune: no reason: $(cat err)"

# Bad arguments: the reason, the usage, exit 2.
for args in "--seconds" "--seconds 0 tune.zsid" "--seconds x tune.zsid" "--loud tune.zsid" \
    "tune.zsid tune.zsid"; do
    # shellcheck disable=SC2086
    expect 2 "$args" env SDL_AUDIODRIVER=dummy "$play" $args
    [[ $(head -n 1 err) == tarnwell-play:* ]] || fail "$args: no reason first: $(cat err)"
    grep -q "^usage: tarnwell-play" err || fail "$args: no usage"
done

# No usable sound device: ALSA with no card (this machine has none; where one
# exists, the check is skipped) and a driver that does not exist.
drivers=(no-such-driver)
[[ -e /proc/asound/cards ]] && grep -q '^ *[0-9]' /proc/asound/cards || drivers+=(alsa)
for driver in "${drivers[@]}"; do
    timeout 60 env SDL_AUDIODRIVER="$driver" "$play" tune.zsid >out 2>err
    status=$?
    [[ $status == 1 ]] || fail "driver $driver: exit status $status, want 1 (no crash, no hang)"
    grep -q "Failed to create DirectSound object!" err || fail "driver $driver: no message: $(cat err)"
    grep -q -- "--render" err || fail "driver $driver: no hint to render: $(cat err)"
    grep -q "^Playing" out && fail "driver $driver: claims to play"
done

if ((failures)); then
    echo "play_sdl.sh: $failures failure(s)" >&2
    exit 1
fi
echo "play_sdl.sh: all checks passed"
