#!/usr/bin/env bash
# tarnwell-play plays a .sid while it is still being imported: SDL's disk driver
# captures what the audio callback handed out, and from the tune's first frame on
# the capture must be exactly the offline render of the zsid that zsid import
# writes for the same song and length, then silence. The recordings are longer
# than the plays (Songlengths entries of 40 s and 3 minutes), so that the import
# runs on after the sound has started; gates.sid loops every 256 calls with late
# envelope starts in its repeats that differ from those of its first pass, so a
# frame played from the recording where the tune loops would differ. (Its 40 s are
# imported well before its loop comes round, even on a busy machine: were the
# sound to reach the loop first, it would pause there until the import is done,
# and the capture would hold a gap.) A recording shorter than the first seconds
# the frames' clock is found from is done before its sound starts. Then a stop
# while an hour is being imported, and seeks and q on a terminal meanwhile.
# usage: sid_stream.sh BUILD_DIR [SOURCE_DIR]
set -uo pipefail
# shellcheck source=tests/e2e/play_lib.sh
source "$(dirname "$0")/play_lib.sh"
play_lib_init "$1" sid_stream.sh
zsid=$build/zsid

"$build/tests/sid_fixture_write" . >/dev/null || { echo "FAIL: sid_fixture_write" >&2; exit 1; }
{
    echo "[Database]"
    echo "$(md5sum gates.sid | cut -d' ' -f1)=0:40"
    echo "$(md5sum counter.sid | cut -d' ' -f1)=3:00"
} >long.md5
printf '[Database]\n%s=0:20\n' "$(md5sum gates.sid | cut -d' ' -f1)" >short.md5

# FILE | zsid import's options | the play's options
cases=(
    # 8 s across the loop (256 calls) of a 40 s import
    "gates.sid|--songlengths long.md5|--songlengths long.md5 --frames 400"
    # 4 s of a 3-minute import, before its loop of 256 calls
    "counter.sid|--songlengths long.md5|--songlengths long.md5 --frames 200"
    # one pass: the tune's own frames, which end at its loop; and once round the loop
    "gates.sid|--songlengths short.md5|--songlengths short.md5"
    "gates.sid|--songlengths short.md5|--songlengths short.md5 --loops 1"
    # 4 s recorded, less than the frames' clock takes: done before the sound starts
    "counter.sid|--seconds 4|--seconds 4"
)
for case in "${cases[@]}"; do
    IFS='|' read -r file import options <<<"$case"
    rm -f capture.raw imported.zsid
    # shellcheck disable=SC2086 # the options are word lists
    expect 0 "zsid import $file $import" "$zsid" import "$file" $import -o imported.zsid
    # shellcheck disable=SC2086
    expect 0 "play $file $options" env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/capture.raw" \
        "$play" $options "$file"
    grep -q "^Playing $file" out || fail "$file $options: not played: $(cat out)"
    capture_whole capture.raw "imported.zsid ${options/--songlengths *.md5/}"
done

# Ctrl+C and SIGTERM while an hour is being imported and the tune plays: the
# import ends with the tune, the player by the signal.
set -m
for signal in INT TERM; do
    SDL_AUDIODRIVER=dummy "$play" --seconds 3600 counter.sid >"out-$signal" 2>"err-$signal" &
    pid=$!
    for _ in $(seq 3000); do
        grep -q "^Playing" "out-$signal" && break
        sleep 0.01
    done
    grep -q "^Playing" "out-$signal" || fail "SIG$signal: the tune never played: $(cat "err-$signal")"
    kill -s "$signal" "$pid"
    wait_exit "$pid" 15
    want=$((128 + $(kill -l "$signal")))
    [[ $exit_status == "$want" ]] || fail "SIG$signal during the import: exit $exit_status, want $want"
done
set +m

# Two seeks of 10 s on a terminal while an hour is being imported (a minute of
# work): the status line shows where they go while they wait for the import, the
# buffer stopped meanwhile does not count as a device gone, and q ends the import
# and the player.
mkfifo keys.fifo
SHELL=/bin/bash SDL_AUDIODRIVER=dummy script -q -f -e \
    -c "'$play' --seconds 3600 counter.sid; echo status=\$?" /dev/null <keys.fifo >keys.screen 2>&1 &
pty_pid=$!
exec 3>keys.fifo
# wait_screen PATTERN: until the screen shows it (15 s at most).
wait_screen() {
    for _ in $(seq 1500); do
        grep -a -q -E -- "$1" keys.screen && return 0
        sleep 0.01
    done
    fail "no '$1' on the terminal: $(tail -c 1500 keys.screen | cat -A)"
    return 1
}
# From a second in, so that the sound watch counts a cursor that stands (it gives
# a device half a second to start); two seconds of the seek's wait give it the
# chance to take the stopped buffer for a device gone.
wait_screen "0:01 / 1:00:00" && printf '\033[C\033[C' >&3
wait_screen "0:2[0-9] / 1:00:00" && sleep 2 && printf q >&3
wait_screen "^status="
wait_exit "$pty_pid" 15
exec 3>&-
grep -a -q "^status=0" keys.screen || fail "seek during the import: $(grep -a status= keys.screen)"
# A buffer stopped while the seek waits is no device gone.
grep -a -q "has gone" keys.screen && fail "seek during the import: $(grep -a "has gone" keys.screen)"

play_lib_finish
