#!/usr/bin/env bash
# The About box: opened from the Help menu, titled "About Tarnwell", transient for
# the main window and modal (the main window takes no commands while it is up),
# placed at the main window's client origin; it closes on Esc, on Enter, on its
# button and on its close box. Then the main window's close box ends the program
# with status 0.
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
finish
