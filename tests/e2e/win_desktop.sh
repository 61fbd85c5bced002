#!/usr/bin/env bash
# tarnwell.exe under Wine: the window, its buttons and menu, the display over the
# skin before and during playback (read from screenshots), the About box and its
# four ways to close, Load through the open dialog (also of a name beyond the
# ANSI code page), the error boxes of bad files,
# and the two ways out (File, Exit and the close box), each with exit status 0.
# Sound goes to a private PulseAudio sink (win_sound.sh checks what it holds).
# usage: win_desktop.sh BUILD_DIR SOURCE_DIR
# shellcheck source=tests/e2e/win_lib.sh
source "$(dirname "$0")/win_lib.sh"
win_start
pulse_start
cp "$source_dir/examples/demo.zsid" "$work/"
cp "$source_dir/fuzz/corpus/zsid/"{wrong_magic,version1,truncated}.zsid "$work/"
# A title in Windows-1252 (e9 is é) and a composer in UTF-8 (c3 bc is ü).
(cd "$work" && wine "$build/zsid.exe" unpack "$(winepath -w "$source_dir/examples/short60.zsid")" -o strings.csv &&
    sed -i -e 's/^title,.*/title,Caf\xe9 au lait/' -e 's/^composer,.*/composer,M\xc3\xbcller/' strings.csv &&
    wine "$build/zsid.exe" pack strings.csv -o strings.zsid) >/dev/null 2>&1 || fail "cannot make strings.zsid"
# A tune named beyond the ANSI code page, alone in its folder, its title Greek and CJK.
mkdir "$work/names"
(cd "$work" && wine "$build/zsid.exe" unpack "$(winepath -w "$source_dir/examples/short60.zsid")" -o names.csv &&
    sed -i 's/^title,.*/title,Ωmega 音楽/' names.csv &&
    wine "$build/zsid.exe" pack names.csv -o "names/Ωmega 音楽 🎵.zsid") >/dev/null 2>&1 ||
    fail "cannot make names/Ωmega 音楽 🎵.zsid"

now() { date +%s.%N; }
# elapsed_shown SHOT PLAYING: the seconds of "Time elapsed: 00:SS" the display
# shows, looked for within a second of PLAYING seconds of playing time measured
# from outside (our own clicks and probes take some of a second); or nothing.
elapsed_shown() {
    local whole=${2%.*}
    for s in $((whole - 1)) "$whole" $((whole + 1)); do
        ((s >= 0)) || continue
        shows_text "$1" 0 100 "$(printf 'Time elapsed: 00:%02d' "$s")" && { echo "$s"; return; }
    done
}
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
tarnwell_start

# --- The window: title, outer size, a caption but no sizing frame or maximise box.
grep -q '^title=Tarnwell V0.2b$' <<<"$window_info" || fail "title: $(head -1 <<<"$window_info")"
grep -q '^outer [0-9]* [0-9]* 300 200$' <<<"$window_info" || fail "outer size: $(grep '^outer' <<<"$window_info")"
style=$(sed -n 's/^style=//p' <<<"$window_info")
for bit in 0x10000000:WS_VISIBLE 0x02000000:WS_CLIPCHILDREN 0x00C00000:WS_CAPTION 0x00080000:WS_SYSMENU \
    0x00020000:WS_MINIMIZEBOX; do
    (((style & ${bit%%:*}) == ${bit%%:*})) || fail "style $style lacks ${bit#*:}"
done
for bit in 0x00040000:WS_THICKFRAME 0x00010000:WS_MAXIMIZEBOX; do
    (((style & ${bit%%:*}) == 0)) || fail "style $style has ${bit#*:}"
done
grep -q '^has_menu=1$' <<<"$window_info" || fail "the window has no menu bar"
want_buttons="control class=Button id=12288 style=0x50010000 rect=0,120,60,30 text=Play
control class=Button id=12289 style=0x50010000 rect=70,120,60,30 text=Stop
control class=Button id=12290 style=0x50010000 rect=140,120,60,30 text=Pause
control class=Button id=12291 style=0x50010000 rect=210,120,60,30 text=Load"
[[ $(grep '^control ' <<<"$window_info") == "$want_buttons" ]] ||
    fail "buttons: $(grep '^control ' <<<"$window_info")"
want_menu="menu &File
menu &File/&Open=40001
menu &File/E&xit=40003
menu &Help
menu &Help/About Tarnwell=40002"
[[ $(probe menu "$(winepath -w "$tarnwell_exe")") == "$want_menu" ]] ||
    fail "menu 101: $(probe menu "$(winepath -w "$tarnwell_exe")")"

# --- Idle display: the labels over the skin, nothing else.
shot idle
for label in "0 0 Title" "0 20 Composer" "0 40 Copyright" "80 0 :" "80 20 :" "80 40 :" "0 100 Time elapsed:"; do
    read -r x y text <<<"$label"
    shows_text idle "$x" "$y" "$text" || fail "idle: no \"$text\" at ($x, $y)"
done
no_tune_text idle || fail "idle: something drawn after the labels"
# Between the texts the skin shows: only its grey levels 164..252, no white.
range=$(convert "$shots/win-idle.png" -crop "${client_w}x35+$client_x+$((client_y + 62))" +repage \
    -colorspace Gray -depth 8 -format '%[fx:int(minima*255+0.5)] %[fx:int(maxima*255+0.5)]' info:)
read -r lo hi <<<"$range"
((lo >= 164 && hi <= 252)) || fail "idle: the skin's greys are $lo..$hi, want 164..252"

# --- About box, from the Help menu: owned and modal, at the client's top-left;
# it closes on its button, Enter, Esc and its close box.
about_open() {
    click_menu 46 11
    wait_dialog "About Tarnwell" 5 || { fail "About ($1): no box"; return 1; }
}
if about_open button; then
    grep -q '^dialog title=About Tarnwell owner=main ' <<<"$dialog" || fail "About: not owned by the main window"
    read -r _ ax ay <<<"$(grep '^client ' <<<"$dialog")"
    [[ "$ax $ay" == "$client_x $client_y" ]] || fail "About: client at ($ax, $ay), want the main client's ($client_x, $client_y)"
    dialog_control 1001 | grep -q 'style=0x50010001 .* text=Hail the 6581$' ||
        fail "About: button $(dialog_control 1001)"
    [[ $(grep -c '^control class=Static id=65535 style=0x50020001 ' <<<"$dialog") == 3 ]] ||
        fail "About: want three centred texts: $(grep '^control' <<<"$dialog")"
    grep -q '^control class=Static .* text=Tarnwell V0.2b\\n' <<<"$dialog" || fail "About: no program name first"
    main_window
    grep -q '^enabled=0$' <<<"$window_info" || fail "About: the main window stays enabled"
    shot about
    click_dialog_control 1001
    wait_no_dialog 5 || fail "About: the button does not close it"
fi
for way in Return Escape; do
    if about_open "$way"; then
        xdotool key "$way"
        wait_no_dialog 5 || fail "About: $way does not close it"
    fi
done
if about_open "close box"; then
    read -r _ ox oy ow _ <<<"$(grep '^outer ' <<<"$dialog")"
    read -r _ _ cy <<<"$(grep '^client ' <<<"$dialog")"
    click $((ox + ow - 14)) $(((oy + cy) / 2 + 1))
    wait_no_dialog 5 || fail "About: the close box does not close it"
fi
main_window
grep -q '^enabled=1$' <<<"$window_info" || fail "the main window stays disabled after About"

# --- Load through the open dialog, then the display while playing and paused.
load_file demo.zsid
t_play=$(now)
wait_no_dialog 5 || fail "the open dialog stays"
sleep 2.2
t_pause=$(now)
click_button Pause
sleep 0.3
shot playing
for line in "90 0 Tarnwell Demo: Night Shift" "90 20 Tarnwell developers" \
    "90 40 2026 Tarnwell developers, free to share" "0 0 Title" "0 100 Time elapsed:"; do
    read -r x y text <<<"$line"
    shows_text playing "$x" "$y" "$text" || fail "playing: no \"$text\" at ($x, $y)"
done
played=$(seconds "$t_play" "$t_pause")
before=$(elapsed_shown playing "$played")
[[ -n $before ]] || fail "playing: no \"Time elapsed: 00:SS\" near $played s of playing"
sleep 3
shot paused
[[ -n $before ]] && ! shows_text paused 0 100 "$(printf 'Time elapsed: 00:%02d' "$before")" &&
    fail "paused: the time moved on from 00:$before"
t_resume=$(now)
click_button Pause
sleep 1.3
t_shot=$(now)
shot resumed
# Had the pause counted, the display would be 3 s further on.
played=$(awk -v a="$played" -v b="$(seconds "$t_resume" "$t_shot")" 'BEGIN { printf "%.2f", a + b }')
after=$(elapsed_shown resumed "$played")
[[ -n $after && $after -gt ${before:-99} ]] ||
    fail "resumed: no \"Time elapsed\" after 00:${before:-??} near $played s of playing (the pause must not count)"

# Stop: labels only. Play: the same tune from 00:00 again.
click_button Stop
sleep 0.4
shot stopped
no_tune_text stopped || fail "stopped: the tune's strings stay"
shows_text stopped 0 100 "Time elapsed:" || fail "stopped: no label"
click_button Play
sleep 0.5
shot replay
shows_text replay 90 0 "Tarnwell Demo: Night Shift" || fail "Play after Stop: no title"
shows_text replay 0 100 "Time elapsed: 00:00" || fail "Play after Stop: the time does not start again at 00:00"

# --- Commands by the low 16 bits of wParam only; an unknown id does nothing.
probe command 0x00013001 # Stop, with a notification code in the high half
sleep 0.4
shot command-stop
no_tune_text command-stop || fail "WM_COMMAND 0x00013001 did not stop"
probe command 0x3004
sleep 0.4
shot command-unknown
[[ -z $(probe dialogs) ]] && no_tune_text command-unknown && main_window ||
    fail "WM_COMMAND 0x3004 did something: $(probe dialogs | head -1)"
probe command 0x00053000 # Play
sleep 0.5
shot command-play
shows_text command-play 90 0 "Tarnwell Demo: Night Shift" || fail "WM_COMMAND 0x00053000 did not play"

# --- Tune strings by the one rule of every program: valid UTF-8 as it is, anything
# else as Windows-1252, whatever the system's code page.
load_file strings.zsid
wait_no_dialog 5
sleep 0.5
shot strings
shows_text strings 90 0 "Café au lait" || fail "a Windows-1252 title is not shown as such"
shows_text strings 90 20 "Müller" || fail "a UTF-8 composer is not shown as such"

# --- Files that do not load (one through File, Open): the loader's box, then
# Play's own; labels only after.
load_file wrong_magic.zsid
message_box_check "Failed to read zSID"
message_box_check 'Unknown format. \nFile might be damaged?'
load_file version1.zsid menu
message_box_check "Failed to read zSID"
message_box_check "Bad version of zsid-file."
load_file truncated.zsid
message_box_check "Failed to read zSID"
sleep 1
[[ -z $(probe dialogs) ]] || fail "truncated: a second box: $(probe dialogs | head -1)"
shot failed
no_tune_text failed || fail "after failed loads: the display is not cleared"

# --- A name beyond the ANSI code page, picked in the open dialog from the list of
# its folder (typed in, the folder's name opens it): read through the wide dialog
# and file calls, the tune plays, where the ANSI calls said "Failed to read zSID".
load_file names
sleep 0.5
if wait_dialog Open 5; then
    list=$(grep '^control class=SHELLDLL_DefView ' <<<"$dialog" | sed 's/.*rect=\([^ ]*\).*/\1/')
    read -r _ ox oy <<<"$(grep '^client ' <<<"$dialog")"
    IFS=, read -r x y _ _ <<<"$list"
    click $((ox + x + 40)) $((oy + y + 10))
    sleep 0.3
    xdotool key Return
fi
wait_no_dialog 5 || fail "a name beyond the code page: $(probe dialogs | head -8)"
sleep 0.5
shot names
shows_text names 90 0 "Ωmega 音楽" || fail "a name beyond the code page: the tune does not play"
# The dialog starts where it chose a file last, in this program and the next one:
# back to the working folder.
load_file "$(winepath -w "$work/demo.zsid")"
wait_no_dialog 5 || fail "back to the working folder: $(probe dialogs | head -3)"
click_button Stop
sleep 0.4

# --- File, Exit while stopped: exit status 0.
click_menu 13 29
tarnwell_wait_exit 5
[[ $status == 0 ]] || fail "File, Exit: status $status, want 0"

# --- The close box while a tune plays: the playback ends, exit status 0.
tarnwell_start
load_file demo.zsid
wait_no_dialog 5
sleep 1
close_main
tarnwell_wait_exit 5
[[ $status == 0 ]] || fail "close box while playing: status $status, want 0"
finish
