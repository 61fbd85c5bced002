#!/usr/bin/env bash
# A quit request while a message box is up: the close box, or SIGTERM as a session
# ending sends it. The boxes end at once (the second box of a failed load never
# comes), and the program ends with status 0; so it does when SIGTERM comes while a
# tune plays under the open dialog.
# usage: desktop_quit.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/desktop_lib.sh"
close_request=$build/tests/window_close_request

zeros=$(printf '0%.0s' {1..120})
zsid_file "$work/magic.zsid" "5a534958${zeros}" # "ZSIX": two boxes in turn
tune_make "$work/tune.csv" "$work/tune.zsid" 1500

for request in close sigterm; do
    tarnwell_start
    shot idle
    menu_height_find "$work/idle.png"
    load_file "$work/magic.zsid"
    wait_window "Error!" 5 >/dev/null || { fail "$request: no box for the wrong magic"; finish; }
    case $request in
    close) "$close_request" "$window" ;;
    sigterm) kill -TERM "$pid" ;;
    esac
    tarnwell_wait_exit 3
    if [[ $status == running ]]; then
        fail "$request while a message box is up: the program waits for the boxes"
        kill "$pid"
        wait "$pid"
        pid=
    elif [[ $status != 0 ]]; then
        fail "$request while a message box is up: exit status $status, want 0"
    fi
done

# Playing, with the open dialog up over it.
tarnwell_start
load_file "$work/tune.zsid"
sleep 1
click_button 3
wait_window "Open" 5 >/dev/null || fail "the open dialog did not appear over the playing tune"
kill -TERM "$pid"
tarnwell_wait_exit 3
[[ $status == 0 ]] || fail "SIGTERM while playing, the open dialog up: exit status $status, want 0"
finish
