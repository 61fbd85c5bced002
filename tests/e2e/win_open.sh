#!/usr/bin/env bash
# tarnwell.exe as Windows users open tunes: `tarnwell.exe FILE` plays FILE at once
# (a name relative to the current folder, kept as a full path), a file dropped on
# the window (through Wine's X drag-and-drop into WM_DROPFILES) is played the same
# way, Ctrl+O opens the open dialog and Ctrl+Q ends the program with 0. --help and
# --version print (the version that the title and About box show) and end with 0;
# an unknown option or a second file ends with 2 and a line why. The FILE and the
# dropped file are named beyond the ANSI code page (Greek, CJK, an emoji).
# usage: win_open.sh BUILD_DIR SOURCE_DIR
# shellcheck source=tests/e2e/win_lib.sh
source "$(dirname "$0")/win_lib.sh"
drop=${TARNWELL_HOST_BUILD:-$source_dir/build}/tests/window_drop_file
[[ -x $drop ]] || { echo "FAIL: no $drop (the Linux build's drop helper)" >&2; exit 1; }
win_start
pulse_start
cp "$source_dir/examples/demo.zsid" "$source_dir/examples/short60.zsid" "$work/"
cp "$source_dir/examples/short60.zsid" "$work/Ωmega 音楽 🎵.zsid"
cp "$source_dir/examples/demo.zsid" "$work/Δemo 夜 🌙.zsid"

# --- The options that print or refuse: exit status, and what they print where.
version=$(sed -n 's/^#define TARNWELL_VERSION "\(.*\)"$/\1/p' "$source_dir/platform/version.h")
while IFS='|' read -r args want_status stream want_text; do
    read -ra argv <<<"$args"
    (cd "$work" && wine "$tarnwell_exe" "${argv[@]}") >"$work/out" 2>"$work/err"
    got=$?
    [[ $got == "$want_status" ]] || fail "tarnwell.exe $args: exit status $got, want $want_status"
    grep -q -- "$want_text" <(tr -d '\r' <"$work/$stream") ||
        fail "tarnwell.exe $args: no \"$want_text\" on std$stream: $(cat "$work/out" "$work/err")"
done <<CASES
--help|0|out|^Usage: tarnwell \[OPTION\]... \[FILE\]$
--version|0|out|^tarnwell $version\$
-V|0|out|^tarnwell $version\$
--bogus|2|err|^tarnwell: unknown option '--bogus'$
a.zsid b.zsid|2|err|one tune at a time: 'b.zsid' is one too many
CASES
[[ -z $(probe window 2>/dev/null | grep '^title=') ]] || fail "an option that prints opened a window"

# --- tarnwell.exe FILE: the tune plays at once.
(cd "$work" && exec wine "$tarnwell_exe" "Ωmega 音楽 🎵.zsid") >"$work/stdout" 2>"$work/stderr" &
pid=$!
for _ in $(seq 600); do # up to a minute on a loaded machine
    main_window && grep -q '^visible=1$' <<<"$window_info" && break
    sleep 0.1
done
sleep 1
shot command-line
shows_text command-line 90 0 "Tarnwell Fanfare at Sixty" || fail "tarnwell.exe FILE: the tune's title is not shown"
shows_text command-line 0 100 "Time elapsed: 00:0" || fail "tarnwell.exe FILE: no playing time shown"

# --- Ctrl+O: the open dialog; cancelled, the tune plays on.
click_client 150 60
xdotool key ctrl+o
if wait_dialog Open 10; then
    xdotool key Escape
    wait_no_dialog 5 || fail "Ctrl+O: the dialog does not close on Escape"
    shot cancelled
    shows_text cancelled 90 0 "Tarnwell Fanfare at Sixty" || fail "Ctrl+O cancelled: the tune stopped"
else
    fail "Ctrl+O: no open dialog"
fi

# --- A dropped file: chosen and played. Wine gives each of its top-level windows
# an X window inside the virtual desktop's; the drop goes to that one.
x_window=$(xdotool search --name "^Tarnwell V" | head -1)
"$drop" "$x_window" "$work/Δemo 夜 🌙.zsid" || fail "the drop was not taken"
sleep 1
shot dropped
shows_text dropped 90 0 "Tarnwell Demo: Night Shift" || fail "a dropped file: its title is not shown"

# --- Ctrl+Q: the end, with 0.
click_client 150 60
xdotool key ctrl+q
tarnwell_wait_exit 5
[[ $status == 0 ]] || fail "Ctrl+Q: status $status, want 0"
finish
