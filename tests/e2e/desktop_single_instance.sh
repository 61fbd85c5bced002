#!/usr/bin/env bash
# One window a session, under openbox and twm, on a session bus of the test's own:
# while one player runs, `tarnwell FILE` (a relative name, as a file manager's %f
# may give, from another folder) hands FILE to the running window, which plays it
# at once (a .sid for 3 minutes, or the length in the DOCUMENTS/Songlengths.md5
# of the collection it lies in, or in the --songlengths FILE the second run was
# given), and ends with 0 without a window of its own; `tarnwell` alone ends
# with 0 too and changes nothing. Without a session bus each run has its own window.
# usage: desktop_single_instance.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/desktop_lib.sh"
bus_start

tune_make "$work/first.csv" "$work/first.zsid" 1500
"$build/tests/sid_fixture_write" "$work" >/dev/null || { fail "sid_fixture_write"; finish; }
mkdir -p "$work/C64/DOCUMENTS" "$work/C64/MUSICIANS/T"
cp "$work/counter.sid" "$work/C64/MUSICIANS/T/"
printf '[Database]\n%s=0:09\n' "$(md5sum "$work/counter.sid" | cut -d' ' -f1)" >"$work/C64/DOCUMENTS/Songlengths.md5"
mkdir "$work/other"
printf '[Database]\n%s=0:07\n' "$(md5sum "$work/counter.sid" | cut -d' ' -f1)" >"$work/given.md5"
sed 's/^title,.*/title,"The Second One"/' "$work/first.csv" >"$work/second.csv"
"$build/zsid" pack "$work/second.csv" -o "$work/other/second.zsid" || fail "zsid pack"

# players_shown: how many main windows are shown.
players_shown() { xdotool search --onlyvisible --name '^Tarnwell V0\.2b$' 2>/dev/null | wc -l; }

# second_run WHAT ARGS...: a second player, from $work/other, ends within 10 s with 0.
second_run() {
    local what=$1
    shift
    (cd "$work/other" && timeout 10 "$tarnwell" "$@" >"$work/second.out" 2>&1)
    local got=$?
    [[ $got == 0 ]] || fail "$wm: $what: exit status $got, want 0: $(cat "$work/second.out")"
}

for manager in ${TEST_WMS:-openbox twm}; do
    wm_start "$manager"
    tarnwell_start "$work/first.zsid"
    mpris_wait
    title_is "Desktop Test Tune" "$wm: the first player's file"
    shot first
    menu_height_find "$work/first.png"

    second_run "tarnwell FILE while one runs" second.zsid
    title_is "The Second One" "$wm: the file handed over"
    player_property_is PlaybackStatus "'Playing'" "$wm: the file handed over"
    (($(players_shown) == 1)) || fail "$wm: $(players_shown) main windows after a second tarnwell FILE"
    shot second
    same "$work/first.png" 90 "$menu" "$work/second.png" 90 "$menu" 200 20 &&
        fail "$wm: the window still shows the first tune's title"

    # A .sid handed over plays as well, for 3 minutes without a Songlengths entry.
    second_run "tarnwell FILE.sid while one runs" "$work/counter.sid"
    title_is Fixture "$wm: the .sid handed over"
    [[ $(mpris_get org.mpris.MediaPlayer2.Player Metadata) == *"'mpris:length': <int64 180000000>"* ]] ||
        fail "$wm: the .sid's length: $(mpris_get org.mpris.MediaPlayer2.Player Metadata)"

    # One in a collection takes its length from the collection's DOCUMENTS/Songlengths.md5.
    second_run "tarnwell FILE.sid of a collection while one runs" "$work/C64/MUSICIANS/T/counter.sid"
    title_is Fixture "$wm: the .sid of a collection handed over"
    [[ $(mpris_get org.mpris.MediaPlayer2.Player Metadata) == *"'mpris:length': <int64 9000000>"* ]] ||
        fail "$wm: the length from the collection's Songlengths: $(mpris_get org.mpris.MediaPlayer2.Player Metadata)"

    # --songlengths with the files handed over: theirs, in place of the collection's
    # (named relative to the second run's folder); the files handed over later
    # without it take the collection's again.
    second_run "tarnwell --songlengths FILE FILE.sid while one runs" --songlengths ../given.md5 \
        "$work/C64/MUSICIANS/T/counter.sid"
    title_is Fixture "$wm: the .sid handed over with --songlengths"
    [[ $(mpris_get org.mpris.MediaPlayer2.Player Metadata) == *"'mpris:length': <int64 7000000>"* ]] ||
        fail "$wm: the length from the --songlengths handed over: $(mpris_get org.mpris.MediaPlayer2.Player Metadata)"
    second_run "tarnwell FILE.sid of a collection after one with --songlengths" "$work/C64/MUSICIANS/T/counter.sid"
    sleep 1
    [[ $(mpris_get org.mpris.MediaPlayer2.Player Metadata) == *"'mpris:length': <int64 9000000>"* ]] ||
        fail "$wm: a later file without --songlengths: $(mpris_get org.mpris.MediaPlayer2.Player Metadata)"

    second_run "tarnwell without a file while one runs"
    sleep 0.5
    title_is Fixture "$wm: after a second tarnwell without a file" 1
    (($(players_shown) == 1)) || fail "$wm: $(players_shown) main windows after a second tarnwell"
    kill -0 "$pid" 2>/dev/null || fail "$wm: the first player has ended"

    mpris_call org.mpris.MediaPlayer2.Quit >/dev/null
    tarnwell_wait_exit 5
    [[ $status == 0 ]] || fail "$wm: Quit: exit status $status, want 0"
    wm_stop
done

# Without a session bus, each run on its own.
wm=no-bus
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus
tarnwell_start "$work/first.zsid"
"$tarnwell" "$work/other/second.zsid" 2>"$work/stderr.second" &
second_pid=$!
for ((i = 0; i < 600 && $(players_shown) < 2; ++i)); do sleep 0.1; done
(($(players_shown) == 2)) || fail "without a session bus: $(players_shown) main windows, want 2"
kill -0 "$pid" 2>/dev/null && kill -0 "$second_pid" 2>/dev/null ||
    fail "without a session bus: a player has ended: $(cat "$work/stderr.second")"
kill "$second_pid"
wait "$second_pid"
finish
