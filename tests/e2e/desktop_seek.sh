#!/usr/bin/env bash
# Seeking in the desktop player, with no window manager, under openbox and under
# twm: on a private session bus, CanSeek is true only while a tune is loaded;
# Left and Right move the tune 10 s back and on, Shift+Left and Shift+Right 1 s,
# never before its start; over the bus SetPosition goes to a place in the tune
# and Seek moves from the position, and what lies outside the tune (or names
# another track) is ignored. After each seek Position is the new place (the start
# of the frame there), a Seeked signal tells it, and the window shows its time at
# once: paused, where nothing else repaints the time, and playing. The keys leave
# the menu and Ctrl+O as they were: in an open menu Right moves to the next menu.
# usage: desktop_seek.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/desktop_lib.sh"
reference=$build/tests/display_time_reference
call() { mpris_call "$@"; }
get() { mpris_get "$@"; }
position() { get org.mpris.MediaPlayer2.Player Position | sed -n 's/.*int64 \([0-9]*\).*/\1/p'; }

tune_make "$work/tune.csv" "$work/tune.zsid" 3000 # 60 s at 50 Hz
length_us=60000000
bus_start
track=/org/tarnwell/Tune

# seeks_told: how many Seeked signals the monitor has seen.
seeks_told() { grep -c "Player.Seeked (int64" "$work/signals"; }

# time_shows TEXT: true once (within 2 s) the window's time rows are the display
# painted with "Time elapsed: TEXT" (the rows above the buttons' edge, which
# reaches into the last two).
time_shows() {
    "$reference" "$work/time.png" "Time elapsed: $1" || { fail "display_time_reference"; return 1; }
    for ((t = 0; t < 10; ++t)); do
        shot now
        same "$work/now.png" 0 $((menu + 100)) "$work/time.png" 0 100 "$client_width" 18 && return 0
        sleep 0.2
    done
    return 1
}

# frame_start_us MS: the start of the 20 ms frame at MS of playing time.
frame_start_us() { echo $(($1 / 20 * 20 * 1000)); }

# seek_expect WHAT WANT_US: paused, Position comes to WANT_US within 2 s, a Seeked
# signal tells exactly that, and the window shows its whole seconds.
seek_expect() {
    local got
    for ((k = 0; k < 20; ++k)); do
        got=$(position)
        [[ $got == "$2" ]] && break
        sleep 0.1
    done
    [[ $got == "$2" ]] || { fail "$wm: $1: Position $got us, want $2"; return 1; }
    grep -q "Player.Seeked (int64 $2,)" "$work/signals" || fail "$wm: $1: no Seeked signal of $2 us"
    local s=$(($2 / 1000000))
    local text=$(printf '%02d:%02d' $((s / 60)) $((s % 60)))
    time_shows "$text" || { fail "$wm: $1: the window does not show $text"; cp "$work/now.png" "$shots/seek-$wm.png"; }
}

# unchanged WHAT: Position stays where it is, and no Seeked signal comes.
unchanged() {
    local before=$(position) told=$(seeks_told)
    sleep 0.5
    [[ $(position) == "$before" ]] || fail "$wm: $1 moved the tune from $before us to $(position) us"
    [[ $(seeks_told) == "$told" ]] || fail "$wm: $1 sent a Seeked signal"
}

status_wait() {
    for ((k = 0; k < 30; ++k)); do
        [[ $(get org.mpris.MediaPlayer2.Player PlaybackStatus) == "(<'$1'>,)" ]] && return 0
        sleep 0.1
    done
    fail "$wm: PlaybackStatus is not $1"
}

for manager in ${TEST_WMS:-none openbox twm}; do
    if [[ $manager == none ]]; then wm=none; else wm_start "$manager"; fi
    tarnwell_start
    shot idle
    menu_height_find "$work/idle.png"
    client_width=$(identify -format %w "$work/idle.png") # less than 300 inside a frame
    ((client_width > 300)) && client_width=300
    gdbus monitor --session --dest "$mpris_name" >"$work/signals" 2>&1 &
    monitor_pid=$!
    for ((k = 0; k < 30; ++k)); do
        gdbus introspect --session --dest "$mpris_name" --object-path /org/mpris/MediaPlayer2 >/dev/null 2>&1 && break
        sleep 0.1
    done
    [[ $(get org.mpris.MediaPlayer2.Player CanSeek) == "(<false>,)" ]] || fail "$wm: CanSeek before any tune"
    focus "$window"
    xdotool key Right # no tune: nothing to seek

    call org.mpris.MediaPlayer2.Player.OpenUri "file://$work/tune.zsid" >/dev/null
    status_wait Playing
    [[ $(get org.mpris.MediaPlayer2.Player CanSeek) == "(<true>,)" ]] || fail "$wm: CanSeek false while playing"
    grep -q "'CanSeek': <true>" "$work/signals" || fail "$wm: no PropertiesChanged signal for CanSeek"
    sleep 1.2
    call org.mpris.MediaPlayer2.Player.Pause >/dev/null
    status_wait Paused
    start_ms=$(($(position) / 1000))

    # By key, paused: the time holds, so every place is exact.
    focus "$window"
    xdotool key Right
    seek_expect "Right" "$(frame_start_us $((start_ms + 10000)))"
    xdotool key shift+Right
    seek_expect "Shift+Right" "$(frame_start_us $((start_ms + 11000)))"
    xdotool key Left
    seek_expect "Left" "$(frame_start_us $((start_ms + 1000)))"
    xdotool key Left
    seek_expect "Left to before the start" 0
    xdotool key shift+Right
    seek_expect "Shift+Right from the start" 1000000
    xdotool key shift+Left
    seek_expect "Shift+Left" 0
    [[ $(get org.mpris.MediaPlayer2.Player PlaybackStatus) == "(<'Paused'>,)" ]] ||
        fail "$wm: a seek while paused does not stay paused"

    # Over the bus.
    call org.mpris.MediaPlayer2.Player.SetPosition "$track" 25000000 >/dev/null
    seek_expect "SetPosition to 25 s" 25000000
    call org.mpris.MediaPlayer2.Player.Seek -- -5000000 >/dev/null
    seek_expect "Seek back 5 s" 20000000
    call org.mpris.MediaPlayer2.Player.Seek 1500000 >/dev/null
    seek_expect "Seek on 1.5 s" 21500000
    call org.mpris.MediaPlayer2.Player.SetPosition /org/tarnwell/Other 5000000 >/dev/null
    unchanged "SetPosition of another track"
    call org.mpris.MediaPlayer2.Player.SetPosition "$track" $((length_us + 1)) >/dev/null
    unchanged "SetPosition past the tune's end"
    call org.mpris.MediaPlayer2.Player.SetPosition "$track" -- -1 >/dev/null
    unchanged "SetPosition before the start"
    call org.mpris.MediaPlayer2.Player.Seek 40000000 >/dev/null
    unchanged "Seek past the tune's end"

    # The keys leave the menu and Ctrl+O alone.
    focus "$window"
    xdotool key alt+f
    sleep 0.5
    xdotool key Right # in the open menu: to the Help menu
    sleep 0.3
    xdotool key Escape
    sleep 0.3
    xdotool key Escape
    unchanged "Right in the open menu"
    focus "$window"
    xdotool key ctrl+o
    if dialog=$(wait_window "Open" 5); then
        sleep 1
        focus "$dialog"
        xdotool key Escape
        wait_gone "$dialog" || fail "$wm: the open dialog does not close on Escape"
    else
        fail "$wm: Ctrl+O opens no dialog after the seek keys"
    fi

    # Playing: the place moves on by the key's 10 s from where the tune was, and
    # the time shown is the new one right after the Seeked signal.
    call org.mpris.MediaPlayer2.Player.PlayPause >/dev/null
    status_wait Playing
    sleep 0.5
    told=$(seeks_told)
    before_ns=$(date +%s%N)
    before=$(position)
    focus "$window"
    xdotool key Right
    for ((k = 0; k < 30 && $(seeks_told) == told; ++k)); do sleep 0.1; done
    after=$(position)
    after_ns=$(date +%s%N)
    moved=$((after - before))
    ((moved >= 10000000 - 20000 && moved <= 10000000 + (after_ns - before_ns) / 1000)) ||
        fail "$wm: Right while playing moved the tune by $moved us, want 10 s (give or take $(((after_ns - before_ns) / 1000)) us)"
    told=$(seeks_told)
    call org.mpris.MediaPlayer2.Player.SetPosition "$track" 40000000 >/dev/null
    for ((k = 0; k < 30 && $(seeks_told) == told; ++k)); do sleep 0.1; done
    sleep 0.2
    shot playing
    shown=
    for text in 00:40 00:41 00:42; do
        "$reference" "$work/time.png" "Time elapsed: $text"
        same "$work/playing.png" 0 $((menu + 100)) "$work/time.png" 0 100 "$client_width" 18 && shown=$text
    done
    [[ -n $shown ]] || { fail "$wm: playing, the window does not show the time of SetPosition to 40 s"; cp "$work/playing.png" "$shots/seek-playing-$wm.png"; }

    call org.mpris.MediaPlayer2.Player.Stop >/dev/null
    status_wait Stopped
    [[ $(get org.mpris.MediaPlayer2.Player CanSeek) == "(<false>,)" ]] || fail "$wm: CanSeek after Stop"

    focus "$window"
    xdotool key alt+f
    sleep 0.5
    xdotool key x
    tarnwell_wait_exit 5
    [[ $status == 0 ]] || fail "$wm: File, Exit after seeking: exit status $status, want 0"
    kill "$monitor_pid" 2>/dev/null
    wait "$monitor_pid" 2>/dev/null
    [[ $manager == none ]] || wm_stop
done
finish
