#!/usr/bin/env bash
# tarnwell-play on .sid tunes of our own (sid_fixture_write). A .sid renders to
# the very bytes that zsid import and then tarnwell-play --render of the zsid
# give, with the same song and length: the start song for 3 minutes, a subtune,
# a Songlengths entry, --start with --gain, and a tune known by its content
# alone. -o DIR names each song under --all-subtunes; --info names the song and
# what was lost. Refusals: the reason in one line, exit 1, no sound device tried,
# no file written. Without keys one song plays, or every song under
# --all-subtunes; on a terminal n and p go through the songs, then the files.
# Ctrl+C or SIGTERM during a long import ends the player at once.
# usage: sid_play.sh BUILD_DIR [SOURCE_DIR]
set -uo pipefail
# shellcheck source=tests/e2e/play_lib.sh
source "$(dirname "$0")/play_lib.sh"
play_lib_init "$1" sid_play.sh
zsid=$build/zsid

"$build/tests/sid_fixture_write" . >/dev/null || { echo "FAIL: sid_fixture_write" >&2; exit 1; }
counter_md5=$(md5sum counter.sid | cut -d' ' -f1)
printf '[Database]\n; /counter.sid\n%s=0:07\n' "$counter_md5" >Songlengths.md5
# Short songs for the keys, so that each import takes little time.
printf '[Database]\n%s=0:02\n%s=0:02 0:02 0:02\n' "$counter_md5" "$(md5sum songs.sid | cut -d' ' -f1)" >short.md5
cp songs.sid songs.bin

# ---- the same sound as zsid import, then the zsid rendered ----

# FILE | zsid import's options | options of both renders | tarnwell-play's own for the .sid
cases=(
    "resonant.sid|||"
    "counter.sid|--songlengths Songlengths.md5||--songlengths Songlengths.md5"
    "songs.bin|--subtune 2 --seconds 4|--seconds 4|--subtune 2"
    "counter.sid|--seconds 3|--start 1 --seconds 2 --gain -6|"
)
for case in "${cases[@]}"; do
    IFS='|' read -r file import both own <<<"$case"
    rm -f imported.zsid direct.wav twostep.wav
    # shellcheck disable=SC2086 # the options are word lists
    expect 0 "zsid import $file $import" "$zsid" import "$file" $import -o imported.zsid
    # shellcheck disable=SC2086
    expect 0 "render imported.zsid $both" "$play" -q --render twostep.wav $both imported.zsid
    # shellcheck disable=SC2086
    expect 0 "render $file $both $own" "$play" -q --render direct.wav $both $own "$file"
    [[ -s direct.wav ]] && cmp -s direct.wav twostep.wav ||
        fail "$file ($import / $both / $own): the direct render is not zsid import's tune rendered"
done

# ---- songs ----

# -o DIR: NAME-K.wav for each song under --all-subtunes, NAME.wav for a tune of one song.
mkdir wavs
expect 0 "--render -o --all-subtunes" "$play" -q --render -o wavs --all-subtunes --seconds 1 songs.sid counter.sid
[[ $(ls wavs | tr '\n' ' ') == "counter.wav songs-1.wav songs-2.wav songs-3.wav " ]] ||
    fail "--all-subtunes -o: $(ls wavs)"
"$zsid" import songs.sid --subtune 3 --seconds 1 -o song3.zsid >/dev/null 2>&1 &&
    "$play" -q --render song3.wav --seconds 1 song3.zsid || fail "song 3 in two steps"
cmp -s wavs/songs-3.wav song3.wav || fail "songs-3.wav is not song 3"
expect 2 "--render OUT.wav --all-subtunes" "$play" --render one.wav --all-subtunes songs.sid

# --info: the song, the frames of the recording, what zsid cannot carry.
expect 0 "--info" "$play" --info --songlengths Songlengths.md5 counter.sid resonant.sid
grep -q -x "Song:       1 of 1" out && grep -q -x "Frames:     351" out || fail "--info counter.sid: $(cat out)"
grep -q -x "Not kept:   resonance" out || fail "--info resonant.sid: $(cat out)"

# Without keys: one song, or every song in turn under --all-subtunes.
expect 0 "one song" env SDL_AUDIODRIVER=dummy "$play" --frames 3 --subtune 2 songs.sid
[[ $(grep -E "^(Importing|Song:)" out | tr -s ' ' | tr '\n' ' ') == "Importing songs.sid: song 2, 3:00 Song: 2 of 3 " ]] ||
    fail "--subtune 2 played: $(cat out)"
# Each song is imported whole before its 3 frames play: short songs keep the four
# imports to seconds of emulation, well inside the command's minute on a busy machine.
expect 0 "every song" env SDL_AUDIODRIVER=dummy "$play" --frames 3 --all-subtunes --songlengths short.md5 \
    songs.sid counter.sid
[[ $(grep -E "^(Song|Playing)" out | tr -s ' ' | tr '\n' ' ') == \
    "Song: 1 of 3 Playing songs.sid (Ctrl+C stops) Song: 2 of 3 Playing songs.sid (Ctrl+C stops) Song: 3 of 3 Playing songs.sid (Ctrl+C stops) Song: 1 of 1 Playing counter.sid (Ctrl+C stops) " ]] ||
    fail "--all-subtunes played: $(cat out)"

# ---- refusals ----

printf 'hello, not a tune\n' >text.sid
head -c 70 counter.sid >short.sid
head -c 124 counter.sid >nodata.sid
cp counter.sid version.sid && printf '\x09' | dd of=version.sid bs=1 seek=5 conv=notrunc status=none
cp counter.sid high.sid && printf '\xff\x80\xff\x80' | dd of=high.sid bs=1 seek=8 conv=notrunc status=none
printf '[Database]\n%s=soon\n' "$counter_md5" >damaged.md5
refusals=(
    "text.sid||not a .sid tune: it does not begin with PSID or RSID"
    "short.sid||truncated header: the file ends inside it"
    "version.sid||inconsistent header: unknown version"
    "nodata.sid||data past the end: the file ends before the tune's data"
    "high.sid||load address past 64 KiB: the data does not fit in memory there"
    "basic.sid||a BASIC tune: it needs the computer's BASIC, which the import does not run"
    "silent.sid||no sound: the tune started no note in 20 s"
    "hang.sid||no sound: the tune started no note in 20 s"
    "songs.sid|--subtune 4|subtune 4 out of range: the tune has 3 songs"
    "counter.sid|--songlengths damaged.md5|damaged or unreadable Songlengths file: line 2"
)
mkdir refused
for case in "${refusals[@]}"; do
    IFS='|' read -r file options reason <<<"$case"
    name=$file
    [[ $options == --songlengths* ]] && name=damaged.md5
    # Playing, on a machine whose sound device would fail: the file's reason only.
    # shellcheck disable=SC2086
    expect 1 "play $file $options" env SDL_AUDIODRIVER=no-such-driver "$play" $options "$file"
    [[ $(cat err) == "tarnwell-play: $name: $reason"* && $(wc -l <err) == 1 ]] ||
        fail "play $file $options: stderr is: $(cat err)"
    # Rendering: the same reason, and nothing left in the folder.
    # shellcheck disable=SC2086
    expect 1 "render $file $options" "$play" --render -o refused $options "$file"
    grep -q -F "$reason" err || fail "render $file: stderr is: $(cat err)"
    [[ -z $(ls -A refused) ]] || fail "render $file left $(ls -A refused)"
done

# ---- a stop during a long import ----

# An hour of counter.sid is imported in memory before anything opens (a minute of
# CPU): SIGINT and SIGTERM end it there, by the signal, within a fraction of a
# second, with nothing printed after the signal but the closing line. The sound
# driver named here fails if it is ever tried, which would print its reason.
# SIGINT comes with the import's line, while the chip emulation builds its tables
# (some 0.3 s of CPU), SIGTERM once the import has used half a second of CPU more.
# cpu_ticks PID: user and system time so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
for case in "INT|130|Interrupt|0" "TERM|143|Terminated|50"; do
    IFS='|' read -r signal want name busy <<<"$case"
    rm -f stop.out stop.err
    # Started in the background, the player would inherit SIGINT ignored. --start
    # makes the import whole before the play (a .sid otherwise plays while it is
    # imported: sid_stream.sh stops that).
    env --default-signal=INT SDL_AUDIODRIVER=no-such-driver "$play" --seconds 3600 --start 1 counter.sid \
        >stop.out 2>stop.err &
    pid=$!
    # Importing: its line is out, and it has used $busy ticks of CPU since.
    for _ in $(seq 3000); do
        grep -q "^Importing" stop.out 2>/dev/null && break
        sleep 0.01
    done
    ticks=$(cpu_ticks "$pid")
    for _ in $(seq 3000); do
        (($(cpu_ticks "$pid") >= ticks + busy)) && break
        sleep 0.01
    done
    cp stop.out stop.before
    # Timed with the shell's own clock until the process has ended (a zombie, not
    # yet waited for), looking every millisecond with no process started (read
    # times out on a pipe that stays empty), for 30 s at most.
    exec {nap}<> <(:)
    sent=${EPOCHREALTIME/./}
    kill -s "$signal" "$pid"
    state=R
    while [[ $state != Z ]] && ((${EPOCHREALTIME/./} - sent < 30000000)); do
        read -r -t 0.001 -u "$nap"
        read -r _ _ state _ 2>/dev/null <"/proc/$pid/stat" || state=Z
    done
    exec {nap}<&-
    took=$(((${EPOCHREALTIME/./} - sent) / 1000))
    kill -s KILL "$pid" 2>/dev/null
    wait "$pid"
    exit_status=$?
    echo "SIG$signal during the import: ended in $took ms, status $exit_status"
    [[ $exit_status == "$want" ]] || fail "SIG$signal during the import: status $exit_status, want $want"
    ((took < 2000)) || fail "SIG$signal during the import: $took ms to end"
    [[ $(cat stop.before) == "Importing counter.sid: song 1, 1:00:00" ]] ||
        fail "SIG$signal: before the signal: $(cat stop.before)"
    [[ $(tail -c +$(($(wc -c <stop.before) + 1)) stop.out) == "Stopped ($name)" && ! -s stop.err ]] ||
        fail "SIG$signal: after the signal: $(tail -c +$(($(wc -c <stop.before) + 1)) stop.out) $(cat stop.err)"
done

# ---- n and p on a terminal ----

# Through the songs of songs.sid, on to counter.sid, and p back to songs.sid's last song.
mkfifo keys.fifo
SHELL=/bin/bash SDL_AUDIODRIVER=dummy script -q -e \
    -c "'$play' --loops inf --songlengths short.md5 songs.sid counter.sid; echo status=\$?" /dev/null <keys.fifo >keys.screen 2>&1 &
pty_pid=$!
exec 3>keys.fifo
# wait_count PATTERN COUNT: until COUNT lines of the screen match (15 s at most).
wait_count() {
    for _ in $(seq 1500); do
        (($(grep -a -c -E -- "$1" keys.screen) >= $2)) && return 0
        sleep 0.01
    done
    fail "not $2 of '$1' on the terminal: $(tail -c 1500 keys.screen | cat -A)"
    return 1
}
wait_count "^Playing" 1 && printf n >&3
wait_count "^Playing" 2 && printf n >&3
wait_count "^Playing" 3 && printf n >&3
wait_count "^Playing" 4 && printf p >&3
wait_count "^Playing" 5 && printf q >&3
wait_count "^status=" 1
wait_exit "$pty_pid" 15
exec 3>&-
[[ $(grep -a -E "^(Song|Playing)" keys.screen | tr -d '\r' | tr -s ' ' | sed 's/ (h lists the keys)//' | tr '\n' ' ') == \
    "Song: 1 of 3 Playing songs.sid Song: 2 of 3 Playing songs.sid Song: 3 of 3 Playing songs.sid Song: 1 of 1 Playing counter.sid Song: 3 of 3 Playing songs.sid " ]] ||
    fail "n and p: the songs were: $(grep -a -E '^(Song|Playing)' keys.screen | tr -d '\r')"
grep -a -q "^status=0" keys.screen || fail "n and p: $(grep -a status= keys.screen)"

play_lib_finish
