#!/usr/bin/env bash
# tarnwell-play as a terminal player. Through SDL's disk driver, each capture
# against the offline render with the same options: one pass by default, --loops
# with --fade, --start with --seconds and --gain, and the clip count of --gain.
# -q. Failures: one line each with the file and the reason, before any sound
# device is opened (so a machine without sound gives exit 1 for bad files). A
# tune's strings and file names with control characters shown escaped; standard
# output full or closed reported in every mode. Then the keys on a terminal of
# its own (script(1) gives the player a pseudo-terminal and passes our bytes to
# it): pause, the seek keys with exact
# positions, seek keys that arrive together making one seek, keys in one read with
# n acted on in the tunes that follow, a seek proven in the
# captured sound, n, p, h, ?, q, Ctrl+C with exit 130 that stops a shell loop,
# SIGTERM with 143, and the terminal's settings back every time; a SIGHUP that
# nohup ignores stays ignored; the device kept from one tune to the next in one
# capture; the status line fitted to a terminal's width, in tmux, and fitted again
# when it is resized.
# usage: terminal_play.sh BUILD_DIR [SOURCE_DIR]
set -uo pipefail
# shellcheck source=tests/e2e/play_lib.sh
source "$(dirname "$0")/play_lib.sh"
# shellcheck source=tests/e2e/input_lib.sh
source "$(dirname "$0")/input_lib.sh"
play_lib_init "$1" terminal_play.sh

# Two busy tunes: 90 frames looping to frame 30, and 120 frames looping to 40.
"$check" tune tune.zsid 90 && "$check" tune other.zsid 120 ||
    { echo "FAIL: cannot write the tunes" >&2; exit 1; }
printf 'not a tune at all' >garbage.zsid
: >empty.zsid
mkdir folder.zsid
strings=$(printf '%s\n' "Title:     Busy Test" "Composer:  Tarnwell Tests" "Copyright: 2026 Tarnwell")

# ---- play lengths through the disk driver ----

# One pass: 90 frames, 1.8 s, then the player moves on (here: ends). One status
# line for the tune, as stdout is not a terminal.
start=$(date +%s%N)
expect 0 "one pass to the disk driver" env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/once.raw" \
    "$play" tune.zsid
took_ms=$((($(date +%s%N) - start) / 1000000))
want=$(printf '%s\n' "$strings" "Playing tune.zsid (Ctrl+C stops)" \
    "0:01 / 0:01 [####################] frame 89/90 loop 0/0")
[[ $(cat out) == "$want" ]] || fail "one pass: output is"$'\n'"$(cat out)"$'\n'"want"$'\n'"$want"
((took_ms >= 1800 && took_ms < 6000)) || fail "one pass of 1.8 s took $took_ms ms"
capture_check once.raw 1 tune.zsid 0 --loops 0

# One pass and one loop (150 frames, 3 s), the last second faded: exactly the render.
expect 0 "--loops 1 --fade 1" env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/loops.raw" \
    "$play" --loops 1 --fade 1 tune.zsid
grep -q -x "0:03 / 0:03 \[####################\] frame 89/90 loop 1/1" out || fail "--loops 1: $(cat out)"
capture_check loops.raw 2 tune.zsid 0 --loops 1 --fade 1

# Begin at 0:01.5 (frame 75) for 2 s, 6 dB down.
expect 0 "--start --seconds --gain" env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/start.raw" \
    "$play" --start 0:01.5 --seconds 2 --gain -6 tune.zsid
grep -q -x "0:03 / 0:03 \[####################\] frame 54/90 loop 2/2 gain -6 dB" out || fail "--start: $(cat out)"
capture_check start.raw 1 tune.zsid 0 --start 0:01.5 --seconds 2 --gain -6

# --gain past full scale: the samples held at the limit are counted in a closing
# line, the same count as the render's.
expect 0 "--gain 20" env SDL_AUDIODRIVER=dummy "$play" --gain 20 --frames 50 tune.zsid
timeout 60 "$play" --render clip.wav --gain 20 --frames 50 tune.zsid >render-out 2>&1
clips=$(grep -o -E '[0-9]+ samples clipped$' render-out | cut -d' ' -f1)
[[ -n $clips && $(tail -n 1 out) == "tune.zsid: $clips samples clipped by --gain" ]] ||
    fail "--gain 20: the render clips ${clips:-none}, playing ends with: $(tail -n 1 out)"

# -q: nothing but errors.
expect 0 "-q" env SDL_AUDIODRIVER=dummy "$play" -q --frames 10 tune.zsid
[[ ! -s out && ! -s err ]] || fail "-q printed: $(cat out err)"

# ---- failures ----

# Every bad file, one line each with its reason; the good ones play; exit 1. No
# desktop message box line.
expect 1 "bad files among good ones" env SDL_AUDIODRIVER=dummy \
    "$play" --frames 5 garbage.zsid tune.zsid empty.zsid folder.zsid missing.zsid other.zsid
want=$(printf '%s\n' "tarnwell-play: garbage.zsid: not a zsid tune: the declared image size is 0 or above 256 MiB" \
    "tarnwell-play: empty.zsid: the file is empty" \
    "tarnwell-play: folder.zsid: is a directory" "tarnwell-play: missing.zsid: No such file or directory")
[[ $(cat err) == "$want" ]] || fail "bad files: stderr is"$'\n'"$(cat err)"$'\n'"want"$'\n'"$want"
[[ $(grep -c "^Playing" out) == 2 ]] || fail "bad files: the good ones did not play: $(cat out)"

# Without read permission: the system's reason (root reads everything, so the
# player runs as nobody there).
cp tune.zsid locked.zsid
chmod 000 locked.zsid
run_as=()
((EUID == 0)) && command -v setpriv >/dev/null && run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
if ((EUID != 0)) || ((${#run_as[@]})); then
    chmod 755 "$work"
    timeout 60 "${run_as[@]}" env SDL_AUDIODRIVER=dummy "$play" locked.zsid >out 2>err
    status=$?
    [[ $status == 1 && $(cat err) == "tarnwell-play: locked.zsid: Permission denied" ]] ||
        fail "no read permission: status $status, stderr: $(cat err)"
fi

# Bad files on a machine without sound: exit 1, and the device is never tried.
start=$(date +%s%N)
expect 1 "bad files, no sound device" env SDL_AUDIODRIVER=no-such-driver "$play" garbage.zsid empty.zsid
took_ms=$((($(date +%s%N) - start) / 1000000))
grep -q "sound device" err && fail "bad files: the sound device was tried: $(cat err)"
((took_ms < 1000)) || fail "two bad files took $took_ms ms"

# A start at or past the end of the play: refused with its length like a bad file,
# before the device is tried; the other file plays.
expect 1 "--start past the end" env SDL_AUDIODRIVER=no-such-driver "$play" --start 99:00 tune.zsid
[[ $(cat err) == "tarnwell-play: tune.zsid: --start 5940 s is not before the end: one pass lasts 0:01 (1.8 s)" ]] ||
    fail "--start 99:00: $(cat err)"
grep -q "^Playing" out && fail "--start 99:00: played: $(cat out)"
expect 1 "--start past the end of one of two" env SDL_AUDIODRIVER=dummy "$play" --start 3.5 --loops 1 \
    tune.zsid other.zsid
[[ $(cat err) == "tarnwell-play: tune.zsid: --start 3.5 s is not before the end: one pass and --loops 1 last 0:03 (3 s)" ]] ||
    fail "--start 3.5 --loops 1: $(cat err)"
[[ $(grep "^Playing" out) == "Playing other.zsid (Ctrl+C stops)" ]] || fail "--start 3.5 --loops 1: $(cat out)"

# A good file without a device: SDL's reason, no Windows words, the hint, exit 3.
expect 3 "no sound device" env SDL_AUDIODRIVER=no-such-driver "$play" tune.zsid
[[ $(cat err) == "tarnwell-play: no usable sound device: Audio target 'no-such-driver' not available; tarnwell-play --render OUT.wav FILE writes the tune to a file instead" ]] ||
    fail "no sound device: $(cat err)"
grep -q -i "directsound" err out && fail "no sound device: Windows words: $(cat err)"
# ALSA with no default device (an empty configuration, so on any machine): the
# sound library's reason in our one line, none of the ALSA library's own lines.
: >empty-alsa.conf
expect 3 "no ALSA device" env SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH="$work/empty-alsa.conf" "$play" tune.zsid
[[ $(cat err) == "tarnwell-play: no usable sound device: ALSA: "*"; tarnwell-play --render OUT.wav FILE writes the tune to a file instead" ]] ||
    fail "no ALSA device: stderr is: $(cat err)"

# ---- what is printed ----

# controls_in FILE: true when FILE holds a control character other than the line
# breaks, or a C1 control as UTF-8.
controls_in() { LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]\\|\xc2[\x80-\x9f]' "$1"; }

# A tune whose title retitles the window, clears the screen and forges a line,
# named with controls too: every line that shows them shows them escaped, in
# playing, --info and the render's closing line; the accent stays.
hostile=$'\e[2Jhostile\n.zsid'
shown='\x1b[2Jhostile\x0a.zsid'
printf 'zsid-csv,1\ntitle,"\e]0;owned\a\e[2J\nFrames: 999999"\ncomposer,"caf\xc3\xa9\r\x7f"\n' >hostile.csv
printf 'copyright,\x9d 2026\nframe,cutoff\n0,1\n' >>hostile.csv
"$build/zsid" pack hostile.csv -o "$hostile" || fail "cannot pack the hostile tune"
escaped_strings=$(printf '%s\n' 'Title:     \x1b]0;owned\x07\x1b[2J\x0aFrames: 999999' \
    'Composer:  café\x0d\x7f' 'Copyright: \x9d 2026')
expect 0 "hostile strings, playing" env SDL_AUDIODRIVER=dummy "$play" --frames 5 "$hostile"
want=$(printf '%s\n' "$escaped_strings" "Playing $shown (Ctrl+C stops)" \
    "0:00 / 0:00 [####################] frame 0/1 loop 4/4")
[[ $(cat out) == "$want" ]] || fail "hostile strings, playing: output is"$'\n'"$(cat -A out)"
expect 0 "hostile strings, --info" "$play" --info "$hostile"
controls_in out && fail "--info passed control characters: $(cat -A out)"
grep -aqxF "File:       $shown" out && grep -aqxF 'Title:      \x1b]0;owned\x07\x1b[2J\x0aFrames: 999999' out ||
    fail "--info: the name or the title is not escaped: $(cat -A out)"
[[ $(grep -c '^Frames: ' out) == 1 ]] || fail "--info: a title forged a line: $(grep '^Frames' out)"
expect 0 "hostile strings, --render" "$play" --render hostile.wav "$hostile"
[[ $(cat out) == "$shown: 0:00 (1 frame) to hostile.wav, peak "* ]] && ! controls_in out ||
    fail "--render: the closing line: $(cat -A out)"
expect 1 "a missing file named with controls" env SDL_AUDIODRIVER=dummy "$play" $'\e]0;x\a.zsid'
[[ $(cat err) == 'tarnwell-play: \x1b]0;x\x07.zsid: No such file or directory' ]] ||
    fail "a missing file named with controls: $(cat -A err)"

# Standard output that cannot be written, full or closed at the start: one line on
# stderr and exit 1, in every mode that prints. A WAV on standard output tells its
# own failure, once.
for command in "--info tune.zsid" "--help" "--version" "--render lost.wav --force tune.zsid" "--frames 5 tune.zsid"; do
    for target in "/dev/full|No space left on device" "-|Bad file descriptor"; do
        # shellcheck disable=SC2086
        if [[ ${target%%|*} == - ]]; then
            SDL_AUDIODRIVER=dummy timeout 60 "$play" $command >&- 2>err
        else
            SDL_AUDIODRIVER=dummy timeout 60 "$play" $command >/dev/full 2>err
        fi
        status=$?
        [[ $status == 1 && $(cat err) == "tarnwell-play: cannot write standard output: ${target#*|}" ]] ||
            fail "$command, stdout ${target%%|*}: status $status, stderr: $(cat err)"
    done
done
timeout 60 "$play" --render - --frames 5 tune.zsid >/dev/full 2>err
status=$?
[[ $status == 1 && $(cat err) == "tarnwell-play: cannot write to standard output: No space left on device" ]] ||
    fail "--render - >/dev/full: status $status, stderr: $(cat err)"

# ---- keys, on a pseudo-terminal ----

# Pause, then seek while paused, so every position is exact; stdout is a file, so
# each key gives one line. Right +500 frames, "," -50, shift+right +50,
# shift+left -50, three lefts in one write: one seek of -1500 frames (to the start), then "." +50;
# resume, and the capture holds, after the pause's silence, the render from the
# last target on.
pty_start seek "'$play' --loops inf tune.zsid >seek.out$after" disk
sleep 0.5
printf ' ' >&3
wait_for "paused$" seek.out && {
    printf '\033[C' >&3
    wait_for "^[0-9]" seek.out 2
    printf ',' >&3
    wait_for "^[0-9]" seek.out 3
    printf '\033[1;2C' >&3
    wait_for "^[0-9]" seek.out 4
    printf '\033[1;2D' >&3
    wait_for "^[0-9]" seek.out 5
    printf '\033[D\033[D\033[D' >&3
    wait_for "^[0-9]" seek.out 6
    printf '.' >&3
    wait_for "^[0-9]" seek.out 7
    sleep 1.2 # a pause of over half a second of silence in the capture
    printf ' ' >&3
    wait_for "^[0-9]" seek.out 8
    sleep 2.5
    printf q >&3
}
wait_for "^status=" seek.screen
pty_end seek
grep -a -q "^status=0" seek.screen || fail "seek: $(grep -a status= seek.screen)"
mapfile -t lines < <(grep "^[0-9]" seek.out)
# A line per key, then the tune's own line at its end.
if ((${#lines[@]} != 9)); then
    fail "seek: not one line per key (three lefts together are one seek): $(cat seek.out)"
else
    p=$(linear "${lines[0]}")
    got=""
    for line in "${lines[@]:1:6}"; do got+="$(linear "$line") "; done
    want="$((p + 500)) $((p + 450)) $((p + 500)) $((p + 450)) 0 50 "
    [[ $got == "$want" ]] || fail "seek: frames $got, want $want:"$'\n'"$(cat seek.out)"
    [[ ${lines[6]} == "0:01 frame 50/90 loop 0 paused" && ${lines[7]} == "0:01 frame 50/90 loop 0" ]] ||
        fail "seek: the last lines are: ${lines[6]} / ${lines[7]}"
fi
terminal_restored seek
# The sound after the pause is the tune from frame 50 on (1 s).
capture_check seek.raw 1 tune.zsid 1 --start 1 --seconds 10

# n goes on to the next tune, p back to the one before, h and ? list the keys, q quits;
# the status line is rewritten in place on the terminal.
pty_start keys "'$play' --loops inf tune.zsid other.zsid tune.zsid$after"
wait_for "0:00 frame" keys.screen && printf n >&3
wait_for "Playing other.zsid" keys.screen && printf p >&3
wait_for "Playing tune.zsid" keys.screen 2 && printf h >&3
wait_for "^Keys: " keys.screen && printf '?' >&3
wait_for "^Keys: " keys.screen 2 && printf q >&3
wait_for "^status=" keys.screen
pty_end keys
grep -a -q "^status=0" keys.screen || fail "n, p and q: $(grep -a status= keys.screen)"
[[ $(grep -a "^Playing" keys.screen | tr -d '\r' | cut -d' ' -f2 | tr '\n' ' ') == "tune.zsid other.zsid tune.zsid " ]] ||
    fail "n and p: the tunes were: $(grep -a "^Playing" keys.screen)"
grep -a -q "Playing tune.zsid (h lists the keys)" keys.screen || fail "keys: no hint"
# Each tune shows its line as its turn begins, its sound already playing: on a busy
# machine that first line may come a frame or more in, and p may follow it at once.
grep -a -q -E $'\r[0-9]+:[0-9]{2} frame [0-9]+/90 loop 0 file [13]/3\033\\[K' keys.screen ||
    fail "keys: no line rewritten in place"
grep -a -q -E $'\r[0-9]+:[0-9]{2} frame [0-9]+/120 loop 0 file 2/3\033\\[K' keys.screen ||
    fail "keys: the second tune has no status line"
terminal_restored keys

# Keys that arrive in one read with n are keys all the same, for the tunes that
# follow: "n q" goes on to the second tune, pauses it and quits; "n n n n" goes
# on four tunes, pausing each on the way, and the fifth plays.
for f in a b c d e f; do cp tune.zsid "$f.zsid"; done
for keys in "n q" "n n n n"; do
    pty_start together "'$play' --loops inf a.zsid b.zsid c.zsid d.zsid e.zsid f.zsid$after"
    wait_for "0:00 frame" together.screen && printf '%s' "$keys" >&3
    if [[ $keys == "n q" ]]; then
        want="a.zsid b.zsid "
    else
        want="a.zsid b.zsid c.zsid d.zsid e.zsid "
        wait_for "Playing e.zsid" together.screen && sleep 0.3 && printf q >&3
    fi
    wait_for "^status=" together.screen
    pty_end together
    grep -a -q "^status=0" together.screen || fail "'$keys': $(grep -a status= together.screen)"
    got=$(grep -a "^Playing" together.screen | tr -d '\r' | cut -d' ' -f2 | tr '\n' ' ')
    [[ $got == "$want" ]] || fail "'$keys' in one write: the tunes were $got, want $want"
done

# The status line fits the terminal's width: in 40 columns (tmux gives the player
# a terminal of that size) it stays one line of at most 39, however often it is
# redrawn; paused, a wider terminal (SIGWINCH) gets the whole line at once, and a
# narrower one a shorter line.
tm() { tmux -L "tarnwell-width-$$" -f /dev/null "$@"; }
# screen_lines: what the terminal shows, without its empty lines.
screen_lines() { tm capture-pane -p | grep -v '^$'; }
tm new-session -d -x 40 -y 12 "SDL_AUDIODRIVER=dummy '$play' --loops 100 tune.zsid; echo status=\$?; sleep 60"
for _ in $(seq 1500); do screen_lines | grep -q '^0:01' && break; sleep 0.01; done
sleep 0.5 # five more redraws
mapfile -t status_lines < <(screen_lines | grep -A 20 '^Playing' | tail -n +2)
if ((${#status_lines[@]} != 1)) || [[ ! ${status_lines[0]} =~ ^0:0[12]\ /\ 2:01\ \[[-#]+\]\ loop\ 0/100$ ]] ||
    ((${#status_lines[0]} > 39)); then
    fail "40 columns: the status is not one line that fits:"$'\n'"$(screen_lines)"
fi
tm send-keys ' '
for _ in $(seq 1500); do screen_lines | grep -q 'paused$' && break; sleep 0.01; done
tm resize-window -x 100
for _ in $(seq 1500); do screen_lines | grep -q 'frame.*paused$' && break; sleep 0.01; done
[[ $(screen_lines | tail -n 1) =~ ^0:0[12]\ /\ 2:01\ \[[-#]{20}\]\ frame\ [0-9]+/90\ loop\ 0/100\ paused$ ]] ||
    fail "100 columns, paused: not the whole line:"$'\n'"$(screen_lines)"
tm resize-window -x 12
for _ in $(seq 1500); do [[ $(screen_lines | tail -n 1) =~ ^0:0[12]\ paused$ ]] && break; sleep 0.01; done
[[ $(screen_lines | tail -n 1) =~ ^0:0[12]\ paused$ ]] ||
    fail "12 columns, paused: $(screen_lines | tail -n 1)"
tm send-keys q
for _ in $(seq 1500); do screen_lines | grep -q '^status=' && break; sleep 0.01; done
screen_lines | grep -q '^status=0$' || fail "width: the player did not end well:"$'\n'"$(screen_lines)"
tm kill-server

# The device stays open from one tune to the next: paused, then n, the next tune
# follows a silence in the same capture (SDL's disk driver starts its file anew
# whenever the device is opened).
pty_start device "'$play' --loops inf tune.zsid other.zsid >device.out$after" disk
wait_for "^Playing tune.zsid" device.out && sleep 0.5 && printf ' ' >&3
wait_for "paused$" device.out && sleep 1.2 && printf n >&3
wait_for "^Playing other.zsid" device.out && sleep 1.5 && printf q >&3
wait_for "^status=" device.screen
pty_end device
grep -a -q "^status=0" device.screen || fail "device: $(grep -a status= device.screen)"
capture_check device.raw 1 other.zsid 1 --seconds 10

# Ctrl+C in a shell loop over tunes: a clean stop, the terminal as it was, and the
# player ends by the signal, so the loop's shell (which gets Ctrl+C too) stops: no
# second tune, nothing after the loop. Our own shell traps Ctrl+C to see the 130.
loop="for t in tune.zsid other.zsid; do \"\$0\" --loops inf \"\$t\"; done; echo loop went on"
pty_start interrupt "trap : INT; bash -c '$loop' '$play'$after"
wait_for "0:00 frame" interrupt.screen && printf '\003' >&3
wait_for "^status=" interrupt.screen
pty_end interrupt
grep -a -q "^Stopped (Interrupt)" interrupt.screen || fail "Ctrl+C: no clean stop: $(cat -A interrupt.screen)"
grep -a -q "^status=130" interrupt.screen || fail "Ctrl+C: $(grep -a status= interrupt.screen)"
grep -a -q -E "Playing other.zsid|loop went on" interrupt.screen &&
    fail "Ctrl+C: the shell loop went on: $(grep -a -E "^Playing|loop went" interrupt.screen)"
terminal_restored interrupt

# A stop signal ignored by whoever started the player stays ignored (nohup).
env --ignore-signal=HUP SDL_AUDIODRIVER=dummy "$play" --loops inf tune.zsid >hup.out 2>&1 &
hup_pid=$!
if wait_for "^Playing" hup.out; then
    kill -s HUP "$hup_pid"
    sleep 0.3
    kill -0 "$hup_pid" 2>/dev/null || fail "nohup: SIGHUP ended the player: $(cat hup.out)"
fi
kill -s TERM "$hup_pid" 2>/dev/null
wait_exit "$hup_pid" 10
[[ $exit_status == 143 ]] || fail "SIGTERM without a terminal: exit status $exit_status"

# SIGTERM: the same clean stop, exit 143, the terminal as it was. The player
# replaces a shell that tells its process id first.
pty_start terminate "bash -c 'echo pid=\$\$; exec \"\$0\" --loops inf tune.zsid' '$play'$after"
wait_for "0:00 frame" terminate.screen &&
    kill -s TERM "$(grep -a -o -m 1 '^pid=[0-9]*' terminate.screen | cut -d= -f2)"
wait_for "^status=" terminate.screen
pty_end terminate
grep -a -q "^Stopped (Terminated)" terminate.screen || fail "SIGTERM: no clean stop: $(cat -A terminate.screen)"
grep -a -q "^status=143" terminate.screen || fail "SIGTERM: $(grep -a status= terminate.screen)"
terminal_restored terminate

# ---- reading the tune: limits, standard input, and stops while it waits ----

# A tune is read up to the largest zsid file (4 + zlib's compressBound(256 MiB)
# bytes), a Songlengths file up to 64 MiB: larger input is refused with one line,
# a file whose size says so before it is read.
zsid_limit=268517401
truncate -s 8G huge.zsid
for input in /dev/zero huge.zsid; do
    expect 1 "a tune from $input" env SDL_AUDIODRIVER=dummy "$play" "$input"
    [[ $(cat err) == "tarnwell-play: $input: the file is larger than $zsid_limit bytes, the most a zsid tune can take" ]] ||
        fail "a tune from $input: $(cat err)"
done
rm -f huge.zsid
expect 1 "--songlengths /dev/zero" env SDL_AUDIODRIVER=dummy "$play" --songlengths /dev/zero tune.zsid
grep -qF "tarnwell-play: /dev/zero: the file is larger than 67108864 bytes" err || fail "--songlengths /dev/zero: $(cat err)"

# - reads the tune from standard input, which then brings no keys.
expect 0 "- from standard input" env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/stdin.raw" "$play" - <tune.zsid
grep -q "^Playing - (Ctrl+C stops)" out || fail "- from standard input: $(cat out)"
capture_check stdin.raw 1 tune.zsid 0 --loops 0

# A FIFO with no writer: the player waits for one, and Ctrl+C or SIGTERM ends it
# at once, cleanly and by the signal.
mkfifo tune.fifo
input_stop INT "Ctrl+C while waiting for a writer" env SDL_AUDIODRIVER=dummy "$play" tune.fifo
grep -q "^Stopped (Interrupt)" stop.out || fail "Ctrl+C while waiting for a writer: $(cat stop.out stop.err)"
input_stop TERM "SIGTERM while waiting for a writer" env SDL_AUDIODRIVER=dummy "$play" tune.fifo
grep -q "^Stopped (Terminated)" stop.out || fail "SIGTERM while waiting for a writer: $(cat stop.out stop.err)"

# A writer that has written part of the tune and keeps the FIFO open: the player
# has read that part and waits for the rest; Ctrl+C ends it.
exec 3<>tune.fifo # read and write: opens without waiting for the player
set -m
env SDL_AUDIODRIVER=dummy "$play" tune.fifo >stop.out 2>stop.err &
pid=$!
set +m
if input_blocked "$pid"; then
    read_before=$(sed -n 's/^rchar: //p' "/proc/$pid/io")
    head -c 100 tune.zsid >&3
    for _ in $(seq 6000); do
        read_now=$(sed -n 's/^rchar: //p' "/proc/$pid/io" 2>/dev/null)
        ((${read_now:-0} >= read_before + 100)) && input_blocked "$pid" && break
        sleep 0.01
    done
    kill -s INT "$pid"
else
    fail "a FIFO written in part: the player never waited: $(cat stop.err)"
fi
wait_exit "$pid" 10
[[ $exit_status == 130 ]] || fail "Ctrl+C while reading a FIFO written in part: exit status $exit_status"
exec 3>&-

# A job-control stop while the player waits stops it, and a continue resumes the
# wait; the writer comes then, and the tune plays as from a file.
process_state() { awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null; }
set -m
env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/fifo.raw" "$play" tune.fifo >fifo.out 2>fifo.err &
pid=$!
set +m
input_blocked "$pid" || fail "a FIFO: the player never waited for its writer: $(cat fifo.err)"
kill -s TSTP "$pid"
for _ in $(seq 6000); do [[ $(process_state "$pid") == T ]] && break; sleep 0.01; done
[[ $(process_state "$pid") == T ]] || fail "SIGTSTP while waiting for a writer did not stop the player"
kill -s CONT "$pid"
input_blocked "$pid" || fail "after SIGCONT the player no longer waits for its writer: $(cat fifo.err)"
cat tune.zsid >tune.fifo
wait_exit "$pid" 60
[[ $exit_status == 0 ]] || fail "a FIFO's tune: exit status $exit_status: $(cat fifo.err)"
capture_check fifo.raw 1 tune.zsid 0 --loops 0

play_lib_finish
