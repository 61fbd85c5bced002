#!/usr/bin/env bash
# What desktop users expect beyond the window: --help and --version print and end
# with 0 (1, and a line why, when standard output cannot take them), an unknown
# option, wherever it stands, or --songlengths without a file ends with 2 (an
# option quoted with its controls escaped), a Songlengths file that cannot be read
# with 1 before any window; `tarnwell FILE` plays the
# file at once; a file dropped on the window (through the X drag-and-drop protocol)
# is chosen and played, and the drop finished before the file loads; the window has the installed icon (data/tarnwell.svg),
# though run from the build tree; Ctrl+O opens the open dialog, Ctrl+Q quits with 0.
# usage: desktop_command_line.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/desktop_lib.sh"
drop=$build/tests/window_drop_file
icon_check=$build/tests/window_icon_check

# The options that print or refuse, each with its exit status and what it prints.
while IFS='|' read -r args want_status want_text; do
    read -ra argv <<<"$args"
    output=$("$tarnwell" "${argv[@]}" 2>&1)
    got=$?
    [[ $got == "$want_status" ]] || fail "tarnwell $args: exit status $got, want $want_status"
    grep -q -- "$want_text" <<<"$output" || fail "tarnwell $args: no \"$want_text\" in: $output"
done <<'CASES'
--help|0|Usage: tarnwell \[OPTION\]... \[FILE\]
-h|0|--version
--version|0|^tarnwell [0-9][0-9.]*[a-z]*$
-V|0|^tarnwell [0-9][0-9.]*[a-z]*$
--bogus|2|unknown option '--bogus'
--bogus --help|2|unknown option '--bogus'
--help --bogus|2|unknown option '--bogus'
-V a.zsid -x|2|unknown option '-x'
--display=:99 --help|0|Usage: tarnwell
--songlengths|2|--songlengths needs a file name
a.zsid --songlengths=|2|--songlengths needs a file name
--songlengths=/nonexistent/Songlengths.md5 a.sid|1|^tarnwell: /nonexistent/Songlengths.md5: 
CASES

# An option is quoted with its control characters escaped.
output=$("$tarnwell" a.zsid $'-b\e[2J' 2>&1)
[[ $output == *"unknown option '-b\x1b[2J'"* ]] || fail "an option with controls: $(cat -A <<<"$output")"

# Help or version that cannot be written, to a full device or a closed standard
# output: one line says so, exit 1.
for args in --help --version; do
    for target in "/dev/full|No space left on device" "-|Bad file descriptor"; do
        if [[ ${target%%|*} == - ]]; then
            error=$("$tarnwell" "$args" 2>&1 >&-)
        else
            error=$("$tarnwell" "$args" 2>&1 >/dev/full)
        fi
        got=$?
        [[ $got == 1 && $error == "tarnwell: cannot write standard output: ${target#*|}" ]] ||
            fail "tarnwell $args, stdout ${target%%|*}: exit status $got: $error"
    done
done

tune_make "$work/first.csv" "$work/first.zsid" 1500
sed 's/^title,.*/title,"The Dropped One"/' "$work/first.csv" >"$work/second.csv"
"$build/zsid" pack "$work/second.csv" -o "$work/second.zsid" || fail "zsid pack"

# A relative path, as a file manager's %f may give: it is played from where it is.
cd "$work" || exit 1
tarnwell_start first.zsid
shot first
menu_height_find "$work/first.png"
strings_show_skin "$work/first.png" && fail "tarnwell FILE: the tune's strings are not shown"
sleep 1.5
shot first_later
times_equal "$work/first.png" "$work/first_later.png" && fail "tarnwell FILE: the time does not run"

"$icon_check" "$window" "$source_dir/data/tarnwell.svg" >"$work/icons" || fail "the window's icon"

"$drop" "$window" "$work/second.zsid" || fail "the drop was not taken"
sleep 1
shot dropped
strings_show_skin "$work/dropped.png" && fail "after the drop no strings are shown"
same "$work/first.png" 90 "$menu" "$work/dropped.png" 90 "$menu" 210 20 &&
    fail "after the drop the title is still the first tune's"

# A dropped file that does not load: the drop is finished at once, then its boxes come.
zsid_file "$work/magic.zsid" "5a534958$(printf '0%.0s' {1..120})" # "ZSIX"
"$drop" "$window" "$work/magic.zsid" || fail "the drop of a file that does not load is left unfinished"
if box=$(wait_window "Error!" 5); then
    xdotool windowfocus --sync "$box" key Return
    wait_gone "$box" || fail "the first box of the bad drop does not close"
    box=$(wait_window "Error!" 5) && xdotool windowfocus --sync "$box" key Return
    wait_gone "$box" || fail "the second box of the bad drop does not close"
else
    fail "a dropped file that does not load shows no box"
fi

xdotool mousemove --window "$window" 150 $((menu + 80))
xdotool key ctrl+o
if dialog=$(wait_window "Open" 5); then
    xdotool windowfocus --sync "$dialog" key Escape
    wait_gone "$dialog" || fail "the dialog of Ctrl+O does not close on Escape"
else
    fail "Ctrl+O does not open the open dialog"
fi
xdotool mousemove --window "$window" 150 $((menu + 80))
xdotool key ctrl+q
tarnwell_wait_exit 5
[[ $status == 0 ]] || fail "Ctrl+Q: exit status $status, want 0"
finish
