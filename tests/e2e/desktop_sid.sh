#!/usr/bin/env bash
# .sid tunes and the queue in the desktop player, under openbox and twm, on a
# session bus of the test's own. `tarnwell --songlengths DB A.sid B.sid` plays the
# first song of A at once, its title followed by "(1/3)", with the other rows and
# the labels where they were; Next and Previous over the bus, and Page Down and
# Page Up, go through its songs and then on to B and back, and CanGoNext and
# CanGoPrevious say where they lead; the metadata's length is the song's. A .sid plays its Songlengths length and then
# the next file, which an OpenUri while it plays has queued; a zsid tune never
# ends. A drop of a .sid plays it at once; a drop of a .sid that cannot be imported
# and a good one shows "Failed to read zSID" alone, with the file and the reason on
# standard error, and then plays the good one. Load opens a .sid too.
# usage: desktop_sid.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/desktop_lib.sh"
drop=$build/tests/window_drop_file
bus_start

"$build/tests/sid_fixture_write" "$work" >/dev/null || { fail "sid_fixture_write"; finish; }
# songs.sid: "Three songs", three songs, start song 1; counter.sid: "Fixture", one song.
printf '[Database]\n%s=0:30 0:30 0:30\n%s=0:06\n' "$(md5sum "$work/songs.sid" | cut -d' ' -f1)" \
    "$(md5sum "$work/counter.sid" | cut -d' ' -f1)" >"$work/lengths.md5"
head -c 60 "$work/songs.sid" >"$work/broken.sid" # the magic, and a header cut short
tune_make "$work/short.csv" "$work/short.zsid" 50 # one second, looping

# row_shot NAME WANT REFERENCE WHAT: photographs until the title row (after its
# colon) differs from (WANT=differs) or equals (WANT=equals) REFERENCE's, up to
# 10 s; the labels and the composer and copyright rows, which a song's number
# leaves alone, must then be REFERENCE's.
row_shot() {
    local want=$2 result
    for ((t = 0; t < 50; ++t)); do
        shot "$1"
        if same "$work/$1.png" 90 "$menu" "$work/$3.png" 90 "$menu" 200 20; then result=equals; else result=differs; fi
        [[ $result == "$want" ]] && break
        sleep 0.2
    done
    [[ $result == "$want" ]] || fail "$wm: $4: the title row $result from $3's"
    same "$work/$1.png" 0 "$menu" "$work/$3.png" 0 "$menu" 90 60 &&
        same "$work/$1.png" 90 $((menu + 20)) "$work/$3.png" 90 $((menu + 20)) 200 40 ||
        fail "$wm: $4: the labels or the composer and copyright rows moved"
}
can_go() {
    player_property_is CanGoNext "$1" "$wm: $3"
    player_property_is CanGoPrevious "$2" "$wm: $3"
}
player() { mpris_call "org.mpris.MediaPlayer2.Player.$1" >/dev/null; }
# title_now TITLE WHAT: the tune playing now is titled TITLE.
title_now() {
    local got
    got=$(mpris_get org.mpris.MediaPlayer2.Player Metadata)
    [[ $got == *"'xesam:title': <'$1'>"* ]] || fail "$2: the tune playing is not \"$1\": $got"
}

for manager in ${TEST_WMS:-openbox twm}; do
    wm_start "$manager"
    tarnwell_start --songlengths "$work/lengths.md5" "$work/songs.sid" "$work/counter.sid"
    mpris_wait
    title_is "Three songs" "$wm: the command line's first .sid"
    sleep 0.5
    shot song1
    menu_height_find "$work/song1.png"
    strings_show_skin "$work/song1.png" && fail "$wm: the .sid's strings are not shown"
    can_go true false "song 1 of 3"
    [[ $(mpris_get org.mpris.MediaPlayer2.Player Metadata) == *"'mpris:length': <int64 30000000>"* ]] ||
        fail "$wm: the .sid's length is not its Songlengths entry: $(mpris_get org.mpris.MediaPlayer2.Player Metadata)"

    player Next
    row_shot song2 differs song1 "Next to song 2"
    can_go true true "song 2 of 3"
    player Next
    row_shot song3 differs song2 "Next to song 3"
    same "$work/song3.png" 90 "$menu" "$work/song1.png" 90 "$menu" 200 20 && fail "$wm: song 3 shows as song 1"
    player Previous
    row_shot back2 equals song2 "Previous to song 2"
    player Previous
    row_shot back1 equals song1 "Previous to song 1"
    can_go true false "song 1 again"

    focus "$window"
    xdotool key Next # Page Down
    row_shot key2 equals song2 "Page Down"
    xdotool key Prior # Page Up
    row_shot key1 equals song1 "Page Up"

    player Next
    row_shot again2 equals song2 "Next"
    player Next
    row_shot again3 equals song3 "Next"
    player Next
    title_is Fixture "$wm: Next after the last song"
    can_go false true "the last file"
    player Previous
    title_is "Three songs" "$wm: Previous from the second file"
    row_shot last equals song3 "Previous from the second file to the last song"
    player Next
    title_is Fixture "$wm: Next again"

    # counter.sid plays 6 s; an OpenUri meanwhile waits its turn, and comes then.
    mpris_call org.mpris.MediaPlayer2.Player.OpenUri "file://$work/songs.sid" >/dev/null
    sleep 1.5
    title_now Fixture "$wm: OpenUri while playing"
    player_property_is CanGoNext true "$wm: a queued OpenUri"
    title_is "Three songs" "$wm: the tune after the one that ended" 15
    player_property_is PlaybackStatus "'Playing'" "$wm: the queued tune"

    # A zsid tune loops for ever: the file queued after it waits.
    player Stop
    player_property_is PlaybackStatus "'Stopped'" "$wm: Stop"
    mpris_call org.mpris.MediaPlayer2.Player.OpenUri "file://$work/short.zsid" >/dev/null
    title_is "Desktop Test Tune" "$wm: OpenUri while stopped"
    mpris_call org.mpris.MediaPlayer2.Player.OpenUri "file://$work/counter.sid" >/dev/null
    sleep 2.5
    title_now "Desktop Test Tune" "$wm: a zsid tune that has looped"

    # Drops: a .sid plays at once; a bad one is told of and passed over.
    "$drop" "$window" "$work/songs.sid" || fail "$wm: the drop of a .sid was not taken"
    title_is "Three songs" "$wm: a dropped .sid"
    : >"$work/stderr.before"
    "$drop" "$window" "$work/broken.sid" "$work/counter.sid" || fail "$wm: the drop of two .sid was not taken"
    box_check "$wm-bad-sid" "Failed to read zSID"
    wait_window "Error!" 1 >/dev/null && fail "$wm: a second box for a .sid that cannot be imported"
    grep -q "^tarnwell: $work/broken.sid: ." "$work/stderr" ||
        fail "$wm: no line with the file and the reason: $(cat "$work/stderr")"
    title_is Fixture "$wm: the file dropped after the bad one"

    # The open dialog opens a .sid as well: Ctrl+O, the name typed, Return.
    focus "$window"
    xdotool key ctrl+o
    if dialog=$(wait_window "Open" 5); then
        sleep 1 # keys typed at once after the dialog appears are lost
        focus "$dialog"
        xdotool key ctrl+l
        sleep 0.3
        xdotool type --delay 40 "$work/songs.sid"
        sleep 0.3
        xdotool key Return
        wait_gone "$dialog" || fail "$wm: the open dialog did not close"
    else
        fail "$wm: Ctrl+O opened no dialog"
    fi
    title_is "Three songs" "$wm: a .sid chosen with Load"

    mpris_call org.mpris.MediaPlayer2.Quit >/dev/null
    tarnwell_wait_exit 5
    [[ $status == 0 ]] || fail "$wm: Quit: exit status $status, want 0"
    wm_stop
done
finish
