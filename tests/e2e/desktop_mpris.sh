#!/usr/bin/env bash
# The media controls: on a private session bus (a dbus-daemon of this test's own,
# ended by its PID), the player owns org.mpris.MediaPlayer2.tarnwell; OpenUri
# while stopped plays a tune, whose title, composer and length the metadata shows; Pause,
# PlayPause, Stop and Play act as their buttons, the playback status follows and
# the display with it; a PropertiesChanged signal tells of each change; Position
# follows the display's time and the tune's loop, and Seeked tells of a restart and
# a loop; Quit ends the player with status 0.
# usage: desktop_mpris.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/desktop_lib.sh"

bus_start

name=$mpris_name
path=/org/mpris/MediaPlayer2
call() { mpris_call "$@"; }
get() { call org.freedesktop.DBus.Properties.Get "$1" "$2"; }
status_is() {
    local got
    for ((k = 0; k < 20; ++k)); do
        got=$(get org.mpris.MediaPlayer2.Player PlaybackStatus)
        [[ $got == "(<'$1'>,)" ]] && return 0
        sleep 0.1
    done
    fail "$2: PlaybackStatus $got, want $1"
}

tune_make "$work/tune.csv" "$work/tune.zsid" 1500 # 1500 frames at 50 Hz: 30 s
tarnwell_start
shot idle
menu_height_find "$work/idle.png"
gdbus monitor --session --dest "$name" >"$work/signals" 2>&1 &
monitor_pid=$!

for ((k = 0; k < 30; ++k)); do
    gdbus introspect --session --dest "$name" --object-path "$path" >/dev/null 2>&1 && break
    sleep 0.1
done
[[ $(get org.mpris.MediaPlayer2 Identity) == "(<'Tarnwell'>,)" ]] || fail "no MPRIS service named $name"
status_is Stopped "before any tune"

call org.mpris.MediaPlayer2.Player.OpenUri "file://$work/tune.zsid" >/dev/null
status_is Playing "OpenUri"
metadata=$(get org.mpris.MediaPlayer2.Player Metadata)
grep -q "'xesam:title': <'Desktop Test Tune'>" <<<"$metadata" || fail "metadata title: $metadata"
grep -q "'xesam:artist': <\['Tarnwell developers'\]>" <<<"$metadata" || fail "metadata artist: $metadata"
grep -q "'mpris:length': <int64 30000000>" <<<"$metadata" || fail "metadata length: $metadata"
sleep 0.5
shot playing
strings_show_skin "$work/playing.png" && fail "OpenUri: the display shows no tune"
[[ $(call org.mpris.MediaPlayer2.Player.OpenUri "http://example.invalid/a.zsid") == *InvalidArgs* ]] ||
    fail "OpenUri of a URI that is not a local file is not refused"

call org.mpris.MediaPlayer2.Player.Pause >/dev/null
status_is Paused "Pause"
call org.mpris.MediaPlayer2.Player.Pause >/dev/null
status_is Paused "Pause while paused"
call org.mpris.MediaPlayer2.Player.PlayPause >/dev/null
status_is Playing "PlayPause while paused"
call org.mpris.MediaPlayer2.Player.PlayPause >/dev/null
status_is Paused "PlayPause while playing"
call org.mpris.MediaPlayer2.Player.Stop >/dev/null
status_is Stopped "Stop"
sleep 0.5
shot stopped
same "$work/stopped.png" 0 "$menu" "$work/idle.png" 0 "$menu" 300 120 ||
    fail "after Stop the display is not the labels-only display"
call org.mpris.MediaPlayer2.Player.PlayPause >/dev/null
status_is Playing "PlayPause while stopped"
call org.mpris.MediaPlayer2.Player.Stop >/dev/null
call org.mpris.MediaPlayer2.Player.Play >/dev/null
status_is Playing "Play"
sleep 0.3
grep -q "'PlaybackStatus': <'Paused'>" "$work/signals" || fail "no PropertiesChanged signal for Paused"
grep -q "Player.Seeked" "$work/signals" && fail "a Seeked signal before any restart or loop"
call org.mpris.MediaPlayer2.Player.Play >/dev/null # Play while playing restarts the tune
for ((k = 0; k < 20; ++k)); do
    grep -q "Player.Seeked (int64" "$work/signals" && break
    sleep 0.1
done
((k < 20)) || fail "no Seeked signal when Play restarts the tune"

# Position is the playing time the display counts, no more: it cannot exceed the
# time from the call that started the tune to the one that paused it. A tune of
# one second loops to its first frame, and Position stays within its length.
position() { get org.mpris.MediaPlayer2.Player Position | sed -n 's/.*int64 \([0-9]*\).*/\1/p'; }
tune_make "$work/short.csv" "$work/short.zsid" 50
call org.mpris.MediaPlayer2.Player.Stop >/dev/null # an OpenUri while playing would wait its turn
status_is Stopped "Stop before OpenUri"
before=$(date +%s%N)
call org.mpris.MediaPlayer2.Player.OpenUri "file://$work/short.zsid" >/dev/null
call org.mpris.MediaPlayer2.Player.Pause >/dev/null
after=$(date +%s%N)
status_is Paused "Pause after OpenUri"
got=$(position)
((got <= (after - before) / 1000)) ||
    fail "Position ${got} us, more than the $(((after - before) / 1000)) us the tune has played"
seeked=$(grep -c "Player.Seeked (int64" "$work/signals")
call org.mpris.MediaPlayer2.Player.PlayPause >/dev/null
sleep 1.5
got=$(position)
[[ -n $got ]] && ((got < 1000000)) || fail "Position ${got} us past the looping tune's length of 1000000 us"
(($(grep -c "Player.Seeked (int64" "$work/signals") > seeked)) || fail "no Seeked signal when the tune loops"

call org.mpris.MediaPlayer2.Quit >/dev/null
tarnwell_wait_exit 5
[[ $status == 0 ]] || fail "Quit: exit status $status, want 0"
kill "$monitor_pid" 2>/dev/null
wait "$monitor_pid" 2>/dev/null
finish
