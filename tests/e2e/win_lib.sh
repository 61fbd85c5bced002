# Shared steps of the Windows program's tests (sourced by win_*.sh): the real .exe
# files under Wine, on a virtual X server of the script's own, inside a Wine virtual
# desktop (which gives windows their frames and captions), driven by xdotool,
# looked at by win_probe.exe and photographed.
#
# One Wine prefix serves these scripts: BUILD_DIR/wine-desktop, made on first use
# (about 10 s) with the virtual desktop, the fonts and PulseAudio as the only audio
# driver, so that no test ever reaches a real sound card. It is apart from the
# prefix of the console tests, whose wineserver runs the whole stage: each script
# here starts one wineserver of its own for all its programs and ends it on exit,
# and they run one at a time (CTest's resource lock wine_desktop).
# usage of a test: win_NAME.sh BUILD_DIR SOURCE_DIR

set -uo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
tarnwell_exe=$build/tarnwell.exe
probe_exe=$build/win_probe.exe
work=$(mktemp -d /tmp/tarnwell-win-XXXXXX)
shots=$build/screenshots
mkdir -p "$shots"
export WINEPREFIX=$build/wine-desktop WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installers; a crashing program exits instead of starting the debugger.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
# No sound server unless a test starts one (pulse_start).
export PULSE_SERVER=unix:$work/no-such-server
failures=0
pid=
xvfb_pid=
pulse_pid=
reader_pid=

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null
    wineserver -k 2>/dev/null
    [[ -n $pulse_pid ]] && kill "$pulse_pid" 2>/dev/null
    [[ -n $reader_pid ]] && kill "$reader_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    [[ -n ${TARNWELL_KEEP:-} ]] && echo "kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT
finish() {
    [[ $failures == 0 ]] && echo "PASS" || echo "$failures failure(s)" >&2
    exit $((failures > 0))
}

# The prefix, made once under a lock; without DISPLAY wineboot shows no dialogs.
wine_prefix_make() {
    (
        flock 9
        [[ -f $WINEPREFIX/.tarnwell-ready ]] && exit 0
        rm -rf "$WINEPREFIX"
        env -u DISPLAY wineboot -i >/dev/null 2>&1
        env -u DISPLAY wineserver -w
        # Debian's Wine does not find fonts-wine's fonts by itself.
        cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
        cat >"$work/prefix.reg" <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1024x768"

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Audio"="pulse"
EOF
        env -u DISPLAY wine regedit /S "$work/prefix.reg"
        env -u DISPLAY wineserver -w
        touch "$WINEPREFIX/.tarnwell-ready"
    ) 9>"$build/wine-desktop.lock"
}

# A virtual X server of our own, then one wineserver for the whole script.
win_start() {
    command -v wine >/dev/null && command -v Xvfb >/dev/null && command -v xdotool >/dev/null ||
        { echo "FAIL: wine, Xvfb or xdotool missing (scripts/setup.sh --test)" >&2; exit 1; }
    wine_prefix_make || { echo "FAIL: cannot make the Wine prefix" >&2; exit 1; }
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
    [[ -s $work/display ]] || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=:$(head -1 "$work/display")
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit >/dev/null 2>&1
}

probe() { wine "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }

# click X Y: a real mouse click at screen (= virtual desktop) coordinates. A click
# sent at once after a window appears can be lost: move, wait, press, release.
click() {
    xdotool mousemove "$1" "$2"
    sleep 0.15
    xdotool mousedown 1
    sleep 0.05
    xdotool mouseup 1
}

# main_window: reads the main window's geometry into client_x client_y client_w
# client_h (screen coordinates of its client area) and $window_info.
main_window() {
    window_info=$(probe window) || return 1
    read -r _ client_x client_y client_w client_h <<<"$(grep '^client ' <<<"$window_info")"
}

# click_client X Y: a click at client coordinates of the main window.
click_client() { click $((client_x + $1)) $((client_y + $2)); }

# click_button CAPTION: a click in the middle of the main window's button.
click_button() {
    local rect
    rect=$(grep "^control class=Button .* text=$1\$" <<<"$window_info" | sed 's/.*rect=\([^ ]*\).*/\1/')
    [[ -n $rect ]] || { fail "no button $1"; return 1; }
    IFS=, read -r x y w h <<<"$rect"
    click_client $((x + w / 2)) $((y + h / 2))
}

# click_menu POPUP_X ITEM_Y: opens a menu on the bar at client x POPUP_X (the bar
# lies just above the client area) and clicks the item ITEM_Y pixels below it.
click_menu() {
    click $((client_x + $1)) $((client_y - 8))
    sleep 0.4
    click $((client_x + $1 + 20)) $((client_y + $2))
}

# wait_dialog TITLE [SECONDS]: waits for a visible dialog with that caption and sets
# $dialog to its probe lines (the first such dialog only).
wait_dialog() {
    local tries=$((${2:-10} * 10)) all
    for ((i = 0; i < tries; ++i)); do
        all=$(probe dialogs)
        dialog=$(awk -v want="dialog title=$1 " 'index($0, want) == 1 { on = 1 } on { print } /^end$/ { if (on) exit }' <<<"$all")
        [[ -n $dialog ]] && return 0
        sleep 0.1
    done
    return 1
}

# wait_no_dialog [SECONDS]: true once no dialog is shown.
wait_no_dialog() {
    local tries=$((${1:-5} * 10))
    for ((i = 0; i < tries; ++i)); do
        [[ -z $(probe dialogs) ]] && return 0
        sleep 0.1
    done
    return 1
}

# dialog_control ID: the probe line of the dialog's control with that id.
dialog_control() { grep "^control class=[^ ]* id=$1 " <<<"$dialog" | head -1; }

# click_dialog_control ID: a click in the middle of that control of $dialog.
click_dialog_control() {
    local origin rect
    origin=$(grep '^client ' <<<"$dialog")
    read -r _ ox oy <<<"$origin"
    rect=$(dialog_control "$1" | sed 's/.*rect=\([^ ]*\).*/\1/')
    [[ -n $rect ]] || { fail "no control $1 in the dialog"; return 1; }
    IFS=, read -r x y w h <<<"$rect"
    click $((ox + x + w / 2)) $((oy + y + h / 2))
}

# message_box_check TEXT: an owner-less "Error!" box with exactly TEXT (line breaks
# written \n) and one OK button; then presses OK and waits for the box to go.
message_box_check() {
    wait_dialog "Error!" 10 || { fail "no \"Error!\" box for: $1"; return 1; }
    grep -q "^dialog title=Error! owner=none " <<<"$dialog" || fail "the box for \"$1\" has an owner: $(head -1 <<<"$dialog")"
    local text
    text=$(dialog_control 65535 | sed 's/.* text=//')
    [[ $text == "$1" ]] || fail "the box says \"$text\", want \"$1\""
    local buttons
    buttons=$(grep -c '^control class=Button ' <<<"$dialog")
    [[ $buttons == 1 ]] && dialog_control 1 | grep -q ' text=OK$' ||
        fail "the box for \"$1\" has not just one OK button: $(grep '^control class=Button' <<<"$dialog")"
    click_dialog_control 1
    wait_box_gone "$1" 5 || fail "the box for \"$1\" did not close on OK"
}

# wait_box_gone TEXT [SECONDS]: true once no box shows TEXT (another may follow it).
wait_box_gone() {
    local tries=$((${2:-5} * 10))
    for ((i = 0; i < tries; ++i)); do
        probe dialogs | want=" text=$1" awk '/^control class=Static id=65535 / &&
            substr($0, length($0) - length(ENVIRON["want"]) + 1) == ENVIRON["want"] { found = 1 }
            END { exit !found }' || return 0
        sleep 0.1
    done
    return 1
}

# shot NAME: a screenshot of the whole virtual desktop, kept in $shots/win-NAME.png.
shot() { import -window root "$shots/win-$1.png"; }

# shows_text SHOT X Y TEXT: true when the screenshot shows TEXT (UTF-8) at client
# (X, Y) of the main window, drawn as the display draws it: its black pixels exactly
# where win_probe's rendering of TEXT in the same font has them, inside the client
# area.
shows_text() {
    local png=$shots/win-$1.png x=$2 y=$3 text=$4 reference=$work/text.pbm size width height
    printf '%s' "$text" >"$work/text.txt"
    (cd "$work" && probe text text.pbm text.txt) >/dev/null
    size=$(sed -n 2p "$reference" 2>/dev/null)
    read -r width height <<<"$size"
    [[ -n ${width:-} ]] || { fail "win_probe cannot draw \"$text\""; return 1; }
    ((width > client_w - x)) && width=$((client_w - x))
    local want got
    want=$(convert "$reference" -crop "${width}x${height}+0+0" +repage -compress none pbm:- | sed 1,2d | tr -d ' \n')
    got=$(convert "$png" -crop "${width}x${height}+$((client_x + x))+$((client_y + y))" +repage \
        -colorspace Gray -threshold 50% -compress none pbm:- | sed 1,2d | tr -d ' \n')
    [[ -n $want && $want == "$got" ]]
}

# no_tune_text SHOT: nothing drawn right of the colons: labels only.
no_tune_text() {
    local dark
    dark=$(convert "$shots/win-$1.png" -crop "$((client_w - 90))x60+$((client_x + 90))+$client_y" +repage \
        -colorspace Gray -threshold 50% -negate -format '%[fx:mean>0]' info:)
    [[ $dark == 0 ]]
}
# load_file NAME [menu]: Load (or File, Open), and NAME typed into the open dialog
# (an owner-less one).
load_file() {
    if [[ ${2:-} == menu ]]; then click_menu 13 11; else click_button Load; fi
    wait_dialog Open 10 || { fail "Load: no open dialog"; return 1; }
    grep -q '^dialog title=Open owner=none ' <<<"$dialog" || fail "the open dialog has an owner: $(head -1 <<<"$dialog")"
    sleep 0.3
    xdotool type --delay 40 "$1"
    xdotool key Return
}

# close_main: a click on the main window's close box, at the caption's right end.
close_main() {
    local ox oy ow
    read -r _ ox oy ow _ <<<"$(grep '^outer ' <<<"$window_info")"
    click $((ox + ow - 14)) $(((oy + client_y - 19) / 2 + 1))
}

# tarnwell_start: starts tarnwell.exe in $work (its output in $work/stderr) and
# waits for its main window.
tarnwell_start() {
    (cd "$work" && exec wine "$tarnwell_exe") >"$work/stdout" 2>"$work/stderr" &
    pid=$!
    for _ in $(seq 100); do
        main_window && grep -q '^visible=1$' <<<"$window_info" && return 0
        sleep 0.1
    done
    fail "the main window did not appear"
    finish
}

# tarnwell_wait_exit [SECONDS]: waits for the program to end and sets $status to its
# exit status, or to "running" when it has not ended in time.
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

# pulse_start: a private PulseAudio whose default sink is a pipe at 32000 Hz mono
# float, paced by the system clock, read into $work/capture.f32 from now on; the
# Wine programs started afterwards play into it.
pulse_start() {
    local dir=$work/pulse
    rm -rf "$dir"
    mkdir -p "$dir/home" "$dir/runtime" "$dir/config"
    mkfifo "$dir/sink.fifo"
    cat >"$dir/default.pa" <<EOF
load-module module-native-protocol-unix socket=$dir/socket auth-anonymous=1
load-module module-pipe-sink file=$dir/sink.fifo format=float32le rate=32000 channels=1 use_system_clock_for_timing=yes sink_name=capture
set-default-sink capture
EOF
    cat "$dir/sink.fifo" >"$work/capture.f32" &
    reader_pid=$!
    HOME=$dir/home XDG_RUNTIME_DIR=$dir/runtime XDG_CONFIG_HOME=$dir/config \
        pulseaudio --daemonize=no --exit-idle-time=-1 -n -F "$dir/default.pa" --disable-shm=yes \
        >"$dir/log" 2>&1 &
    pulse_pid=$!
    for _ in $(seq 100); do [[ -S $dir/socket ]] && break; sleep 0.05; done
    [[ -S $dir/socket ]] || { fail "PulseAudio did not start: $(tail -3 "$dir/log")"; finish; }
    export PULSE_SERVER=unix:$dir/socket
}

# pulse_stop: ends the sound server and the capture, which then holds everything
# the sink played.
pulse_stop() {
    kill "$pulse_pid" 2>/dev/null
    wait "$pulse_pid" 2>/dev/null
    pulse_pid=
    sleep 0.2
    kill "$reader_pid" 2>/dev/null
    wait "$reader_pid" 2>/dev/null
    reader_pid=
    export PULSE_SERVER=unix:$work/no-such-server
}
