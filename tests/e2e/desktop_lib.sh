# Shared steps of the desktop tests (sourced by desktop_*.sh): a virtual X server
# of our own, the real tarnwell driven by xdotool, and checks on screenshots.
#
# The script that sources this runs itself again on an X server of its own
# (xvfb_own.sh), so it needs no display and no window manager: without one the window stands at (0, 0), its
# outer size is its client size plus the menu bar, and focus follows the pointer.
# usage of a test: desktop_NAME.sh BUILD_DIR SOURCE_DIR

if [[ -z ${TARNWELL_ON_XVFB:-} ]]; then
    TARNWELL_ON_XVFB=1 exec bash "$(dirname "${BASH_SOURCE[0]}")/xvfb_own.sh" bash "$0" "$@"
fi
set -uo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
tarnwell=$build/tarnwell
work=$(mktemp -d /tmp/tarnwell-desktop-XXXXXX)
shots=$build/screenshots # kept for a look after the run
mkdir -p "$shots"
export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# No session bus: a player of the tests never hands its files to a window of the
# session that runs them. Tests of the bus start a dbus-daemon of their own.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus
failures=0
pid=
window=

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# A player that does not end on SIGTERM (a quit stuck behind its dialogs) is
# killed, so that a test of it fails instead of waiting for ever.
cleanup() {
    if [[ -n $pid ]] && kill "$pid" 2>/dev/null; then
        for ((i = 0; i < 50; ++i)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    [[ -n ${TARNWELL_KEEP:-} ]] && echo "kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT
finish() {
    [[ -f $work/stderr ]] && grep -q -E '(Gtk|Gdk|GLib|GLib-GObject)-(CRITICAL|WARNING)' "$work/stderr" &&
        fail "the toolkit complained: $(grep -E -- '-(CRITICAL|WARNING)' "$work/stderr" | head -3)"
    [[ $failures == 0 ]] && echo "PASS" || echo "$failures failure(s)" >&2
    exit $((failures > 0))
}

# Real window managers: wm_start openbox|twm, wm_stop; $wm names the one running.
wm=     # the window manager's name, for the messages
wm_pid=
wm_start() {
    case $1 in
    openbox) openbox --sm-disable >"$work/wm.log" 2>&1 & ;;
    # twm reads its fonts as an X fontset for the locale: the C locale has one.
    twm)
        printf 'RandomPlacement\nNoGrabServer\n' >"$work/twmrc"
        LC_ALL=C twm -f "$work/twmrc" >"$work/wm.log" 2>&1 &
        ;;
    esac
    wm_pid=$!
    wm=$1
    sleep 1
    kill -0 "$wm_pid" 2>/dev/null || { fail "$1 did not start: $(tail -3 "$work/wm.log")"; finish; }
}
wm_stop() { kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; }

# focus ID: the window gets the keyboard, as a click on it would give it (the
# pointer goes there too: under twm the focus follows it).
focus() {
    xdotool mousemove --window "$1" 20 20
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
    sleep 0.3
}

# bus_start: a session bus of the test's own, ended by its PID when the test ends.
bus_pid=
bus_start() {
    dbus-daemon --session --nofork --nosyslog --print-address=3 3>"$work/bus" 2>"$work/bus.log" &
    bus_pid=$!
    trap 'kill "$bus_pid" 2>/dev/null && wait "$bus_pid" 2>/dev/null; cleanup' EXIT
    for ((k = 0; k < 50; ++k)); do
        [[ -s $work/bus ]] && break
        sleep 0.1
    done
    [[ -s $work/bus ]] || { fail "the private dbus-daemon did not start"; finish; }
    export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
}

# The media controls over the bus: mpris_call METHOD ARGS..., mpris_get INTERFACE
# PROPERTY, mpris_wait (until the player's service answers, up to 10 s).
mpris_name=org.mpris.MediaPlayer2.tarnwell
mpris_call() { gdbus call --session --dest "$mpris_name" --object-path /org/mpris/MediaPlayer2 --method "$@" 2>&1; }
mpris_get() { mpris_call org.freedesktop.DBus.Properties.Get "$1" "$2"; }
mpris_wait() {
    for ((k = 0; k < 100; ++k)); do
        [[ $(mpris_get org.mpris.MediaPlayer2 Identity) == "(<'Tarnwell'>,)" ]] && return 0
        sleep 0.1
    done
    fail "no media controls on the bus"
    finish
}
# player_property_is PROPERTY VALUE WHAT [SECONDS]: the Player property shows VALUE
# (as gdbus prints it) within SECONDS (default 10).
player_property_is() {
    local got tries=$((${4:-10} * 10))
    for ((k = 0; k < tries; ++k)); do
        got=$(mpris_get org.mpris.MediaPlayer2.Player "$1")
        [[ $got == "(<$2>,)" ]] && return 0
        sleep 0.1
    done
    fail "$3: $1 is $got, want $2"
    return 1
}
# title_is TITLE WHAT [SECONDS]: the tune playing is titled TITLE.
title_is() {
    local got tries=$((${3:-10} * 10))
    for ((k = 0; k < tries; ++k)); do
        got=$(mpris_get org.mpris.MediaPlayer2.Player Metadata)
        [[ $got == *"'xesam:title': <'$1'>"* ]] && return 0
        sleep 0.1
    done
    fail "$2: the tune playing is not \"$1\": $got"
    return 1
}

# wait_window NAME [SECONDS]: prints the id of the first window titled exactly NAME.
wait_window() {
    local name=$1 tries=$((${2:-10} * 10)) id
    for ((i = 0; i < tries; ++i)); do
        id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -1)
        [[ -n $id ]] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# wait_gone ID [SECONDS]: true once the window is no longer shown.
wait_gone() {
    local tries=$((${2:-5} * 10))
    for ((i = 0; i < tries; ++i)); do
        xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
        sleep 0.1
    done
    return 1
}

# tarnwell_start [ARGS...]: starts the player (stderr in $work/stderr) and waits for
# its window: up to 60 s, as a loaded two-core machine may take over 10 s to start
# the toolkit, and one with every core busy longer still. Without a window, says
# whether the player is still starting or has ended, and what it printed.
tarnwell_start() {
    "$tarnwell" "$@" 2>"$work/stderr" &
    pid=$!
    window=$(wait_window "Tarnwell V0.2b" 60) || {
        local state="still running after 60 s"
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            state="ended with status $?"
            pid=
        fi
        fail "the main window did not appear: the player $state; stderr: $(head -c 600 "$work/stderr")"
        finish
    }
    sleep 0.5
}

# tarnwell_wait_exit [SECONDS]: waits for the player to end and sets $status to its
# exit status, or to "running" when it has not ended in time. (Not in a subshell:
# only this shell can wait for its child.)
tarnwell_wait_exit() {
    local tries=$((${1:-5} * 10))
    status=running
    for ((i = 0; i < tries; ++i)); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            status=$?
            pid=
            return
        fi
        sleep 0.1
    done
}

# shot NAME: the main window's picture as $work/NAME.png.
shot() { import -window "$window" "$work/$1.png"; }

# crop IMAGE X Y W H OUT: a region as plain RGB, comparable pixel for pixel.
crop() { convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace sRGB -type TrueColor "$6"; }

# same IMAGE_A XA YA IMAGE_B XB YB W H: true when the two regions are identical.
same() {
    crop "$1" "$2" "$3" "$7" "$8" "$work/same_a.png"
    crop "$4" "$5" "$6" "$7" "$8" "$work/same_b.png"
    local differing
    differing=$(compare -metric AE "$work/same_a.png" "$work/same_b.png" null: 2>&1)
    [[ $differing == 0 ]]
}

# The skin as the display shows it where nothing is drawn.
convert "$source_dir/resources/skin.bmp" "$work/skin.png"

# menu_height_find IMAGE: sets $menu to the height of the menu bar, found as the
# offset at which the empty band between the copyright line and the time (display
# rows 60..100) shows the skin's rows 60..100. menu_height_try: the same, false
# when no offset shows it. A window manager's frame leaves less than the display's
# width: the band is compared as wide as the picture is.
menu_height_try() {
    local width
    width=$(identify -format %w "$1")
    ((width > 300)) && width=300
    for ((y = 10; y <= 50; ++y)); do
        if same "$1" 0 $((y + 60)) "$work/skin.png" 0 60 "$width" 40; then
            menu=$y
            return 0
        fi
    done
    return 1
}
menu_height_find() {
    menu_height_try "$1" && return 0
    fail "the display's empty band does not show the skin at any offset"
    finish
}

# Display regions, in display coordinates (add $menu for the window picture).
# strings: the title, composer and copyright after their colons; labels: the words
# and colons; time: the "Time elapsed:" line.
strings_show_skin() { same "$1" 90 "$menu" "$work/skin.png" 90 0 210 60; }
labels_show_skin() { same "$1" 0 "$menu" "$work/skin.png" 0 0 90 60; }
times_equal() { same "$1" 0 $((menu + 100)) "$2" 0 $((menu + 100)) 300 20; }

# click_button INDEX: Play 0, Stop 1, Pause 2, Load 3, at client (70 i, 120), 60 x 30.
click_button() {
    xdotool mousemove --window "$window" $((70 * $1 + 30)) $((menu + 135)) click 1
    sleep 0.2
}

# load_file PATH: Load, then the path typed into the open dialog, then Return.
load_file() {
    click_button 3
    local dialog
    dialog=$(wait_window "Open") || { fail "the open dialog did not appear"; return 1; }
    xdotool windowfocus --sync "$dialog"
    sleep 1 # keys typed at once after the dialog appears are lost
    xdotool key ctrl+l
    sleep 0.3
    xdotool type --delay 40 "$1"
    sleep 0.3
    xdotool key Return
    wait_gone "$dialog" || fail "the open dialog did not close"
}

# tune_make CSV_OUT ZSID_OUT FRAMES: a 50 Hz tune of notes on voice 1, with strings.
tune_make() {
    {
        echo "zsid-csv,1"
        echo 'title,"Desktop Test Tune"'
        echo 'composer,"Tarnwell developers"'
        echo 'copyright,"2026 Tarnwell developers"'
        echo "frame,v1_control,v1_frequency,v1_pulse,v1_attack_decay,v1_sustain_release,cutoff"
        for ((i = 0; i < $3; ++i)); do
            echo "$i,$(((i % 25) < 20 ? 0x41 : 0x40)),$((4000 + (i / 25 % 8) * 600)),0x0800,0x09,0xA4,2047"
        done
    } >"$1"
    "$build/zsid" pack "$1" -o "$2" || { fail "zsid pack"; finish; }
}

# escapes VALUE...: each byte value as a \xNN escape, for printf %b.
escapes() { for v; do printf '\\x%02x' "$v"; done; }

# zsid_file OUT IMAGE_HEX: a tune file holding the image as one stored zlib block:
# image size (32-bit little-endian), 78 01, final stored block of LEN and ~LEN,
# the bytes, then their Adler-32 (big-endian).
zsid_file() {
    local hex=$2 n=$((${#2} / 2)) a=1 b=0 image=()
    for ((i = 0; i < n; ++i)); do
        image+=($((16#${hex:2*i:2})))
        a=$(((a + image[i]) % 65521))
        b=$(((b + a) % 65521))
    done
    local nlen=$((n ^ 0xFFFF))
    printf '%b' "$(escapes $((n & 255)) $((n >> 8)) 0 0 0x78 0x01 0x01 \
        $((n & 255)) $((n >> 8)) $((nlen & 255)) $((nlen >> 8)) "${image[@]}" \
        $((b >> 8)) $((b & 255)) $((a >> 8)) $((a & 255)))" >"$1"
}

# box_check WHAT TEXT: the next box (within 5 s) is titled "Error!" and looks exactly
# like the box that tests/e2e/message_box_reference.cpp draws with TEXT; then it
# is closed with Return.
box_check() {
    local box
    box=$(wait_window "Error!" 5) || { fail "$1: no box titled \"Error!\""; return 1; }
    sleep 0.5
    import -window "$box" "$work/box.png"
    "$build/tests/message_box_reference" "$2" &
    local reference_pid=$!
    local reference_box
    for ((i = 0; i < 50; ++i)); do
        reference_box=$(xdotool search --all --onlyvisible --pid "$reference_pid" --name '^Error!$' | head -1)
        [[ -n $reference_box ]] && break
        sleep 0.1
    done
    [[ -n $reference_box ]] || { fail "$1: the reference box did not appear"; kill "$reference_pid"; return 1; }
    sleep 0.5
    import -window "$reference_box" "$work/reference.png"
    xdotool windowfocus --sync "$reference_box" key Return
    wait_gone "$reference_box" || kill "$reference_pid"
    wait "$reference_pid"
    local size_box size_reference
    size_box=$(identify -format %wx%h "$work/box.png")
    size_reference=$(identify -format %wx%h "$work/reference.png")
    if [[ $size_box != "$size_reference" ]] ||
        ! same "$work/box.png" 0 0 "$work/reference.png" 0 0 "${size_box%x*}" "${size_box#*x}"; then
        fail "$1: the box ($size_box) does not show \"$2\" ($size_reference)"
        cp "$work/box.png" "$shots/error-box-$1.png"
    fi
    xdotool windowfocus --sync "$box" key Return
    wait_gone "$box" || fail "$1: the box does not close on Return"
}
