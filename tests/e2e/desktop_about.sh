#!/usr/bin/env bash
# The About box: opened from the Help menu, titled "About Tarnwell", transient for
# the main window and modal (the main window takes no commands while it is up),
# placed at the main window's client origin; it closes on Esc, on Enter, on its
# button and on its close box. Then the main window's close box ends the program
# with status 0. Its size is the same whatever the desktop's font, within the screen.
# usage: desktop_about.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/desktop_lib.sh"
close_request=$build/tests/window_close_request

tarnwell_start
shot idle
menu_height_find "$work/idle.png"

# about_open: Help (Alt+H from the keyboard), its one entry, Return.
about_open() {
    xdotool mousemove --window "$window" 150 $((menu + 80))
    xdotool key alt+h
    sleep 0.5
    xdotool key Return
    about=$(wait_window "About Tarnwell" 5) || { fail "the About box did not open"; finish; }
    sleep 0.5
}

# about_closes_on WHAT COMMAND...: the box goes after the command.
about_closes_on() {
    local what=$1
    shift
    "$@"
    wait_gone "$about" 3 || { fail "the About box does not close on $what"; finish; }
}

about_open
import -window "$about" "$shots/about.png"
xprop -id "$about" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$window")" ||
    fail "the About box is not transient for the main window: $(xprop -id "$about" WM_TRANSIENT_FOR)"
xprop -id "$about" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL || fail "the About box is not modal"
position=$(xdotool getwindowgeometry "$about" | sed -n 's/ *Position: \([0-9]*,[0-9]*\).*/\1/p')
[[ $position == "0,$menu" ]] || fail "the About box stands at $position, not at the client origin 0,$menu"
# Modal: Load on the main window opens no dialog.
click_button 3
wait_window "Open" 1 >/dev/null && fail "Load reached the main window while the About box was up"
about_closes_on Esc xdotool windowfocus --sync "$about" key Escape

about_open
about_closes_on Enter xdotool windowfocus --sync "$about" key Return
about_open
about_closes_on "its button (pressed with space, the focus on it)" xdotool windowfocus --sync "$about" key space
about_open
about_closes_on "its close box" "$close_request" "$about"

# The main window's close box ends the program.
sleep 0.3
"$close_request" "$window"
tarnwell_wait_exit 5
[[ $status == 0 ]] || fail "the close box: exit status $status, want 0"

# The box's size comes from the template's own font: the same with the desktop's
# font at 14 points, and within the 1024 x 768 screen.
about_size() { xdotool getwindowgeometry "$about" | sed -n 's/ *Geometry: \([0-9]*x[0-9]*\).*/\1/p'; }
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
sizes=()
for setting in "" "gtk-font-name=Sans 14"; do
    printf '[Settings]\n%s\n' "$setting" >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
    tarnwell_start
    about_open
    size=$(about_size)
    sizes+=("$size")
    position=$(xdotool getwindowgeometry "$about" | sed -n 's/ *Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
    read -r x y <<<"$position"
    ((x + ${size%x*} <= 1024 && y + ${size#*x} <= 768)) ||
        fail "${setting:-default font}: the About box ($size at $x,$y) does not fit the screen"
    "$close_request" "$about"
    wait_gone "$about" 3
    "$close_request" "$window"
    tarnwell_wait_exit 5
done
[[ ${sizes[0]} == "${sizes[1]}" ]] || fail "the About box is ${sizes[0]}, with a 14-point desktop font ${sizes[1]}"
finish
