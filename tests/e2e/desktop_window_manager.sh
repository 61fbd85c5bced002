#!/usr/bin/env bash
# Under real window managers, openbox (which follows the desktop hints on modal
# windows) and twm: a quit request ends the program while one of the toolkit's own
# boxes is up inside the open dialog (the note that a typed folder cannot be
# shown), and while a message box is up the main window takes Ctrl+Q and Alt+F, X
# from the keyboard: the boxes are not modal for the window manager.
# usage: desktop_window_manager.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/desktop_lib.sh"
close_request=$build/tests/window_close_request

zeros=$(printf '0%.0s' {1..120})
zsid_file "$work/magic.zsid" "5a534958${zeros}" # "ZSIX": two boxes in turn
tune_make "$work/tune.csv" "$work/tune.zsid" 1500

# open_typed PATH: Ctrl+O on the main window, PATH typed into the dialog, Return.
open_typed() {
    focus "$window"
    xdotool key ctrl+o
    dialog=$(wait_window "Open" 5) || { fail "$wm: Ctrl+O opened no dialog"; return 1; }
    sleep 1 # keys typed at once after the dialog appears are lost
    focus "$dialog"
    xdotool key ctrl+l
    sleep 0.3
    xdotool type --delay 40 "$1"
    sleep 0.3
    xdotool key Return
}

# windows_shown: how many windows of the player are shown.
windows_shown() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }

# exit_check WHAT: the player ends with status 0 within 3 s.
exit_check() {
    tarnwell_wait_exit 3
    if [[ $status == running ]]; then
        fail "$wm: $1: the program does not end"
        kill -KILL "$pid"
        wait "$pid" 2>/dev/null
        pid=
    elif [[ $status != 0 ]]; then
        fail "$wm: $1: exit status $status, want 0"
    fi
}

for manager in ${TEST_WMS:-openbox twm}; do
    wm_start "$manager"
    wm=$manager

    for request in sigterm close; do
        tarnwell_start
        open_typed "$work/tune.zsid"
        sleep 1
        open_typed /nonexistent/dir/x.zsid
        # The toolkit's note over the open dialog: a third window of the player.
        for ((i = 0; i < 50 && $(windows_shown) < 3; ++i)); do sleep 0.1; done
        (($(windows_shown) >= 3)) || fail "$wm: no note on the folder that does not exist"
        case $request in
        sigterm) kill -TERM "$pid" ;;
        close) "$close_request" "$window" ;;
        esac
        exit_check "$request with the toolkit's note up in the open dialog"
    done

    for keys in ctrl+q "alt+f x"; do
        tarnwell_start
        open_typed "$work/magic.zsid"
        box=$(wait_window "Error!" 5) || { fail "$wm: no box for the wrong magic"; continue; }
        xprop -id "$box" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL &&
            fail "$wm: the message box is marked modal"
        focus "$window"
        for key in $keys; do
            xdotool key "$key"
            sleep 0.5
        done
        exit_check "$keys on the main window while a message box is up"
    done
    wm_stop
done

# A folder that does not exist makes the toolkit's own chooser complain about its
# empty list; that is not ours to mend.
sed -i '/gtk_tree_model_get_iter_first/d' "$work/stderr"
finish
